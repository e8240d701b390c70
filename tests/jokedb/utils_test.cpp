// The working copy and the database files ("utils"), under Wine.
#include <algorithm>
#include <cstring>

#include "db/joke_layout.h"
#include "resources/strings.h"
#include "tests/jokedb/wine_env.h"

namespace {

using WorkingCopyTest = JokeDbTest;

std::string Text(int id) {
  return LoadText(id);
}

TEST_F(WorkingCopyTest, WorkingNamesFollowTempThenTmpThenCurrentFolder) {
  std::string other = Path("other");
  CreateDirectoryA(other.c_str(), nullptr);
  struct Case {
    const char *what;
    std::string tempValue, tmpValue;  // "-" unsets
    std::string expected;
  } cases[] = {
      {"TEMP", temp, other, temp + "\\qwk0.dbt"},
      {"TEMP with a trailing backslash", temp + "\\", "-", temp + "\\qwk0.dbt"},
      {"TMP when TEMP is unset", "-", other, other + "\\qwk0.dbt"},
      {"neither: the current folder, by its full name", "-", "-", root + "\\qwk0.dbt"},
  };
  for (const Case &c : cases) {
    SetEnv("TEMP", c.tempValue == "-" ? nullptr : c.tempValue.c_str());
    SetEnv("TMP", c.tmpValue == "-" ? nullptr : c.tmpValue.c_str());
    char name[MAX_PATH] = "x";
    EXPECT_EQ(MakeWorkingName(name), 1) << c.what;
    EXPECT_EQ(std::string(name), c.expected) << c.what;
  }
  EXPECT_EQ(prompts.BoxCount(), 0);
}

TEST_F(WorkingCopyTest, NumberIsSkippedWhenEitherFileOfThePairExists) {
  WriteFile(temp + "\\qwk0.dbf", "x");  // .dbf without .dbt
  WriteFile(temp + "\\qwk1.dbt", "x");  // .dbt without .dbf
  WriteFile(temp + "\\qwk3.dbf", "x");
  char name[MAX_PATH];
  ASSERT_EQ(MakeWorkingName(name), 1);
  EXPECT_EQ(std::string(name), temp + "\\qwk2.dbt");
}

TEST_F(WorkingCopyTest, OverLongTempFolderIsRefusedBeforeAnythingIsTouched) {
  MakeDatabase(Path("a.dbf"), 3);
  ASSERT_EQ(OpenDatabase(Path("a.dbf").c_str()), 1);
  TableHandle *open = WorkingTable;
  std::string longTemp = "C:\\" + std::string(MAX_PATH - 10, 'd');
  SetEnv("TEMP", longTemp.c_str());
  char name[MAX_PATH];
  EXPECT_EQ(MakeWorkingName(name), 0);
  EXPECT_EQ(prompts.LastBoxText(), Text(IDS_TEMP_TOO_LONG));
  EXPECT_EQ(OpenDatabase(Path("a.dbf").c_str()), 0);
  EXPECT_EQ(prompts.LastBoxText(), Text(IDS_TEMP_TOO_LONG));
  EXPECT_EQ(WorkingTable, open);  // the open database stays open
  EXPECT_EQ(std::string(databaseName), Path("a.dbf"));
  SetEnv("TEMP", (std::string("C:\\") + std::string(400, 't')).c_str());  // beyond MAX_PATH
  EXPECT_EQ(MakeWorkingName(name), 0);
}

TEST_F(WorkingCopyTest, OverLongDatabasePathIsRefusedBeforeAnythingIsCopied) {
  MakeDatabase(Path("a.dbf"), 3);
  ASSERT_EQ(OpenDatabase(Path("a.dbf").c_str()), 1);
  SetSaved(0);
  std::string tooLong = root + "\\" + std::string(MAX_PATH, 'j') + ".dbf";
  EXPECT_EQ(OpenDatabase(tooLong.c_str()), 0);
  EXPECT_EQ(prompts.LastBoxText(), Text(IDS_PATH_TOO_LONG));
  EXPECT_EQ(prompts.BoxCount(), 1);  // refused before the unsaved-changes question
  EXPECT_NE(WorkingTable, nullptr);
  EXPECT_EQ(savedFlag, 0);
  EXPECT_EQ(SaveDatabaseAs(tooLong.c_str()), 0);
  EXPECT_EQ(prompts.LastBoxText(), Text(IDS_PATH_TOO_LONG));
  EXPECT_NE(WorkingTable, nullptr);
  EXPECT_EQ(FilesIn(temp).size(), 2u);  // only the working copy
}

TEST_F(WorkingCopyTest, OpenCopiesThePairAndShowsTheCounts) {
  MakeDatabase(Path("jokes.dbf"), 12);
  ASSERT_EQ(OpenDatabase(Path("jokes.dbf").c_str()), 1);
  EXPECT_EQ(std::string(workingName), temp + "\\qwk0.dbf");
  EXPECT_EQ(std::string(databaseName), Path("jokes.dbf"));
  EXPECT_EQ(ReadFile(temp + "\\qwk0.dbf"), ReadFile(Path("jokes.dbf")));
  EXPECT_EQ(ReadFile(temp + "\\qwk0.dbt"), ReadFile(Path("jokes.dbt")));
  ASSERT_NE(WorkingTable, nullptr);
  EXPECT_NE(Jokes.titl, nullptr);
  EXPECT_EQ(savedFlag, 1);
  EXPECT_EQ(panes.text[0], Path("jokes.dbf"));
  EXPECT_EQ(panes.text[1], "");
  EXPECT_EQ(panes.text[2], "12 of 12 recs");
  EXPECT_EQ(prompts.BoxCount(), 0);
  SetSaved(0);
  EXPECT_EQ(panes.text[1], "Modified");
}

TEST_F(WorkingCopyTest, PathWithoutDriveIsQualifiedWithTheCurrentFolder) {
  MakeDatabase(Path("JOKES.DBF"), 2);
  ASSERT_EQ(OpenDatabase("JOKES.DBF"), 1);  // the current folder is root
  EXPECT_EQ(std::string(databaseName), root + "\\JOKES.dbf");
  EXPECT_EQ(panes.text[0], root + "\\JOKES.dbf");
  struct Case {
    const char *in;
    std::string out;
  } cases[] = {
      {"x.dbf", root + "\\x.dbf"},
      {"sub\\x.dbf", root + "\\sub\\x.dbf"},
      {"D:\\a\\x.dbf", "D:\\a\\x.dbf"},
      {"\\\\server\\share\\x.dbf", "\\\\server\\share\\x.dbf"},
      {"\\top.dbf", root.substr(0, 2) + "\\top.dbf"},
  };
  for (const Case &c : cases) {
    char out[MAX_PATH];
    EXPECT_EQ(QualifyPath(c.in, out), 1) << c.in;
    EXPECT_EQ(std::string(out), c.out) << c.in;
  }
  char out[MAX_PATH] = "x";
  EXPECT_EQ(QualifyPath(std::string(MAX_PATH, 'n').c_str(), out), 0);
  EXPECT_STREQ(out, "");
}

TEST_F(WorkingCopyTest, MissingMemoFileFailsWithText28AndOpensNothing) {
  MakeDatabase(Path("nomemo.dbf"), 2);
  ASSERT_TRUE(DeleteFileA(Path("nomemo.dbt").c_str()));
  EXPECT_EQ(OpenDatabase(Path("nomemo.dbf").c_str()), 0);
  EXPECT_EQ(prompts.BoxCount(), 1);
  EXPECT_EQ(prompts.LastBoxText(), Text(IDS_CANT_OPEN_FILE));
  EXPECT_EQ(prompts.asked[0].caption, "Error");
  EXPECT_EQ(WorkingTable, nullptr);
  EXPECT_TRUE(FilesIn(temp).empty());
  EXPECT_EQ(panes.text[0], "");
}

TEST_F(WorkingCopyTest, TableThatIsNotAJokeTableIsRefusedAndItsCopyRemoved) {
  const FieldDescriptor other[] = {{"NAME", 'C', 20, 0}, {nullptr, 0, 0, 0}};
  TableHandle *t = TableCreate(&CodeBase, Path("other.dbf").c_str(), other, nullptr);
  ASSERT_NE(t, nullptr);
  TableClose(t);
  WriteFile(Path("other.dbt"), std::string(512, '\0'));
  EXPECT_EQ(OpenDatabase(Path("other.dbf").c_str()), 0);
  EXPECT_EQ(WorkingTable, nullptr);
  EXPECT_EQ(prompts.BoxCount(), 1);
  EXPECT_EQ(prompts.LastBoxText(), Text(IDS_NOT_JOKE_DATABASE));
  EXPECT_TRUE(FilesIn(temp).empty());
}

TEST_F(WorkingCopyTest, AFileThatIsNoTableIsSaidToBeNoJokeDatabase) {
  WriteFile(Path("junk.dbf"), "this is no table at all");
  WriteFile(Path("junk.dbt"), std::string(512, '\0'));
  EXPECT_EQ(OpenDatabase(Path("junk.dbf").c_str()), 0);
  EXPECT_EQ(prompts.BoxCount(), 1);
  // Not "missing, read-only or already open": it is there and was read.
  EXPECT_EQ(prompts.LastBoxText(), Text(IDS_NOT_JOKE_DATABASE));
  EXPECT_EQ(WorkingTable, nullptr);
  EXPECT_TRUE(FilesIn(temp).empty());  // the useless copies are removed at once
  EXPECT_EQ(CodeBase.error_code, 0);
}

TEST_F(WorkingCopyTest, ABadChoiceIsToldBeforeTheOpenDatabaseIsGivenUp) {
  MakeDatabase(Path("a.dbf"), 3);
  ASSERT_EQ(OpenDatabase(Path("a.dbf").c_str()), 1);
  AddJoke(4, 1, "Added", "New");
  SetSaved(0);
  // A stray file with no memo file beside it, and a joke table whose memo
  // file is gone: neither closes the open, changed database, and neither
  // asks about its changes first.
  WriteFile(Path("stray.dbf"), "this is no table at all");
  MakeDatabase(Path("nomemo.dbf"), 2);
  ASSERT_TRUE(DeleteFileA(Path("nomemo.dbt").c_str()));
  const struct {
    const char *file;
    int text;
  } cases[] = {{"stray.dbf", IDS_NOT_JOKE_DATABASE}, {"nomemo.dbf", IDS_CANT_OPEN_FILE}};
  for (const auto &c : cases) {
    const int boxes = prompts.BoxCount();
    EXPECT_EQ(OpenDatabase(Path(c.file).c_str()), 0) << c.file;
    EXPECT_EQ(prompts.BoxCount(), boxes + 1) << c.file;
    EXPECT_EQ(prompts.LastBoxText(), Text(c.text)) << c.file;
    ASSERT_NE(WorkingTable, nullptr) << c.file;
    EXPECT_EQ(TableRecordCount(WorkingTable), 4) << c.file;
    EXPECT_EQ(CodeBase.error_code, 0) << c.file;
  }
}

TEST_F(WorkingCopyTest, SaveAsOverTheWorkingCopyIsRefused) {
  MakeDatabase(Path("a.dbf"), 3);
  ASSERT_EQ(OpenDatabase(Path("a.dbf").c_str()), 1);
  AddJoke(4, 1, "Added", "New");
  std::string working = workingName;
  EXPECT_EQ(SaveDatabaseAs(working.c_str()), 0);
  EXPECT_EQ(prompts.LastBoxText(), Text(IDS_SAVE_OVER_WORKING));
  ASSERT_NE(WorkingTable, nullptr);
  EXPECT_EQ(TableRecordCount(WorkingTable), 4);
  EXPECT_TRUE(Exists(working));
  EXPECT_EQ(savedFlag, 0);
}

// Without TEMP and TMP the working copy goes into the current folder; the
// file dialogs change that folder, so the name is made absolute at once and
// Save still finds the working copy afterwards.
TEST_F(WorkingCopyTest, WorkingCopyInTheCurrentFolderIsFoundAfterTheFolderChanges) {
  MakeDatabase(Path("a.dbf"), 3);
  SetEnv("TEMP", nullptr);
  SetEnv("TMP", nullptr);
  ASSERT_EQ(OpenDatabase(Path("a.dbf").c_str()), 1);
  EXPECT_EQ(std::string(workingName), root + "\\qwk0.dbf");
  AddJoke(4, 1, "Added", "New");
  ASSERT_TRUE(SetCurrentDirectoryA(temp.c_str()));
  EXPECT_EQ(SaveDatabase(), 1);
  EXPECT_EQ(prompts.BoxCount(), 0);
  ASSERT_NE(WorkingTable, nullptr);
  EXPECT_EQ(ReadFile(Path("a.dbf")), ReadFile(Path("qwk0.dbf")));
  AddJoke(5, 1, "More", "Newer");
  ASSERT_EQ(SaveDatabaseAs(Path("b.dbf").c_str()), 1);
  EXPECT_EQ(prompts.BoxCount(), 0);
  ASSERT_NE(WorkingTable, nullptr);
  EXPECT_EQ(TableRecordCount(WorkingTable), 5);
  CloseDatabase();
  EXPECT_FALSE(Exists(Path("qwk0.dbf")));  // the working copy goes at exit
  EXPECT_FALSE(Exists(temp + "\\qwk0.dbf"));
}

// The working copy is recognised however its name is spelled: relative,
// in other letter case, through "..", or by its memo file.
TEST_F(WorkingCopyTest, SaveAsOverTheWorkingCopyInAnySpellingIsRefused) {
  MakeDatabase(Path("a.dbf"), 3);
  SetEnv("TEMP", nullptr);
  SetEnv("TMP", nullptr);
  ASSERT_EQ(OpenDatabase(Path("a.dbf").c_str()), 1);
  AddJoke(4, 1, "Added", "New");
  for (const std::string &target :
       {Path("qwk0.dbf"), Path("QWK0.DBT"), std::string("qwk0.dbf"), Path("temp\\..\\qwk0.dbf")}) {
    prompts.asked.clear();
    EXPECT_EQ(SaveDatabaseAs(target.c_str()), 0) << target;
    EXPECT_EQ(prompts.LastBoxText(), Text(IDS_SAVE_OVER_WORKING)) << target;
    ASSERT_NE(WorkingTable, nullptr) << target;
    EXPECT_EQ(TableRecordCount(WorkingTable), 4) << target;
    EXPECT_EQ(savedFlag, 0) << target;
    EXPECT_TRUE(Exists(Path("qwk0.dbf"))) << target;
  }
}

TEST_F(WorkingCopyTest, CancelAtTheUnsavedChangesQuestionKeepsTheDatabase) {
  MakeDatabase(Path("a.dbf"), 3);
  MakeDatabase(Path("b.dbf"), 5);
  const std::string adbf = ReadFile(Path("a.dbf"));
  ASSERT_EQ(OpenDatabase(Path("a.dbf").c_str()), 1);
  AddJoke(4, 1, "Added", "New");
  TableHandle *open = WorkingTable;
  std::string working = workingName;
  prompts.boxAnswers = {IDCANCEL};
  EXPECT_EQ(OpenDatabase(Path("b.dbf").c_str()), 0);
  ASSERT_EQ(prompts.BoxCount(), 1);
  EXPECT_EQ(prompts.asked[0].text, Text(IDS_UNSAVED_CHANGES));
  EXPECT_EQ(prompts.asked[0].caption, "Warning");
  EXPECT_EQ(WorkingTable, open);
  EXPECT_EQ(std::string(workingName), working);
  EXPECT_EQ(std::string(databaseName), Path("a.dbf"));
  EXPECT_EQ(savedFlag, 0);
  EXPECT_EQ(TableRecordCount(WorkingTable), 4);

  prompts.boxAnswers = {IDOK};  // OK loses the changes
  EXPECT_EQ(OpenDatabase(Path("b.dbf").c_str()), 1);
  EXPECT_EQ(std::string(databaseName), Path("b.dbf"));
  EXPECT_EQ(TableRecordCount(WorkingTable), 5);
  EXPECT_EQ(savedFlag, 1);
  // The old working copy was removed first, so its number is free again and
  // the one pair in the folder is b's.
  EXPECT_EQ(ReadFile(workingName), ReadFile(Path("b.dbf")));
  EXPECT_EQ(ReadFile(Path("a.dbf")), adbf);  // the lost changes never reached it
  EXPECT_EQ(FilesIn(temp).size(), 2u);
}

TEST_F(WorkingCopyTest, SaveWritesThePairBackAndReopensTheWorkingCopy) {
  MakeDatabase(Path("a.dbf"), 3);
  ASSERT_EQ(OpenDatabase(Path("a.dbf").c_str()), 1);
  AddJoke(4, 1, "Added", "A new joke");
  ASSERT_EQ(SaveDatabase(), 1);
  EXPECT_EQ(prompts.BoxCount(), 0);
  EXPECT_EQ(savedFlag, 1);
  EXPECT_EQ(panes.text[1], "");
  ASSERT_NE(WorkingTable, nullptr);
  EXPECT_EQ(TableRecordCount(WorkingTable), 4);
  EXPECT_NE(Jokes.numb, nullptr);
  EXPECT_EQ(ReadFile(Path("a.dbf")), ReadFile(workingName));
  EXPECT_EQ(ReadFile(Path("a.dbt")), ReadFile(temp + "\\qwk0.dbt"));
  // Only the database pair is left in its folder: no temporary files.
  std::vector<std::string> files = FilesIn(root);
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"a.dbf", "a.dbt"}));
  // The saved database opens with the new joke.
  TableHandle *t = TableOpen(&CodeBase, Path("a.dbf").c_str());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(TableRecordCount(t), 4);
  EXPECT_TRUE(GetJokeByNum(t, 4));
  TableClose(t);
}

