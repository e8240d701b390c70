// The type-name table and its settings, under Wine.
#include <string>

#include "common/settings.h"
#include "jokedb/typenames.h"
#include "tests/jokedb/wine_env.h"

namespace {

// Drives the type-name table through its load, find, add, rename and free calls, checking both the
// table in memory and the settings behind it. The usual path is to load once so the defaults are
// written, change settings directly, then load again, because a changed setting reaches the table
// only through a load. Table and count are globals shared by the tests, so each test loads first
// and teardown frees them.
class TypeNamesTest : public JokeDbTest {
 protected:
  // Frees the table before the base class teardown, so that no names or count carry over into the
  // next test.
  void TearDown() override {
    FreeTypeNames();
    JokeDbTest::TearDown();
  }
  std::string Ini() const { return ReadFile(Path("qwdesk.ini")); }
};

TEST_F(TypeNamesTest, FirstRunWritesTheTwentyFiveDefaults) {
  ASSERT_FALSE(Exists(Path("qwdesk.ini")));
  LoadTypeNames();
  EXPECT_EQ(nTypes, 25);
  EXPECT_EQ(ReadSettingInt(Key::NumTypes), 25);
  const char *expected[8] = {"Knock Knock", "Limerick",   "List",  "Other",
                             "Pun",         "Ques & Ans", "Quote", "Story"};
  for (int i = 0; i < 8; ++i) EXPECT_STREQ(TypeName(i), expected[i]) << i;
  for (int i = 8; i < 25; ++i) {
    EXPECT_STREQ(TypeName(i), "Reserved") << i;
    EXPECT_EQ(ReadSetting(Key::TypeN, i), "Reserved");
  }
  EXPECT_EQ(ReadSetting(Key::TypeN, 5), "Ques & Ans");
  EXPECT_STREQ(TypeName(25), "Unknown");
}

TEST_F(TypeNamesTest, MissingKeysAreUndefinedAndEmptyOnesHaveNoName) {
  LoadTypeNames();
  // Only the count goes up to 30. No names are written for 25 to 29, which makes them the missing
  // keys, while entry 3 has a key with an empty value.
  WriteSetting(Key::NumTypes, "30");
  WriteSetting(Key::TypeN, 3, "");
  LoadTypeNames();
  EXPECT_EQ(nTypes, 30);
  for (int i = 25; i < 30; ++i) EXPECT_STREQ(TypeName(i), "Undefined") << i;
  EXPECT_EQ(TypeNameTable[3], nullptr);
  EXPECT_STREQ(TypeName(3), "Unknown");
  EXPECT_STREQ(TypeName(40), "Unknown");
  EXPECT_STREQ(TypeName(-1), "Unknown");
  EXPECT_EQ(FindTypeByName("Other"), -1);  // entry 3 has no name now
  // The next add takes number 3; NumTypes does not grow.
  EXPECT_EQ(AddTypeName("Riddle"), 3);
  EXPECT_STREQ(TypeName(3), "Riddle");
  EXPECT_EQ(ReadSettingInt(Key::NumTypes), 30);
  // With every entry named the add appends and NumTypes grows.
  EXPECT_EQ(AddTypeName("Pun-ish"), 30);
  // The "Undefined" fillers at 25 to 29 count as named, so the add passed over them and took 30.
  EXPECT_EQ(nTypes, 31);
  EXPECT_EQ(ReadSettingInt(Key::NumTypes), 31);
  EXPECT_STREQ(TypeName(30), "Pun-ish");
}

TEST_F(TypeNamesTest, LookupIsExactAndCaseSensitive) {
  LoadTypeNames();
  EXPECT_EQ(FindTypeByName("Pun"), 4);
  EXPECT_EQ(FindTypeByName("pun"), -1);
  EXPECT_EQ(FindTypeByName("Pun "), -1);
  // Entries 8 to 24 all carry this name; the lowest number is returned.
  EXPECT_EQ(FindTypeByName("Reserved"), 8);
  EXPECT_EQ(FindTypeByName("Reserved", true), -1);  // as the search dialog looks
  EXPECT_EQ(FindTypeByName(""), -1);
}

TEST_F(TypeNamesTest, RenameKeepsTheNumber) {
  LoadTypeNames();
  EXPECT_EQ(RenameTypeName("Pun", "Wordplay"), 4);
  EXPECT_STREQ(TypeName(4), "Wordplay");
  EXPECT_EQ(ReadSetting(Key::TypeN, 4), "Wordplay");
  EXPECT_EQ(FindTypeByName("Pun"), -1);
  EXPECT_EQ(RenameTypeName("Nothing", "X"), -1);
  EXPECT_EQ(nTypes, 25);
}

TEST_F(TypeNamesTest, NumTypesOfTenTwentyFourOrMoreIsClampedTo1023) {
  LoadTypeNames();
  for (const char *value : {"1024", "5000", "99999999"}) {
    WriteSetting(Key::NumTypes, value);
    // With the count held at 1023 the valid numbers are 0 to 1022, so this name is the last one
    // loaded and the next is left out.
    WriteSetting(Key::TypeN, 1022, "Last");
    WriteSetting(Key::TypeN, 1023, "Beyond");
    LoadTypeNames();
    EXPECT_EQ(nTypes, 1023) << value;
    EXPECT_STREQ(TypeName(1022), "Last") << value;
    EXPECT_STREQ(TypeName(1023), "Unknown") << value;
    EXPECT_STREQ(TypeName(1000), "Undefined") << value;
    EXPECT_EQ(ReadSetting(Key::NumTypes), value);  // the file is not rewritten
  }
  // Full table: no entry is free and none can be appended.
  EXPECT_EQ(AddTypeName("More"), -1);
  EXPECT_EQ(nTypes, 1023);
  WriteSetting(Key::NumTypes, "1023");
  LoadTypeNames();
  EXPECT_EQ(nTypes, 1023);
}

TEST_F(TypeNamesTest, NamesAreCutAt255Characters) {
  LoadTypeNames();
  std::string longName(300, 'n');
  WriteSetting(Key::TypeN, 2, longName.c_str());
  LoadTypeNames();
  // A reload is needed to see the cut: 300 characters go into the setting and the first 255 come
  // back.
  EXPECT_EQ(std::string(TypeName(2)), longName.substr(0, 255));
}

TEST_F(TypeNamesTest, FreeEmptiesTheTable) {
  LoadTypeNames();
  FreeTypeNames();
  EXPECT_EQ(nTypes, 0);
  EXPECT_STREQ(TypeName(0), "Unknown");
  EXPECT_EQ(TypeNameTable[0], nullptr);
}

}  // namespace
