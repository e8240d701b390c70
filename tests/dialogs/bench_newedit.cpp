// Speed of the joke editor and the joke display with a large database open
// in the real main window: saving a new joke, saving a changed one, Delete
// (pack and memo compression of the whole working copy), and Previous and
// Next.  A benchmark run by hand, not a test:
//   cmake/wine-run BUILD/win 600 BUILD/win/bin/newedit_bench.exe [jokes]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/mainwnd.h"
#include "common/prompts.h"
#include "common/settings.h"
#include "jokedb/dbstate.h"
#include "jokedb/workingcopy.h"
#include "jokedb/jokestore.h"
#include "dialogs/newedit.h"
#include "resources/newedit_res.h"
#include "resources/qwdesk_res.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/scratch.h"
#include "tests/support/clock.h"
#include "tests/support/mainwindow.h"

namespace {

bool WriteDatabase(const std::string &path, int jokes) {
  EngineContext ctx;
  EngineStart(&ctx);
  EngineStartFinish(&ctx);
  TableHandle *t = CreateJokeTable(&ctx, path.c_str());
  if (!t) return false;
  JokeFields f;
  bool ok = BindJokeFields(t, &f) == 1;
  for (int n = 1; ok && n <= jokes; ++n) {
    JokeEntry e;
    e.number = n;
    e.type = n % 8;
    e.title = "Title " + std::to_string((n * 7919) % jokes);
    e.text = "A joke of some length, told at number " + std::to_string(n) + ".";
    e.memo = n % 3 ? "" : "A note on joke " + std::to_string(n);
    ok = AppendJoke(t, f, e) == StoreResult::Done;
  }
  if (TableClose(t) != 0) ok = false;
  EngineShutdown(&ctx);
  return ok;
}

HWND Editor(HWND owner, int32_t number) {
  JokeDlgParam joke = MakeJokeDlgParam(number);
  HWND dlg = OpenJokeEditor(owner, number ? &joke : nullptr);
  hJokeDlg = dlg;
  jokeDlgKind = JokeDlgKind::Editor;
  return dlg;
}

void Click(HWND dlg, int id) {
  SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
}

struct Figures {
  double mean = 0, max = 0;
};

}  // namespace

int main(int argc, char **argv) {
  int jokes = argc > 1 ? std::atoi(argv[1]) : 100000;
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  std::string folder = std::string(temp) + "qwneweditbench" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(folder.c_str(), nullptr);
  SetEnvironmentVariableA("QWDESK_INI", (folder + "\\qwdesk.ini").c_str());
  SetEnvironmentVariableA("TEMP", folder.c_str());
  SetEnvironmentVariableA("TMP", folder.c_str());
  ScriptedPrompts prompts;
  ScopedPromptResponder responder(&prompts);

  std::string path = folder + "\\big.dbf";
  double t0 = NowMs();
  if (!WriteDatabase(path, jokes)) {
    std::fprintf(stderr, "could not write %s\n", path.c_str());
    return 1;
  }
  std::printf("wrote %d jokes in %.0f ms\n", jokes, NowMs() - t0);

  PrepareMainWindowClass();
  WriteSetting(Key::OptDefDB, path.c_str());
  HWND hwnd = CreateMainWindow(GetModuleHandleA(nullptr));
  ShowWindow(hwnd, SW_SHOWNORMAL);
  UpdateWindow(hwnd);
  Pump();
  if (!hwnd || !WorkingTable) {
    std::fprintf(stderr, "the main window or its database did not open\n");
    return 1;
  }

  const int rounds = 5;
  double worstNew = 0, worstChanged = 0, worstDelete = 0, openNew = 0;
  for (int i = 0; i < rounds; ++i) {
    // A new joke: the editor numbers it (NextFreeJokeNumber), Save appends
    // it and refreshes the list and the count.
    t0 = NowMs();
    HWND dlg = Editor(hwnd, 0);
    double opened = NowMs() - t0;
    SetDlgItemTextA(dlg, IDC_JOKE_TYPE, "Pun");
    SetDlgItemTextA(dlg, IDC_JOKE_TITLE, "Benchmark joke");
    SetDlgItemTextA(dlg, IDC_JOKE_TEXT, "A new joke typed into the editor.\r\nSecond line.");
    // Hidden first: taking down a visible window costs Wine two seconds
    // without a window manager, which is not the program's time.
    ShowWindow(dlg, SW_HIDE);
    t0 = NowMs();
    Click(dlg, IDOK);
    double saved = NowMs() - t0;
    openNew = std::max(openNew, opened);
    worstNew = std::max(worstNew, saved);

    // A changed joke: title and text of one in the middle.
    int32_t middle = jokes / 2 + i;
    dlg = Editor(hwnd, middle);
    SetDlgItemTextA(dlg, IDC_JOKE_TITLE, ("Changed " + std::to_string(i)).c_str());
    SetDlgItemTextA(dlg, IDC_JOKE_TEXT, "A changed text, longer than it was before the change.");
    ShowWindow(dlg, SW_HIDE);
    t0 = NowMs();
    Click(dlg, IDOK);
    worstChanged = std::max(worstChanged, NowMs() - t0);

    // Delete: pack and memo compression of the whole working copy.
    dlg = Editor(hwnd, middle);
    ShowWindow(dlg, SW_HIDE);
    t0 = NowMs();
    Click(dlg, IDC_DELETE_JOKE);
    worstDelete = std::max(worstDelete, NowMs() - t0);
    std::printf("round %d: open new %.1f ms, save new %.1f ms\n", i + 1, opened, saved);
  }
  std::printf("save new joke: worst of %d %.1f ms (opening the editor %.1f ms)  [target < 1000 ms]\n", rounds,
              worstNew, openNew);
  std::printf("save changed joke: worst of %d %.1f ms  [target < 1000 ms]\n", rounds, worstChanged);
  std::printf("delete (pack + compress memo): worst of %d %.1f ms  [target < 1000 ms]\n", rounds,
              worstDelete);

  // Previous and Next in the display, across the deleted numbers too.
  JokeDlgParam joke = MakeJokeDlgParam(jokes / 2 - 20);
  HWND display = OpenJokeDisplay(hwnd, &joke);
  hJokeDlg = display;
  jokeDlgKind = JokeDlgKind::Display;
  for (int id : {CMD_NEXT_JOKE, CMD_PREVIOUS_JOKE}) {
    Figures f;
    const int steps = 40;
    for (int s = 0; s < steps; ++s) {
      t0 = NowMs();
      Click(display, id);
      double t = NowMs() - t0;
      f.mean += t / steps;
      f.max = std::max(f.max, t);
    }
    std::printf("%s: mean %.2f ms, max %.2f ms  [target < 16 ms]\n",
                id == CMD_NEXT_JOKE ? "next" : "previous", f.mean, f.max);
  }
  // The worst case of Next: 99 numbers that do not exist.
  {
    JokeDlgParam last = MakeJokeDlgParam(jokes);
    Click(display, IDCANCEL);
    display = OpenJokeDisplay(hwnd, &last);
    hJokeDlg = display;
    t0 = NowMs();
    Click(display, CMD_NEXT_JOKE);
    std::printf("next past the last joke (99 lookups): %.2f ms\n", NowMs() - t0);
    t0 = NowMs();
    Click(display, CMD_TELL_JOKE);
    std::printf("random joke: %.2f ms\n", NowMs() - t0);
    Click(display, IDCANCEL);
  }

  CloseMainWindow(hwnd);
  return 0;
}
