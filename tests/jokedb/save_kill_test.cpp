// A Save ended at any step leaves the user's database reading, once it is
// next opened (RecoverSavePair), as the whole old pair or the whole new one.
// POSIX only: the engine's file steps are counted by the file layer's probe
// (built into this test's engine only), the copy's block writes by the
// test's copy, and a child process ends itself at the chosen step.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "db/dbf_io.h"
#include "db/engine.h"
#include "db/joke_layout.h"
#include "db/pair_replace.h"
#include "jokedb/savepair.h"

namespace {

namespace fs = std::filesystem;

int steps = 0;
int killAt = 0;
void Step() {
  if (++steps == killAt) _exit(42);
}
bool ProbeStep(IoStep, const std::string &, size_t) {
  Step();
  return true;
}

std::string Bytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> FilesIn(const std::string &dir) {
  std::vector<std::string> names;
  for (const auto &e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The program's copy: 1024-byte blocks through the engine's file calls,
// each block written one step.
bool CopyBlocks(EngineContext *ctx, const std::string &from, const std::string &to) {
  FileBlock source, target;
  if (FileOpen(&source, ctx, from.c_str(), 1) != 0) return false;
  if (FileCreate(&target, ctx, to.c_str(), 0) != 0) {
    FileClose(&source);
    return false;
  }
  char block[1024];
  bool ok = true;
  for (int32_t p = 0;; p += 1024) {
    uint32_t k = FileRead(&source, p, block, sizeof block);
    if (k == 0) break;
    Step();
    if (FileWrite(&target, p, block, k) != 0) {
      ok = false;
      break;
    }
  }
  Step();
  ok = FileClose(&target) == 0 && ok;
  FileClose(&source);
  return ok;
}

class SaveKilled : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = ::testing::TempDir() + "qw_save_kill_" + std::to_string(getpid());
    fs::remove_all(dir);
    fs::create_directories(dir + "/work");
    ASSERT_EQ(EngineStart(&ctx), 0);
    ASSERT_EQ(EngineStartFinish(&ctx), 0);
  }
  void TearDown() override {
    EngineShutdown(&ctx);
    EngineCleanup();
    fs::remove_all(dir);
  }

  // Jokes first..last, each text long enough for memo blocks of its own and
  // ending in its number, so a memo file beside the wrong table shows.
  void MakeTable(const std::string &path, int first, int last) {
    TableHandle *t = CreateJokeTable(&ctx, path.c_str());
    ASSERT_NE(t, nullptr);
    JokeFields f;
    ASSERT_EQ(BindJokeFields(t, &f), 1);
    for (int i = first; i <= last; ++i) {
      ASSERT_EQ(TableAppendStart(t, 0), 0);
      TableBlank(t);
      FieldAssignLong(f.numb, i);
      FieldAssignString(f.titl, ("Joke " + std::to_string(i)).c_str());
      std::string text =
          std::string(300 + 97 * (i % 7), static_cast<char>('a' + i % 26)) + " #" + std::to_string(i);
      ASSERT_EQ(MemoAssign(f.text, text.c_str()), 0);
      ASSERT_EQ(MemoAssign(f.memo, ""), 0);
      ASSERT_EQ(TableAppend(t), 0);
    }
    ASSERT_EQ(TableClose(t), 0);
  }

  // Writes the old pair under the database's name (its pair files).
  void PutOldDatabase(const SavePair &pair) {
    fs::copy_file(dir + "/old.dbf", pair.dbf, fs::copy_options::overwrite_existing);
    fs::copy_file(dir + "/old.dbt", pair.dbt, fs::copy_options::overwrite_existing);
  }

  // Runs a Save of the working copy over `name` in a child that ends itself
  // at step k; true when it was ended there, false when the Save finished.
  bool SaveKilledAt(int k, const std::string &name) {
    pid_t pid = fork();
    if (pid == 0) {
      steps = 0;
      killAt = k;
      SetIoProbe(ProbeStep);
      SaveSteps s;
      s.copy = [this](const std::string &from, const std::string &to) { return CopyBlocks(&ctx, from, to); };
      s.replace = [](const SavePair &p) { return ReplacePair(p.dbf, p.newDbf, p.dbt, p.newDbt, nullptr); };
      _exit(SaveOver(dir + "/work/qwk0.dbf", name, s) == SaveResult::Saved ? 0 : 3);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status)) << k;
    EXPECT_NE(WEXITSTATUS(status), 3) << "the save failed at step " << k;
    return WIFEXITED(status) && WEXITSTATUS(status) == 42;
  }

