// Speed of the main window with a large database: opening 100,000 jokes
// (working copy, open, first rows), repainting the window (the list is
// refreshed and the rows are recounted), title and text searches, and the
// process's peak working set.  A benchmark run by hand, not a test:
//   cmake/wine-run BUILD/win 600 BUILD/win/bin/app_bench_mainwnd.exe [N]
//   cmake/wine-run BUILD/win 600 BUILD/win/bin/app_bench_mainwnd.exe --db Z:/path/jokes.dbf [WORD]
// The second form opens an existing joke database (the fortune collection,
// a generated million) instead of writing one; WORD (default DOG) is
// searched for in the titles and the texts.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/mainwnd.h"
#include "app/rows.h"
#include "common/prompts.h"
#include "common/settings.h"
#include "jokedb/dbstate.h"
#include "jokedb/jokequery.h"
#include "jokedb/workingcopy.h"
#include "tests/app/jokefixture.h"
#include "resources/qwdesk_res.h"
#include "rollx/dlgrollx.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/clock.h"
#include "tests/support/mainwindow.h"

namespace {

struct Figures {
  double mean, max;
};

// Repaints of the whole window, each painted at once.
Figures Repaints(HWND hwnd, int count) {
  std::vector<double> times;
  for (int i = 0; i < count; ++i) {
    InvalidateRect(hwnd, nullptr, TRUE);
    double t0 = NowMs();
    UpdateWindow(hwnd);
    times.push_back(NowMs() - t0);
  }
  double sum = 0;
  for (double t : times) sum += t;
  return {sum / count, *std::max_element(times.begin(), times.end())};
}

double PeakWorkingSetMB() {
  PROCESS_MEMORY_COUNTERS pmc = {};
  pmc.cb = sizeof pmc;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc)) return -1;
  return static_cast<double>(pmc.PeakWorkingSetSize) / (1024.0 * 1024.0);
}

// A search for word in one field (0 text, 2 title), as the search dialog
// starts it: the query built, the list reloaded and its first rows painted.
void TimedSearch(HWND hwnd, HWND list, int field, const std::string &word) {
  searchCriteria.rows[0].field = field;
  searchCriteria.rows[0].text = word;
  double t0 = NowMs();
  BuildQuery();
  SendMessageA(list, VLM_RELOAD, 0, 0);
  ShowRecordCount();
  InvalidateRect(hwnd, nullptr, TRUE);
  UpdateWindow(hwnd);
  double took = NowMs() - t0;
  Figures f = Repaints(hwnd, 20);
  std::printf("search %s for %s (%ld rows): %.1f ms; repaint mean %.2f ms, max %.2f ms\n",
              field == 2 ? "titles" : "texts", word.c_str(),
              static_cast<long>(SendMessageA(list, VLM_GETTOTAL, 0, 0)), took, f.mean, f.max);
  ClearSearchRows();
  BuildQuery();
  SendMessageA(list, VLM_RELOAD, 0, 0);
}

}  // namespace