// Opening copies the pair a megabyte at a time: a database of a few
// megabytes takes a handful of writes, not one for every 1024 bytes.
TEST_F(WorkingCopyTest, CopiesMoveAMegabyteAtATime) {
  std::vector<Joke> jokes;
  for (int i = 1; i <= 20; ++i)
    jokes.push_back({i, 1, "Joke " + std::to_string(i), std::string(kCopyBlock / 8, 'a' + i % 26)});
  MakeDatabase(Path("big.dbf"), jokes);
  const size_t dbt = ReadFile(Path("big.dbt")).size(), dbf = ReadFile(Path("big.dbf")).size();
  ASSERT_GT(dbt, 2 * size_t(kCopyBlock));
  FaultyIo counting;
  {
    ScopedCopyIo installed(&counting);
    ASSERT_EQ(OpenDatabase(Path("big.dbf").c_str()), 1);
  }
  EXPECT_EQ(counting.writes, int((dbt + kCopyBlock - 1) / kCopyBlock + (dbf + kCopyBlock - 1) / kCopyBlock));
  EXPECT_LE(counting.writes, 4);
  EXPECT_EQ(ReadFile(workingName), ReadFile(Path("big.dbf")));
}

// Write and close failures at every point of the copy back: the user's pair
// stays byte for byte as it was, the working copy stays open and modified.
TEST_F(WorkingCopyTest, FailedCopyBackLeavesTheDatabaseAsItWas) {
  std::vector<Joke> jokes;
  // A memo file of more than two copy blocks, so a write can fail in its middle.
  for (int i = 1; i <= 20; ++i)
    jokes.push_back({i, 1, "Joke " + std::to_string(i), std::string(kCopyBlock / 8, 'a' + i % 26)});
  MakeDatabase(Path("a.dbf"), jokes);
  const std::string dbf = ReadFile(Path("a.dbf")), dbt = ReadFile(Path("a.dbt"));
  ASSERT_EQ(OpenDatabase(Path("a.dbf").c_str()), 1);
  AddJoke(21, 2, "Added", std::string(3000, 'z').c_str());
  DiscardQuery();
  TableClose(WorkingTable);  // look at the working copy's size
  const int writesDbt = int((ReadFile(temp + "\\qwk0.dbt").size() + kCopyBlock - 1) / kCopyBlock);
  WorkingTable = TableOpen(&CodeBase, workingName);
  ASSERT_EQ(BindJokeFields(WorkingTable, &Jokes), 1);
  ASSERT_GT(writesDbt, 2);

  struct Case {
    const char *what;
    int writeAt, closeAt;
    int text;
  } cases[] = {
      {"first write of the memo file", 1, 0, IDS_CANT_WRITE_FILE},
      {"middle of the memo file", 2, 0, IDS_CANT_WRITE_FILE},
      {"first write of the data file", writesDbt + 1, 0, IDS_CANT_WRITE_FILE},
      {"close of the memo file", 0, 1, IDS_CANT_WRITE_FILE},
      {"close of the data file", 0, 2, IDS_CANT_WRITE_FILE},
  };
  for (const Case &c : cases) {
    prompts.asked.clear();
    {
      FaultyIo faults(c.writeAt, c.closeAt);
      ScopedCopyIo installed(&faults);
      EXPECT_EQ(SaveDatabase(), 0) << c.what;
    }
    EXPECT_EQ(prompts.BoxCount(), 1) << c.what;
    EXPECT_EQ(prompts.LastBoxText(), Text(c.text)) << c.what;
    EXPECT_TRUE(ReadFile(Path("a.dbf")) == dbf) << c.what;
    EXPECT_TRUE(ReadFile(Path("a.dbt")) == dbt) << c.what;
    std::vector<std::string> files = FilesIn(root);
    EXPECT_EQ(files.size(), 2u) << c.what;  // no temporary file left beside it
    ASSERT_NE(WorkingTable, nullptr) << c.what;
    EXPECT_EQ(savedFlag, 0) << c.what;
    EXPECT_EQ(panes.text[1], "Modified") << c.what;
    EXPECT_EQ(TableRecordCount(WorkingTable), 21) << c.what;
    EXPECT_TRUE(GetJokeByNum(WorkingTable, 21)) << c.what;
  }
  // Without the fault the same working copy saves.
  ASSERT_EQ(SaveDatabase(), 1);
  EXPECT_EQ(ReadFile(Path("a.dbf")), ReadFile(workingName));
}

