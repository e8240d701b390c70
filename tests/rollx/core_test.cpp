// The list control's pure arithmetic and tables, natively.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "rollx/vlbcore.h"

using namespace rollx;

TEST(ThumbPosition, MatchesTheSmallListFormula) {
  struct Case {
    int32_t top, total, visible;
    int thumb;
  } cases[] = {
      {495, 1000, 10, 49}, {0, 1000, 10, 0}, {990, 1000, 10, 100}, {999, 1000, 10, 100},
      {989, 1000, 10, 99}, {1, 1000, 10, 0}, {10, 1000, 10, 1},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(ThumbPosition(c.top, c.total, c.visible), c.thumb) << c.top;
    // Wherever the 32-bit product does not overflow, the result is the same.
    if (c.top > 0 && c.top < c.total - c.visible) {
      EXPECT_EQ(ThumbPosition(c.top, c.total, c.visible), c.top * 100 / (c.total - c.visible + 1));
    }
  }
}

TEST(ThumbPosition, LongestListDoesNotOverflow) {
  const int32_t n = INT32_MAX;
  EXPECT_EQ(ThumbPosition(1073741819, n, 10), 50);
  EXPECT_EQ(ThumbPosition(536870909, n, 10), 24);
  EXPECT_EQ(ThumbPosition(21474836, n, 10), 0);
  EXPECT_EQ(ThumbPosition(2147483637, n, 10), 100);
  EXPECT_EQ(ThumbPosition(2147483636, n, 10), 99);
  // 30 million rows: the 32-bit product of lTop * 100 would already wrap.
  EXPECT_EQ(ThumbPosition(29000000, 30000000, 10), 96);
  // A window of no rows: lTotal - nVisible + 1 is 2^31.
  EXPECT_EQ(ThumbPosition(1073741824, n, 0), 50);
}

TEST(ThumbRow, MatchesTheSmallListFormulaAndTheLongestList) {
  EXPECT_EQ(ThumbRow(50, 1000, 10), 495);
  EXPECT_EQ(ThumbRow(1, 1000, 10), 9);
  EXPECT_EQ(ThumbRow(99, 1000, 10), 981);
  EXPECT_EQ(ThumbRow(50, INT32_MAX, 10), 1073741819);
  EXPECT_EQ(ThumbRow(99, INT32_MAX, 10), 2126008801);
  EXPECT_EQ(ThumbRow(50, 30000000, 10), 14999995);
  // A list shorter than the window never gives a negative row.
  EXPECT_EQ(ThumbRow(50, 3, 10), 0);
}

TEST(RowWindowStyle, RemovesAndAddsTheListBoxBits) {
  // WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | WS_BORDER with the main
  // program's control styles.
  uint32_t s = 0x40000000u | 0x10000000u | 0x00200000u | 0x00010000u | 0x00800000u | 0x4000u | 0x0400u |
               0x0100u | 0x0080u | 0x0001u;
  uint32_t r = RowWindowStyle(s);
  EXPECT_EQ(r & 0x00800000u, 0u);  // no border
  EXPECT_EQ(r & 0x00300000u, 0u);  // no scroll bars of its own
  EXPECT_EQ(r & 0x40000000u, 0x40000000u);
  EXPECT_EQ(r & 0x10000000u, 0x10000000u);  // visible passes
  EXPECT_EQ(r & 0x00010000u, 0x00010000u);  // tab stop passes
  EXPECT_EQ(r & 0x4000u, 0u);               // the sunken bit is LBS_NOSEL to a list box
  EXPECT_EQ(r & 0x0501u, 0x0501u);          // notify, no integral height, keyboard
  uint32_t bad = 0x0002u | 0x0008u | 0x0020u | 0x0200u | 0x0800u | 0x2000u | 0x4000u | 0x8000u | 0x00040000u;
  EXPECT_EQ(RowWindowStyle(bad) & bad, 0u);
  EXPECT_EQ(RowWindowStyle(0), 0x40000501u);
  // Other bits pass unchanged: no redraw, tab stops, disable no-scroll, owner-draw.
  EXPECT_EQ(RowWindowStyle(0x1000u | 0x0080u | 0x0004u | 0x0010u | 0x0040u | 0x08000000u | 0x00020000u),
            0x40000501u | 0x1000u | 0x0080u | 0x0004u | 0x0010u | 0x0040u | 0x08000000u | 0x00020000u);
}

