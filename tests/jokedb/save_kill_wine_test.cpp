// A Save of the program ended at any step under Wine: a fresh OpenDatabase
// of the user's file then reads the whole old database or the whole new
// one, and leaves nothing beside it.  The test runs itself as a child that
// opens the database, changes it and saves it, ending itself (as a kill
// would, with no clean-up) at the k-th step: a block written or a file
// closed by the copy, or a change the engine's file layer makes (its probe
// is built into this test's engine only).
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

#include "db/dbf_io.h"
#include "db/joke_layout.h"
#include "resources/strings.h"
#include "tests/jokedb/wine_env.h"
#include "tests/support/scripted_prompts.h"

namespace {

constexpr UINT kKilled = 42;
int steps = 0;
int killAt = 0;

void Step() {
  if (++steps == killAt) TerminateProcess(GetCurrentProcess(), kKilled);
}
bool ProbeStep(IoStep, const std::string &, size_t) {
  Step();
  return true;
}

struct KillingIo : CopyIo {
  int Write(FileBlock *b, int32_t position, const void *data, uint32_t count) override {
    Step();
    return CopyIo::Write(b, position, data, count);
  }
  int Close(FileBlock *b) override {
    Step();
    return CopyIo::Close(b);
  }
};

std::string Env(const char *name) {
  char value[MAX_PATH];
  DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
  return n > 0 && n < sizeof value ? value : "";
}

// Every joke of the open working copy as "number title text", in order.
std::vector<std::string> OpenJokes() {
  std::vector<std::string> jokes;
  if (!WorkingTable) return {"<not open>"};
  for (int rc = TableGoFirst(WorkingTable); rc == 0; rc = TableSkip(WorkingTable, 1))
    jokes.push_back(std::to_string(FieldLong(Jokes.numb)) + " " + FieldString(Jokes.titl) + " " +
                    MemoString(Jokes.text));
  return jokes;
}

class SaveKilledTest : public JokeDbTest {
 protected:
  // Runs the child for step k; true when it ended itself there, false when
  // the Save finished first.
  bool SaveKilledAt(int k, bool owed, bool moving = false) {
    SetEnv("QW_SAVE_KILL_AT", std::to_string(k).c_str());
    SetEnv("QW_SAVE_KILL_OWED", owed ? "1" : nullptr);
    SetEnv("QW_SAVE_KILL_MOVE", moving ? "1" : nullptr);
    SetEnv("QW_SAVE_KILL_DB", Path("a.dbf").c_str());
    DWORD code = RunSelf("SaveKilledChild.*", root + "\\child.txt");
    DeleteFileA((root + "\\child.txt").c_str());
    SetEnv("QW_SAVE_KILL_AT", nullptr);
    SetEnv("QW_SAVE_KILL_DB", nullptr);
    SetEnv("QW_SAVE_KILL_OWED", nullptr);
    SetEnv("QW_SAVE_KILL_MOVE", nullptr);
    EXPECT_TRUE(code == 0 || code == kKilled) << "the child failed at step " << k << " (" << code << ")";
    return code == kKilled;
  }

  void StartFresh(int jokes = 8) {
    for (const std::string &f : FilesIn(root)) DeleteFileA(Path(f).c_str());
    for (const std::string &f : FilesIn(temp)) DeleteFileA((temp + "\\" + f).c_str());
    MakeDatabase(Path("a.dbf"), jokes);
  }