// A file that cannot be renamed over (here a folder in the data file's
// place) is found before anything is replaced: Save says the database was
// left as it was, the old memo file is untouched and nothing is left beside
// it, and the changes stay open; once the obstacle is gone Save writes them.
// (A rename that fails after the check, half way through the pair, is
// finished by the next open: the kill tests cover that.)
TEST_F(WorkingCopyTest, AnObstacleToTheReplacementIsFoundBeforeAnythingIsReplaced) {
  MakeDatabase(Path("a.dbf"), 4);
  const std::string memos = ReadFile(Path("a.dbt"));
  ASSERT_EQ(OpenDatabase(Path("a.dbf").c_str()), 1);
  const std::string added(2000, 'q');
  AddJoke(5, 2, "Added", added.c_str());
  ASSERT_TRUE(DeleteFileA(Path("a.dbf").c_str()));
  ASSERT_TRUE(CreateDirectoryA(Path("a.dbf").c_str(), nullptr));
  prompts.boxAnswers = {IDYES};  // the database has changed: replace it all the same
  EXPECT_EQ(SaveDatabase(), 0);
  EXPECT_EQ(prompts.LastBoxText(), Text(IDS_CANT_REPLACE_FILE));
  std::vector<std::string> files = FilesIn(root);
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"a.dbt"}));  // files only: the folder is not listed
  EXPECT_TRUE(ReadFile(Path("a.dbt")) == memos);
  ASSERT_NE(WorkingTable, nullptr);
  EXPECT_EQ(savedFlag, 0);

  RemoveDirectoryA(Path("a.dbf").c_str());
  prompts.boxAnswers = {IDYES};
  EXPECT_EQ(SaveDatabase(), 1);
  CloseDatabase();
  ASSERT_EQ(OpenDatabase(Path("a.dbf").c_str()), 1);
  files = FilesIn(root);
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"a.dbf", "a.dbt"}));
  EXPECT_EQ(TableRecordCount(WorkingTable), 5);
  ASSERT_TRUE(GetJokeByNum(WorkingTable, 5));
  EXPECT_EQ(std::string(MemoString(Jokes.text)), added);
}

