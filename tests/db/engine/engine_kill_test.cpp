// A process killed at any step of pack, memo compression or create leaves a
// table that opens as the whole old table or the whole new one (taking back
// a bulk append: as the table before it or with its batch); and a record
// goes to the file in one write.  POSIX only: the steps are counted by the
// file layer's probe (built into this test's engine only), and a child
// process ends itself at the chosen step.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <functional>

#include "db/dbf_io.h"
#include "tests/db/engine/engine_test_util.h"
#include "db/pair_replace.h"
#include <algorithm>

namespace {

namespace fs = std::filesystem;

// What a table holds, as its reader sees it: every record's bytes with each
// memo's text, or "missing" when it does not open.
std::vector<std::string> Contents(const std::string &path) {
  EngineContext c;
  EngineStart(&c);
  std::vector<std::string> out;
  TableHandle *t = TableOpen(&c, path.c_str());
  if (!t) {
    out.push_back("missing: " + std::to_string(c.error_code));
  } else {
    for (int rc = TableGoFirst(t); rc == 0; rc = TableSkip(t, 1)) {
      std::string row = TableDeleted(t) ? "*" : " ";
      for (int i = 0; i < TableFieldCount(t); ++i) {
        FieldHandle *f = TableFieldByIndex(t, i);
        row += "|";
        row += FieldType(f) == 'M' ? std::string(MemoData(f), MemoLength(f)) : std::string(FieldString(f));
      }
      out.push_back(row);
    }
    if (c.error_code != 0) out.push_back("error: " + std::to_string(c.error_code));
    TableClose(t);
  }
  EngineShutdown(&c);
  return out;
}

std::vector<std::string> FilesIn(const std::string &dir) {
  std::vector<std::string> names;
  for (const auto &e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void CopyFolder(const std::string &from, const std::string &to) {
  fs::remove_all(to);
  fs::create_directories(to);
  for (const auto &e : fs::directory_iterator(from))
    fs::copy_file(e.path(), fs::path(to) / e.path().filename());
}

int g_steps = 0;
int g_killAt = 0;
bool KillAtStep(IoStep, const std::string &, size_t) {
  if (++g_steps == g_killAt) _exit(42);
  return true;
}

// Runs op on the table at path in a child process that ends itself at the
// file layer's k-th step; true when the child was ended, false when op
// finished first.
bool RunKilledAt(int k, const std::string &path,
                 const std::function<bool(EngineContext *, const std::string &)> &op) {
  pid_t pid = fork();
  if (pid == 0) {
    EngineContext c;
    EngineStart(&c);
    g_steps = 0;
    g_killAt = k;
    SetIoProbe(KillAtStep);
    const bool ok = op(&c, path);
    _exit(ok ? 0 : 3);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status)) << k;
  EXPECT_NE(WEXITSTATUS(status), 3) << "the operation failed at step " << k;
  return WIFEXITED(status) && WEXITSTATUS(status) == 42;
}

bool OpenAnd(EngineContext *c, const std::string &path, int (*change)(TableHandle *), bool scratch = false) {
  TableHandle *t = TableOpen(c, path.c_str());
  if (!t) return false;
  const bool ok = (!scratch || TableSetScratch(t, 1) == 0) && change(t) == 0;
  return TableClose(t) == 0 && ok;
}

int PackAndCompress(TableHandle *t) {
  return TablePack(t) != 0 ? 1 : TableCompressMemo(t);
}

const FieldDescriptor kOtherLayout[] = {{"NAME", 'C', 20, 0}, {"NOTE", 'M', 10, 0}, {nullptr, 0, 0, 0}};

struct Operation {
  const char *name;
  std::function<bool(EngineContext *, const std::string &)> run;
};

const Operation kOperations[] = {
    {"pack", [](EngineContext *c, const std::string &p) { return OpenAnd(c, p, TablePack); }},
    {"compress memo",
     [](EngineContext *c, const std::string &p) { return OpenAnd(c, p, TableCompressMemo); }},
    {"pack and compress", [](EngineContext *c, const std::string &p) { return OpenAnd(c, p, PackAndCompress); }},
    // A scratch table pushes nothing to the disk, but a kill (which leaves
    // the system's cache as it stood) still finds the old table or the new.
    {"pack, scratch", [](EngineContext *c, const std::string &p) { return OpenAnd(c, p, TablePack, true); }},
    {"compress memo, scratch",
     [](EngineContext *c, const std::string &p) { return OpenAnd(c, p, TableCompressMemo, true); }},
    {"pack and compress, scratch",
     [](EngineContext *c, const std::string &p) { return OpenAnd(c, p, PackAndCompress, true); }},
    {"create over the table",
     [](EngineContext *c, const std::string &p) {
       TableHandle *t = TableCreate(c, p.c_str(), kOtherLayout, nullptr);
       return t && TableClose(t) == 0;
     }},
};

class Killed : public EngineFixture {
 protected:
  // The table every operation starts from: the sample, a record deleted, and
  // a memo rewritten so that the memo file holds a block no record uses.
  void MakeStart(const std::string &folder) {
    fs::create_directories(folder);
    TableHandle *t = CreateJokeTable(&ctx, (folder + "/jokes.dbf").c_str());
    ASSERT_NE(t, nullptr);
    AddSample(t);
    JokeFields f;
    ASSERT_EQ(BindJokeFields(t, &f), 1);
    ASSERT_EQ(TableGo(t, 1), 0);
    ASSERT_EQ(MemoAssign(f.text, "Hello memo, told again"), 0);
    ASSERT_EQ(TableGo(t, 2), 0);
    TableDelete(t);
    ASSERT_EQ(TableClose(t), 0);
  }
};

TEST_F(Killed, EveryStepLeavesTheOldOrTheNewTable) {
  const std::string start = Path("start");
  MakeStart(start);
  const std::vector<std::string> before = Contents(start + "/jokes.dbf");
  ASSERT_EQ(before.size(), 4u);
  for (const Operation &op : kOperations) {
    // The result of the operation left to finish.
    const std::string done = Path("done");
    CopyFolder(start, done);
    ASSERT_TRUE(op.run(&ctx, done + "/jokes.dbf")) << op.name;
    const std::vector<std::string> after = Contents(done + "/jokes.dbf");
    const std::vector<std::string> files = FilesIn(done);

    const std::string work = Path("work");
    int k = 1;
    for (; k < 200; ++k) {
      CopyFolder(start, work);
      const bool killed = RunKilledAt(k, work + "/jokes.dbf", op.run);
      const std::vector<std::string> seen = Contents(work + "/jokes.dbf");
      EXPECT_TRUE(seen == before || seen == after) << op.name << ", killed at step " << k;
      // Opening finished or undid the replacement: nothing is left beside
      // the pair.
      EXPECT_EQ(FilesIn(work), files) << op.name << ", killed at step " << k;
      // The operation run again on what the kill left gives the new table.
      ASSERT_TRUE(op.run(&ctx, work + "/jokes.dbf")) << op.name << ", killed at step " << k;
      EXPECT_EQ(Contents(work + "/jokes.dbf"), after) << op.name << ", killed at step " << k;
      if (!killed) break;
    }
    EXPECT_GT(k, 5) << op.name << " took fewer steps than its files need";
    EXPECT_LT(k, 200) << op.name;
  }
}

// Appends three jokes in bulk, writes them, and takes them back; the kill
// step is counted from the start of taking back.
bool AppendAndTakeBack(EngineContext *c, const std::string &p) {
  const int killAt = g_killAt;
  g_killAt = 0;
  return OpenAnd(c, p, [](TableHandle *t) {
    JokeFields f;
    if (!BindJokeFields(t, &f) || TableBulkAppend(t, 1) != 0) return 1;
    for (int i = 0; i < 3; ++i) {
      if (TableAppendStart(t, 0) != 0) return 1;
      TableBlank(t);
      FieldAssignLong(f.numb, 100 + i);
      if (MemoAssign(f.text, std::string(600, char('a' + i)).c_str()) != 0 || TableAppend(t) != 0) return 1;
    }
    if (TableFlush(t) != 0) return 1;
    return 0;
  }) && [&] {
    // Reopened, so taking back starts from the written batch: the batch is
    // appended again and the kill falls in the undo.
    TableHandle *t = TableOpen(c, p.c_str());
    if (!t) return false;
    JokeFields f;
    bool ok = BindJokeFields(t, &f) && TableBulkAppend(t, 1) == 0;
    for (int i = 0; ok && i < 2; ++i) {
      ok = TableAppendStart(t, 0) == 0;
      TableBlank(t);
      FieldAssignLong(f.numb, 200 + i);
      ok = ok && MemoAssign(f.text, std::string(900, 'z').c_str()) == 0 && TableAppend(t) == 0;
    }
    ok = ok && TableFlush(t) == 0;
    g_steps = 0;
    g_killAt = killAt;
    ok = ok && TableBulkUndo(t) == 0;
    return TableClose(t) == 0 && ok;
  }();
}

TEST_F(Killed, TakingBackABulkAppendLeavesTheTableWithOrWithoutTheBatch) {
  const std::string start = Path("start");
  MakeStart(start);
  // What the first open leaves: the start with three jokes appended.
  const std::string done = Path("done");
  CopyFolder(start, done);
  g_killAt = 0;
  ASSERT_TRUE(AppendAndTakeBack(&ctx, done + "/jokes.dbf"));
  const std::vector<std::string> after = Contents(done + "/jokes.dbf");
  ASSERT_EQ(after.size(), 7u);
  const std::vector<uint8_t> dbf = ReadBytes(done + "/jokes.dbf"), dbt = ReadBytes(done + "/jokes.dbt");
  const std::string work = Path("work");
  int k = 1;
  for (; k < 50; ++k) {
    CopyFolder(start, work);
    const bool killed = RunKilledAt(k, work + "/jokes.dbf", AppendAndTakeBack);
    const std::vector<std::string> seen = Contents(work + "/jokes.dbf");
    EXPECT_TRUE(seen.size() == 7 || seen.size() == 9) << "killed at step " << k;
    EXPECT_TRUE(std::equal(after.begin(), after.end(), seen.begin())) << "killed at step " << k;
    if (!killed) {
      // Finished: both files byte for byte as before the second batch.
      EXPECT_EQ(ReadBytes(work + "/jokes.dbf"), dbf);
      EXPECT_EQ(ReadBytes(work + "/jokes.dbt"), dbt);
      break;
    }
  }
  EXPECT_GT(k, 3) << "taking back took fewer steps than it has";
  EXPECT_LT(k, 50);
}

TEST_F(Killed, CreatingANewTableLeavesNothingOrTheEmptyTable) {
  const std::string path = Path("new.dbf");
  auto create = [](EngineContext *c, const std::string &p) {
    TableHandle *t = CreateJokeTable(c, p.c_str());
    return t && TableClose(t) == 0;
  };
  for (int k = 1; k < 50; ++k) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    const bool killed = RunKilledAt(k, path, create);
    // Opening finishes or clears what the kill left: no table at all, or the
    // whole empty one.
    const std::vector<std::string> seen = Contents(path);
    if (FilesIn(dir).empty()) {
      EXPECT_EQ(seen, (std::vector<std::string>{"missing: " + std::to_string(e4open)})) << k;
    } else {
      EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"new.dbf", "new.dbt"})) << k;
      EXPECT_TRUE(seen.empty()) << k;
    }
    ASSERT_TRUE(create(&ctx, path)) << k;
    EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"new.dbf", "new.dbt"})) << k;
    if (!killed) break;
  }
}

