// The engine at scale under Wine (or Windows): opens a joke table, counts a
// text search and a title search, deletes one joke and packs, asks the
// unused share of the memo file, compresses it, and prints each time and the
// process's peak working set.  Works on the table given, so copy it first:
//
//   qw_engine_bench.exe Z:/tmp/copy/jokes.dbf
#include <windows.h>
#include <psapi.h>

#include <cstdio>

#include "db/engine.h"

namespace {

double Now() {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return double(c.QuadPart) / double(f.QuadPart);
}

double PeakMb() {
  PROCESS_MEMORY_COUNTERS m = {};
  m.cb = sizeof m;
  GetProcessMemoryInfo(GetCurrentProcess(), &m, sizeof m);
  return double(m.PeakWorkingSetSize) / (1 << 20);
}

int32_t Count(TableHandle *t, const char *filter) {
  QueryHandle *q = QueryCreate(t);
  QuerySetFilter(q, filter);
  const int32_t n = QueryCount(q);
  QueryFree(q, 0);
  return n;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: qw_engine_bench TABLE.dbf\n");
    return 2;
  }
  EngineContext c;
  EngineStart(&c);
  double t0 = Now();
  TableHandle *t = TableOpen(&c, argv[1]);
  if (!t) {
    std::fprintf(stderr, "cannot open %s (%d)\n", argv[1], c.error_code);
    return 1;
  }
  TableGoFirst(t);
  std::printf("open: %.3f s, %ld records\n", Now() - t0, long(TableRecordCount(t)));
  t0 = Now();
  int32_t n = Count(t, "'DOG' $ UPPER(TEXT)");
  std::printf("text search DOG: %ld rows, %.3f s\n", long(n), Now() - t0);
  t0 = Now();
  n = Count(t, "'DOG' $ UPPER(TITL)");
  std::printf("title search DOG: %ld rows, %.3f s\n", long(n), Now() - t0);
  TableGo(t, 500);
  TableDelete(t);
  t0 = Now();
  int rc = TablePack(t);
  std::printf("pack (one deleted): rc %d, %.3f s\n", rc, Now() - t0);
  t0 = Now();
  const int waste = TableMemoWastePercent(t);
  std::printf("unused share of the memo file: %d%%, %.3f s\n", waste, Now() - t0);
  t0 = Now();
  rc = TableCompressMemo(t);
  std::printf("compress memo: rc %d, %.3f s\n", rc, Now() - t0);
  TableClose(t);
  EngineShutdown(&c);
  std::printf("peak working set: %.1f MB\n", PeakMb());
  return 0;
}
