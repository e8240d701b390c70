// A write that fails half way, as on a full disk, leaves the table as it was.
// POSIX only: the child process gets a file size limit.
#include <algorithm>
#include <csignal>
#include <cstring>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/db/engine/engine_test_util.h"
#include "tests/support/filesize_limit.h"

namespace {

using Table = EngineFixture;

TEST_F(Table, AFailedWriteLeavesTheTableAsItWas) {
  const std::string path = Path("full.dbf");
  TableHandle *t = CreateJokeTable(&ctx, path.c_str());
  ASSERT_NE(t, nullptr);
  AddSample(t);
  ASSERT_EQ(TableClose(t), 0);
  const uint64_t dbtSize = std::filesystem::file_size(Path("full.dbt"));
  const uint64_t dbfSize = std::filesystem::file_size(path);
  const rlim_t limits[] = {static_cast<rlim_t>(dbtSize + 1000),  // the memo does not fit
                           static_cast<rlim_t>(dbfSize + 100)};  // the record does not fit
  const std::string bigMemo(5000, 'm');
  for (rlim_t limit : limits) {
    const std::vector<uint8_t> before = ReadBytes(path);
    int status = WithFileSizeLimit(limit, [&] {
      EngineContext c;
      TableHandle *h = TableOpen(&c, path.c_str());
      if (!h) return 2;
      int rc = AddJoke(h, 5, 1, "Too much", limit > dbfSize + 100 ? bigMemo : "", "");
      if (rc == 0 || c.error_code != e4write) return 3;
      // A record being edited is kept when its write fails.
      if (TableGo(h, 2) != 0) return 4;
      MemoAssign(TableFieldByName(h, "TEXT"), bigMemo.c_str());
      if (TableFlush(h) == 0) return 5;
      return 0;
    });
    EXPECT_EQ(status, 0) << limit;
    // The records before the failed one are as they were, and the end-of-file
    // byte still follows them, so a reader that looks for it rather than
    // trusting the count sees no half-written record.
    const std::vector<uint8_t> after = ReadBytes(path);
    ASSERT_GE(after.size(), before.size()) << limit;
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin())) << limit;
    t = TableOpen(&ctx, path.c_str());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(TableRecordCount(t), 4);
    JokeFields f;
    ASSERT_EQ(BindJokeFields(t, &f), 1);
    ASSERT_EQ(TableGo(t, 2), 0);
    EXPECT_EQ(MemoString(f.text), kLetters700);
    ASSERT_EQ(AddJoke(t, 5, 1, "Fits now", "short", ""), 0);
    EXPECT_STREQ(MemoString(f.text), "short");
    ASSERT_EQ(TableGo(t, 4), 0);
    TableDelete(t);
    ASSERT_EQ(TablePack(t), 0);
    ASSERT_EQ(TableClose(t), 0);
    t = TableOpen(&ctx, path.c_str());
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(TableRecordCount(t), 4);
    ASSERT_EQ(TableGo(t, 4), 0);
    EXPECT_EQ(Trimmed(FieldString(TableFieldByName(t, "TITL"))), "Fits now");
    ASSERT_EQ(AddJoke(t, 4, 1, "No memo", "", ""), 0);  // back to the four of the sample
    ASSERT_EQ(TableGo(t, 4), 0);
    TableDelete(t);
    ASSERT_EQ(TablePack(t), 0);
    ASSERT_EQ(TableClose(t), 0);
  }
}

// A batch of bulk appending that does not fit is dropped whole: the files
// are as they were before it, and the records before it stay.
TEST_F(Table, ABulkBatchThatDoesNotFitIsDroppedWhole) {
  const std::string path = Path("bulk.dbf");
  TableHandle *t = CreateJokeTable(&ctx, path.c_str());
  ASSERT_NE(t, nullptr);
  AddSample(t);
  ASSERT_EQ(TableClose(t), 0);
  const std::vector<uint8_t> dbf = ReadBytes(path), dbt = ReadBytes(Path("bulk.dbt"));
  for (rlim_t limit : {rlim_t(dbt.size() + 100000), rlim_t(dbt.size() + 5000000)}) {
    int status = WithFileSizeLimit(limit, [&] {
      EngineContext c;
      TableHandle *h = TableOpen(&c, path.c_str());
      if (!h || TableBulkAppend(h, 1) != 0) return 2;
      int rc = 0;
      for (int i = 0; i < 20000 && rc == 0; ++i)
        rc = AddJoke(h, 10 + i, 1, "Many", std::string(600, 'z'), "");
      if (rc == 0) rc = TableBulkAppend(h, 0);
      if (rc == 0 || c.error_code != e4write) return 3;
      return TableRecordCount(h) >= 4 ? 0 : 4;
    });
    EXPECT_EQ(status, 0) << limit;
    t = TableOpen(&ctx, path.c_str());
    ASSERT_NE(t, nullptr);
    const int32_t n = TableRecordCount(t);
    EXPECT_GE(n, 4) << limit;
    // Whatever batches went out whole are there, and nothing of the failed
    // one: every record counted reads, and the bytes before it are intact.
    JokeFields f;
    ASSERT_EQ(BindJokeFields(t, &f), 1);
    for (int32_t r = 5; r <= n; ++r) {
      ASSERT_EQ(TableGo(t, r), 0);
      ASSERT_EQ(MemoString(f.text), std::string(600, 'z')) << r;
    }
    EXPECT_EQ(ctx.error_code, 0);
    ASSERT_EQ(TableClose(t), 0);
    const std::vector<uint8_t> after = ReadBytes(path);
    EXPECT_TRUE(std::equal(dbf.begin() + 32, dbf.end() - 1, after.begin() + 32)) << limit;
    WriteBytes(path, dbf);
    WriteBytes(Path("bulk.dbt"), dbt);
  }
}

// A create that runs out of room leaves nothing behind, an empty memo file
// no more than anything else.
TEST_F(Table, ACreateOnAFullDiskLeavesNoFile) {
  const std::string path = Path("full.dbf");
  for (rlim_t limit : {rlim_t(0), rlim_t(100), rlim_t(400)}) {
    int status = WithFileSizeLimit(limit, [&] {
      EngineContext c;
      EngineStart(&c);
      if (CreateJokeTable(&c, path.c_str())) return 2;
      return c.error_code < 0 ? 0 : 3;
    });
    EXPECT_EQ(status, 0) << limit;
    EXPECT_TRUE(std::filesystem::is_empty(dir)) << limit;
  }
}

}  // namespace
