// A Save that moves the working copy into the database's place, under
// Wine, against what may stand in its way: files, folders, FIFOs and links
// at the names it makes, another handle on the database, a folder that
// cannot be written, and a temporary folder on another file system (where
// the Save copies instead).  Whatever happens, the database reads as the
// whole old one or the whole new one, and a Save that could not be made
// keeps the change for the next one.
#include <algorithm>
#include <string>
#include <vector>

#include "resources/strings.h"
#include "tests/jokedb/wine_env.h"
#include "tests/support/unixside.h"

namespace {

struct CopyInBackground {
  CopyInBackground() { SetBackgroundCopyFrom(0); }
  ~CopyInBackground() { SetBackgroundCopyFrom(uint64_t(64) << 20); }
};

class MoveSaveTest : public JokeDbTest {
 protected:
  void SetUp() override {
    JokeDbTest::SetUp();
    if (UnixPath(root).empty()) GTEST_SKIP() << "not under Wine";
  }
  void TearDown() override {
    for (const std::string &c : cleanups) RunUnix(root, c);
    cleanups.clear();
    JokeDbTest::TearDown();
  }
  // The jokes of the table at path as "number title text", read directly.
  std::vector<std::string> JokesOf(const std::string &path) {
    std::vector<std::string> out;
    TableHandle *t = TableOpen(&CodeBase, path.c_str());
    if (!t) return {"<not opened>"};
    JokeFields f;
    if (!BindJokeFields(t, &f)) return {"<not a joke table>"};
    for (int rc = TableGoFirst(t); rc == 0; rc = TableSkip(t, 1))
      out.push_back(std::to_string(FieldLong(f.numb)) + " " + FieldString(f.titl) + " " + MemoString(f.text));
    TableClose(t);
    return out;
  }
  std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
  }
  std::vector<std::string> cleanups;
};

// What stands at a name the Save makes: it either goes round it or refuses
// with a message; the database is whole, the change is kept, and once the
// thing is gone the Save goes through.
TEST_F(MoveSaveTest, ThingsAtTheNamesTheSaveMakes) {
  CopyInBackground background;
  const struct {
    const char *name, *kind;
  } cases[] = {
      {"a.dbt.new", "folder"}, {"a.dbf.new", "folder"}, {"a.dbf.pair", "folder"},
      {"a.dbt.new", "fifo"},   {"a.dbf.new", "fifo"},   {"a.dbf.pair", "fifo"},
      {"a.dbt.new", "link"},   {"a.dbf.new", "link"},   {"a.dbf.pair", "link"},
      {"a.dbf.pair.new", "fifo"},
  };
  for (const auto &c : cases) {
    const std::string what = std::string(c.kind) + " at " + c.name;
    SCOPED_TRACE(what);
    for (const std::string &f : FilesIn(root))
      if (f != "temp") RunUnix(root, "rm -rf '" + UnixPath(Path(f)) + "'");
    WriteFile(Path("victim.txt"), "keep");
    MakeDatabase(Path("a.dbf"), 12);
    const std::vector<std::string> before = JokesOf(Path("a.dbf"));
    ASSERT_EQ(OpenDatabase(Path("a.dbf").c_str()), 1);
    AddJoke(13, 1, "Added", "The change to keep");
    const std::string unixName = UnixPath(Path(c.name));
    const std::string kind = c.kind;
    ASSERT_TRUE(RunUnix(root, kind == "folder" ? "mkdir '" + unixName + "'"
                              : kind == "fifo" ? "mkfifo '" + unixName + "'"
                                               : "ln -s '" + UnixPath(Path("victim.txt")) + "' '" + unixName + "'"));
    int saved;
    {
      HangWatch watch(what, 60);
      saved = SaveDatabase();
    }
    // Read once the thing is gone: the engine refuses a table with a
    // folder or link at its marker's name.
    RunUnix(root, "rm -rf '" + unixName + "'");
    const std::vector<std::string> seen = JokesOf(Path("a.dbf"));
    EXPECT_EQ(ReadFile(Path("victim.txt")), "keep");
    if (saved == 1) {
      EXPECT_EQ(seen.size(), 13u);
      EXPECT_EQ(savedFlag, 1);
    } else {
      EXPECT_EQ(seen, before);
      EXPECT_GT(prompts.BoxCount(), 0);
      EXPECT_EQ(savedFlag, 0);
    }
    if (saved != 1) {
      EXPECT_EQ(SaveDatabase(), 1) << prompts.LastBoxText();
      EXPECT_EQ(JokesOf(Path("a.dbf")).size(), 13u);
    }
    // Whatever the Save did, the table shows the change, and a later one saves.
    ASSERT_NE(WorkingTable, nullptr);
    AddJoke(14, 2, "Later", "Another change");
    EXPECT_EQ(SaveDatabase(), 1) << prompts.LastBoxText();
    EXPECT_EQ(JokesOf(Path("a.dbf")).size(), 14u);
    CloseDatabase();
    EXPECT_TRUE(FilesIn(temp).empty());
    std::vector<std::string> files = FilesIn(root);
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"a.dbf", "a.dbt", "victim.txt"}));
  }
}