  // The same for a Save that moves the working copy into the database's
  // place.
  bool MoveKilledAt(int k, const std::string &name) {
    pid_t pid = fork();
    if (pid == 0) {
      steps = 0;
      killAt = k;
      SetIoProbe(ProbeStep);
      _exit(SaveByMove(dir + "/work/qwk0.dbf", name, Moves()) == SaveResult::Saved ? 0 : 3);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status)) << k;
    EXPECT_NE(WEXITSTATUS(status), 3) << "the save failed at step " << k;
    return WIFEXITED(status) && WEXITSTATUS(status) == 42;
  }

  static MoveSteps Moves() {
    MoveSteps m;
    m.flush = [](const std::string &path) { return FlushFile(path); };
    m.move = [](const std::string &from, const std::string &to) { return RenameOver(from, to, false); };
    m.replace = [](const SavePair &p) {
      return ReplacePair(p.dbf, p.newDbf, p.dbt, p.newDbt, nullptr, Durability::kDurable, true);
    };
    return m;
  }

  EngineContext ctx;
  std::string dir;
};

TEST_F(SaveKilled, AMovingSaveEndedAtEveryStepLeavesTheOldOrTheNewDatabase) {
  MakeTable(dir + "/old.dbf", 1, 12);
  MakeTable(dir + "/new.dbf", 2, 14);
  const std::string newDbf = Bytes(dir + "/new.dbf"), newDbt = Bytes(dir + "/new.dbt");
  for (const std::string base : {"jokes.dbf", "JOKES"}) {
    const std::string name = dir + "/db/" + base;
    SavePair pair;
    ASSERT_TRUE(SavePairOf(name, &pair));
    int k = 1;
    for (; k < 100; ++k) {
      fs::remove_all(dir + "/db");
      fs::create_directories(dir + "/db");
      PutOldDatabase(pair);
      // The move takes the working copy away: a fresh one each time.
      fs::copy_file(dir + "/new.dbf", dir + "/work/qwk0.dbf", fs::copy_options::overwrite_existing);
      fs::copy_file(dir + "/new.dbt", dir + "/work/qwk0.dbt", fs::copy_options::overwrite_existing);
      const std::string oldDbf = Bytes(pair.dbf), oldDbt = Bytes(pair.dbt);
      const bool killed = MoveKilledAt(k, name);
      ASSERT_TRUE(RecoverSavePair(name, nullptr)) << base << ", step " << k;
      const std::string dbf = Bytes(pair.dbf), dbt = Bytes(pair.dbt);
      const bool wholeOld = dbf == oldDbf && dbt == oldDbt;
      const bool wholeNew = dbf == newDbf && dbt == newDbt;
      EXPECT_TRUE(wholeOld || wholeNew) << base << ", killed at step " << k;
      EXPECT_TRUE(killed || wholeNew) << base << ": a finished save left the old database";
      EXPECT_EQ(FilesIn(dir + "/db"),
                (std::vector<std::string>{fs::path(pair.dbf).filename(), fs::path(pair.dbt).filename()}))
          << base << ", killed at step " << k;
      if (!killed) {
        EXPECT_TRUE(FilesIn(dir + "/work").empty()) << base << ": the working copy was moved, not copied";
        break;
      }
    }
    EXPECT_GT(k, 4) << base;
    EXPECT_LT(k, 100) << base;
  }
}

