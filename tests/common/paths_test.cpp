// Path splitting (common/paths.h), natively.
#include "common/paths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// The dot is an index into the whole path, not into the name: "C:\JOKES\" has 9 characters and
// "jokes" 5, which gives 14. For "C:jokes.dbf" it stays 7 as in the input, although the folder is
// returned as the longer "C:.\"; folder plus name therefore need not rebuild the path.
TEST(PathsTest, SplitsFolderNameAndExtension) {
  struct Case {
    const char *path, *folder, *name;
    size_t dot;  // npos: no extension
  } cases[] = {
      {"C:\\JOKES\\jokes.dbf", "C:\\JOKES\\", "jokes.dbf", 14},
      {"C:/jokes/a.b.dbf", "C:/jokes/", "a.b.dbf", 10},  // the first dot of the name
      {"jokes", "", "jokes", std::string::npos},
      {"C:jokes.dbf", "C:.\\", "jokes.dbf", 7},  // a drive alone: its current folder
      {"\\\\server\\share\\x", "\\\\server\\share\\", "x", std::string::npos},
      {"dir.d\\name", "dir.d\\", "name", std::string::npos},  // a dot in a folder is no extension
      {"C:\\dir\\", "C:\\dir\\", "", std::string::npos},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(paths::FolderPart(c.path), c.folder) << c.path;
    EXPECT_EQ(paths::NamePart(c.path), c.name) << c.path;
    EXPECT_EQ(paths::ExtensionDot(c.path), c.dot) << c.path;
  }
}

TEST(PathsTest, ExtensionTestsAndDefaults) {
  EXPECT_TRUE(paths::HasExtension("C:\\a\\JOKES.DBF", "dbf"));
  EXPECT_TRUE(paths::HasExtension("a.b.dbf", "dbf"));
  EXPECT_FALSE(paths::HasExtension("jokes.dbft", "dbf"));
  EXPECT_FALSE(paths::HasExtension("jokesdbf", "dbf"));
  EXPECT_FALSE(paths::HasExtension(".dbf\\x", "dbf"));
  EXPECT_FALSE(paths::HasExtension("dbf", "dbf"));
  EXPECT_TRUE(paths::HasExtension(".dbf", "dbf"));  // a name that is all extension
  EXPECT_EQ(paths::WithDefaultExtension("C:\\x\\jokes", "dbf"), "C:\\x\\jokes.dbf");
  // Another extension counts as given, so the default neither replaces it nor is added after it.
  EXPECT_EQ(paths::WithDefaultExtension("jokes.txt", "dbf"), "jokes.txt");
  EXPECT_EQ(paths::WithDefaultExtension("a.d\\jokes", "dbf"), "a.d\\jokes.dbf");
  EXPECT_EQ(paths::WithDefaultExtension("C:\\x\\", "dbf"), "C:\\x\\");  // no name to give one
}

// The last three characters are overwritten whether or not a dot stands before them, so the length
// stays the same and the buffer needs no spare room. A name shorter than three characters is
// refused and left as it was.
TEST(PathsTest, PairFilesDifferInTheirLastThreeCharacters) {
  char name[32] = "C:\\JOKES";
  ASSERT_TRUE(paths::SetPairExtension(name, "dbt"));
  EXPECT_STREQ(name, "C:\\JOdbt");
  char shortName[4] = "ab";
  EXPECT_FALSE(paths::SetPairExtension(shortName, "dbt"));
  EXPECT_STREQ(shortName, "ab");
  EXPECT_EQ(paths::PairFile("x\\jokes.dbf", "dbt"), "x\\jokes.dbt");
}

TEST(PathsTest, FileExistsForFilesAndFoldersOnly) {
  std::string file = ::testing::TempDir() + "paths_test_exists.tmp";
  // A file left by an interrupted run would make the first check fail.
  std::remove(file.c_str());
  EXPECT_FALSE(paths::FileExists(file.c_str()));
  FILE *f = std::fopen(file.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_TRUE(paths::FileExists(file.c_str()));
  EXPECT_TRUE(paths::FileExists(::testing::TempDir().c_str()));
  EXPECT_FALSE(paths::FileExists(""));
  EXPECT_FALSE(paths::FileExists(nullptr));
  std::remove(file.c_str());
}

}  // namespace
