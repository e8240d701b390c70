// The code pages of tables: their letter cases and the conversion of text
// between two of them.
#include "db/codepage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CodePageCases, Windows1252KeepsItsLetters) {
  // The letters UPPER has always mapped for Windows-1252 tables.
  unsigned char upper[256];
  for (int i = 0; i < 256; ++i) upper[i] = static_cast<unsigned char>(i);
  for (int c = 'a'; c <= 'z'; ++c) upper[c] = static_cast<unsigned char>(c - 0x20);
  for (int c = 0xE0; c <= 0xFE; ++c)
    if (c != 0xF7) upper[c] = static_cast<unsigned char>(c - 0x20);
  upper[0x9A] = 0x8A;
  upper[0x9C] = 0x8C;
  upper[0x9E] = 0x8E;
  upper[0xFF] = 0x9F;
  const CaseMap &m = CaseMapOf(&Windows1252());
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(m.upper[i], upper[i]) << i;
    if (upper[i] != i) EXPECT_EQ(m.lower[upper[i]], i) << i;
  }
}

const struct {
  int page;
  unsigned char byte, upper, lower;
} kCases[] = {
    {850, 0xE0, 0xE0, 0xA2},                              // capital O acute stays; its small letter is 0xA2
    {850, 0xA2, 0xE0, 0xA2},                              //
    {850, 0xE1, 0xE1, 0xE1},                              // sharp s has no single capital
    {850, 0xD5, 0xD5, 0xD5},                              // dotless i: its capital is the ASCII I, not a pair
    {850, 0x82, 0x90, 0x82},                              // e acute
    {437, 0x81, 0x9A, 0x81},                              // u diaeresis
    {437, 0xB0, 0xB0, 0xB0},                              // a shade block
    {1251, 0xE7, 0xC7, 0xE7},                             // ze
    {1251, 0xB8, 0xA8, 0xB8},                             // yo
    {1251, 0x90, 0x80, 0x90},                             // dje
    {1251, 0xC0, 0xC0, 0xE0},                             // A
    {866, 0xA0, 0x80, 0xA0},                              // a
    {866, 0xF1, 0xF0, 0xF1},                              // yo
    {1254, 0xFD, 0xFD, 0xFD},                             // dotless i
    {1250, 0xB9, 0xA5, 0xB9},                             // a ogonek
    {10000, 0x8E, 0x83, 0x8E},                            // e acute, Mac Roman
    {1252, 'q', 'Q', 'q'},     {1255, 0xE0, 0xE0, 0xE0},  // Hebrew has no cases
};

TEST(CodePageCases, EachPageHasItsOwnLetters) {
  for (const auto &c : kCases) {
    const CodePage *page = CodePageByNumber(c.page);
    ASSERT_NE(page, nullptr) << c.page;
    const CaseMap &m = CaseMapOf(page);
    EXPECT_EQ(m.upper[c.byte], c.upper) << c.page << " " << int(c.byte);
    EXPECT_EQ(m.lower[c.byte], c.lower) << c.page << " " << int(c.byte);
  }
  // A page not known here (a multi-byte one) has the ASCII letters only.
  const CaseMap &ascii = CaseMapOf(CodePageByNumber(932));
  EXPECT_EQ(ascii.upper[static_cast<unsigned char>('z')], 'Z');
  EXPECT_EQ(ascii.upper[0xE0], 0xE0);
}

TEST(CodePageCases, EveryCapitalHasOneSmallLetter) {
  // The search for UPPER(x) relies on it: a capital matches only itself and
  // its small letter.
  for (int driver = 0; driver < 256; ++driver) {
    const CodePage *page = CodePageOfDriver(driver);
    if (!page) continue;
    const CaseMap &m = CaseMapOf(page);
    for (int b = 0; b < 256; ++b) {
      EXPECT_EQ(m.upper[m.upper[b]], m.upper[b]) << page->number << " " << b;
      EXPECT_EQ(m.lower[m.lower[b]], m.lower[b]) << page->number << " " << b;
      if (m.upper[b] != b) EXPECT_EQ(m.lower[m.upper[b]], b) << page->number << " " << b;
    }
  }
}

TEST(CodePageDrivers, NewTablesNameTheirPage) {
  const struct {
    int page, driver;
  } cases[] = {{1252, 0x03}, {1251, 0xC9}, {1250, 0xC8}, {1253, 0xCB}, {1254, 0xCA},
               {850, 0x02},  {437, 0x01},  {1257, 0x00}, {932, 0x00}};
  for (const auto &c : cases) {
    EXPECT_EQ(DriverOfCodePage(c.page), c.driver) << c.page;
    if (c.driver) EXPECT_EQ(CodePageOfDriver(c.driver)->number, c.page);
  }
}

const struct {
  int stored, shown;
  const char *storedBytes, *shownBytes;
  bool whole;
} kBridgeCases[] = {
    // "Привет, мир! Ёжик" in 1251, shown on a Cyrillic system and a Western one.
    {1251, 1251, "\xcf\xf0\xe8\xe2\xe5\xf2 \xa8", "\xcf\xf0\xe8\xe2\xe5\xf2 \xa8", true},
    {1251, 1252, "ab \xcf\xf0 \xa8", "ab ?? ?", false},
    // "Café ñandú à" in 850 shown in 1252, and the euro 1252 has and 850 lacks.
    {850, 1252,
     "Caf\x82 \xa4"
     "and\xa3 \x85",
     "Caf\xe9 \xf1"
     "and\xfa \xe0",
     true},
    {437, 1252, "\x9b\xe1\xb0", "\xa2\xdf?", false},
    {866, 1251, "\x8f\xe0\xa8", "\xcf\xf0\xe8", true},
    {1252, 1251, "\xe9\x80", "?\x88", false},
    {1250, 1252, "\xe9\xb9", "\xe9?", false},
};

TEST(TextBridgeTest, ConvertsBetweenStoredAndShownPages) {
  for (const auto &c : kBridgeCases) {
    TextBridge b(CodePageByNumber(c.stored)->high, CodePageByNumber(c.shown)->high);
    EXPECT_EQ(b.Converts(), c.stored != c.shown) << c.stored << "/" << c.shown;
    std::string shown, back;
    EXPECT_EQ(b.ToShown(c.storedBytes, &shown), c.whole) << c.stored << "/" << c.shown;
    EXPECT_EQ(shown, c.shownBytes) << c.stored << "/" << c.shown;
    EXPECT_EQ(b.ShowsWhole(c.storedBytes), c.whole) << c.stored << "/" << c.shown;
    if (c.whole) {
      EXPECT_TRUE(b.ToStored(shown, &back)) << c.stored << "/" << c.shown;
      EXPECT_EQ(back, c.storedBytes) << c.stored << "/" << c.shown;
    }
  }
}

TEST(TextBridgeTest, TextTheStoredPageLacksBecomesAQuestionMark) {
  TextBridge b(CodePageByNumber(850)->high, Windows1252().high);
  std::string out;
  EXPECT_FALSE(b.ToStored("5 \x80 caf\xe9", &out));  // the euro is not in 850
  EXPECT_EQ(out, "5 ? caf\x82");
  EXPECT_TRUE(b.ToStored("plain", &out));
  EXPECT_EQ(out, "plain");
  // Without pages nothing converts.
  TextBridge none;
  EXPECT_FALSE(none.Converts());
  EXPECT_TRUE(none.ToShown("\xff\x80", &out));
  EXPECT_EQ(out, "\xff\x80");
}

}  // namespace
