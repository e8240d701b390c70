// Out of memory at any allocation of the engine's work ends that operation
// with e4memory; no exception leaves the engine, and the table stays usable.
// This program replaces the global operator new with one that can be told
// to fail after a number of allocations.
#include <cstdlib>
#include <new>

#include "tests/db/engine/engine_test_util.h"

namespace {
long g_allocationsLeft = -1;  // -1: never fail

void *Allocate(std::size_t n) {
  if (g_allocationsLeft == 0) throw std::bad_alloc();
  if (g_allocationsLeft > 0) --g_allocationsLeft;
  void *p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  return p;
}
}  // namespace

void *operator new(std::size_t n) {
  return Allocate(n);
}
void *operator new[](std::size_t n) {
  return Allocate(n);
}
void *operator new(std::size_t n, const std::nothrow_t &) noexcept {
  try {
    return Allocate(n);
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}
void *operator new[](std::size_t n, const std::nothrow_t &) noexcept {
  try {
    return Allocate(n);
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}
void operator delete(void *p) noexcept {
  std::free(p);
}
void operator delete[](void *p) noexcept {
  std::free(p);
}
void operator delete(void *p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void *p, std::size_t) noexcept {
  std::free(p);
}

namespace {

using Memory = EngineFixture;

// The engine calls of a session over the table at path, with no allocation
// of their own between them; returns how many failed.
int Session(const char *path) {
  EngineContext c;
  int failed = 0;
  if (EngineStart(&c) != 0) return 1;
  TableHandle *t = TableOpen(&c, path);
  if (!t) {
    EXPECT_EQ(c.error_code, e4memory);
    EngineShutdown(&c);
    return 1;
  }
  FieldHandle *titl = TableFieldByName(t, "TITL");
  FieldHandle *text = TableFieldByName(t, "TEXT");
  failed += TableAppendStart(t, 0) != 0;
  TableBlank(t);
  FieldAssignString(titl, "Added");
  failed += MemoAssign(text, "A text long enough to need a block of its own in the memo file") != 0;
  failed += TableAppend(t) != 0;
  failed += TableGo(t, 2) != 0;
  failed += MemoLength(text) == 0;
  failed += TableSkip(t, 1) != 0;
  failed += MemoString(text)[0] == '\0';
  failed += TableSkip(t, -1) != 0;
  TableDelete(t);
  failed += TableFlush(t) != 0;
  QueryHandle *q = QueryCreate(t);
  if (q) {
    failed += QuerySetFilter(q, "'O' $ UPPER(TITL) .OR. 'E' $ UPPER(TEXT)") != 0;
    failed += QuerySetSort(q, "TITL + STR(NUMB, 10, 0)") != 0;
    failed += QueryFirst(q) != 0;
    failed += QueryCount(q) == 0;
  } else {
    ++failed;
  }
  failed += TablePack(t) != 0;
  failed += TableCompressMemo(t) != 0;
  failed += TableClose(t) != 0;
  if (q) QueryFree(q, 0);
  EngineShutdown(&c);
  return failed;
}

TEST_F(Memory, EveryAllocationMayFail) {
  const std::string path = Path("mem.dbf");
  const std::string dbt = Path("mem.dbt");
  TableHandle *t = CreateJokeTable(&ctx, path.c_str());
  ASSERT_NE(t, nullptr);
  AddSample(t);
  ASSERT_EQ(TableClose(t), 0);
  const std::vector<uint8_t> dbf0 = ReadBytes(path), dbt0 = ReadBytes(dbt);
  long n = 0;
  for (; n < 100000; ++n) {
    WriteBytes(path, dbf0);
    WriteBytes(dbt, dbt0);
    g_allocationsLeft = n;
    int failed = 0;
    EXPECT_NO_THROW(failed = Session(path.c_str())) << n;
    const bool failedSomewhere = g_allocationsLeft == 0;
    g_allocationsLeft = -1;
    // Whatever failed, the table opens and reads.
    t = TableOpen(&ctx, path.c_str());
    ASSERT_NE(t, nullptr) << n;
    EXPECT_GE(TableRecordCount(t), 3) << n;
    for (int rc = TableGoFirst(t); rc == 0; rc = TableSkip(t, 1)) MemoString(TableFieldByName(t, "TEXT"));
    EXPECT_EQ(ctx.error_code, 0) << n;
    ASSERT_EQ(TableClose(t), 0);
    if (!failedSomewhere) {
      EXPECT_EQ(failed, 0);
      break;
    }
  }
  EXPECT_GT(n, 50) << n;  // the session allocates, and every allocation was tried
  RecordProperty("allocations", static_cast<int>(n));
}

}  // namespace
