// The text of a table as the program shows it: which tables are converted,
// and the search expression built for them.
#include "jokedb/tabletext.h"

#include <gtest/gtest.h>

namespace {

const uint16_t *High(int page) {
  const CodePage *p = CodePageByNumber(page);
  return p ? p->high : nullptr;
}

const struct {
  int driver, ansi;
  bool singleByteAnsi;
  bool converts;
  int storedPage;
} kTables[] = {
    {0x03, 1252, true, false, 1252},                                   // the program's own tables
    {0x00, 1252, true, false, 1252},                                   // no code page stated: the system's
    {0x00, 1251, true, false, 1251}, {0x57, 1252, true, false, 1252},  // another driver byte of 1252
    {0xC9, 1251, true, false, 1251},  // a Cyrillic table on a Cyrillic system
    {0xC9, 1252, true, true, 1251},  {0x02, 1252, true, true, 850},   {0x01, 1252, true, true, 437},
    {0x03, 1251, true, true, 1252},  {0x99, 1252, true, false, 1252},  // a driver not known: as the system's
    {0x7B, 1252, true, false, 1252},                                   // Shift-JIS, not known here
    {0x02, 932, false, false, 850},  // a multi-byte system page: byte for byte
};

TEST(TableText, TablesConvertOnlyWhenTheirPageIsAnotherOne) {
  for (const auto &c : kTables) {
    const TableText t = MakeTableText(c.driver, c.ansi, c.singleByteAnsi ? High(c.ansi) : nullptr);
    EXPECT_EQ(t.Converts(), c.converts) << c.driver << " on " << c.ansi;
    EXPECT_EQ(t.storedPage, c.storedPage) << c.driver << " on " << c.ansi;
    EXPECT_EQ(t.shownPage, c.ansi);
  }
}

TEST(TableText, TextIsShownAndStoredThroughBothPages) {
  const TableText t = MakeTableText(0xC9, 1252, High(1252));
  // "Привет" and the euro, both in 1251; the euro only in 1252.
  const std::string stored = "\xcf\xf0\xe8\xe2\xe5\xf2 \x88";
  EXPECT_EQ(t.Shown(stored), "?????? \x80");
  EXPECT_FALSE(t.ShowsWhole(stored));
  EXPECT_TRUE(t.ShowsWhole("plain \x88"));
  std::string back;
  EXPECT_TRUE(t.Stored("plain \x80 \xab", &back));
  EXPECT_EQ(back, "plain \x88 \xab");
  EXPECT_FALSE(t.Stored("caf\xe9", &back));  // no e acute in 1251
}

TEST(TableText, AppendedTablesGoStraightFromPageToPage) {
  // From a Cyrillic DOS table into a Cyrillic Windows one on a Western
  // system: the letters arrive, though the system cannot show them.
  const TableText from = MakeTableText(0x26, 1252, High(1252)), to = MakeTableText(0xC9, 1252, High(1252));
  std::string out;
  EXPECT_TRUE(BridgeBetween(from, to).ToShown("\x8f\xe0\xa8", &out));
  EXPECT_EQ(out, "\xcf\xf0\xe8");
  EXPECT_FALSE(BridgeBetween(to, to).Converts());
  // Between a table stating no page and the program's own: nothing to do.
  EXPECT_FALSE(
      BridgeBetween(MakeTableText(0, 1252, High(1252)), MakeTableText(3, 1252, High(1252))).Converts());
}

TEST(TableText, SearchTextsGoIntoTheTablesPageAndCases) {
  struct {
    int driver;
    const char *typed, *expr, *shownRow;
  } cases[] = {
      // 850: "ñandú" upper-cased in 1252, then in 850's bytes.
      {0x02,
       "\xf1"
       "and\xfa",
       "('\xa5"
       "AND\xe9' $ UPPER(TITL))",
       "\xd1"
       "AND\xda"},
      // 437 has no euro: the term cannot match.
      {0x01, "5 \x80", ".F.", "5 \x80"},
      // 1251: the euro moves to 0x88.
      {0xC9, "\x80 x", "('\x88 X' $ UPPER(TITL))", "\x80 X"},
      // The program's own table: as always.
      {0x03, "caf\xe9", "('CAF\xc9' $ UPPER(TITL))", "CAF\xc9"},
  };
  for (const auto &c : cases) {
    const TableText t = MakeTableText(c.driver, 1252, High(1252));
    SearchCriteria criteria;
    criteria.rows[0] = {2, c.typed};
    bool any = false;
    EXPECT_EQ(BuildFilterExpression(criteria, &any, t.Search()), c.expr) << c.driver;
    EXPECT_TRUE(any);
    EXPECT_EQ(criteria.rows[0].text, c.shownRow) << "the search dialog keeps the shown text";
  }
  // Two terms, one impossible: the other still finds.
  const TableText t = MakeTableText(0x01, 1252, High(1252));
  SearchCriteria criteria;
  criteria.rows[0] = {2, "\x80"};
  criteria.rows[1] = {0, "dog"};
  EXPECT_EQ(BuildFilterExpression(criteria, nullptr, t.Search()), ".F. .OR. ('DOG' $ UPPER(TEXT))");
}

}  // namespace
