// Files put in the engine's way by someone else: damaged memo files that a
// pack or memo compression would lose memos of, and FIFOs, devices and
// folders under the names of a pair.  Nothing readable before an operation
// is unreadable after it, nothing waits for ever, and every refusal names
// what is wrong.  POSIX only (FIFOs, fork).
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "db/dbf_io.h"
#include "db/memo_file.h"
#include "db/pair_replace.h"
#include "tests/db/engine/engine_test_util.h"

namespace {

namespace fs = std::filesystem;

// Every record's memo texts, or what could not be read.
std::vector<std::string> Memos(EngineContext *ctx, const std::string &path) {
  std::vector<std::string> out;
  TableHandle *t = TableOpen(ctx, path.c_str());
  if (!t) return {"not opened: " + std::string(EngineErrorText(ctx))};
  FieldHandle *text = TableFieldByName(t, "TEXT"), *memo = TableFieldByName(t, "MEMO");
  for (int rc = TableGoFirst(t); rc == 0; rc = TableSkip(t, 1)) {
    EngineClearError(ctx);
    std::string row =
        std::string(MemoData(text), MemoLength(text)) + "|" + std::string(MemoData(memo), MemoLength(memo));
    if (ctx->error_code == e4memo) row += " (unreadable)";
    out.push_back(row);
  }
  TableClose(t);
  return out;
}

// Runs body in a child process that is ended after `seconds`: a body that
// waits for ever (an open of a FIFO) fails the test instead of hanging it.
// True when body returned true in time.
bool InTime(int seconds, const std::function<bool()> &body) {
  pid_t pid = fork();
  if (pid == 0) {
    alarm(static_cast<unsigned>(seconds));
    _exit(body() ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class Hostile : public EngineFixture {
 protected:
  // The sample jokes, a fifth one marked deleted, all of them with memos.
  std::string MakeTable(const std::string &name = "jokes.dbf") {
    const std::string path = Path(name);
    TableHandle *t = CreateJokeTable(&ctx, path.c_str());
    EXPECT_NE(t, nullptr);
    AddSample(t);
    EXPECT_EQ(AddJoke(t, 5, 1, "Deleted", "gone", "gone too"), 0);
    EXPECT_EQ(TableGo(t, 5), 0);
    TableDelete(t);
    EXPECT_EQ(TableClose(t), 0);
    return path;
  }
};

// A memo file whose header or one memo's block was damaged: pack and memo
// compression refuse before they write, say how many memos they could not
// read, and leave both files as they were; put right again, every memo
// reads as before.
TEST_F(Hostile, UnreadableMemosStopPackAndCompressionBeforeAnythingIsReplaced) {
  struct Case {
    const char *what;
    size_t at;  // offset in the .dbt, or in the block of record 2's TEXT
    std::vector<uint8_t> bytes;
    bool inBlock;  // else one memo only: record 2's TEXT
  };
  const Case cases[] = {
      {"block size 1024", 20, {0x00, 0x04}, false},
      {"length 0", 4, {0, 0, 0, 0}, true},
      {"length 0xFFFFFFFF", 4, {0xFF, 0xFF, 0xFF, 0xFF}, true},
      {"length past the end", 4, {0x00, 0x00, 0x01, 0x00}, true},
      {"signature", 0, {'x', 'x'}, true},
  };
  for (const Case &c : cases) {
    const std::string path = MakeTable();
    const std::string dbt = Path("jokes.dbt");
    const std::vector<std::string> intact = Memos(&ctx, path);
    ASSERT_EQ(intact.size(), 5u);
    std::vector<uint8_t> damaged = ReadBytes(dbt);
    const std::vector<uint8_t> original = damaged;
    size_t at = c.at;
    if (c.inBlock) {
      // Record 2's TEXT starts at block 2.
      const std::vector<uint8_t> dbf = ReadBytes(path);
      const std::string field(reinterpret_cast<const char *>(&dbf[225 + 293 + 273]), 10);
      at += size_t(std::stoul(field)) * 512;
    }
    std::copy(c.bytes.begin(), c.bytes.end(), damaged.begin() + at);
    WriteBytes(dbt, damaged);
    const std::vector<uint8_t> dbfBefore = ReadBytes(path);
    for (int (*op)(TableHandle *) : {TablePack, TableCompressMemo}) {
      TableHandle *t = TableOpen(&ctx, path.c_str());
      ASSERT_NE(t, nullptr) << c.what;
      // One memo, or (the block size) several, of the live records; the
      // deleted record's memos are whole.
      const int32_t unreadable = TableUnreadableMemos(t);
      if (c.inBlock)
        EXPECT_EQ(unreadable, 1) << c.what;
      else
        EXPECT_GE(unreadable, 1) << c.what;
      EXPECT_EQ(op(t), e4memo) << c.what;
      const std::string why = EngineErrorText(&ctx);
      EXPECT_NE(why.find(c.inBlock ? "1 memo could not be read" : "could not be read"), std::string::npos)
          << c.what << ": " << why;
      EXPECT_NE(why.find("nothing was changed"), std::string::npos) << c.what << ": " << why;
      TableClose(t);
      EXPECT_EQ(ReadBytes(path), dbfBefore) << c.what;
      EXPECT_EQ(ReadBytes(dbt), damaged) << c.what;
      std::vector<std::string> files;
      for (const auto &e : fs::directory_iterator(dir)) files.push_back(e.path().filename().string());
      std::sort(files.begin(), files.end());
      EXPECT_EQ(files, (std::vector<std::string>{"jokes.dbf", "jokes.dbt"})) << c.what;
    }
    WriteBytes(dbt, original);
    EXPECT_EQ(Memos(&ctx, path), intact) << c.what;
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
}

// A .dbt that is no memo file: shorter than a header block, or with a
// header whose next free block is 0 or beyond what a memo file can hold.  A read-only open
// reads the table (its memos unreadable); a writing open is refused, saying
// why, and both files stay byte for byte.  The block size 0, read as 512,
// a next free block inside the file (another tool's free chain) and one
// past its end (a file cut short) are still written to.
TEST_F(Hostile, AWritingOpenRefusesAFileThatIsNoMemoFile) {
  struct Case {
    const char *what;
    std::function<void(std::vector<uint8_t> &)> change;
    const char *words;  // null: opens for writing
  };
  const Case cases[] = {
      {"empty", [](auto &m) { m.clear(); },
       "jokes.dbt is shorter than the 512-byte header block of a memo file (0 bytes)"},
      {"11 bytes of text",
       [](auto &m) {
         m.assign({'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'});
       },
       "(11 bytes)"},
      {"511 bytes", [](auto &m) { m.resize(511); }, "(511 bytes)"},
      {"text of 2000 bytes", [](auto &m) { m.assign(2000, 'a'); },
       "does not begin with a memo file's header"},
      {"next free block 0", [](auto &m) { m[0] = m[1] = m[2] = m[3] = 0; },
       "its next free block, 0, is the header"},
      {"next free block beyond 2 GB",
       [](auto &m) {
         m[0] = m[1] = 0;
         m[2] = 0x40;
         m[3] = 0;
       },
       "its next free block, 4194304, lies beyond the 2 GB"},
      {"block size 0", [](auto &m) { m[20] = m[21] = 0; }, nullptr},
      {"next free block inside",
       [](auto &m) {
         m[0] = 2;
         m[1] = m[2] = m[3] = 0;
       },
       nullptr},
      {"next free block past the end, within 2 GB",
       [](auto &m) {
         m[0] = 0xFF;
         m[1] = 0xFF;
         m[2] = 0x3F;
         m[3] = 0;
       },
       nullptr},
  };
  for (const Case &c : cases) {
    const std::string path = MakeTable();
    const std::string dbtPath = Path("jokes.dbt");
    std::vector<uint8_t> dbt = ReadBytes(dbtPath);
    c.change(dbt);
    WriteBytes(dbtPath, dbt);
    const std::vector<uint8_t> dbf = ReadBytes(path);
    EngineContext reader;
    EngineStart(&reader);
    EngineStartFinish(&reader);
    reader.readOnly = 1;
    TableHandle *r = TableOpen(&reader, path.c_str());
    EXPECT_NE(r, nullptr) << c.what << ": read-only, it is read: " << EngineErrorText(&reader);
    if (r) TableClose(r);
    EngineShutdown(&reader);
    TableHandle *t = TableOpen(&ctx, path.c_str());
    if (c.words) {
      EXPECT_EQ(t, nullptr) << c.what;
      const std::string why = EngineErrorText(&ctx);
      EXPECT_NE(why.find(c.words), std::string::npos) << c.what << ": " << why;
      EXPECT_NE(why.find("it was left as it is"), std::string::npos) << c.what << ": " << why;
      if (t) TableClose(t);
      EngineClearError(&ctx);
      EXPECT_EQ(ReadBytes(dbtPath), dbt) << c.what;
      EXPECT_EQ(ReadBytes(path), dbf) << c.what;
    } else {
      ASSERT_NE(t, nullptr) << c.what << ": " << EngineErrorText(&ctx);
      ASSERT_EQ(AddJoke(t, 9, 1, "nine", "added", "more"), 0) << c.what;
      ASSERT_EQ(TableClose(t), 0) << c.what;
      const std::vector<std::string> memos = Memos(&ctx, path);
      ASSERT_EQ(memos.size(), 6u) << c.what;
      EXPECT_EQ(memos[0], "Hello memo|") << c.what;
      EXPECT_EQ(memos[5], "added|more") << c.what;
    }
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
}

// A memo that cannot be read in a record marked deleted goes with its
// record: the pack drops nothing that could be read.
TEST_F(Hostile, AnUnreadableMemoOfADeletedRecordDoesNotStopThePack) {
  const std::string path = MakeTable();
  std::vector<uint8_t> dbf = ReadBytes(path);
  std::memcpy(&dbf[225 + 4 * 293 + 273], "     99999", 10);  // record 5, deleted
  WriteBytes(path, dbf);
  TableHandle *t = TableOpen(&ctx, path.c_str());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(TableUnreadableMemos(t), 0);
  EXPECT_EQ(TablePack(t), 0) << EngineErrorText(&ctx);
  EXPECT_EQ(TableCompressMemo(t), 0) << EngineErrorText(&ctx);
  EXPECT_EQ(TableRecordCount(t), 4);
  ASSERT_EQ(TableClose(t), 0);
  EXPECT_EQ(Memos(&ctx, path), (std::vector<std::string>{"Hello memo|", kLetters700 + "|notes",
                                                         std::string(504, 'x') + "|", "|"}));
}

// Block sizes that are no multiple of 512 are read as 512, what the
// engine and most tools write.
TEST_F(Hostile, AMemoFileClaimingAnOddBlockSizeIsReadIn512ByteBlocks) {
  for (uint16_t size : {520, 1000}) {
    const std::string path = MakeTable();
    const std::vector<std::string> intact = Memos(&ctx, path);
    std::vector<uint8_t> dbt = ReadBytes(Path("jokes.dbt"));
    dbt[20] = uint8_t(size);
    dbt[21] = uint8_t(size >> 8);
    WriteBytes(Path("jokes.dbt"), dbt);
    EXPECT_EQ(Memos(&ctx, path), intact) << size;
    TableHandle *t = TableOpen(&ctx, path.c_str());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(TableUnreadableMemos(t), 0) << size;
    EXPECT_EQ(TableCompressMemo(t), 0) << size;
    ASSERT_EQ(TableClose(t), 0);
    EXPECT_EQ(Memos(&ctx, path), intact) << size;
  }
}

// A FIFO, a device or a folder at a name of the pair or at its marker: the
// open is refused at once, saying what stands there.
TEST_F(Hostile, AFifoDeviceOrFolderAtANameOfThePairIsRefusedWithoutWaiting) {
  const std::string path = MakeTable();
  const std::vector<uint8_t> dbf = ReadBytes(path), dbt = ReadBytes(Path("jokes.dbt"));
  struct Case {
    const char *name;
    const char *kind;  // fifo, device, folder
    const char *words;
  };
  const Case cases[] = {
      {"jokes.dbf", "fifo", "jokes.dbf is a FIFO, not a file"},
      {"jokes.dbt", "fifo", "jokes.dbt is a FIFO, not a file"},
      {"jokes.dbf.pair", "fifo", "jokes.dbf.pair is a FIFO"},
      {"jokes.dbf", "folder", "jokes.dbf is a folder, not a file"},
      {"jokes.dbt", "folder", "jokes.dbt is a folder, not a file"},
      {"jokes.dbf.pair", "folder", "jokes.dbf.pair is a folder"},
      {"jokes.dbt", "device", "jokes.dbt is a device, not a file"},
      {"jokes.dbf", "device", "jokes.dbf is a device, not a file"},
  };
  for (const Case &c : cases) {
    const std::string at = Path(c.name);
    fs::remove(at);
    if (c.kind == std::string("fifo"))
      ASSERT_EQ(mkfifo(at.c_str(), 0600), 0);
    else if (c.kind == std::string("folder"))
      fs::create_directory(at);
    else
      fs::create_symlink("/dev/zero", at);
    for (int readOnly : {0, 1}) {
      EXPECT_TRUE(InTime(10,
                         [&] {
                           EngineContext c2;
                           EngineStart(&c2);
                           c2.readOnly = readOnly;
                           TableHandle *t = TableOpen(&c2, path.c_str());
                           const std::string why = EngineErrorText(&c2);
                           if (t || why.find(c.words) == std::string::npos) {
                             std::fprintf(stderr, "%s: %s\n", c.name, why.c_str());
                             return false;
                           }
                           return true;
                         }))
          << c.name << " " << c.kind << (readOnly ? " read-only" : "");
    }
    fs::remove_all(at);
    WriteBytes(path, dbf);
    WriteBytes(Path("jokes.dbt"), dbt);
  }
  // The raw file calls refuse them just as quickly.
  ASSERT_EQ(mkfifo(Path("raw").c_str(), 0600), 0);
  EXPECT_TRUE(InTime(10, [&] {
    FileBlock b;
    return FileOpen(&b, &ctx, Path("raw").c_str(), 1) == e4open &&
           std::string(EngineErrorText(&ctx)).find("is a FIFO") != std::string::npos;
  }));
}

// Something in the way of a new file of a pack or a memo compression is
// found before the first write and named; the records are not compacted
// and the old pair stays.
TEST_F(Hostile, AFolderOrFifoAtANewNameIsNamedBeforeAnythingIsWritten) {
  const std::string path = MakeTable();
  const std::vector<uint8_t> dbf = ReadBytes(path), dbt = ReadBytes(Path("jokes.dbt"));
  for (const char *name : {"jokes.dbt.new", "jokes.dbf.new", "jokes.dbf.pair.new"}) {
    for (bool fifo : {false, true}) {
      if (fifo)
        ASSERT_EQ(mkfifo(Path(name).c_str(), 0600), 0);
      else
        fs::create_directory(Path(name));
      for (int (*op)(TableHandle *) : {TablePack, TableCompressMemo}) {
        EXPECT_TRUE(InTime(10,
                           [&] {
                             TableHandle *t = TableOpen(&ctx, path.c_str());
                             if (!t) return false;
                             const int rc = op(t);
                             const std::string why = EngineErrorText(&ctx);
                             TableClose(t);
                             const std::string words =
                                 std::string(name) + (fifo ? " is a FIFO" : " is a folder");
                             if (rc == 0 || why.find(words) == std::string::npos) {
                               std::fprintf(stderr, "%s: %d %s\n", name, rc, why.c_str());
                               return false;
                             }
                             return true;
                           }))
            << name << (fifo ? " FIFO" : " folder");
        EXPECT_EQ(ReadBytes(path), dbf) << name;
        EXPECT_EQ(ReadBytes(Path("jokes.dbt")), dbt) << name;
      }
      fs::remove_all(Path(name));
    }
  }
}

}  // namespace