// A record of a replacement that cannot be carried out (damaged) keeps the
// database from being opened or saved over, with a message, and is left
// as it is.
TEST_F(WorkingCopyTest, DamagedRecordOfAReplacementIsReportedAndLeftAlone) {
  MakeDatabase(Path("a.dbf"), 3);
  ASSERT_EQ(OpenDatabase(Path("a.dbf").c_str()), 1);
  AddJoke(4, 1, "Added", "New");
  const std::string dbf = ReadFile(Path("a.dbf"));
  WriteFile(Path("a.dbf.pair"), "not a record");
  EXPECT_EQ(SaveDatabase(), 0);
  EXPECT_EQ(prompts.LastBoxText(), Text(IDS_CANT_RECOVER));
  EXPECT_TRUE(ReadFile(Path("a.dbf")) == dbf);
  EXPECT_EQ(ReadFile(Path("a.dbf.pair")), "not a record");
  ASSERT_NE(WorkingTable, nullptr);
  EXPECT_EQ(savedFlag, 0);
  prompts.asked.clear();
  prompts.boxAnswers = {IDOK};
  EXPECT_EQ(OpenDatabase(Path("a.dbf").c_str()), 0);
  EXPECT_EQ(prompts.LastBoxText(), Text(IDS_CANT_RECOVER));
  EXPECT_EQ(prompts.BoxCount(), 1);  // refused before the unsaved-changes question
  EXPECT_NE(WorkingTable, nullptr);
}

