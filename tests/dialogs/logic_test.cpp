// The checks of the search and option dialogs, natively.
#include <gtest/gtest.h>

#include <string>

#include "dialogs/optionlogic.h"
#include "dialogs/searchlogic.h"

namespace {

TEST(MisformedCharacters, CountsEveryCharacterThatIsNotADigit) {
  struct Case {
    const char *text;
    int bad;
  } cases[] = {
      {"", 0},   {"0", 0},   {"60", 0},  {"0123456789", 0}, {"6a0", 1}, {"abc", 3},
      {"-1", 1}, {" 60", 1}, {"60 ", 1}, {"+5", 1},         {"1.5", 1}, {"\xb2", 1},  // superscript two
  };
  for (const Case &c : cases) EXPECT_EQ(MisformedCharacters(c.text), c.bad) << '"' << c.text << '"';
}

TEST(FoldWidthFits, DigitsUpTo65535Fit) {
  struct Case {
    const char *text;
    bool fits;
  } cases[] = {
      {"", true},           {"0", true},      {"60", true},           {"65535", true},
      {"0000065535", true}, {"65536", false}, {"99999999999", false}, {"100000", false},
  };
  for (const Case &c : cases) EXPECT_EQ(FoldWidthFits(c.text), c.fits) << '"' << c.text << '"';
}

StartupChoice Choice(bool one, bool every, const char *db, const char *minutes) {
  StartupChoice c;
  c.tellAtStart = one;
  c.tellEvery = every;
  c.database = db;
  c.minutes = minutes;
  return c;
}

TEST(CheckStartupChoice, ADatabaseIsNeededForEachTickedBox) {
  StartupOutcome both = CheckStartupChoice(Choice(true, true, "", "60"));
  EXPECT_EQ(both.noDatabase, 2);
  EXPECT_FALSE(both.accepted);
  EXPECT_FALSE(both.restartTimer);

  StartupOutcome one = CheckStartupChoice(Choice(true, false, "", "60"));
  EXPECT_EQ(one.noDatabase, 1);
  EXPECT_FALSE(one.accepted);

  StartupOutcome every = CheckStartupChoice(Choice(false, true, "", "60"));
  EXPECT_EQ(every.noDatabase, 1);
  EXPECT_FALSE(every.accepted);

  StartupOutcome none = CheckStartupChoice(Choice(false, false, "", "abc"));
  EXPECT_TRUE(none.accepted) << "no joke wanted: no database and no minutes needed";
  EXPECT_EQ(none.optGenRand, "0");
  EXPECT_EQ(none.optAutoRand, "0");
  EXPECT_FALSE(none.restartTimer);
}

TEST(CheckStartupChoice, AcceptedChoicesGiveTheSettingsAndTheTimer) {
  StartupOutcome both = CheckStartupChoice(Choice(true, true, "C:\\j.dbf", "5"));
  EXPECT_TRUE(both.accepted);
  EXPECT_EQ(both.optGenRand, "1");
  EXPECT_EQ(both.optAutoRand, "5");
  EXPECT_TRUE(both.restartTimer);

  StartupOutcome once = CheckStartupChoice(Choice(true, false, "C:\\j.dbf", "5"));
  EXPECT_TRUE(once.accepted);
  EXPECT_EQ(once.optGenRand, "1");
  EXPECT_EQ(once.optAutoRand, "0");
  EXPECT_FALSE(once.restartTimer);
}

TEST(CheckStartupChoice, MinutesAreStoredWithoutLeadingZeros) {
  // The timer reads "0" as off and any other text by its number: "00"
  // must not become a joke every minute.
  struct Case {
    const char *typed, *stored;
  } cases[] = {{"00", "0"}, {"000", "0"}, {"007", "7"}, {"0060", "60"}, {"60", "60"}, {"0", "0"}};
  for (const Case &c : cases) {
    StartupOutcome out = CheckStartupChoice(Choice(false, true, "C:\\j.dbf", c.typed));
    EXPECT_TRUE(out.accepted) << c.typed;
    EXPECT_EQ(out.optAutoRand, c.stored) << c.typed;
  }
}

TEST(CheckStartupChoice, TheMinutesMustBeANumber) {
  StartupOutcome letters = CheckStartupChoice(Choice(false, true, "C:\\j.dbf", "1x2y"));
  EXPECT_EQ(letters.misformedMinutes, 2);
  EXPECT_FALSE(letters.accepted);
  EXPECT_FALSE(letters.restartTimer);

  StartupOutcome negative = CheckStartupChoice(Choice(false, true, "C:\\j.dbf", "-1"));
  EXPECT_EQ(negative.misformedMinutes, 1);
  EXPECT_FALSE(negative.accepted);

  StartupOutcome empty = CheckStartupChoice(Choice(false, true, "C:\\j.dbf", ""));
  EXPECT_TRUE(empty.minutesMissing);
  EXPECT_FALSE(empty.accepted);
}

TEST(StoredSettingText, IsWhatTheSettingsFileGivesBack) {
  struct Case {
    const char *typed, *stored;
  } cases[] = {
      {"Pun", "Pun"},     {"  Pun  ", "Pun"},           {"\tPun", "Pun"},   {"'Pun'", "Pun"},
      {"\"Pun\"", "Pun"}, {"'Pun\"", "'Pun\""},         {"'", "'"},         {"''", ""},
      {"   ", ""},        {"Ques & Ans", "Ques & Ans"}, {"\" a \"", " a "}, {"Don't", "Don't"},
  };
  for (const Case &c : cases) EXPECT_EQ(StoredSettingText(c.typed), c.stored) << c.typed;
}

TEST(SearchFieldChoice, IsThePositionAmongTheThreeChoices) {
  EXPECT_EQ(SearchFieldChoice("Joke"), 0);
  EXPECT_EQ(SearchFieldChoice("Memo"), 1);
  EXPECT_EQ(SearchFieldChoice("Title"), 2);
  EXPECT_EQ(SearchFieldChoice(""), -1);
  EXPECT_EQ(SearchFieldChoice("title"), -1);
}

TEST(ApplySearchRows, EmptyRowsLoseTheirTextAndKeepTheirField) {
  SearchCriteria c;
  c.rows[0] = {2, "OLD"};
  c.rows[3] = {1, "GONE"};
  SearchRowInput rows[SearchRowCount] = {{"", "Joke"}, {"", ""}, {"dog", "Title"}, {"", "Memo"}, {"", ""}};
  EXPECT_EQ(ApplySearchRows(c, rows), -1);
  EXPECT_TRUE(c.rows[0].text.empty());
  EXPECT_EQ(c.rows[0].field, 2) << "an emptied row keeps its field choice";
  EXPECT_EQ(c.rows[2].text, "dog");
  EXPECT_EQ(c.rows[2].field, 2);
  EXPECT_TRUE(c.rows[3].text.empty());
  EXPECT_EQ(c.rows[3].field, 1);
}

TEST(ApplySearchRows, StopsAtATextWithoutAField) {
  SearchCriteria c;
  c.rows[2] = {0, "KEEP"};
  SearchRowInput rows[SearchRowCount] = {{"cat", "Memo"}, {"dog", ""}, {"new", "Title"}, {"", ""}, {"", ""}};
  EXPECT_EQ(ApplySearchRows(c, rows), 1);
  EXPECT_EQ(c.rows[0].text, "cat");
  EXPECT_EQ(c.rows[0].field, 1);
  EXPECT_EQ(c.rows[1].text, "dog");
  EXPECT_EQ(c.rows[1].field, -1);
  EXPECT_EQ(c.rows[2].text, "KEEP") << "rows after the incomplete one are left alone";
}

TEST(ApplySearchRows, KeepsTheFirst255Characters) {
  SearchCriteria c;
  SearchRowInput rows[SearchRowCount] = {{std::string(300, 'x'), "Joke"}, {}, {}, {}, {}};
  EXPECT_EQ(ApplySearchRows(c, rows), -1);
  EXPECT_EQ(c.rows[0].text, std::string(255, 'x'));
}

}  // namespace