TEST(IntegralWindowHeight, ShrinksToWholeRows) {
  EXPECT_EQ(IntegralWindowHeight(97, 95, 16), 82);  // client 95 -> 80
  EXPECT_EQ(IntegralWindowHeight(82, 80, 16), 82);  // already whole
  EXPECT_EQ(IntegralWindowHeight(12, 10, 16), 2);   // less than a row
}

TEST(StyleText, JoinsTheNamesThatFit) {
  struct Case {
    uint16_t style;
    uint16_t size;
    const char *text;
  } cases[] = {
      {0x0581, 100, "VLBS_NOTIFY | VLBS_USETABSTOPS | VLBS_NOINTEGRALHEIGHT | VLBS_WANTKEYBOARDINPUT"},
      {0x0581, 40, "VLBS_NOTIFY | VLBS_USETABSTOPS"},
      {0, 100, ""},
      {0x4000, 100, ""},
      {0x8000, 100, ""},
      {0x0010 | 0x0040, 100, "VLBS_OWNERDRAWFIXED | VLBS_HASSTRINGS"},
      {0x0001, 14, ""},  // 11 + 3 does not fit in 14
      {0x0001, 15, "VLBS_NOTIFY"},
  };
  for (const Case &c : cases) {
    char buf[128];
    std::memset(buf, 'x', sizeof buf);
    int n = StyleText(c.style, buf, c.size);
    EXPECT_EQ(std::string(buf), c.text) << c.style << "/" << c.size;
    EXPECT_EQ(n, (int)std::strlen(c.text));
    EXPECT_LT(n, (int)c.size);
  }
  EXPECT_EQ(StyleText(0x0581, nullptr, 100), 0);
}

TEST(StyleText, LengthOfTheLongExample) {
  char buf[100];
  EXPECT_EQ(StyleText(0x0581, buf, 100), 79);
  EXPECT_EQ(StyleText(0x0581, buf, 40), 30);
}

TEST(StyleTables, OrderAndCheckBoxes) {
  const uint32_t masks[] = {0x0001, 0x0080, 0x0004, 0x1000, 0x0100, 0x0400, 0x0010, 0x0040};
  const int boxes[] = {1010, 1005, 1002, 1008, 1006, 1007, 1003, 1004};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(ControlStyles[i].mask, masks[i]);
    EXPECT_EQ(ControlStyles[i].checkBoxId, boxes[i]);
    EXPECT_EQ(ControlStyles[i].nameLength, std::strlen(ControlStyles[i].name));
  }
  EXPECT_EQ(ControlStyles[8].mask, 0u);
  const int basic[] = {109, 111, 112, 103, 104, 115, 116};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(BasicStyles[i].checkBoxId, basic[i]);
  EXPECT_EQ(BasicStyles[7].mask, 0u);
}

TEST(CentreOn, CentresAndKeepsOnScreen) {
  int x, y;
  CentreOn({0, 0, 100, 50}, {100, 100, 500, 400}, 1280, 1024, &x, &y);
  EXPECT_EQ(x, 250);
  EXPECT_EQ(y, 225);
  CentreOn({0, 0, 300, 200}, {1100, 900, 1300, 1000}, 1280, 1024, &x, &y);
  EXPECT_EQ(x, 980);  // right edge kept at the screen's
  EXPECT_EQ(y, 824);
  CentreOn({0, 0, 300, 200}, {-400, -300, -200, -100}, 1280, 1024, &x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  CentreOn({0, 0, 101, 51}, {0, 0, 200, 100}, 1280, 1024, &x, &y);
  EXPECT_EQ(x, 49);  // (200 - 101) / 2, truncated
  EXPECT_EQ(y, 24);
}

TEST(DisplayGoodEnough, SixteenColoursAndNotEga) {
  EXPECT_TRUE(DisplayGoodEnough(4, 1, 640, 480));
  EXPECT_TRUE(DisplayGoodEnough(1, 4, 640, 480));
  EXPECT_FALSE(DisplayGoodEnough(4, 1, 640, 350));
  EXPECT_FALSE(DisplayGoodEnough(1, 1, 1024, 768));
  EXPECT_TRUE(DisplayGoodEnough(24, 1, 1280, 1024));
}
