// The real main window with a large joke database, under Wine: what a user
// waits for, each beside its target.  Run by hand, never by ctest:
//   build/native/bench/qw_bench --table-dir=/tmp/million --records=1000000 --generate-only
//   cmake/wine-env start build/win
//   cmake/wine-run build/win 1200 build/win/bin/mainwnd_bench.exe Z:/tmp/million/jokes.dbf [WORD]
//   cmake/wine-env stop build/win
// The database is copied into a scratch folder first (not timed), so Save
// never writes over the generated one.  Measured:
//   - start to first rows with each sort: the main window made, its first
//     paint opening the database named as the start-up database and showing
//     the first rows and the count;
//   - sort changes, each sort the first time and then switching back;
//   - a search of the joke texts for WORD (default DOG), the rows shown;
//   - a joke added and saved in the editor, the list and count shown again;
//   - Delete of one joke in the editor;
//   - Save Database after one changed joke;
//   - the process's peak memory: the peak working set and peak private
//     bytes (GetProcessMemoryInfo).  Under Wine the largest resident size
//     of the Linux process is had from outside: run it under
//     /usr/bin/time -v.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/mainwnd.h"
#include "app/rows.h"
#include "common/common.h"
#include "common/prompts.h"
#include "common/settings.h"
#include "jokedb/dbstate.h"
#include "jokedb/jokequery.h"
#include "jokedb/workingcopy.h"
#include "jokedb/jokestore.h"
#include "dialogs/newedit.h"
#include "resources/newedit_res.h"
#include "resources/qwdesk_res.h"
#include "rollx/dlgrollx.h"
#include "tests/support/scripted_prompts.h"

namespace {

double Now() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

void Pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

ScriptedPrompts *prompts = nullptr;
size_t boxesSeen = 0;

void Report(const char *what, double ms, const char *target) {
  std::printf("%-44s %9.1f ms   [target %s]\n", what, ms, target);
  // A message box during the step means it did not go as it should.
  for (; prompts && boxesSeen < prompts->asked.size(); ++boxesSeen)
    if (prompts->asked[boxesSeen].kind == 'M')
      std::printf("  box: %s\n", prompts->asked[boxesSeen].text.c_str());
  std::fflush(stdout);
}

long ListTotalRows() {
  MainWindow *m = MainState();
  return m && m->list ? static_cast<long>(SendMessageA(m->list, VLM_GETTOTAL, 0, 0)) : -1;
}

// The main window's paint after a change: list rows and count pane.
void ShowNow(HWND hwnd) {
  InvalidateRect(hwnd, nullptr, TRUE);
  UpdateWindow(hwnd);
}

HWND Editor(HWND owner, int32_t number) {
  JokeDlgParam joke = MakeJokeDlgParam(number);
  HWND dlg = OpenJokeEditor(owner, number ? &joke : nullptr);
  hJokeDlg = dlg;
  jokeDlgKind = JokeDlgKind::Editor;
  // Hidden: taking down a visible window costs Wine seconds without a
  // window manager, which is not the program's time.
  ShowWindow(dlg, SW_HIDE);
  return dlg;
}

void Click(HWND dlg, int id) {
  SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
}

void PrintMemory() {
  PROCESS_MEMORY_COUNTERS pmc = {};
  pmc.cb = sizeof pmc;
  if (GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc))
    std::printf("peak working set %.1f MB, peak private bytes %.1f MB   [target 150 MB]\n",
                pmc.PeakWorkingSetSize / 1048576.0, pmc.PeakPagefileUsage / 1048576.0);
}

// Makes the main window as the program starts it and waits for its first
// paint, which opens the start-up database; returns the time taken.
double StartWindow(HWND *out) {
  double t0 = Now();
  HWND hwnd = CreateMainWindow(GetModuleHandleA(nullptr));
  ShowWindow(hwnd, SW_SHOWNORMAL);
  UpdateWindow(hwnd);
  double took = Now() - t0;
  *out = hwnd;
  return took;
}

