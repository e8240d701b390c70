// Files planted beside the user's database under Wine: Unix links at the
// names a Save or a recovery makes and removes, and FIFOs at the names of
// the pair.  Wine removes and moves a link's target through the link's
// name and does not show the link in a file's attributes; opening, recovery
// and Save must still never change a file outside the pair, nor wait on a
// FIFO.  The links and FIFOs are made by the Unix tools, which Wine starts
// as it starts any program.
#include <string>
#include <vector>

#include "resources/strings.h"
#include "tests/jokedb/wine_env.h"
#include "tests/support/unixside.h"

namespace {

class PlantedTest : public JokeDbTest {
 protected:
  void SetUp() override {
    JokeDbTest::SetUp();
    if (UnixPath(root).empty()) GTEST_SKIP() << "not under Wine";
    outside = Path("outside");
    ASSERT_TRUE(CreateDirectoryA(outside.c_str(), nullptr));
    WriteFile(outside + "\\victim.txt", "keep");
  }
  void TearDown() override {
    // The links go by their Unix names: removing one through Windows would
    // remove its target.
    Unplant();
    JokeDbTest::TearDown();
  }
  void Link(const std::string &target, const std::string &name) {
    planted.push_back(name);
    ASSERT_TRUE(RunUnix(root, "ln -s '" + UnixPath(target) + "' '" + UnixPath(name) + "'"));
  }
  void Fifo(const std::string &name) {
    planted.push_back(name);
    ASSERT_TRUE(RunUnix(root, "mkfifo '" + UnixPath(name) + "'"));
  }
  void Unplant() {
    for (const std::string &name : planted) RunUnix(root, "rm -rf '" + UnixPath(name) + "'");
    planted.clear();
  }
  // The jokes of the database as a fresh open reads them.
  std::vector<std::string> ReadJokes() {
    std::vector<std::string> out;
    if (OpenDatabase(Path("jokes.dbf").c_str()) != 1) return {"<not opened>"};
    for (int rc = TableGoFirst(WorkingTable); rc == 0; rc = TableSkip(WorkingTable, 1))
      out.push_back(std::to_string(FieldLong(::Jokes.numb)) + " " + MemoString(::Jokes.text));
    CloseDatabase();
    return out;
  }
  std::string outside;
  std::vector<std::string> planted;
};

// A link at a name a recovery or a Save removes, moves or writes: the file
// it points to stays where it was, as it was, and a dangling link makes no
// file where it points.
TEST_F(PlantedTest, LinksBesideTheDatabaseNeverChangeAFileOutsideThePair) {
  struct Case {
    const char *name;
    bool dangling;
    bool save;  // else only opened
  };
  const Case cases[] = {
      {"jokes.dbf.new", false, false},     {"jokes.dbf.new", false, true},   {"jokes.dbt.new", false, false},
      {"jokes.dbt.new", false, true},      {"jokes.dbt.new", true, true},    {"jokes.dbf.new", true, true},
      {"jokes.dbf.pair.new", false, true}, {"jokes.dbf.pair", false, false},
  };
  MakeDatabase(Path("jokes.dbf"), 4);
  const std::vector<std::string> before = ReadJokes();
  ASSERT_EQ(before.size(), 4u);
  for (const Case &c : cases) {
    const std::string what =
        std::string(c.name) + (c.dangling ? " dangling" : "") + (c.save ? " save" : " open");
    const std::string target = outside + (c.dangling ? "\\made.txt" : "\\victim.txt");
    Link(target, Path(c.name));
    if (c.dangling) {
      HANDLE h = CreateFileA(Path(c.name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
      if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
      ASSERT_EQ(h, INVALID_HANDLE_VALUE) << what << ": the link is in place";
    } else {
      ASSERT_EQ(ReadFile(Path(c.name)), "keep") << what << ": the link is in place";
    }
    prompts.boxAnswers = {IDOK, IDOK, IDOK};
    const int opened = OpenDatabase(Path("jokes.dbf").c_str());
    if (std::string(c.name) == "jokes.dbf.pair") {
      EXPECT_EQ(opened, 0) << what << ": no record of a replacement";
    } else {
      EXPECT_EQ(opened, 1) << what << ": " << prompts.LastBoxText();
    }
    if (opened && c.save) {
      AddJoke(9, 1, "Added", "added text");
      prompts.boxAnswers = {IDYES, IDOK, IDOK};
      EXPECT_EQ(SaveDatabase(), 0) << what << ": a name in the way of the Save";
    }
    if (opened) CloseDatabase();
    EXPECT_EQ(ReadFile(outside + "\\victim.txt"), "keep") << what;
    EXPECT_FALSE(Exists(outside + "\\made.txt")) << what;
    Unplant();
    EXPECT_EQ(ReadJokes(), before) << what;
  }
}

// A FIFO at the database's memo file, at its marker or at a new name of a
// Save: opening or saving is refused at once with a message, and the pair
// stays as it was.
TEST_F(PlantedTest, AFifoAtANameOfThePairIsRefusedWithoutWaiting) {
  MakeDatabase(Path("jokes.dbf"), 3);
  const std::vector<std::string> before = ReadJokes();
  const std::string dbt = ReadFile(Path("jokes.dbt"));
  ASSERT_TRUE(MoveFileA(Path("jokes.dbt").c_str(), Path("kept.dbt").c_str()));
  Fifo(Path("jokes.dbt"));
  prompts.boxAnswers = {IDOK};
  EXPECT_EQ(OpenDatabase(Path("jokes.dbf").c_str()), 0);
  EXPECT_EQ(prompts.LastBoxText().find(Path("jokes.dbt") + " is a FIFO, not a file."), 0u)
      << prompts.LastBoxText();
  Unplant();
  ASSERT_TRUE(MoveFileA(Path("kept.dbt").c_str(), Path("jokes.dbt").c_str()));
  for (const char *name : {"jokes.dbf.pair", "jokes.dbt.new"}) {
    ASSERT_EQ(OpenDatabase(Path("jokes.dbf").c_str()), 1) << name;
    AddJoke(9, 1, "Added", "added text");
    Fifo(Path(name));
    prompts.boxAnswers = {IDYES, IDOK, IDOK};
    const size_t boxes = prompts.asked.size();
    EXPECT_EQ(SaveDatabase(), 0) << name;
    EXPECT_GT(prompts.asked.size(), boxes) << name << ": the refusal is told";
    CloseDatabase();
    Unplant();
    EXPECT_EQ(ReadJokes(), before) << name;
    EXPECT_TRUE(ReadFile(Path("jokes.dbt")) == dbt) << name;
  }
}

// A FIFO, a folder or a device (a link to /dev/zero) at either name of the
// pair chosen for Open Database or as the target of Save As: refused at
// once with a message naming the file and what it is; the open database
// stays open and modified, and the thing at the name stays as it was.
TEST_F(PlantedTest, OpenOrSaveAsAtAFifoFolderOrDeviceIsRefusedNamingIt) {
  MakeDatabase(Path("jokes.dbf"), 3);
  MakeDatabase(Path("plain.dbf"), 1);
  for (const bool save : {false, true}) {
    for (const char *ext : {"dbf", "dbt"}) {
      for (const std::string kind : {"a FIFO", "a folder", "a device"}) {
        const std::string what = std::string(save ? "save as " : "open ") + ext + ", " + kind;
        const std::string other = Path(std::string("other.") + ext);
        if (std::string(ext) == "dbt") {  // a table whose memo file is the thing
          ASSERT_TRUE(CopyFileA(Path("plain.dbf").c_str(), Path("other.dbf").c_str(), FALSE)) << what;
        }
        ASSERT_EQ(OpenDatabase(Path("jokes.dbf").c_str()), 1) << what;
        AddJoke(9, 1, "Added", "added text");
        planted.push_back(other);
        const std::string unix = "'" + UnixPath(other) + "'";
        ASSERT_TRUE(RunUnix(root, kind == "a FIFO"     ? "mkfifo " + unix
                                  : kind == "a folder" ? "mkdir " + unix
                                                       : "ln -s /dev/zero " + unix));
        prompts.boxAnswers = {IDOK, IDOK};
        const size_t boxes = prompts.asked.size();
        const int rc =
            save ? SaveDatabaseAs(Path("other.dbf").c_str()) : OpenDatabase(Path("other.dbf").c_str());
        EXPECT_EQ(rc, 0) << what;
        ASSERT_GT(prompts.asked.size(), boxes) << what << ": the refusal is told";
        EXPECT_EQ(prompts.LastBoxText().find(other + " is " + kind + ", not a file."), 0u)
            << what << ": " << prompts.LastBoxText();
        EXPECT_NE(WorkingTable, nullptr) << what << ": the open database stays open";
        EXPECT_EQ(savedFlag, 0) << what;
        CloseDatabase();
        Unplant();
        DeleteFileA(Path("other.dbf").c_str());
      }
    }
  }
}

}  // namespace