// Another program holds the database open without sharing its removal, or
// the database file is read-only: the Save says so, the old database stays,
// and the change is saved once the other program lets go.
TEST_F(MoveSaveTest, ADatabaseThatCannotBeReplacedKeepsTheChange) {
  CopyInBackground background;
  for (const char *which : {"a.dbf", "a.dbt", "readonly"}) {
    SCOPED_TRACE(which);
    CloseDatabase();
    SetFileAttributesA(Path("a.dbf").c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(Path("a.dbf").c_str());
    DeleteFileA(Path("a.dbt").c_str());
    MakeDatabase(Path("a.dbf"), 12);
    const std::vector<std::string> before = JokesOf(Path("a.dbf"));
    ASSERT_EQ(OpenDatabase(Path("a.dbf").c_str()), 1);
    AddJoke(13, 1, "Added", "The change to keep");
    HANDLE h = INVALID_HANDLE_VALUE;
    if (std::string(which) == "readonly")
      SetFileAttributesA(Path("a.dbf").c_str(), FILE_ATTRIBUTE_READONLY);
    else
      h = CreateFileA(Path(which).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, 0, nullptr);
    const size_t boxes = prompts.BoxCount();
    const int saved = SaveDatabase();
    EXPECT_EQ(JokesOf(Path("a.dbf")), before);
    EXPECT_EQ(saved, 0);
    EXPECT_GT(prompts.BoxCount(), boxes);
    EXPECT_EQ(savedFlag, 0);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    SetFileAttributesA(Path("a.dbf").c_str(), FILE_ATTRIBUTE_NORMAL);
    ASSERT_NE(WorkingTable, nullptr);
    EXPECT_EQ(SaveDatabase(), 1) << prompts.LastBoxText();
    EXPECT_EQ(JokesOf(Path("a.dbf")).size(), 13u);
    std::vector<std::string> files = FilesIn(root);
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"a.dbf", "a.dbt"}));
  }
  CloseDatabase();
  EXPECT_TRUE(FilesIn(temp).empty());
}

// The database's folder mounted read-only: the Save is refused with a
// message, the change stays in the working copy.
TEST_F(MoveSaveTest, AFolderThatCannotBeWrittenKeepsTheChange) {
  CopyInBackground background;
  const std::string folder = Path("db");
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  MakeDatabase(folder + "\\a.dbf", 12);
  const std::vector<std::string> before = JokesOf(folder + "\\a.dbf");
  ASSERT_EQ(OpenDatabase((folder + "\\a.dbf").c_str()), 1);
  AddJoke(13, 1, "Added", "The change to keep");
  const std::string u = UnixPath(folder);
  if (!RunUnix(root, "mount --bind '" + u + "' '" + u + "' && mount -o remount,ro,bind '" + u + "'"))
    GTEST_SKIP() << "cannot mount";
  cleanups.push_back("umount '" + u + "'");
  WriteFile(folder + "\\probe.txt", "x");
  if (Exists(folder + "\\probe.txt")) GTEST_SKIP() << "the mount is not read-only";
  const int saved = SaveDatabase();
  EXPECT_EQ(saved, 0);
  EXPECT_GT(prompts.BoxCount(), 0);
  EXPECT_EQ(JokesOf(folder + "\\a.dbf"), before);
  ASSERT_TRUE(RunUnix(root, "umount '" + u + "'"));
  cleanups.clear();
  ASSERT_NE(WorkingTable, nullptr);
  EXPECT_EQ(SaveDatabase(), 1) << prompts.LastBoxText();
  EXPECT_EQ(JokesOf(folder + "\\a.dbf").size(), 13u);
  CloseDatabase();
  EXPECT_TRUE(FilesIn(temp).empty());
}