TEST_F(SaveKilled, AWorkingCopyThatCannotBeMovedStaysWhereItWas) {
  MakeTable(dir + "/old.dbf", 1, 5);
  MakeTable(dir + "/work/qwk0.dbf", 3, 9);
  const std::string name = dir + "/db/jokes.dbf";
  SavePair pair;
  ASSERT_TRUE(SavePairOf(name, &pair));
  const std::string workDbf = Bytes(dir + "/work/qwk0.dbf"), workDbt = Bytes(dir + "/work/qwk0.dbt");
  // Which move fails (another disk refuses the first; the second fails
  // after the first went), or the replacement before its record.
  const struct {
    const char *what;
    int failingMove;  // 1, 2; 0: none
    bool replaceFails;
    SaveResult result;
  } cases[] = {
      {"the memo file cannot be moved", 1, false, SaveResult::NotMoved},
      {"the table cannot be moved", 2, false, SaveResult::NotMoved},
      {"the pair cannot be replaced", 0, true, SaveResult::NotReplaced},
  };
  for (const auto &c : cases) {
    fs::remove_all(dir + "/db");
    fs::create_directories(dir + "/db");
    PutOldDatabase(pair);
    const std::string oldDbf = Bytes(pair.dbf), oldDbt = Bytes(pair.dbt);
    MoveSteps m = Moves();
    int moves = 0;
    const auto move = m.move;
    m.move = [&](const std::string &from, const std::string &to) { return ++moves != c.failingMove && move(from, to); };
    if (c.replaceFails) m.replace = [](const SavePair &) { return false; };
    EXPECT_EQ(SaveByMove(dir + "/work/qwk0.dbf", name, m), c.result) << c.what;
    EXPECT_EQ(Bytes(pair.dbf), oldDbf) << c.what;
    EXPECT_EQ(Bytes(pair.dbt), oldDbt) << c.what;
    EXPECT_EQ(Bytes(dir + "/work/qwk0.dbf"), workDbf) << c.what;
    EXPECT_EQ(Bytes(dir + "/work/qwk0.dbt"), workDbt) << c.what;
    EXPECT_EQ(FilesIn(dir + "/db"),
              (std::vector<std::string>{fs::path(pair.dbf).filename(), fs::path(pair.dbt).filename()}))
        << c.what;
  }
}

TEST_F(SaveKilled, EveryStepLeavesTheOldOrTheNewDatabase) {
  MakeTable(dir + "/old.dbf", 1, 12);
  // The working copy: other jokes, so its memo blocks hold other texts at
  // the same places and a memo file beside the wrong table shows.
  MakeTable(dir + "/work/qwk0.dbf", 2, 14);
  const std::string newDbf = Bytes(dir + "/work/qwk0.dbf"), newDbt = Bytes(dir + "/work/qwk0.dbt");

  // A database named as usual, and one whose pair differs only in its last
  // three characters, as the program names a path without an extension.
  for (const std::string base : {"jokes.dbf", "JOKES"}) {
    const std::string name = dir + "/db/" + base;
    SavePair pair;
    ASSERT_TRUE(SavePairOf(name, &pair));
    int k = 1;
    for (; k < 300; ++k) {
      fs::remove_all(dir + "/db");
      fs::create_directories(dir + "/db");
      PutOldDatabase(pair);
      const std::string oldDbf = Bytes(pair.dbf), oldDbt = Bytes(pair.dbt);
      const bool killed = SaveKilledAt(k, name);
      // The next open recovers the pair first.
      ASSERT_TRUE(RecoverSavePair(name, nullptr)) << base << ", step " << k;
      const std::string dbf = Bytes(pair.dbf), dbt = Bytes(pair.dbt);
      const bool wholeOld = dbf == oldDbf && dbt == oldDbt;
      const bool wholeNew = dbf == newDbf && dbt == newDbt;
      EXPECT_TRUE(wholeOld || wholeNew) << base << ", killed at step " << k;
      EXPECT_TRUE(killed || wholeNew) << base << ": a finished save left the old database";
      EXPECT_EQ(FilesIn(dir + "/db"),
                (std::vector<std::string>{fs::path(pair.dbf).filename(), fs::path(pair.dbt).filename()}))
          << base << ", killed at step " << k;
      if (!killed) break;
    }
    // The copies alone take more steps than this.
    EXPECT_GT(k, 10) << base;
    EXPECT_LT(k, 300) << base;
  }
}

// An earlier Save ended half-way is finished before the next one writes, so
// a second Save over the same folder gives the new database.
TEST_F(SaveKilled, ASaveAfterAKilledOneFinishesItFirst) {
  MakeTable(dir + "/old.dbf", 1, 5);
  MakeTable(dir + "/work/qwk0.dbf", 3, 9);
  const std::string name = dir + "/db/jokes.dbf";
  SavePair pair;
  ASSERT_TRUE(SavePairOf(name, &pair));
  for (int k = 1; k < 100; ++k) {
    fs::remove_all(dir + "/db");
    fs::create_directories(dir + "/db");
    PutOldDatabase(pair);
    const bool killed = SaveKilledAt(k, name);
    EXPECT_FALSE(SaveKilledAt(1000, name)) << k;  // runs to its end
    EXPECT_EQ(Bytes(pair.dbf), Bytes(dir + "/work/qwk0.dbf")) << k;
    EXPECT_EQ(Bytes(pair.dbt), Bytes(dir + "/work/qwk0.dbt")) << k;
    if (!killed) break;
  }
}

}  // namespace