// A Save that ended before its record was written leaves the new files
// beside the old pair; the next open removes them and reads the old pair.
TEST_F(WorkingCopyTest, NewFilesWithoutARecordAreRemovedByTheNextOpen) {
  for (const char *name : {"a.dbf", "JOKES"}) {
    SCOPED_TRACE(name);
    MakeDatabase(Path("src.dbf"), 3);
    char from[MAX_PATH], to[MAX_PATH];
    std::strcpy(from, Path("src.dbf").c_str());
    std::strcpy(to, Path(name).c_str());
    ASSERT_EQ(CopyTableFile(from, to, "dbt"), 1);
    ASSERT_EQ(CopyTableFile(from, to, "dbf"), 1);
    WriteFile(Path(name).substr(0, Path(name).size() - 3) + "dbf.new", "half");
    WriteFile(Path(name).substr(0, Path(name).size() - 3) + "dbt.new", "half");
    ASSERT_EQ(OpenDatabase(Path(name).c_str()), 1);
    EXPECT_EQ(TableRecordCount(WorkingTable), 3);
    for (const std::string &f : FilesIn(root)) EXPECT_EQ(f.find(".new"), std::string::npos) << f;
    CloseDatabase();
  }
}

TEST_F(WorkingCopyTest, WorkingCopyThatCannotBeReopenedAfterSaveIsUnwound) {
  MakeDatabase(Path("a.dbf"), 3);
  ASSERT_EQ(OpenDatabase(Path("a.dbf").c_str()), 1);
  AddJoke(4, 1, "Added", "New");
  {
    FaultyIo faults;
    faults.failReopen = true;
    ScopedCopyIo installed(&faults);
    EXPECT_EQ(SaveDatabase(), 1);  // written; only the reopening failed
  }
  EXPECT_EQ(prompts.LastBoxText(), Text(IDS_SAVE_REOPEN_FAILED));
  EXPECT_EQ(WorkingTable, nullptr);  // no closed table is used afterwards
  EXPECT_EQ(Jokes.numb, nullptr);
  EXPECT_EQ(panes.text[0], "");
  EXPECT_TRUE(FilesIn(temp).empty());  // nothing in it that is not saved
  TableHandle *t = TableOpen(&CodeBase, Path("a.dbf").c_str());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(TableRecordCount(t), 4);
  TableClose(t);
}

TEST_F(WorkingCopyTest, UnsavedWorkingCopyThatCannotBeReopenedIsKept) {
  MakeDatabase(Path("a.dbf"), 3);
  const std::string dbf = ReadFile(Path("a.dbf"));
  ASSERT_EQ(OpenDatabase(Path("a.dbf").c_str()), 1);
  AddJoke(4, 1, "Added", "New");
  {
    FaultyIo faults(1, 0);
    faults.failReopen = true;
    ScopedCopyIo installed(&faults);
    EXPECT_EQ(SaveDatabase(), 0);
  }
  EXPECT_EQ(prompts.BoxCount(), 2);
  EXPECT_EQ(prompts.asked[0].text, Text(IDS_CANT_WRITE_FILE));
  EXPECT_EQ(prompts.asked[1].text, Text(IDS_SAVE_REOPEN_FAILED));
  EXPECT_EQ(WorkingTable, nullptr);
  EXPECT_EQ(ReadFile(Path("a.dbf")), dbf);
  CloseDatabase();  // as at exit: the files with the changes stay
  EXPECT_EQ(FilesIn(temp).size(), 2u);
}

TEST_F(WorkingCopyTest, SaveAsWritesTheNewPairAndOpensIt) {
  MakeDatabase(Path("a.dbf"), 3);
  const std::string dbf = ReadFile(Path("a.dbf"));
  ASSERT_EQ(OpenDatabase(Path("a.dbf").c_str()), 1);
  AddJoke(4, 1, "Added", "New");
  ASSERT_EQ(SaveDatabaseAs(Path("b.dbf").c_str()), 1);
  EXPECT_EQ(std::string(databaseName), Path("b.dbf"));
  EXPECT_EQ(panes.text[0], Path("b.dbf"));
  EXPECT_EQ(savedFlag, 1);
  ASSERT_NE(WorkingTable, nullptr);
  EXPECT_EQ(TableRecordCount(WorkingTable), 4);
  EXPECT_EQ(ReadFile(Path("a.dbf")), dbf);  // the old database is untouched
  EXPECT_EQ(ReadFile(Path("b.dbf")), ReadFile(workingName));
  EXPECT_EQ(FilesIn(temp).size(), 2u);  // one working copy, a fresh one
}

TEST_F(WorkingCopyTest, FailedSaveAsKeepsTheDatabaseNameAndTheChanges) {
  MakeDatabase(Path("a.dbf"), 3);
  MakeDatabase(Path("b.dbf"), 7);
  const std::string bdbf = ReadFile(Path("b.dbf")), bdbt = ReadFile(Path("b.dbt"));
  ASSERT_EQ(OpenDatabase(Path("a.dbf").c_str()), 1);
  AddJoke(4, 1, "Added", "New");
  {
    FaultyIo faults(1, 0);
    ScopedCopyIo installed(&faults);
    EXPECT_EQ(SaveDatabaseAs(Path("b.dbf").c_str()), 0);
  }
  EXPECT_EQ(ReadFile(Path("b.dbf")), bdbf);
  EXPECT_EQ(ReadFile(Path("b.dbt")), bdbt);
  EXPECT_EQ(std::string(databaseName), Path("a.dbf"));
  ASSERT_NE(WorkingTable, nullptr);
  EXPECT_EQ(savedFlag, 0);
  EXPECT_EQ(TableRecordCount(WorkingTable), 4);
  // Into a folder that does not exist: nothing can be created there.
  prompts.asked.clear();
  EXPECT_EQ(SaveDatabaseAs(Path("nowhere\\c.dbf").c_str()), 0);
  EXPECT_EQ(prompts.LastBoxText(), Text(IDS_CANT_CREATE_TEMP));
  EXPECT_NE(WorkingTable, nullptr);
}

TEST_F(WorkingCopyTest, ExtensionIsWrittenOverTheLastThreeCharacters) {
  MakeDatabase(Path("src.dbf"), 1);
  char from[MAX_PATH], to[MAX_PATH];
  std::strcpy(from, Path("src.dbf").c_str());
  std::strcpy(to, Path("JOKES").c_str());
  ASSERT_EQ(CopyTableFile(from, to, "dbt"), 1);
  EXPECT_EQ(std::string(to), Path("JOdbt"));
  EXPECT_EQ(std::string(from), Path("src.dbt"));
  EXPECT_EQ(ReadFile(Path("JODBT")), ReadFile(Path("src.dbt")));
  ASSERT_EQ(CopyTableFile(from, to, "dbf"), 1);
  EXPECT_EQ(std::string(to), Path("JOdbf"));
  EXPECT_EQ(ReadFile(Path("JODBF")), ReadFile(Path("src.dbf")));
  EXPECT_EQ(DeleteTableFile(to, "dbt"), 1);
  EXPECT_EQ(std::string(to), Path("JOdbf"));  // the name is not changed
  EXPECT_FALSE(Exists(Path("JODBT")));
  EXPECT_EQ(DeleteTableFile(to, "dbt"), 0);
}

