// The first build of a sort order over a large joke table: each of the
// program's sort keys, over every record and behind a title filter, from a
// table just opened (so no order is kept yet).  Natively and under Wine:
//
//   qw_order_bench TABLE.dbf [REPEATS]
//
// Prints the best and the middle time of REPEATS builds (3 by default) and
// the process's peak memory.  Reads the table only.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#include <psapi.h>
#else
#include <sys/resource.h>
#endif

#include "db/engine.h"

namespace {

double Now() {
  using Clock = std::chrono::steady_clock;
  return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
}

double PeakMb() {
#if defined(_WIN32)
  PROCESS_MEMORY_COUNTERS m = {};
  m.cb = sizeof m;
  GetProcessMemoryInfo(GetCurrentProcess(), &m, sizeof m);
  return double(m.PeakWorkingSetSize) / (1 << 20);
#else
  struct rusage u = {};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_maxrss) / 1024;
#endif
}

struct Case {
  const char *name;
  const char *filter;
  const char *key;
};

const Case kCases[] = {
    {"title order, all records", "", "TITL + STR(NUMB, 10, 0)"},
    {"type order, all records", "", "STR(TYPE, 4, 0) + TITL + STR(NUMB, 10, 0)"},
    {"number order, all records", "", "NUMB"},
    {"title order, 'THE' $ UPPER(TITL)", "('THE' $ UPPER(TITL))", "TITL + STR(NUMB, 10, 0)"},
    {"upper title order, all records", "", "UPPER(TITL) + STR(NUMB, 10, 0)"},
};

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: qw_order_bench TABLE.dbf [REPEATS]\n");
    return 2;
  }
  const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  for (const Case &c : kCases) {
    std::vector<double> times;
    long rows = 0, first = 0;
    for (int r = 0; r < repeats; ++r) {
      EngineContext ctx;
      EngineStart(&ctx);
      EngineStartFinish(&ctx);
      TableHandle *t = TableOpen(&ctx, argv[1]);
      if (!t) {
        std::fprintf(stderr, "cannot open %s (%d)\n", argv[1], ctx.error_code);
        return 1;
      }
      TableGoFirst(t);  // the records mapped, as after the first use
      const double t0 = Now();
      QueryHandle *q = QueryCreate(t);
      QuerySetFilter(q, c.filter);
      QuerySetSort(q, c.key);
      QueryFirst(q);
      rows = QueryCount(q);
      first = QueryRowRecord(q, 0);
      times.push_back(Now() - t0);
      QueryFree(q, 0);
      TableClose(t);
      EngineShutdown(&ctx);
    }
    std::sort(times.begin(), times.end());
    std::printf("%-36s %8.1f ms best %8.1f ms middle  (%ld rows, first record %ld)\n", c.name, times[0],
                times[times.size() / 2], rows, first);
    std::fflush(stdout);
  }
  std::printf("peak memory: %.1f MB\n", PeakMb());
  return 0;
}