void EndWindow(HWND hwnd) {
  savedFlag = 1;
  DestroyWindow(hwnd);
  Pump();
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: mainwnd_bench DATABASE.dbf [WORD]\n");
    return 2;
  }
  const std::string source = argv[1];
  const std::string word = argc > 2 ? argv[2] : "DOG";
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string folder = std::string(temp) + "qwmainbench" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(folder.c_str(), nullptr);
  SetEnvironmentVariableA("QWDESK_INI", (folder + "\\qwdesk.ini").c_str());
  SetEnvironmentVariableA("TEMP", folder.c_str());
  SetEnvironmentVariableA("TMP", folder.c_str());
  static double traceBase = Now();
  if (std::getenv("QW_BENCH_TRACE"))
    SetTraceHook([](const char *text) { std::printf("    %9.1f  %s\n", Now() - traceBase, text); });
  ScriptedPrompts scripted;
  ScopedPromptResponder responder(&scripted);
  prompts = &scripted;

  const std::string db = folder + "\\jokes.dbf", dbt = folder + "\\jokes.dbt";
  std::string sourceDbt = source.substr(0, source.size() - 3) + "dbt";
  double t0 = Now();
  if (!CopyFileA(source.c_str(), db.c_str(), FALSE) || !CopyFileA(sourceDbt.c_str(), dbt.c_str(), FALSE)) {
    std::fprintf(stderr, "could not copy %s and its memo file into %s\n", source.c_str(), folder.c_str());
    return 1;
  }
  std::printf("copied the database into %s in %.0f ms (not timed)\n", folder.c_str(), Now() - t0);

  char rollx[MAX_PATH];
  if (ProgramFolderFile("rollx.dll", rollx)) LoadLibraryA(rollx);
  RegisterMainWindowClass(GetModuleHandleA(nullptr));
  WriteSetting(Key::OptDefDB, db.c_str());
  WriteSetting(Key::OptGenRand, "0");
  WriteSetting(Key::OptAutoRand, "0");

  // Start to first rows, one start with each sort; the last one (title)
  // stays open for the rest.
  HWND hwnd = nullptr;
  const struct {
    int command;
    const char *name;
  } sorts[] = {{CMD_SORT_NUMBER, "number"}, {CMD_SORT_TYPE, "type"}, {CMD_SORT_TITLE, "title"}};
  for (const auto &s : sorts) {
    WriteSettingInt(Key::Sort, s.command);
    double took = StartWindow(&hwnd);
    if (!hwnd || !WorkingTable) {
      std::fprintf(stderr, "the main window or its database did not open\n");
      Report("start, refused", took, "a message");
      return 1;
    }
    std::string what =
        std::string("start to first rows, by ") + s.name + " (" + std::to_string(ListTotalRows()) + " rows)";
    Report(what.c_str(), took, "1000 ms");
    if (&s != &sorts[2]) EndWindow(hwnd);
  }
  const long jokes = TableRecordCount(WorkingTable);
  PrintMemory();

  // Sort changes: each other sort once, then back to each.
  for (int round = 0; round < 2; ++round)
    for (const auto &s : sorts) {
      t0 = Now();
      SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(s.command, 0), 0);
      UpdateWindow(hwnd);
      double took = Now() - t0;
      std::string what = std::string("sort change to ") + s.name + (round ? " (again)" : " (first time)");
      Report(what.c_str(), took, "300 ms");
    }

  // A search of the texts, as the search dialog starts it, rows shown.
  {
    SearchCriteria wanted = searchCriteria;
    wanted.rows[0].field = 0;
    wanted.rows[0].text = word;
    t0 = Now();
    SearchNow(wanted);
    ShowNow(hwnd);
    double took = Now() - t0;
    std::string what = "text search for " + word + " (" + std::to_string(ListTotalRows()) + " rows)";
    Report(what.c_str(), took, "1000 ms");
    ClearSearchRows(wanted);
    SearchNow(wanted);
    ShowNow(hwnd);
  }

  // A new joke saved in the editor; the list and the count follow.
  {
    HWND dlg = Editor(hwnd, 0);
    SetDlgItemTextA(dlg, IDC_JOKE_TYPE, "Pun");
    SetDlgItemTextA(dlg, IDC_JOKE_TITLE, "Benchmark joke");
    SetDlgItemTextA(dlg, IDC_JOKE_TEXT, "A new joke typed into the editor.\r\nSecond line.");
    t0 = Now();
    Click(dlg, IDOK);
    const double saved = Now() - t0;
    ShowNow(hwnd);
    Report("add a joke and save it in the editor", Now() - t0, "300 ms");
    std::printf("  of which the editor's Save %.1f ms\n", saved);
    // Where the rest goes: the number column's pass over the table (made
    // again when the record count changed) and a count of the rows.
    int32_t lowest = 0, highest = 0;
    t0 = Now();
    JokeNumberRange(&lowest, &highest);
    std::printf("  the number range pass %.1f ms\n", Now() - t0);
  }

  // Delete of one joke in the middle.
  {
    HWND dlg = Editor(hwnd, static_cast<int32_t>(jokes / 2));
    t0 = Now();
    Click(dlg, IDC_DELETE_JOKE);
    ShowNow(hwnd);
    Report("Delete one joke", Now() - t0, "2000 ms");
  }
  PrintMemory();  // the peak so far: before the Save

  // Save Database after one changed joke.
  {
    HWND dlg = Editor(hwnd, static_cast<int32_t>(jokes / 3));
    SetDlgItemTextA(dlg, IDC_JOKE_TITLE, "Changed before the save");
    Click(dlg, IDOK);
    ShowNow(hwnd);
    t0 = Now();
    SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(CMD_SAVE_DATABASE, 0), 0);
    ShowNow(hwnd);
    Report("Save Database after one change", Now() - t0, "1000 ms");
    if (!savedFlag) std::printf("  (the save did not happen)\n");
  }

  // The sorts once more after the changes.
  for (const auto &s : sorts) {
    t0 = Now();
    SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(s.command, 0), 0);
    UpdateWindow(hwnd);
    std::string what = std::string("sort change to ") + s.name + " (after the changes)";
    Report(what.c_str(), Now() - t0, "300 ms");
  }
  PrintMemory();
  EndWindow(hwnd);
  DeleteFileA(db.c_str());
  DeleteFileA(dbt.c_str());
  DeleteFileA((folder + "\\qwdesk.ini").c_str());
  RemoveDirectoryA(folder.c_str());
  return 0;
}