TEST_F(WorkingCopyTest, CopyFailuresReturnZeroWithTheirText) {
  MakeDatabase(Path("src.dbf"), 30);
  char from[MAX_PATH], to[MAX_PATH];
  struct Case {
    const char *what;
    std::string source, target;
    int writeAt, closeAt, text;
  } cases[] = {
      {"missing source", Path("none.dbf"), Path("t1.dbf"), 0, 0, IDS_CANT_OPEN_FILE},
      {"target cannot be created", Path("src.dbf"), Path("no\\such\\t2.dbf"), 0, 0, IDS_CANT_CREATE_TEMP},
      {"write fails", Path("src.dbf"), Path("t3.dbf"), 1, 0, IDS_CANT_WRITE_FILE},
      {"close fails", Path("src.dbf"), Path("t4.dbf"), 0, 1, IDS_CANT_WRITE_FILE},
  };
  for (const Case &c : cases) {
    prompts.asked.clear();
    std::strcpy(from, c.source.c_str());
    std::strcpy(to, c.target.c_str());
    {
      FaultyIo faults(c.writeAt, c.closeAt);
      ScopedCopyIo installed(&faults);
      EXPECT_EQ(CopyTableFile(from, to, "dbf"), 0) << c.what;
    }
    EXPECT_EQ(prompts.BoxCount(), 1) << c.what;
    EXPECT_EQ(prompts.LastBoxText(), Text(c.text)) << c.what;
    EXPECT_FALSE(Exists(c.target)) << c.what;  // no half-written target
  }
  EXPECT_EQ(CodeBase.error_code, 0);
}

TEST_F(WorkingCopyTest, OldWorkingCopiesAreOfferedAndRemovedAtStartUp) {
  for (const char *name : {"qwk3.dbf", "qwk3.dbt", "QWK12.DBF", "qwk12.dbt", "qwk7.dbt", "qwkjokes.dbf",
                           "notes.txt", "qwk3.dbf.new", "qwk3.dbt.new", "qwk3.dbf.pair"})
    WriteFile(temp + "\\" + name, "x");
  CreateDirectoryA((temp + "\\qwk9.dbf").c_str(), nullptr);

  prompts.boxAnswers = {IDCANCEL};
  RemoveOldWorkingCopies();
  ASSERT_EQ(prompts.BoxCount(), 1);
  EXPECT_EQ(prompts.asked[0].text, Text(IDS_OLD_WORKING_COPIES));
  EXPECT_EQ(prompts.asked[0].caption, "Warning");
  EXPECT_EQ(FilesIn(temp).size(), 10u);  // Cancel leaves them alone

  prompts.boxAnswers = {IDOK};
  RemoveOldWorkingCopies();
  EXPECT_EQ(prompts.BoxCount(), 2);
  std::vector<std::string> left = FilesIn(temp);
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"notes.txt", "qwk7.dbt", "qwkjokes.dbf"}));
  EXPECT_TRUE(Exists(temp + "\\qwk9.dbf"));  // a folder is no working copy

  RemoveOldWorkingCopies();  // nothing of ours left: no question
  EXPECT_EQ(prompts.BoxCount(), 2);
}

// A running copy of the program keeps its working copy open; the start-up
// cleanup of another copy neither offers nor removes that pair, and still
// offers and removes one that is left behind.
TEST_F(WorkingCopyTest, WorkingCopiesInUseAreNeitherOfferedNorRemoved) {
  MakeDatabase(temp + "\\qwk1.dbf", 2);  // open below, as a running copy has it
  TableHandle *running = TableOpen(&CodeBase, (temp + "\\qwk1.dbf").c_str());
  ASSERT_NE(running, nullptr);
  WriteFile(temp + "\\qwk2.dbf", "x");  // its memo file held open exclusively
  WriteFile(temp + "\\qwk2.dbt", "x");
  HANDLE held = CreateFileA((temp + "\\qwk2.dbt").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);

  prompts.boxAnswers = {IDOK};
  RemoveOldWorkingCopies();
  EXPECT_EQ(prompts.BoxCount(), 0);  // nothing is left behind: no question
  EXPECT_EQ(FilesIn(temp).size(), 4u);

  WriteFile(temp + "\\qwk5.dbf", "x");  // left behind by a run that ended
  WriteFile(temp + "\\qwk5.dbt", "x");
  RemoveOldWorkingCopies();
  ASSERT_EQ(prompts.BoxCount(), 1);
  EXPECT_EQ(prompts.asked[0].text, Text(IDS_OLD_WORKING_COPIES));
  std::vector<std::string> left = FilesIn(temp);
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"qwk1.dbf", "qwk1.dbt", "qwk2.dbf", "qwk2.dbt"}));

  CloseHandle(held);
  TableClose(running);
  prompts.boxAnswers = {IDOK};
  RemoveOldWorkingCopies();  // both ended: now they are left behind
  EXPECT_EQ(prompts.BoxCount(), 2);
  EXPECT_TRUE(FilesIn(temp).empty());
}

// Another program saves over the database between open and Save: Save asks
// before it replaces that; No writes nothing and keeps the changes open.
TEST_F(WorkingCopyTest, SaveAsksBeforeReplacingADatabaseChangedElsewhere) {
  for (int answer : {IDNO, IDYES}) {
    SCOPED_TRACE(answer == IDYES ? "Yes" : "No");
    prompts.asked.clear();
    MakeDatabase(Path("a.dbf"), 3);
    ASSERT_EQ(OpenDatabase(Path("a.dbf").c_str()), 1);
    AddJoke(4, 1, "Mine", "My change");
    MakeDatabase(Path("other.dbf"), 6);  // the other program's save, of another size
    ASSERT_TRUE(MoveFileExA(Path("other.dbf").c_str(), Path("a.dbf").c_str(), MOVEFILE_REPLACE_EXISTING));
    ASSERT_TRUE(MoveFileExA(Path("other.dbt").c_str(), Path("a.dbt").c_str(), MOVEFILE_REPLACE_EXISTING));
    const std::string theirs = ReadFile(Path("a.dbf")), theirMemos = ReadFile(Path("a.dbt"));

    prompts.boxAnswers = {answer};
    EXPECT_EQ(SaveDatabase(), answer == IDYES ? 1 : 0);
    ASSERT_EQ(prompts.BoxCount(), 1);
    EXPECT_EQ(prompts.asked[0].text, Text(IDS_CHANGED_ELSEWHERE));
    EXPECT_EQ(prompts.asked[0].type & MB_TYPEMASK, static_cast<UINT>(MB_YESNO));
    ASSERT_NE(WorkingTable, nullptr);
    EXPECT_EQ(TableRecordCount(WorkingTable), 4);
    if (answer == IDNO) {
      EXPECT_TRUE(ReadFile(Path("a.dbf")) == theirs);
      EXPECT_TRUE(ReadFile(Path("a.dbt")) == theirMemos);
      EXPECT_EQ(savedFlag, 0);
      EXPECT_EQ(panes.text[1], "Modified");
      // Save As to another name still saves the changes, unasked.
      ASSERT_EQ(SaveDatabaseAs(Path("mine.dbf").c_str()), 1);
      EXPECT_EQ(prompts.BoxCount(), 1);
    } else {
      EXPECT_EQ(ReadFile(Path("a.dbf")), ReadFile(workingName));
      EXPECT_EQ(savedFlag, 1);
      // Saved now: the next Save finds the files as it left them.
      AddJoke(5, 1, "More", "More");
      EXPECT_EQ(SaveDatabase(), 1);
      EXPECT_EQ(prompts.BoxCount(), 1);
    }
    CloseDatabase();
  }
}

