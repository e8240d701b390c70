// Out of memory at any allocation of the engine's work ends that operation
// with e4memory; no exception leaves the engine, and the table stays usable.
// This program replaces the global operator new with one that can be told
// to fail after a number of allocations.
#include <cstdlib>
#include <new>

#include "tests/db/engine/engine_test_util.h"

namespace {
long g_allocationsLeft = -1;  // -1: never fail
std::size_t g_largest = 0;    // the largest allocation asked for

void *Allocate(std::size_t n) {
  if (n > g_largest) g_largest = n;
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

// A sort holds a short prefix of every row's key, not the whole key: the
// title order of 4,000 jokes (keys of 264 bytes, about a megabyte together)
// asks for no block near the size of all the keys, and still comes out in
// title order, equal titles by number.  With 70,000 jokes sharing their
// first 40 bytes the keys of that run exceed what a sort builds at once,
// and the order is the same.
TEST_F(Memory, SortHoldsKeyPrefixesNotWholeKeys) {
  for (const int jokes : {4000, 70000}) {
    const std::string path = Path("sort" + std::to_string(jokes) + ".dbf");
    TableHandle *t = CreateJokeTable(&ctx, path.c_str());
    ASSERT_NE(t, nullptr);
    FieldHandle *numb = TableFieldByName(t, "NUMB"), *titl = TableFieldByName(t, "TITL");
    ASSERT_EQ(TableBulkAppend(t, 1), 0);
    for (int i = 0; i < jokes; ++i) {
      ASSERT_EQ(TableAppendStart(t, 0), 0);
      TableBlank(t);
      // Numbers against record order, so record order alone is wrong.
      FieldAssignLong(numb, jokes - i);
      // Long shared beginnings, so most comparisons look past the prefix.
      const std::string title =
          "A title long enough to share its first forty bytes " + std::to_string((i * 7) % 500);
      FieldAssignString(titl, title.c_str());
      ASSERT_EQ(TableAppend(t), 0);
    }
    ASSERT_EQ(TableBulkAppend(t, 0), 0);
    QueryHandle *q = QueryCreate(t);
    ASSERT_NE(q, nullptr);
    ASSERT_EQ(QuerySetSort(q, "TITL + STR(NUMB, 10, 0)"), 0);
    g_largest = 0;
    ASSERT_EQ(QueryFirst(q), 0);
    if (jokes == 4000) {
      EXPECT_LT(g_largest, static_cast<std::size_t>(jokes) * 64) << "a block for the whole keys";
    }
    std::string before;
    long beforeNumber = 0;
    int rows = 0;
    do {
      std::string title = FieldString(titl);
      const long number = FieldLong(numb);
      if (rows > 0) {
        ASSERT_LE(before, title) << jokes << " " << rows;
        if (before == title) {
          ASSERT_LT(beforeNumber, number) << jokes << " " << rows;
        }
      }
      before = title;
      beforeNumber = number;
      ++rows;
    } while (QuerySkip(q, 1) == 0);
    EXPECT_EQ(rows, jokes);
    QueryFree(q, 0);
    ASSERT_EQ(TableClose(t), 0);
  }
}

}  // namespace
