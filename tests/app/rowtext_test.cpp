/*
 * Checks the plain functions that lay out a list row and read its number back, map sort commands
 * to header buttons, count timer minutes, carry a joke number through a dialog's LPARAM and judge
 * database file names. No window or database is opened. A row's number travels as decimal text
 * before the first tab, so FormatListRow and JokeNumberOfRow must agree on that layout. The timer
 * tests hand one counter to successive calls, so the order of those calls matters.
 */
#include "dialogs/jokedlgparam.h"
#include "app/rowtext.h"
#include "app/shellrules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(RowText, NumberTypeAndTitleAreTabSeparated) {
  char buf[kRowBufferSize];
  size_t n = FormatListRow(buf, sizeof buf, 70000, "Pun", "The cat sat  ");
  EXPECT_STREQ(buf, "70000\tPun\tThe cat sat  ");
  EXPECT_EQ(n, std::string(buf).size());
  FormatListRow(buf, sizeof buf, -12, "Unknown", "");
  EXPECT_STREQ(buf, "-12\tUnknown\t");
}

TEST(RowText, TheLongestRowFitsTheRowBuffer) {
  char buf[kRowBufferSize];
  std::string type(255, 'T'), title(254, 'x');
  // INT32_MIN gives the longest number text, 11 characters with its sign. With two tabs, 255 and
  // 254 characters that makes 522, and the terminator brings it to exactly kRowBufferSize.
  size_t n = FormatListRow(buf, sizeof buf, INT32_MIN, type.c_str(), title.c_str());
  EXPECT_EQ(n, 11u + 1 + 255 + 1 + 254);
  EXPECT_EQ(n + 1, kRowBufferSize);
  EXPECT_EQ(std::string(buf), "-2147483648\t" + type + "\t" + title);
}

TEST(RowText, AnOverlongRowIsCutNotOverrun) {
  char buf[16];
  // The result is the length stored, not the length wanted: 16 bytes leave room for 15 characters
  // and the terminator.
  size_t n = FormatListRow(buf, sizeof buf, 1, "Knock Knock", "Who is there");
  EXPECT_EQ(n, 15u);
  EXPECT_STREQ(buf, "1\tKnock Knock\tW");
}

TEST(RowText, JokeNumberIsTheTextBeforeTheFirstTab) {
  struct Case {
    const char *text;
    int32_t number;
  };
  // A leading tab must end the number at once and not be skipped as white space, or "\t5\tTitle"
  // would give 5. A number too large for 32 bits stops at INT32_MAX instead of wrapping.
  const Case cases[] = {
      {"70000\tPun\tTitle", 70000}, {"42", 42},         // no tab: the whole text
      {"-7\tList\t9", -7},          {"\t5\tTitle", 0},  // nothing before the tab
      {"No Database Loaded", 0},    {"99999999999\tX\tY", INT32_MAX},
  };
  for (const Case &c : cases) EXPECT_EQ(JokeNumberOfRow(c.text), c.number) << c.text;
}

TEST(RowText, OnlyTheThreeSortCommandsPressAButton) {
  EXPECT_EQ(HeaderIndexOfSort(109), 0);
  EXPECT_EQ(HeaderIndexOfSort(110), 1);
  EXPECT_EQ(HeaderIndexOfSort(111), 2);
  EXPECT_EQ(HeaderIndexOfSort(108), -1);
  EXPECT_EQ(HeaderIndexOfSort(150), -1);
}

TEST(JokeTimer, EveryThirdMinuteWithThree) {
  int16_t hits = 0;
  std::string told;
  for (int minute = 1; minute <= 9; ++minute) told += JokeTimerTick(&hits, "3").tellJoke ? 'J' : '.';
  EXPECT_EQ(told, "..J..J..J");
}