TEST_F(Killed, ADamagedMarkerRefusesTheTableAndSaysWhy) {
  const std::string path = Path("jokes.dbf");
  TableHandle *t = CreateJokeTable(&ctx, path.c_str());
  ASSERT_NE(t, nullptr);
  AddSample(t);
  ASSERT_EQ(TableClose(t), 0);
  const std::vector<uint8_t> dbf = ReadBytes(path);
  WriteBytes(PairMarkerPath(path), {'Q', 'W'});
  EXPECT_EQ(TableOpen(&ctx, path.c_str()), nullptr);
  EXPECT_EQ(ctx.error_code, e4open);
  EXPECT_NE(std::string(EngineErrorText(&ctx)).find("damaged"), std::string::npos) << EngineErrorText(&ctx);
  EXPECT_EQ(ReadBytes(path), dbf);
  // A marker naming files that exist is finished on open.
  WriteBytes(path + ".new", ReadBytes(path));
  const std::string marker = "QWPAIR 1\njokes.dbf.new\njokes.dbf\nEND\n";
  WriteBytes(PairMarkerPath(path), std::vector<uint8_t>(marker.begin(), marker.end()));
  t = TableOpen(&ctx, path.c_str());
  ASSERT_NE(t, nullptr) << EngineErrorText(&ctx);
  EXPECT_EQ(TableRecordCount(t), 4);
  ASSERT_EQ(TableClose(t), 0);
  EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"jokes.dbf", "jokes.dbt"}));
}

