// Benchmarks of the table engine over a generated joke table of 100,000
// records: opening, the program's filtered and sorted queries, and moving
// along and counting a built query.
//
//   qw_bench [--table-dir=DIR] [--records=N] [--text=MIN-MAX] [--notes=PERCENT]
//            [--generate-only] [benchmark flags]
//
// Without --table-dir the table is generated into a temporary folder; with it
// the table there is used, and generated first when missing (or always with
// --generate-only, which then exits).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "db/codepage.h"
#include "db/engine.h"
#include "bench/jokegen.h"

namespace {

std::string g_dbf;

const char kTitleFilter[] = "('DOG' $ UPPER(TITL))";
const char kTextFilter[] = "('DOG' $ UPPER(TEXT))";
const char kCommonFilter[] = "('THE' $ UPPER(TITL))";  // a large share of the jokes
const char kTitleKey[] = "TITL + STR(NUMB, 10, 0)";
const char kTypeKey[] = "STR(TYPE, 4, 0) + TITL + STR(NUMB, 10, 0)";

struct Open {
  EngineContext ctx;
  TableHandle *t = nullptr;
  Open() {
    EngineStart(&ctx);
    EngineStartFinish(&ctx);
    t = TableOpen(&ctx, g_dbf.c_str());
    if (!t) {
      std::fprintf(stderr, "cannot open %s (%d)\n", g_dbf.c_str(), ctx.error_code);
      std::exit(1);
    }
    TableGoFirst(t);  // records read in, as after the first use
  }
  ~Open() {
    TableClose(t);
    EngineShutdown(&ctx);
  }
};

// Builds a query and returns its row count; the query is left to the caller
// when out is given, else freed.
int32_t RunQuery(TableHandle *t, const char *filter, const char *sort, QueryHandle **out = nullptr) {
  QueryHandle *q = QueryCreate(t);
  QuerySetFilter(q, filter);
  QuerySetSort(q, sort);
  QueryFirst(q);
  int32_t n = QueryCount(q);
  if (out) {
    *out = q;
  } else {
    QueryRelease(q);
    QueryFree(q, 0);
  }
  return n;
}

void BM_Open(benchmark::State &state) {
  for (auto _ : state) {
    EngineContext ctx;
    EngineStart(&ctx);
    TableHandle *t = TableOpen(&ctx, g_dbf.c_str());
    benchmark::DoNotOptimize(TableRecordCount(t));
    TableClose(t);
    EngineShutdown(&ctx);
  }
}

// Opening and reading the first record: the records are read in then.
void BM_OpenFirst(benchmark::State &state) {
  for (auto _ : state) {
    EngineContext ctx;
    EngineStart(&ctx);
    TableHandle *t = TableOpen(&ctx, g_dbf.c_str());
    TableGoFirst(t);
    benchmark::DoNotOptimize(FieldLong(TableFieldByName(t, "NUMB")));
    TableClose(t);
    EngineShutdown(&ctx);
  }
}

void BM_TitleContainsTitleSort(benchmark::State &state) {
  Open o;
  int32_t n = 0;
  for (auto _ : state) n = RunQuery(o.t, kTitleFilter, kTitleKey);
  state.counters["rows"] = n;
}

void BM_CommonTitleContainsTitleSort(benchmark::State &state) {
  Open o;
  int32_t n = 0;
  for (auto _ : state) n = RunQuery(o.t, kCommonFilter, kTitleKey);
  state.counters["rows"] = n;
}

void BM_TextContainsNumberSort(benchmark::State &state) {
  Open o;
  int32_t n = 0;
  for (auto _ : state) n = RunQuery(o.t, kTextFilter, "NUMB");
  state.counters["rows"] = n;
}

void BM_AllTypeSort(benchmark::State &state) {
  Open o;
  int32_t n = 0;
  for (auto _ : state) n = RunQuery(o.t, "", kTypeKey);
  state.counters["rows"] = n;
}

void BM_LookupByNumber(benchmark::State &state) {
  Open o;
  RunQuery(o.t, "NUMB = 1", "");  // the index is built on first use
  int32_t n = 0;
  for (auto _ : state) n = RunQuery(o.t, "NUMB = 40000", "");
  state.counters["rows"] = n;
}

void BM_SkipToLastRow(benchmark::State &state) {
  Open o;
  QueryHandle *q = nullptr;
  int32_t n = RunQuery(o.t, kTitleFilter, kTitleKey, &q);
  FieldHandle *numb = TableFieldByName(o.t, "NUMB");
  for (auto _ : state) {
    QueryFirst(q);
    QueryGoRow(q, n - 1);
    benchmark::DoNotOptimize(FieldLong(numb));
  }
  state.counters["rows"] = n;
  QueryFree(q, 0);
}

// The titles of 1,000 list rows as the program shows them: read as stored
// (Arg 0), or converted from code page 850 to Windows-1252 (Arg 1), the
// list's cost for a table in another code page.
void BM_ListTitlesShown(benchmark::State &state) {
  Open o;
  QueryHandle *q = nullptr;
  const int32_t n = RunQuery(o.t, "", kTitleKey, &q);
  FieldHandle *titl = TableFieldByName(o.t, "TITL");
  const TextBridge convert(CodePageByNumber(850)->high, Windows1252().high);
  const bool converting = state.range(0) != 0;
  std::string title, shown;
  int32_t row = 0;
  for (auto _ : state) {
    for (int k = 0; k < 1000; ++k) {
      QueryGoRow(q, row);
      row = (row + 1) % n;
      title = FieldString(titl);
      if (converting) {
        convert.ToShown(title, &shown);
        title.swap(shown);
      }
      benchmark::DoNotOptimize(title.data());
    }
  }
  state.counters["rows"] = n;
  QueryFree(q, 0);
}

void BM_CountBuiltQuery(benchmark::State &state) {
  Open o;
  QueryHandle *q = nullptr;
  RunQuery(o.t, kTitleFilter, kTitleKey, &q);
  int32_t n = 0;
  for (auto _ : state) benchmark::DoNotOptimize(n = QueryCount(q));
  state.counters["rows"] = n;
  QueryFree(q, 0);
}

// Appending N generated jokes to a new table: the time per joke stays the
// same whatever N (the complexity fit reports O(N)).  BM_BulkAppend holds
// the records and memos and writes them a megabyte at a time.
void AppendJokes(benchmark::State &state, bool bulk) {
  const uint32_t n = static_cast<uint32_t>(state.range(0));
  std::vector<JokeRecord> jokes(n);
  for (uint32_t i = 0; i < n; ++i) GenerateJoke(i, &jokes[i]);
  const std::string path = g_dbf.substr(0, g_dbf.find_last_of('/')) + "/append.dbf";
  for (auto _ : state) {
    state.PauseTiming();
    std::remove(path.c_str());
    std::remove((path.substr(0, path.size() - 3) + "dbt").c_str());
    EngineContext ctx;
    EngineStart(&ctx);
    TableHandle *t = CreateJokeTable(&ctx, path.c_str());
    JokeFields f;
    if (!t || !BindJokeFields(t, &f)) {
      state.SkipWithError("cannot create the table");
      break;
    }
    state.ResumeTiming();
    if (bulk) TableBulkAppend(t, 1);
    for (const JokeRecord &j : jokes) {
      TableAppendStart(t, 0);
      TableBlank(t);
      TableRecall(t);
      FieldAssignLong(f.numb, j.numb);
      FieldAssignInt(f.type, j.type);
      FieldAssignInt(f.subj, j.subj);
      FieldAssignString(f.titl, j.titl.c_str());
      MemoAssign(f.text, j.text.c_str());
      MemoAssign(f.memo, j.memo.c_str());
      if (TableAppend(t) != 0) {
        state.SkipWithError("append failed");
        break;
      }
    }
    TableClose(t);
    EngineShutdown(&ctx);
  }
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

// The lowest and highest joke number in one pass over the table, as the
// main window sizes its number column after the table changed.
void BM_NumberRange(benchmark::State &state) {
  Open o;
  FieldHandle *numb = TableFieldByName(o.t, "NUMB");
  int32_t lowest = 0, highest = 0;
  for (auto _ : state) {
    bool any = false;
    for (int rc = TableGoFirst(o.t); rc == 0; rc = TableSkip(o.t, 1)) {
      if (TableDeleted(o.t)) continue;
      int32_t n = FieldLong(numb);
      if (!any || n < lowest) lowest = n;
      if (!any || n > highest) highest = n;
      any = true;
    }
    benchmark::DoNotOptimize(lowest);
    benchmark::DoNotOptimize(highest);
  }
  state.counters["highest"] = highest;
}

void BM_Append(benchmark::State &state) {
  AppendJokes(state, false);
}

void BM_BulkAppend(benchmark::State &state) {
  AppendJokes(state, true);
}

BENCHMARK(BM_Open)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenFirst)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TitleContainsTitleSort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CommonTitleContainsTitleSort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextContainsNumberSort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllTypeSort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookupByNumber)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SkipToLastRow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListTitlesShown)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CountBuiltQuery)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Append)->RangeMultiplier(4)->Range(1000, 64000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_NumberRange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulkAppend)->RangeMultiplier(4)->Range(1000, 64000)->Unit(benchmark::kMillisecond)->Complexity();