TEST(JokeTimer, ZeroStopsTheTimerAndTextReadsAsZero) {
  int16_t hits = 0;
  JokeTimerStep s = JokeTimerTick(&hits, "0");
  EXPECT_TRUE(s.stopTimer);
  EXPECT_FALSE(s.tellJoke);
  // "abc" reads as 0 minutes, so every tick is due; it is not the text "0".
  for (int i = 0; i < 3; ++i) {
    // A due tick sets the counter back to 0, which is why hits never grows here.
    s = JokeTimerTick(&hits, "abc");
    EXPECT_FALSE(s.stopTimer);
    EXPECT_TRUE(s.tellJoke);
    EXPECT_EQ(hits, 0);
  }
}

TEST(JokeTimer, TheCountIsNotResetWhenTheSettingChanges) {
  int16_t hits = 0;
  JokeTimerTick(&hits, "5");
  JokeTimerTick(&hits, "5");
  JokeTimerTick(&hits, "5");
  EXPECT_EQ(hits, 3);
  // The fourth tick is compared with the new, smaller setting. A test for equality would miss it,
  // as 4 has already passed 2.
  EXPECT_TRUE(JokeTimerTick(&hits, "2").tellJoke);  // 4 >= 2
}

TEST(JokeDlgParamTravel, NumbersAbove65535ArriveWhole) {
  // Cut to 16 bits, 65536 would arrive as 0 and 70000 as 4464.
  for (int32_t number : {1, 65535, 65536, 70000, INT32_MAX, -5}) {
    JokeDlgParam p = MakeJokeDlgParam(number);
    int32_t got = 0;
    ASSERT_TRUE(JokeDlgParamNumber(JokeDlgLParam(&p), &got));
    EXPECT_EQ(got, number);
  }
}

TEST(JokeDlgParamTravel, ZeroMeansNewOrRandom) {
  // The odd start value shows that a refused parameter leaves the output untouched.
  int32_t got = 123;
  EXPECT_FALSE(JokeDlgParamNumber(0, &got));
  EXPECT_EQ(got, 123);
  JokeDlgParam wrong = {7, 5};
  EXPECT_FALSE(JokeDlgParamNumber(JokeDlgLParam(&wrong), &got));
}

}  // namespace

namespace {

TEST(ShellRules, OnlyDbfIsADatabaseExtension) {
  struct Case {
    const char *path;
    bool ok;
  };
  const Case cases[] = {
      {"C:\\jokes\\mine.dbf", true},
      {"C:\\jokes\\MINE.DBF", true},
      {"a.DbF", true},
      {"C:\\jokes\\mine.txt", false},
      {"C:\\jokes\\mine", false},
      {"C:\\j.dbf\\mine", false},
      {"mine.dbff", false},
      {"mine.", false},
      {"", false},
  };
  for (const Case &c : cases) EXPECT_EQ(HasDbfExtension(c.path), c.ok) << c.path;
}

}  // namespace

namespace {

TEST(ShellRules, NewDatabaseNamesGetDbfOrAreRefused) {
  struct Case {
    const char *typed;
    const char *result;
    bool ok;
  };
  const Case cases[] = {
      {"C:\\jokes\\mine", "C:\\jokes\\mine.dbf", true},
      {"C:\\jokes\\mine.DBF", "C:\\jokes\\mine.DBF", true},
      {"C:\\jokes\\mine.txt", "C:\\jokes\\mine.txt", false},
      {"C:\\my.folder\\mine", "C:\\my.folder\\mine.dbf", true},
      {"C:\\jokes\\mine.", "C:\\jokes\\mine.", false},
  };
  for (const Case &c : cases) {
    // The name is passed by reference and may gain ".dbf", so each case works on its own copy. A
    // refused name must come back unchanged.
    std::string path = c.typed;
    EXPECT_EQ(CheckNewDatabaseName(path) == NewDatabaseName::Ok, c.ok) << c.typed;
    EXPECT_EQ(path, c.result);
  }
}

}  // namespace