int main(int argc, char **argv) {
  const bool given = argc > 2 && std::string(argv[1]) == "--db";
  int jokes = !given && argc > 1 ? std::atoi(argv[1]) : 100000;
  const std::string word = given && argc > 3 ? argv[3] : "DOG";
  ScratchFolder folder;
  UseForSettingsAndTemp(folder);
  ScriptedPrompts prompts;
  ScopedPromptResponder responder(&prompts);

  std::string path = folder.File("big.dbf");
  double t0 = NowMs();
  if (given) {
    path = argv[2];
  } else {
    std::vector<JokeRecord> records = NumberedJokes(jokes);
    for (JokeRecord &j : records) {
      j.titl = "Title " + std::to_string((j.numb * 7919) % jokes);
      j.text = "A joke of some length, told at number " + std::to_string(j.numb) + ".";
    }
    if (!WriteJokeDatabase(path, records)) {
      std::fprintf(stderr, "could not write %s\n", path.c_str());
      return 1;
    }
    std::printf("wrote %d jokes in %.0f ms\n", jokes, NowMs() - t0);
  }
  std::printf("peak working set before the open: %.1f MB\n", PeakWorkingSetMB());

  RegisterMainWindowClass(GetModuleHandleA(nullptr));
  HWND hwnd = CreateMainWindow(GetModuleHandleA(nullptr));
  ShowWindow(hwnd, SW_SHOWNORMAL);
  UpdateWindow(hwnd);
  Pump();
  if (!hwnd || !MainState() || !MainState()->list) {
    std::fprintf(stderr,
                 "the main window or its list was not created (no display, or no rollx.dll "
                 "beside the program)\n");
    return 1;
  }
  HWND list = MainState()->list;

  // Opening: the working copy, the table, the first rows of the list and
  // the count pane, as the Open command does it.
  double best = 1e9;
  for (int i = 0; i < 3; ++i) {
    t0 = NowMs();
    if (!OpenDatabase(path.c_str())) {
      std::fprintf(stderr, "could not open %s\n", path.c_str());
      return 1;
    }
    SendMessageA(list, VLM_RELOAD, 0, 0);
    InvalidateRect(hwnd, nullptr, TRUE);
    UpdateWindow(hwnd);
    double t = NowMs() - t0;
    best = std::min(best, t);
    std::printf("open %d: %.1f ms\n", i + 1, t);
  }
  if (given) jokes = static_cast<int>(TableRecordCount(WorkingTable));
  std::printf("open of %d jokes (best of 3): %.1f ms  [target < 3000 ms]\n", jokes, best);
  std::printf("peak working set after the open: %.1f MB\n", PeakWorkingSetMB());
  TimedSearch(hwnd, list, 2, word);
  TimedSearch(hwnd, list, 0, word);

  for (int sort : {CMD_SORT_NUMBER, CMD_SORT_TYPE, CMD_SORT_TITLE}) {
    t0 = NowMs();
    SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(sort, 0), 0);
    UpdateWindow(hwnd);
    double change = NowMs() - t0;
    SendMessageA(hwnd, WM_KEYDOWN, VK_END, 0);  // the rows at the end of the list
    Figures f = Repaints(hwnd, 50);
    std::printf("sort %d: change %.1f ms; repaint mean %.2f ms, max %.2f ms  [target < 16 ms]\n", sort,
                change, f.mean, f.max);
  }

  // With a search: the jokes of two of the eight types.
  {
    searchCriteria.SearchTypes[0] = 1;
    searchCriteria.SearchTypes[1] = 4;
    t0 = NowMs();
    BuildQuery();
    SendMessageA(list, VLM_RELOAD, 0, 0);
    double build = NowMs() - t0;
    SendMessageA(hwnd, WM_KEYDOWN, VK_END, 0);
    Figures f = Repaints(hwnd, 50);
    std::printf("search (%ld rows): build %.1f ms; repaint mean %.2f ms, max %.2f ms\n",
                static_cast<long>(SendMessageA(list, VLM_GETTOTAL, 0, 0)), build, f.mean, f.max);
    ClearSearchTypes();
    BuildQuery();
    SendMessageA(list, VLM_RELOAD, 0, 0);
  }

  // Where a repaint's time goes.
  {
    VLBREQUEST r = {};
    t0 = NowMs();
    for (int i = 0; i < 1000; ++i) {
      r.dwRowData = static_cast<DWORD>(jokes - 20 + (i % 10));
      SendMessageA(hwnd, VLQ_ROWAT, 0, reinterpret_cast<LPARAM>(&r));
    }
    std::printf("row at (from the first row): %.3f ms each\n", (NowMs() - t0) / 1000);
    t0 = NowMs();
    for (int i = 0; i < 1000; ++i) SendMessageA(hwnd, VLQ_TOTAL, 0, (LPARAM)&r);
    std::printf("total: %.3f ms each\n", (NowMs() - t0) / 1000);
    t0 = NowMs();
    for (int i = 0; i < 100; ++i) SendMessageA(list, VLM_REFRESH, 0, 0);
    std::printf("list refresh: %.3f ms each\n", (NowMs() - t0) / 100);
    t0 = NowMs();
    for (int i = 0; i < 100; ++i) ShowRecordCount();
    std::printf("show record count: %.3f ms each\n", (NowMs() - t0) / 100);
    t0 = NowMs();
    for (int i = 0; i < 100; ++i) {
      InvalidateRect(list, nullptr, TRUE);
      UpdateWindow(list);
    }
    std::printf("list paint only: %.3f ms each\n", (NowMs() - t0) / 100);
  }
  // The number column: one pass over the table for the lowest and highest
  // number when the table, its count or the query changed; otherwise only
  // that comparison.
  {
    int32_t lowest = 0, highest = 0;
    t0 = NowMs();
    for (int i = 0; i < 10; ++i) JokeNumberRange(&lowest, &highest);
    std::printf("number range pass: %.2f ms each (%ld .. %ld)\n", (NowMs() - t0) / 10,
                static_cast<long>(lowest), static_cast<long>(highest));
    t0 = NowMs();
    for (int i = 0; i < 1000; ++i) FitNumberColumn();
    std::printf("number column fit, nothing changed: %.4f ms each\n", (NowMs() - t0) / 1000);
  }
  std::printf("peak working set: %.1f MB  [target < 400 MB]\n", PeakWorkingSetMB());
  CloseMainWindow(hwnd);
  return 0;
}