  std::vector<std::string> Reopened() {
    EXPECT_EQ(OpenDatabase(Path("a.dbf").c_str()), 1);
    std::vector<std::string> jokes = OpenJokes();
    CloseDatabase();
    return jokes;
  }
};

// The memo file compressed before the Save, and left for the Save to
// compress (it then writes the compressed pair in one pass).
TEST_F(SaveKilledTest, EveryStepLeavesTheOldOrTheNewDatabase) {
  for (const bool owed : {false, true}) {
    SCOPED_TRACE(owed ? "the Save compresses the memo file" : "the memo file compressed before");
    StartFresh();
    const std::vector<std::string> before = Reopened();
    ASSERT_EQ(before.size(), 8u);
    ASSERT_FALSE(SaveKilledAt(100000, owed));
    const std::vector<std::string> after = Reopened();
    ASSERT_EQ(after.size(), 8u);  // one joke packed away, one added
    ASSERT_NE(after, before);

    int k = 1;
    for (; k < 200; ++k) {
      StartFresh();
      const bool killed = SaveKilledAt(k, owed);
      const std::vector<std::string> seen = Reopened();
      EXPECT_TRUE(seen == before || seen == after) << "killed at step " << k;
      EXPECT_TRUE(killed || seen == after) << "a finished save left the old database";
      std::vector<std::string> files = FilesIn(root);
      std::sort(files.begin(), files.end());
      EXPECT_EQ(files, (std::vector<std::string>{"a.dbf", "a.dbt"})) << "killed at step " << k;
      EXPECT_EQ(prompts.BoxCount(), 0) << prompts.LastBoxText();
      if (!killed) break;
    }
    EXPECT_GT(k, owed ? 5 : 8);  // the copies alone take more steps
    EXPECT_LT(k, 200);
  }
}

// A large database's Save moves its working copy into the database's place
// (with the memo of the deleted joke blanked, left in the memo file, or
// compressed away first) and starts a fresh working copy: ended at any
// step, it leaves the old or the new database, and nothing beside it; once
// it ends of itself, nothing is left in the temporary folder either.
TEST_F(SaveKilledTest, EveryStepOfAMovingSaveLeavesTheOldOrTheNewDatabase) {
  for (const bool owed : {false, true}) {
    SCOPED_TRACE(owed ? "the memo of the deleted joke left in the memo file" : "the memo file compressed before");
    const int jokes = 40;  // one deleted is too small a share to compress
    StartFresh(jokes);
    const std::vector<std::string> before = Reopened();
    ASSERT_EQ(before.size(), size_t(jokes));
    ASSERT_FALSE(SaveKilledAt(100000, owed, true));
    EXPECT_TRUE(FilesIn(temp).empty());
    const std::vector<std::string> after = Reopened();
    ASSERT_EQ(after.size(), size_t(jokes));
    ASSERT_NE(after, before);
    // The deleted joke's text is not in the saved memo file.
    const std::string dbt = ReadFile(Path("a.dbt")), gone = "Text of joke 1";
    for (size_t at = dbt.find(gone); at != std::string::npos; at = dbt.find(gone, at + 1))
      EXPECT_TRUE(at + gone.size() < dbt.size() && std::isdigit(static_cast<unsigned char>(dbt[at + gone.size()])))
          << "the deleted joke's text is in the saved memo file";
    int k = 1;
    for (; k < 300; ++k) {
      StartFresh(jokes);
      const bool killed = SaveKilledAt(k, owed, true);
      const std::vector<std::string> seen = Reopened();
      EXPECT_TRUE(seen == before || seen == after) << "killed at step " << k;
      EXPECT_TRUE(killed || seen == after) << "a finished save left the old database";
      std::vector<std::string> files = FilesIn(root);
      std::sort(files.begin(), files.end());
      EXPECT_EQ(files, (std::vector<std::string>{"a.dbf", "a.dbt"})) << "killed at step " << k;
      for (const std::string &f : FilesIn(temp))
        EXPECT_EQ(f.substr(0, 3), "qwk") << "killed at step " << k << " left " << f;
      EXPECT_EQ(prompts.BoxCount(), 0) << prompts.LastBoxText();
      if (!killed) {
        EXPECT_TRUE(FilesIn(temp).empty());
        break;
      }
    }
    EXPECT_GT(k, 5);
    EXPECT_LT(k, 300);
  }
}

// The child: opens the database, deletes joke 1, packs and compresses the
// memo file (so its memo blocks move; with QW_SAVE_KILL_OWED the Save
// compresses it), adds a joke and saves, ending itself at the step it is
// given.
TEST(SaveKilledChild, Run) {
  const std::string at = Env("QW_SAVE_KILL_AT"), db = Env("QW_SAVE_KILL_DB");
  if (at.empty() || db.empty()) GTEST_SKIP() << "child only";
  ScriptedPrompts prompts;
  ScopedPromptResponder answering(&prompts);
  ASSERT_EQ(EngineStart(&CodeBase), 0);
  ASSERT_EQ(EngineStartFinish(&CodeBase), 0);
  const bool moving = !Env("QW_SAVE_KILL_MOVE").empty();
  if (moving) SetBackgroundCopyFrom(0);
  ASSERT_EQ(OpenDatabase(db.c_str()), 1);
  ASSERT_EQ(TableGo(WorkingTable, 1), 0);
  TableDelete(WorkingTable);
  ASSERT_EQ(TablePack(WorkingTable), 0) << EngineErrorText(&CodeBase);
  if (Env("QW_SAVE_KILL_OWED").empty()) ASSERT_EQ(TableCompressMemo(WorkingTable), 0) << EngineErrorText(&CodeBase);
  ASSERT_EQ(TableMemoOwed(WorkingTable), Env("QW_SAVE_KILL_OWED").empty() ? 0 : 1);
  ASSERT_EQ(TableAppendStart(WorkingTable, 0), 0);
  TableBlank(WorkingTable);
  FieldAssignLong(Jokes.numb, 99);
  FieldAssignString(Jokes.titl, "Added");
  ASSERT_EQ(MemoAssign(Jokes.text, std::string(1500, 'n').c_str()), 0);
  ASSERT_EQ(MemoAssign(Jokes.memo, ""), 0);
  ASSERT_EQ(TableAppend(WorkingTable), 0);
  SetSaved(0);

  KillingIo killing;
  ScopedCopyIo installed(&killing);
  steps = 0;
  killAt = std::atoi(at.c_str());
  SetIoProbe(ProbeStep);
  const int saved = SaveDatabase();
  SetIoProbe(nullptr);
  EXPECT_EQ(saved, 1) << prompts.LastBoxText();
  // A moving Save went: the table reads the saved database while a new
  // working copy is made, and the end comes while it is.
  if (moving) EXPECT_EQ(TableWritable(WorkingTable), 0);
  CloseDatabase();
  EngineShutdown(&CodeBase);
}

}  // namespace
