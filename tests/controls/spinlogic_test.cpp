/*
 * Checks the arithmetic of a spin control through plain functions, without creating a window.
 * SpinInterval and SpinIsHorizontal read style bits, SpinHitTest turns a point into a direction,
 * and SpinParse and SpinNext cover reading and stepping a 16-bit number. SpinApply is tested as
 * the whole path, from buddy text and selection to the replacement text and new selection. The
 * tests share no state, so their order does not matter.
 */
#include "controls/spinlogic.h"

#include <gtest/gtest.h>

namespace {

TEST(SpinLogic, IntervalAndOrientation) {
  // The low seven bits count in units of 4, so 25 gives 100 and 127 gives 508, while zero means
  // 125.
  EXPECT_EQ(125, SpinInterval(0));
  EXPECT_EQ(125, SpinInterval(0x50000080));  // window styles and the flag only
  EXPECT_EQ(4, SpinInterval(1));
  EXPECT_EQ(100, SpinInterval(25 | 0x80));
  EXPECT_EQ(508, SpinInterval(0x7F));
  EXPECT_FALSE(SpinIsHorizontal(0x7F));
  EXPECT_TRUE(SpinIsHorizontal(0x80));
}

TEST(SpinLogic, HitTest) {
  struct Case {
    int x, y, w, h;
    bool horizontal;
    // 1 for the upper or right half, -1 for the lower or left, 0 outside. The middle is rounded
    // down: with height 21 it is 10, so y = 10 already gives -1.
    int hit;
  } cases[] = {
      {5, 0, 11, 22, false, 1},   {5, 10, 11, 22, false, 1}, {5, 11, 11, 22, false, -1},
      {5, 21, 11, 22, false, -1}, {5, 22, 11, 22, false, 0}, {-1, 5, 11, 22, false, 0},
      {11, 5, 11, 22, false, 0},  {5, -3, 11, 22, false, 0}, {5, 10, 11, 21, false, -1},
      {0, 5, 22, 11, true, -1},   {10, 5, 22, 11, true, -1}, {11, 5, 22, 11, true, 1},
      {21, 5, 22, 11, true, 1},   {22, 5, 22, 11, true, 0},  {5, 11, 22, 11, true, 0},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.hit, SpinHitTest(c.x, c.y, c.w, c.h, c.horizontal))
        << c.x << "," << c.y << " in " << c.w << "x" << c.h << (c.horizontal ? " horizontal" : "");
}

TEST(SpinLogic, BuddyId) {
  EXPECT_EQ(138, SpinBuddyId("138"));
  EXPECT_EQ(153, SpinBuddyId(" 153"));
  EXPECT_EQ(12, SpinBuddyId("12ab"));
  EXPECT_EQ(0, SpinBuddyId("edit"));
  EXPECT_EQ(0, SpinBuddyId(""));
  EXPECT_EQ(0, SpinBuddyId(nullptr));
  // 70000 - 65536 = 4464.
  EXPECT_EQ(4464, SpinBuddyId("70000"));  // item numbers are 16-bit
}

TEST(SpinLogic, Parse) {
  struct Case {
    const char *text;
    bool ok;
    // Text without digits counts as 0, and large values wrap: 40000 - 65536 = -25536.
    int value;
  } cases[] = {
      {"60", true, 60},         {"0", true, 0},          {"", true, 0},      {"   ", true, 0},
      {" \t\r\n7", true, 7},    {"+5", true, 5},         {"-5", true, -5},   {"+-5", true, -5},
      {"-+5", false, 0},        {"++5", false, 0},       {"--5", false, 0},  {"12 min", false, 0},
      {"60 ", false, 0},        {"- 5", false, 0},       {"x40y", false, 0}, {"32767", true, 32767},
      {"-32768", true, -32768}, {"32768", true, -32768}, {"65536", true, 0}, {"40000", true, -25536},
      {"+", true, 0},           {"-", true, 0},
  };
  for (const auto &c : cases) {
    // No row expects 12345, so a successful parse that stored nothing would fail.
    int16_t v = 12345;
    EXPECT_EQ(c.ok, SpinParse(c.text, &v)) << '"' << c.text << '"';
    if (c.ok) {
      EXPECT_EQ(c.value, v) << '"' << c.text << '"';
    }
  }
}

TEST(SpinLogic, NextWraps) {
  EXPECT_EQ("61", SpinNext(60, 1));
  EXPECT_EQ("-1", SpinNext(0, -1));
  EXPECT_EQ("-32768", SpinNext(32767, 1));
  EXPECT_EQ("32767", SpinNext(-32768, -1));
}

TEST(SpinLogic, ApplyToBuddy) {
  struct Case {
    const char *text;
    int selStart, selEnd, step;
    // With a selection only the selected characters are parsed and replaced; without one the whole
    // text is.
    bool valid, replace;
    const char *result;
    int newStart, newEnd;
  } cases[] = {
      {"60", 0, 0, 1, true, false, "61", 0, kSpinSelectAll},
      {"60", 2, 2, 1, true, false, "61", 0, kSpinSelectAll},
      {"60", 0, 2, 1, true, true, "61", 0, 2},
      {"0", 0, 0, -1, true, false, "-1", 0, kSpinSelectAll},
      {"12 min", 0, 0, 1, false, false, "", 0, 0},
      {"", 0, 0, 1, true, false, "1", 0, kSpinSelectAll},
      {"  ", 1, 1, 1, true, false, "1", 0, kSpinSelectAll},
      {"+-5", 0, 0, 1, true, false, "-4", 0, kSpinSelectAll},
      {"x40y", 1, 3, 1, true, true, "41", 1, 3},
      {"x40y", 3, 1, 1, true, true, "41", 1, 3},   // selection given backwards
      {"x99y", 1, 3, 1, true, true, "100", 1, 4},  // selects exactly the new text
      {"x40y", 1, 4, 1, false, false, "", 0, 0},   // "40y" is no number
      {"x40y", 0, 0, 1, false, false, "", 0, 0},
      {"32767", 0, 0, 1, true, false, "-32768", 0, kSpinSelectAll},
      {"7", 0, 50, 1, true, true, "8", 0, 1},  // selection past the end is clamped
  };
  for (const auto &c : cases) {
    SpinEdit e = SpinApply(c.text, c.selStart, c.selEnd, c.step);
    EXPECT_EQ(c.valid, e.valid) << c.text;
    // Rows for refused edits hold mere fillers in the remaining columns.
    if (!c.valid || !e.valid) continue;
    EXPECT_EQ(c.replace, e.replaceSel) << c.text;
    EXPECT_EQ(c.result, e.text) << c.text;
    EXPECT_EQ(c.newStart, e.selStart) << c.text;
    EXPECT_EQ(c.newEnd, e.selEnd) << c.text;
  }
}

}  // namespace