// A marker is planted or damaged, not written by a replacement: whatever it
// names, the open renames and removes nothing but the pair's own files and
// their new files, and the other files of the folder and of the folders
// around it stay as they were.
TEST_F(Killed, AMarkerNamingOtherFilesTouchesNoneOfThem) {
  const std::string folder = Path("t");
  fs::create_directories(folder);
  const std::string path = folder + "/jokes.dbf";
  TableHandle *t = CreateJokeTable(&ctx, path.c_str());
  ASSERT_NE(t, nullptr);
  AddSample(t);
  ASSERT_EQ(TableClose(t), 0);
  const std::vector<std::string> before = Contents(path);
  const std::vector<uint8_t> other = {'k', 'e', 'e', 'p'};
  struct Case {
    const char *what;
    std::string marker;
  };
  const Case cases[] = {
      {"a neighbour over the table", "QWPAIR 1\nvictim.txt\njokes.dbf\nEND\n"},
      {"the new table over a neighbour", "QWPAIR 1\njokes.dbf.new\nvictim.txt\nEND\n"},
      {"the memo file over a neighbour", "QWPAIR 1\njokes.dbt\nvictim.txt\nEND\n"},
      {"a neighbour's new file over it", "QWPAIR 1\nvictim.txt.new\nvictim.txt\nEND\n"},
      {"the table over its memo file", "QWPAIR 1\njokes.dbf\njokes.dbt\nEND\n"},
      {"the parent folder", "QWPAIR 1\njokes.dbf.new\n..\nEND\n"},
      {"one target twice", "QWPAIR 1\njokes.dbf.new\njokes.dbf\njokes.dbf.new\njokes.dbf\nEND\n"},
      {"a path outside", "QWPAIR 1\n../outside.txt\njokes.dbf\nEND\n"},
      {"an absolute path", "QWPAIR 1\njokes.dbf.new\n/tmp/x\nEND\n"},
      {"garbage", std::string("\x01\xff\nQWPAIR\n\n", 10)},
      {"three replacements",
       "QWPAIR 1\njokes.dbt.new\njokes.dbt\njokes.dbf.new\njokes.dbf\njokes.DBT.new\njokes.DBT\nEND\n"},
      {"a new file and a target both missing", "QWPAIR 1\njokes.DBT.new\njokes.DBT\nEND\n"},
      {"a new table that is no dBASE table", "QWPAIR 1\njokes.dbf.new\njokes.dbf\nEND\n"},
      {"a new memo file without its header block", "QWPAIR 1\njokes.dbt.new\njokes.dbt\nEND\n"},
  };
  for (const Case &c : cases) {
    WriteBytes(folder + "/victim.txt", other);
    WriteBytes(folder + "/victim.txt.new", other);
    WriteBytes(folder + "/jokes.dbf.new", other);
    WriteBytes(folder + "/jokes.dbt.new", other);
    WriteBytes(dir + "/outside.txt", other);
    WriteBytes(PairMarkerPath(path), std::vector<uint8_t>(c.marker.begin(), c.marker.end()));
    TableHandle *opened = TableOpen(&ctx, path.c_str());
    if (opened) TableClose(opened);
    EXPECT_EQ(opened, nullptr) << c.what << ": a marker that names other files is damaged";
    EXPECT_EQ(ReadBytes(folder + "/victim.txt"), other) << c.what;
    EXPECT_EQ(ReadBytes(folder + "/victim.txt.new"), other) << c.what;
    EXPECT_EQ(ReadBytes(dir + "/outside.txt"), other) << c.what;
    EXPECT_EQ(ReadBytes(folder + "/jokes.dbf.new"), other) << c.what;
    EXPECT_EQ(ReadBytes(folder + "/jokes.dbt.new"), other) << c.what;
    EXPECT_TRUE(fs::exists(PairMarkerPath(path))) << c.what << ": the marker is kept for a person to look at";
    EXPECT_TRUE(MarkerIsDamaged(path)) << c.what;
    fs::remove(PairMarkerPath(path));
    EXPECT_EQ(Contents(path), before) << c.what;
  }
}