// The temporary folder on a file system of its own: the working copy
// cannot be moved, and the Save copies it back instead, again and again.
TEST_F(MoveSaveTest, AWorkingCopyOnAnotherFileSystemIsCopiedBack) {
  CopyInBackground background;
  const std::string u = UnixPath(temp);
  if (!RunUnix(root, "mount -t tmpfs -o size=64m tmpfs '" + u + "'")) GTEST_SKIP() << "cannot mount";
  cleanups.push_back("umount '" + u + "'");
  MakeDatabase(Path("a.dbf"), 12);
  ASSERT_EQ(OpenDatabase(Path("a.dbf").c_str()), 1);
  AddJoke(13, 1, "Added", "Copied back");
  EXPECT_EQ(SaveDatabase(), 1) << prompts.LastBoxText();
  EXPECT_EQ(JokesOf(Path("a.dbf")).size(), 13u);
  EXPECT_EQ(JokesOf(Path("a.dbf")), JokesOf(workingName));
  AddJoke(14, 1, "Again", "Copied back again");
  ASSERT_EQ(TableGo(WorkingTable, 1), 0);
  TableDelete(WorkingTable);
  ASSERT_EQ(TablePack(WorkingTable), 0);
  EXPECT_EQ(SaveDatabase(), 1) << prompts.LastBoxText();
  EXPECT_EQ(JokesOf(Path("a.dbf")).size(), 13u);
  EXPECT_EQ(prompts.BoxCount(), 0) << prompts.LastBoxText();
  std::vector<std::string> files = FilesIn(root);
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"a.dbf", "a.dbt"}));
  CloseDatabase();
  EXPECT_TRUE(FilesIn(temp).empty());
}

// Right after a moving Save: a change at once, a Delete, Save again, Save
// As, and the end while the new working copy is being made.
TEST_F(MoveSaveTest, WorkGoesOnAtOnceAfterAMovingSave) {
  CopyInBackground background;
  MakeDatabase(Path("a.dbf"), 40);
  ASSERT_EQ(OpenDatabase(Path("a.dbf").c_str()), 1);
  BuildQuery();
  AddJoke(41, 1, "Added", "First change");
  ASSERT_EQ(SaveDatabase(), 1);
  EXPECT_TRUE(WorkingCopyPending());
  // At once: waits for the new copy.
  ASSERT_EQ(TableGo(WorkingTable, 3), 0);
  TableDelete(WorkingTable);
  ASSERT_EQ(TablePack(WorkingTable), 0);
  EXPECT_EQ(TableWritable(WorkingTable), 1);
  EXPECT_EQ(JokesOf(Path("a.dbf")).size(), 41u);
  ASSERT_EQ(SaveDatabase(), 1) << prompts.LastBoxText();
  std::vector<std::string> saved = JokesOf(Path("a.dbf"));
  EXPECT_EQ(saved.size(), 40u);
  // Save again with nothing changed, while the copy is under way.
  ASSERT_EQ(SaveDatabase(), 1) << prompts.LastBoxText();
  EXPECT_EQ(JokesOf(Path("a.dbf")), saved);
  ASSERT_EQ(SaveDatabaseAs(Path("b.dbf").c_str()), 1) << prompts.LastBoxText();
  EXPECT_EQ(JokesOf(Path("b.dbf")), saved);
  AddJoke(42, 1, "In b", "Change to b");
  ASSERT_EQ(SaveDatabase(), 1);
  EXPECT_EQ(JokesOf(Path("b.dbf")).size(), 41u);
  EXPECT_EQ(JokesOf(Path("a.dbf")), saved);
  CloseDatabase();  // while b's new copy is made
  EXPECT_TRUE(FilesIn(temp).empty());
  EXPECT_EQ(prompts.BoxCount(), 0) << prompts.LastBoxText();
  std::vector<std::string> files = FilesIn(root);
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"a.dbf", "a.dbt", "b.dbf", "b.dbt"}));
}

}  // namespace

namespace {

class FirstChangeTest : public JokeDbTest {};

// The first change of a large database, a Delete that packs the working
// copy and compresses its memo file, comes as soon as the copy is made:
// the copy's own push of its files to the disk must not be holding them
// then, or the replacements fail.
TEST_F(FirstChangeTest, TheFirstPackAndCompressionOfAFreshWorkingCopySucceed) {
  CopyInBackground background;
  // A table file of megabytes, whose push to the disk takes a while.
  MakeDatabase(Path("a.dbf"), 20000);
  int failures = 0;
  for (int round = 0; round < 16; ++round) {
    ASSERT_EQ(OpenDatabase(Path("a.dbf").c_str()), 1);
    ASSERT_EQ(TableGo(WorkingTable, 1), 0);
    TableDelete(WorkingTable);
    if (TablePack(WorkingTable) != 0 || TableCompressMemo(WorkingTable) != 0) {
      ADD_FAILURE() << "round " << round << ": " << EngineErrorText(&CodeBase);
      ++failures;
    }
    EngineClearError(&CodeBase);
    CloseDatabase();
  }
  EXPECT_EQ(failures, 0);
}

}  // namespace