// The database becomes one the program cannot replace (its file marked
// read-only, its folder gone) or disappears, between the open and Save:
// Save says so, writes nothing, leaves the user's files as they are, and
// the working copy stays open and modified, ready for Save As.
TEST_F(WorkingCopyTest, SaveThatCannotWriteTheDatabaseKeepsTheChanges) {
  struct Case {
    const char *what;
    int answer;  // to the question about another program's change, 0: none asked
  } cases[] = {{"read-only file", 0}, {"folder gone", IDYES}, {"files deleted", IDNO}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    prompts.asked.clear();
    const std::string folder = Path("db");
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string dbf = folder + "\\a.dbf", dbt = folder + "\\a.dbt";
    MakeDatabase(dbf, 3);
    ASSERT_EQ(OpenDatabase(dbf.c_str()), 1);
    AddJoke(4, 1, "Mine", "My change");
    if (c.what == std::string("read-only file")) {
      ASSERT_TRUE(SetFileAttributesA(dbf.c_str(), FILE_ATTRIBUTE_READONLY));
    } else {
      ASSERT_TRUE(DeleteFileA(dbf.c_str()));
      ASSERT_TRUE(DeleteFileA(dbt.c_str()));
      if (c.what == std::string("folder gone")) {
        ASSERT_TRUE(RemoveDirectoryA(folder.c_str()));
      }
    }
    const std::string before = ReadFile(dbf), memos = ReadFile(dbt);
    if (c.answer) prompts.boxAnswers = {c.answer};
    EXPECT_EQ(SaveDatabase(), 0);
    // The question (when the files changed), then what went wrong; on No
    // nothing else.
    ASSERT_EQ(prompts.BoxCount(), (c.answer ? 1 : 0) + (c.answer == IDNO ? 0 : 1));
    if (c.answer) {
      EXPECT_EQ(prompts.asked[0].text, Text(IDS_CHANGED_ELSEWHERE));
    }
    EXPECT_TRUE(ReadFile(dbf) == before);
    EXPECT_TRUE(ReadFile(dbt) == memos);
    if (Exists(folder)) {
      std::vector<std::string> left = FilesIn(folder);
      for (const std::string &name : left)
        EXPECT_TRUE(name == "a.dbf" || name == "a.dbt") << name << " left beside the database";
    }
    ASSERT_NE(WorkingTable, nullptr);
    EXPECT_EQ(savedFlag, 0);
    EXPECT_EQ(panes.text[1], "Modified");
    EXPECT_EQ(TableRecordCount(WorkingTable), 4);
    EXPECT_TRUE(GetJokeByNum(WorkingTable, 4));
    // The changes are still there to be saved elsewhere.
    ASSERT_EQ(SaveDatabaseAs(Path("elsewhere.dbf").c_str()), 1);
    EXPECT_EQ(TableRecordCount(WorkingTable), 4);
    CloseDatabase();
    SetFileAttributesA(dbf.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(dbf.c_str());
    DeleteFileA(dbt.c_str());
    RemoveDirectoryA(folder.c_str());
  }
}

// A change that keeps the size shows in the last-write time; the question
// also comes for Save As onto the open database's own name.
TEST_F(WorkingCopyTest, AChangeOfTheWriteTimeAloneIsAChangeToo) {
  MakeDatabase(Path("a.dbf"), 3);
  ASSERT_EQ(OpenDatabase(Path("a.dbf").c_str()), 1);
  AddJoke(4, 1, "Mine", "My change");
  const std::string before = ReadFile(Path("a.dbt"));
  HANDLE h = CreateFileA(Path("a.dbt").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  FILETIME later;
  GetSystemTimeAsFileTime(&later);
  later.dwHighDateTime += 1;  // well after the open
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &later));
  CloseHandle(h);
  prompts.boxAnswers = {IDNO};
  EXPECT_EQ(SaveDatabaseAs(Path("a.dbf").c_str()), 0);
  ASSERT_EQ(prompts.BoxCount(), 1);
  EXPECT_EQ(prompts.LastBoxText(), Text(IDS_CHANGED_ELSEWHERE));
  EXPECT_TRUE(ReadFile(Path("a.dbt")) == before);
  ASSERT_NE(WorkingTable, nullptr);
  EXPECT_EQ(savedFlag, 0);
}

TEST_F(WorkingCopyTest, CloseDatabaseRemovesTheWorkingCopy) {
  MakeDatabase(Path("a.dbf"), 2);
  ASSERT_EQ(OpenDatabase(Path("a.dbf").c_str()), 1);
  ASSERT_EQ(FilesIn(temp).size(), 2u);
  BuildQuery();
  CloseDatabase();
  EXPECT_EQ(relation, nullptr);
  EXPECT_EQ(WorkingTable, nullptr);
  EXPECT_TRUE(FilesIn(temp).empty());
  EXPECT_TRUE(Exists(Path("a.dbf")));
}


// Databases of any size take the way of large ones while it lives: shown
// at once from the user's files while the working copy is made.
struct CopyInBackground {
  CopyInBackground() { SetBackgroundCopyFrom(0); }
  ~CopyInBackground() { SetBackgroundCopyFrom(uint64_t(64) << 20); }
};