// What dbfread, which ignores the header's count and reads records up to an
// end-of-file byte at a record's start or the end of the file, makes of a
// table: one line per record it shows.
std::vector<std::string> DbfreadRecords(const std::string &path) {
  std::vector<std::string> lines;
  const std::string command =
      "/usr/bin/python3 " + std::string(QW_INTEROP_DIR) + "/dbfread_read.py " + path + " 2>&1";
  FILE *p = popen(command.c_str(), "r");
  if (!p) return {"cannot run dbfread"};
  char buf[65536];
  while (std::fgets(buf, sizeof buf, p)) lines.push_back(buf);
  const int status = pclose(p);
  if (status != 0) lines.push_back("dbfread failed");
  return lines;
}

bool g_recordsWritten = false;
// Lets the first write of records through (the size limit cuts it short),
// then ends the process at the next write, as a kill in the middle of the
// write would.
bool EndAfterAShortWrite(IoStep step, const std::string &, size_t bytes) {
  if (step != IoStep::kWrite) return true;
  if (g_recordsWritten) _exit(42);
  g_recordsWritten = bytes > 1;
  return true;
}

// A process killed while the records of an append were on their way to the
// file, after only part of them had reached it: no reader sees a part of a
// record, neither one that trusts the header's count nor one, like
// dbfread, that reads up to the end-of-file byte.  The part that reached
// the file is made here by a limit on the file's size, which cuts the
// write short; the process then ends at its next write.
TEST_F(Killed, AnAppendCutShortByAKillShowsNoPartOfARecord) {
  for (const bool bulk : {false, true}) {
    const std::string path = Path(bulk ? "bulk.dbf" : "single.dbf");
    TableHandle *t = CreateJokeTable(&ctx, path.c_str());
    ASSERT_NE(t, nullptr);
    AddSample(t);
    ASSERT_EQ(TableClose(t), 0);
    const std::vector<std::string> ours = Contents(path);
    const std::vector<std::string> theirs = DbfreadRecords(path);
    ASSERT_EQ(theirs.size(), 4u);
    const uint64_t size = fs::file_size(path);
    pid_t pid = fork();
    if (pid == 0) {
      EngineContext c;
      EngineStart(&c);
      TableHandle *h = TableOpen(&c, path.c_str());
      if (!h || (bulk && TableBulkAppend(h, 1) != 0)) _exit(3);
      // Records without memos: only the table file is written.
      for (int n = 1; n <= (bulk ? 20 : 1); ++n) {
        if (n == (bulk ? 20 : 1)) {
          // The next write reaches the file only up to half way through the
          // new record (the second new one when bulk appending).
          std::signal(SIGXFSZ, SIG_IGN);
          const rlim_t limit = size + (bulk ? 293 : 0) + 150;
          struct rlimit rl = {limit, limit};
          if (setrlimit(RLIMIT_FSIZE, &rl) != 0) _exit(4);
          SetIoProbe(EndAfterAShortWrite);
        }
        if (AddJoke(h, 100 + n, 1, "Appended " + std::to_string(n), "", "") != 0) _exit(5);
      }
      if (bulk) TableBulkAppend(h, 0);
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 42) << (bulk ? "bulk" : "single");
    EXPECT_GT(fs::file_size(path), size + 100) << "the write was cut short, not left out";
    EXPECT_EQ(DbfreadRecords(path), theirs) << (bulk ? "bulk" : "single");
    EXPECT_EQ(Contents(path), ours) << (bulk ? "bulk" : "single");
  }
}