bool Exists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

}  // namespace

int main(int argc, char **argv) {
  std::string dir;
  uint32_t records = 100000;
  bool generateOnly = false;
  JokeShape shape;
  std::vector<char *> rest{argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--table-dir=", 12) == 0)
      dir = argv[i] + 12;
    else if (std::strncmp(argv[i], "--records=", 10) == 0)
      records = static_cast<uint32_t>(std::strtoul(argv[i] + 10, nullptr, 10));
    else if (std::strncmp(argv[i], "--text=", 7) == 0)
      std::sscanf(argv[i] + 7, "%u-%u", &shape.textMin, &shape.textMax);
    else if (std::strncmp(argv[i], "--notes=", 8) == 0)
      shape.notesPercent = static_cast<uint32_t>(std::strtoul(argv[i] + 8, nullptr, 10));
    else if (std::strcmp(argv[i], "--generate-only") == 0)
      generateOnly = true;
    else
      rest.push_back(argv[i]);
  }
  bool temporary = dir.empty();
  if (temporary) {
    char tmpl[] = "/tmp/qw-bench-XXXXXX";
    if (!mkdtemp(tmpl)) {
      std::perror("mkdtemp");
      return 1;
    }
    dir = tmpl;
  }
  g_dbf = dir + "/jokes.dbf";
  if (generateOnly || !Exists(g_dbf)) {
    std::string error = WriteJokeTable(dir, records, shape);
    if (!error.empty()) {
      std::fprintf(stderr, "qw_bench: %s\n", error.c_str());
      return 1;
    }
    if (generateOnly) return 0;
  }
  int n = static_cast<int>(rest.size());
  benchmark::Initialize(&n, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (temporary) {
    for (const char *name : {"/jokes.dbf", "/jokes.dbt", "/jokes.tsv"}) std::remove((dir + name).c_str());
    rmdir(dir.c_str());
  }
  return 0;
}