TEST_F(WorkingCopyTest, ALargeDatabaseIsShownAtOnceAndChangedInItsWorkingCopy) {
  CopyInBackground background;
  MakeDatabase(Path("a.dbf"), 12);
  const std::string dbf = ReadFile(Path("a.dbf")), dbt = ReadFile(Path("a.dbt"));
  ASSERT_EQ(OpenDatabase(Path("a.dbf").c_str()), 1);
  EXPECT_EQ(panes.text[0], Path("a.dbf"));
  EXPECT_EQ(panes.text[2], "12 of 12 recs");
  EXPECT_TRUE(WorkingCopyPending());
  ASSERT_NE(WorkingTable, nullptr);
  // The first change waits for the copy and is made in it.
  AddJoke(13, 1, "Added", "While the copy was made");
  EXPECT_FALSE(WorkingCopyPending());
  EXPECT_EQ(TableWritable(WorkingTable), 1);
  EXPECT_EQ(TableRecordCount(WorkingTable), 13);
  EXPECT_EQ(ReadFile(Path("a.dbf")), dbf);
  EXPECT_EQ(ReadFile(Path("a.dbt")), dbt);
  EXPECT_EQ(std::string(workingName), temp + "\\qwk0.dbf");
  ASSERT_EQ(SaveDatabase(), 1);
  EXPECT_EQ(prompts.BoxCount(), 0);
  TableHandle *t = TableOpen(&CodeBase, Path("a.dbf").c_str());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(TableRecordCount(t), 13);
  TableClose(t);
  // Save, Save As and the end each wait for a copy that is under way.
  ASSERT_EQ(OpenDatabase(Path("a.dbf").c_str()), 1);
  EXPECT_TRUE(WorkingCopyPending());
  ASSERT_EQ(SaveDatabaseAs(Path("b.dbf").c_str()), 1);
  EXPECT_EQ(ReadFile(Path("b.dbf")), ReadFile(Path("a.dbf")));
  EXPECT_TRUE(WorkingCopyPending());  // of b, opened afresh
  CloseDatabase();
  EXPECT_FALSE(WorkingCopyPending());
  EXPECT_TRUE(FilesIn(temp).empty());
  EXPECT_EQ(prompts.BoxCount(), 0);
}

TEST_F(WorkingCopyTest, AWorkingCopyThatCannotBeMadeLeavesADatabaseToLookAt) {
  CopyInBackground background;
  MakeDatabase(Path("a.dbf"), 12);
  ASSERT_EQ(OpenDatabase(Path("a.dbf").c_str()), 1);
  // Another program writes the database while it is being copied: the copy
  // is of neither its old nor its new state.
  HANDLE h = CreateFileA(Path("a.dbf").c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  FILETIME later;
  GetSystemTimeAsFileTime(&later);
  later.dwHighDateTime += 1;
  SetFileTime(h, nullptr, nullptr, &later);
  CloseHandle(h);
  const std::string dbf = ReadFile(Path("a.dbf"));
  EXPECT_EQ(FinishWorkingCopy(), 0);
  EXPECT_EQ(prompts.LastBoxText(), Text(IDS_COPY_NOT_MADE));
  EXPECT_EQ(prompts.BoxCount(), 1);
  EXPECT_FALSE(WorkingCopyPending());
  EXPECT_TRUE(FilesIn(temp).empty());
  // The jokes can be looked at, not changed, and Save says why.
  ASSERT_NE(WorkingTable, nullptr);
  EXPECT_EQ(CountQueryRows(), 12);
  EXPECT_NE(TableAppendStart(WorkingTable, 0), 0);
  TableRevert(WorkingTable);
  EngineClearError(&CodeBase);
  EXPECT_EQ(SaveDatabase(), 0);
  EXPECT_EQ(prompts.LastBoxText(), Text(IDS_COPY_NOT_MADE));
  EXPECT_EQ(ReadFile(Path("a.dbf")), dbf);
  // Opening it again starts afresh.
  ASSERT_EQ(OpenDatabase(Path("a.dbf").c_str()), 1);
  EXPECT_EQ(FinishWorkingCopy(), 1);
  EXPECT_EQ(TableWritable(WorkingTable), 1);
}


TEST_F(WorkingCopyTest, ALargeDatabaseIsSavedByMovingItsWorkingCopyInPlace) {
  CopyInBackground background;
  MakeDatabase(Path("a.dbf"), 12);
  ASSERT_EQ(OpenDatabase(Path("a.dbf").c_str()), 1);
  BuildQuery();
  AddJoke(13, 1, "Added", "Saved by moving");
  const std::string working = workingName;
  const std::string changedDbf = ReadFile(working), changedDbt = ReadFile(temp + "\\qwk0.dbt");
  ASSERT_EQ(SaveDatabase(), 1);
  EXPECT_EQ(prompts.BoxCount(), 0);
  EXPECT_EQ(savedFlag, 1);
  // The working copy itself is the database now, and a new one is being
  // made of it while the table reads the saved files.
  EXPECT_EQ(ReadFile(Path("a.dbf")), changedDbf);
  EXPECT_EQ(ReadFile(Path("a.dbt")), changedDbt);
  EXPECT_TRUE(WorkingCopyPending());
  ASSERT_NE(WorkingTable, nullptr);
  EXPECT_EQ(TableWritable(WorkingTable), 0);
  EXPECT_EQ(CountQueryRows(), 13);
  std::vector<std::string> files = FilesIn(root);
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"a.dbf", "a.dbt"}));
  // The next change goes to the new working copy, not to the database.
  AddJoke(14, 2, "Later", "After the save");
  EXPECT_EQ(TableWritable(WorkingTable), 1);
  EXPECT_EQ(ReadFile(Path("a.dbf")), changedDbf);
  EXPECT_EQ(savedFlag, 0);
  ASSERT_EQ(SaveDatabase(), 1);
  TableHandle *t = TableOpen(&CodeBase, Path("a.dbf").c_str());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(TableRecordCount(t), 14);
  TableClose(t);
  CloseDatabase();
  EXPECT_TRUE(FilesIn(temp).empty());
}

TEST_F(WorkingCopyTest, SaveAsUnderAWorkingCopysNameIsRefused) {
  MakeDatabase(Path("a.dbf"), 3);
  ASSERT_EQ(OpenDatabase(Path("a.dbf").c_str()), 1);
  for (const std::string &name : {temp + "\\qwk7.dbf", temp + "\\QWK12.DBF", temp + "\\sub\\..\\qwk3.dbf"}) {
    EXPECT_EQ(SaveDatabaseAs(name.c_str()), 0) << name;
    EXPECT_EQ(prompts.LastBoxText(), Text(IDS_SAVE_AS_WORKING_NAME)) << name;
  }
  EXPECT_FALSE(Exists(temp + "\\qwk7.dbf"));
  // Another name in that folder, or the name elsewhere, is a database.
  EXPECT_EQ(SaveDatabaseAs((temp + "\\qwkjokes.dbf").c_str()), 1);
  EXPECT_EQ(SaveDatabaseAs(Path("qwk7.dbf").c_str()), 1);
}

}  // namespace