// A link planted under the name of a new file while the table is open (by
// someone else with a hand in the folder) is replaced, not written
// through: the file it points to stays as it was.
TEST_F(Killed, ALinkUnderANewFilesNameIsNotWrittenThrough) {
  const std::string path = Path("jokes.dbf");
  TableHandle *t = CreateJokeTable(&ctx, path.c_str());
  ASSERT_NE(t, nullptr);
  AddSample(t);
  ASSERT_EQ(TableClose(t), 0);
  const std::vector<uint8_t> other = {'k', 'e', 'e', 'p'};
  WriteBytes(Path("victim.txt"), other);
  const struct {
    const char *name;
    int (*run)(TableHandle *);
  } cases[] = {
      {"jokes.dbf.new", TablePack}, {"jokes.dbt.new", TableCompressMemo}, {"jokes.dbf.pair.new", TablePack}};
  for (const auto &c : cases) {
    t = TableOpen(&ctx, path.c_str());
    ASSERT_NE(t, nullptr);
    fs::create_symlink(Path("victim.txt"), Path(c.name));
    EXPECT_EQ(c.run(t), 0) << c.name;
    ASSERT_EQ(TableClose(t), 0);
    EXPECT_EQ(ReadBytes(Path("victim.txt")), other) << c.name;
    EXPECT_FALSE(fs::is_symlink(path)) << c.name;
    EXPECT_FALSE(fs::is_symlink(Path("jokes.dbt"))) << c.name;
    EXPECT_EQ(Contents(path).size(), 4u) << c.name;
    EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"jokes.dbf", "jokes.dbt", "victim.txt"})) << c.name;
  }
  // A marker that would move such a link into the pair's place is refused.
  const std::vector<uint8_t> dbf = ReadBytes(path);
  fs::create_symlink(Path("victim.txt"), Path("jokes.dbf.new"));
  const std::string marker = "QWPAIR 1\njokes.dbf.new\njokes.dbf\nEND\n";
  WriteBytes(PairMarkerPath(path), std::vector<uint8_t>(marker.begin(), marker.end()));
  EXPECT_EQ(TableOpen(&ctx, path.c_str()), nullptr);
  EXPECT_NE(std::string(EngineErrorText(&ctx)).find("not a plain file"), std::string::npos)
      << EngineErrorText(&ctx);
  EXPECT_FALSE(fs::is_symlink(path));
  EXPECT_EQ(ReadBytes(path), dbf);
  EXPECT_EQ(ReadBytes(Path("victim.txt")), other);
}

std::vector<size_t> g_writes;
bool CountWrites(IoStep step, const std::string &, size_t bytes) {
  if (step == IoStep::kWrite) g_writes.push_back(bytes);
  return true;
}

// Fails the k-th write.
int g_failWrite = 0;
bool FailAWrite(IoStep step, const std::string &, size_t) {
  return step != IoStep::kWrite || --g_failWrite != 0;
}

TEST_F(Killed, ARecordAcrossAPageBoundaryGoesOutInOneWrite) {
  TableHandle *t = CreateJokeTable(&ctx, Path("pages.dbf").c_str());
  ASSERT_NE(t, nullptr);
  const uint32_t width = static_cast<uint32_t>(TableRecordWidth(t)), header = 225;
  // Appends until the next record's bytes cross a 4 KB boundary of the file.
  int32_t n = 0;
  while ((header + width * n) / 4096 == (header + width * n + width - 1) / 4096)
    ASSERT_EQ(AddJoke(t, ++n, 1, "Filler", "", ""), 0);
  g_writes.clear();
  SetIoProbe(CountWrites);
  const int rc = AddJoke(t, ++n, 1, "Across", "", "");
  SetIoProbe(nullptr);
  ASSERT_EQ(rc, 0);
  // The record after its flag byte with the end-of-file byte, in one write;
  // the flag over the old end-of-file byte; then the header's count and date.
  EXPECT_EQ(g_writes, (std::vector<size_t>{width, 1, 7}));
  // Changing it rewrites it with one write as well.
  JokeFields f;
  ASSERT_EQ(BindJokeFields(t, &f), 1);
  FieldAssignString(f.titl, "Changed");
  g_writes.clear();
  SetIoProbe(CountWrites);
  EXPECT_EQ(TableFlush(t), 0);
  SetIoProbe(nullptr);
  EXPECT_EQ(g_writes, (std::vector<size_t>{width}));
  ASSERT_EQ(TableClose(t), 0);
}

// Fails the k-th rename.
int g_failRename = 0;
bool FailARename(IoStep step, const std::string &, size_t) {
  return step != IoStep::kRename || --g_failRename != 0;
}

// A rename that fails after the record of the replacement was written
// leaves the pair half renamed: the handle then reads nothing of the mix,
// and the next open finishes the new table.
TEST_F(Killed, ARenameThatFailsHalfWayIsFinishedByTheNextOpen) {
  const std::string start = Path("start");
  MakeStart(start);
  const std::string done = Path("done");
  CopyFolder(start, done);
  ASSERT_TRUE(kOperations[1].run(&ctx, done + "/jokes.dbf"));
  const std::vector<std::string> after = Contents(done + "/jokes.dbf");
  const std::string path = start + "/jokes.dbf";
  TableHandle *t = TableOpen(&ctx, path.c_str());
  ASSERT_NE(t, nullptr);
  // Renames: the marker, the new .dbt, then the new .dbf, which fails.
  g_failRename = 3;
  SetIoProbe(FailARename);
  EXPECT_NE(TableCompressMemo(t), 0);
  SetIoProbe(nullptr);
  EXPECT_NE(std::string(EngineErrorText(&ctx)).find("finished when the table is next opened"),
            std::string::npos)
      << EngineErrorText(&ctx);
  EXPECT_TRUE(fs::exists(PairMarkerPath(path)));
  FieldHandle *text = TableFieldByName(t, "TEXT");
  for (int32_t r = 1; r <= 4; ++r) {
    if (TableGo(t, r) != 0) continue;
    const std::string seen(MemoData(text), MemoLength(text));
    EXPECT_TRUE(seen.empty()) << r << ": " << seen;
  }
  TableClose(t);
  EXPECT_EQ(Contents(path), after);
  EXPECT_EQ(FilesIn(start), (std::vector<std::string>{"jokes.dbf", "jokes.dbt"}));
}

// The first change of an opened table writes the record, then the header's
// count and date: a failure of either is the flush's failure.
TEST_F(Killed, AFlushWhoseHeaderCannotBeWrittenFails) {
  const std::string path = Path("head.dbf");
  TableHandle *t = CreateJokeTable(&ctx, path.c_str());
  ASSERT_NE(t, nullptr);
  AddSample(t);
  ASSERT_EQ(TableClose(t), 0);
  for (int failing : {1, 2}) {
    t = TableOpen(&ctx, path.c_str());
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(TableGo(t, 1), 0);
    FieldAssignString(TableFieldByName(t, "TITL"), "Changed");
    g_failWrite = failing;
    SetIoProbe(FailAWrite);
    EXPECT_NE(TableFlush(t), 0) << failing;
    SetIoProbe(nullptr);
    EXPECT_EQ(ctx.error_code, e4write) << failing;
    TableClose(t);
  }
}

struct Step {
  IoStep step;
  std::string name;  // file name of the path, empty for writes and file flushes
  bool operator==(const Step &o) const { return step == o.step && name == o.name; }
};
std::vector<Step> g_recorded;
bool RecordSteps(IoStep step, const std::string &path, size_t) {
  g_recorded.push_back({step, path.substr(path.find_last_of('/') + 1)});
  return true;
}

// The order of a replacement's steps: both new files are on the disk before
// the marker names them, the marker before the first rename, and the
// folder goes to the disk after both renames, not between them, where a
// reader that does not look for the marker would see a mismatched pair.
TEST_F(Killed, AReplacementFlushesBothNewFilesFirstAndTheFolderAfterBothRenames) {
  const std::string path = Path("jokes.dbf");
  TableHandle *t = CreateJokeTable(&ctx, path.c_str());
  ASSERT_NE(t, nullptr);
  AddSample(t);
  g_recorded.clear();
  SetIoProbe(RecordSteps);
  const int rc = TableCompressMemo(t);
  SetIoProbe(nullptr);
  ASSERT_EQ(rc, 0);
  ASSERT_EQ(TableClose(t), 0);
  // From the first flush of a whole file on.
  auto first = std::find_if(g_recorded.begin(), g_recorded.end(),
                            [](const Step &s) { return s.step == IoStep::kFlush; });
  ASSERT_NE(first, g_recorded.end());
  const std::vector<Step> tail(first, g_recorded.end());
  const std::vector<Step> expected = {
      {IoStep::kFlush, ""},                     // jokes.dbt.new
      {IoStep::kFlush, ""},                     // jokes.dbf.new
      {IoStep::kCreate, "jokes.dbf.pair.new"},  // the marker
      {IoStep::kWrite, ""},
      {IoStep::kFlush, ""},
      {IoStep::kRename, "jokes.dbf.pair"},
      {IoStep::kFlushFolder, "jokes.dbf.pair"},
      {IoStep::kRename, "jokes.dbt"},
      {IoStep::kRename, "jokes.dbf"},
      {IoStep::kFlushFolder, "jokes.dbf"},
      {IoStep::kRemove, "jokes.dbf.pair"},
  };
  EXPECT_TRUE(tail == expected) << tail.size() << " steps";
}

// A scratch table's replacements make the same steps in the same order as
// any table's, less every push to the disk: none of the new files, the
// marker or the folder.  Turned off again, the table flushes as before.
TEST_F(Killed, AScratchTableReplacesItsPairWithoutPushingAnythingToTheDisk) {
  const std::vector<Step> durable = {
      {IoStep::kFlush, ""},                     // jokes.dbf.new
      {IoStep::kCreate, "jokes.dbf.pair.new"},  // the marker
      {IoStep::kWrite, ""},
      {IoStep::kFlush, ""},
      {IoStep::kRename, "jokes.dbf.pair"},
      {IoStep::kFlushFolder, "jokes.dbf.pair"},
      {IoStep::kRename, "jokes.dbf"},
      {IoStep::kFlushFolder, "jokes.dbf"},
      {IoStep::kRemove, "jokes.dbf.pair"},
  };
  const std::vector<Step> scratch = {
      {IoStep::kCreate, "jokes.dbf.pair.new"},
      {IoStep::kWrite, ""},
      {IoStep::kRename, "jokes.dbf.pair"},
      {IoStep::kRename, "jokes.dbf"},
      {IoStep::kRemove, "jokes.dbf.pair"},
  };
  // A scratch pack then blanks, in place, the two memos of the record it
  // removed (its text and notes), which nothing refers to any longer.
  std::vector<Step> packScratch = scratch;
  packScratch.push_back({IoStep::kWrite, ""});
  packScratch.push_back({IoStep::kWrite, ""});
  const std::vector<Step> compressScratch = {
      {IoStep::kCreate, "jokes.dbf.pair.new"}, {IoStep::kWrite, ""},        {IoStep::kRename, "jokes.dbf.pair"},
      {IoStep::kRename, "jokes.dbt"},          {IoStep::kRename, "jokes.dbf"}, {IoStep::kRemove, "jokes.dbf.pair"},
  };
  const struct {
    const char *name;
    int (*op)(TableHandle *);
    int scratchOn;  // -1: never set
    const std::vector<Step> *tail;
  } cases[] = {
      {"pack", TablePack, -1, &durable},
      {"pack, scratch", TablePack, 1, &packScratch},
      {"pack, scratch turned off", TablePack, 0, &durable},
      {"compress memo, scratch", TableCompressMemo, 1, &compressScratch},
  };
  for (const auto &c : cases) {
    const std::string path = Path(std::string("t") + std::to_string(&c - cases) + "/jokes.dbf");
    fs::create_directories(fs::path(path).parent_path());
    TableHandle *t = CreateJokeTable(&ctx, path.c_str());
    ASSERT_NE(t, nullptr) << c.name;
    AddSample(t);
    ASSERT_EQ(TableGo(t, 2), 0);
    TableDelete(t);
    ASSERT_EQ(TableFlush(t), 0);
    if (c.scratchOn >= 0) {
      ASSERT_EQ(TableSetScratch(t, 1), 0);
      if (c.scratchOn == 0) {
        ASSERT_EQ(TableSetScratch(t, 0), 0);
      }
    }
    g_recorded.clear();
    SetIoProbe(RecordSteps);
    const int rc = c.op(t);
    SetIoProbe(nullptr);
    ASSERT_EQ(rc, 0) << c.name;
    ASSERT_EQ(TableClose(t), 0);
    const size_t flushes = std::count_if(g_recorded.begin(), g_recorded.end(), [](const Step &s) {
      return s.step == IoStep::kFlush || s.step == IoStep::kFlushFolder;
    });
    EXPECT_EQ(flushes == 0, c.tail != &durable) << c.name << ": " << flushes << " flushes";
    // From the first flush, or the marker's creation where there is none.
    auto first = std::find_if(g_recorded.begin(), g_recorded.end(), [](const Step &s) {
      return s.step == IoStep::kFlush || (s.step == IoStep::kCreate && s.name == "jokes.dbf.pair.new");
    });
    ASSERT_NE(first, g_recorded.end()) << c.name;
    const std::vector<Step> tail(first, g_recorded.end());
    EXPECT_TRUE(tail == *c.tail) << c.name << ": " << tail.size() << " steps";
    // The table holds what the operation made of it.
    const std::vector<std::string> rows = Contents(path);
    EXPECT_EQ(rows.size(), c.op == TablePack ? 3u : 4u) << c.name;
    EXPECT_EQ(FilesIn(fs::path(path).parent_path().string()), (std::vector<std::string>{"jokes.dbf", "jokes.dbt"}))
        << c.name;
  }
  EXPECT_NE(TableSetScratch(nullptr, 1), 0);
}

// A load killed at any step, even between the records it put behind the
// end-of-file byte and the header's new count: once a writing open has run,
// dbfread, which reads up to that byte, sees the records our engine sees.
TEST_F(Killed, AfterAKilledLoadTheNextWritingOpenMakesEveryReaderAgree) {
  const std::string start = Path("start");
  MakeStart(start);
  const std::string work = Path("work");
  auto load = [](EngineContext *c, const std::string &p) {
    TableHandle *t = TableOpen(c, p.c_str());
    if (!t || TableBulkAppend(t, 1) != 0) return false;
    for (int n = 1; n <= 30; ++n)
      if (AddJoke(t, 100 + n, 1, "Loaded " + std::to_string(n), n % 3 ? "" : "memo", "") != 0) return false;
    return TableBulkAppend(t, 0) == 0 && TableClose(t) == 0;
  };
  int k = 1, disagreed = 0;
  for (; k < 200; ++k) {
    CopyFolder(start, work);
    const bool killed = RunKilledAt(k, work + "/jokes.dbf", load);
    const std::string dbf = work + "/jokes.dbf";
    // What a reader that trusts the count sees, before and after.
    EngineContext c;
    EngineStart(&c);
    c.readOnly = 1;
    TableHandle *t = TableOpen(&c, dbf.c_str());
    ASSERT_NE(t, nullptr) << k;
    const int32_t counted = TableRecordCount(t);
    TableClose(t);
    if (DbfreadRecords(dbf).size() != size_t(counted)) ++disagreed;
    c.readOnly = 0;
    t = TableOpen(&c, dbf.c_str());
    ASSERT_NE(t, nullptr) << k;
    EXPECT_EQ(TableRecordCount(t), counted) << k;
    ASSERT_EQ(TableClose(t), 0) << k;
    EngineShutdown(&c);
    EXPECT_EQ(DbfreadRecords(dbf).size(), size_t(counted)) << "killed at step " << k;
    if (!killed) break;
  }
  EXPECT_LT(k, 200);
  EXPECT_GT(disagreed, 0) << "no kill point left records only dbfread sees";
}

}  // namespace
