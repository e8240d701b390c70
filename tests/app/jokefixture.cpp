/*
 * Supplies numbered sample jokes and replacements for the program's dialog entry points, so that
 * the main window can be driven without the real dialogs. The entries that open or run something
 * add a DialogCall to dialogCalls. The editor and the display also create a bare popup window,
 * whose WM_COMMAND ids go to fakeDialogCommands.
 */
#include "tests/app/jokefixture.h"

#include <cstdio>

#include "app/dialog_entries.h"
#include "app/mainwnd.h"
#include "db/engine.h"

// Nothing here empties dialogCalls or fakeDialogCommands, so a test that counts entries must clear
// them first.
std::vector<DialogCall> dialogCalls;
std::vector<int> fakeDialogCommands;
INT_PTR searchDialogResult = 0;

std::vector<JokeRecord> NumberedJokes(int n) {
  std::vector<JokeRecord> jokes;
  for (int i = 1; i <= n; ++i) {
    JokeRecord j;
    j.numb = i;
    // Types run from 0 to 7 and start over: joke 1 has type 0, joke 8 type 7, joke 9 type 0.
    j.type = static_cast<int16_t>((i - 1) % 8);
    j.subj = 0;
    j.titl = "Joke " + std::to_string(i);
    j.text = "Text of joke " + std::to_string(i);
    j.memo = "";
    jokes.push_back(j);
  }
  return jokes;
}

// ---- The recording dialog entries ------------------------------------------

namespace {

LRESULT CALLBACK FakeDialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND) {
    fakeDialogCommands.push_back(LOWORD(wParam));
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

HWND MakeFakeDialog(HWND owner, const char *caption) {
  // A window class can be registered only once in a process, so later dialogs reuse it.
  static bool registered = false;
  if (!registered) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = FakeDialogProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "QwFakeJokeDialog";
    RegisterClassA(&wc);
    registered = true;
  }
  // Created without WS_VISIBLE, so nothing appears on the screen.
  return CreateWindowExA(0, "QwFakeJokeDialog", caption, WS_POPUP, 0, 0, 50, 50, owner, nullptr,
                         GetModuleHandleA(nullptr), nullptr);
}

HWND RecordJokeDialog(const char *entry, HWND owner, const JokeDlgParam *joke, const char *caption) {
  DialogCall call;
  call.entry = entry;
  int32_t number = 0;
  // The joke travels as the dialog's creation parameter would.
  call.hasJoke = JokeDlgParamNumber(JokeDlgLParam(joke), &number);
  call.number = number;
  dialogCalls.push_back(call);
  return MakeFakeDialog(owner, caption);
}

void Record(const char *entry) {
  DialogCall call;
  call.entry = entry;
  dialogCalls.push_back(call);
}

}  // namespace

// The handle is cleared so that a second call does not destroy a window already gone.
void CloseFakeJokeDialog() {
  if (hJokeDlg) DestroyWindow(hJokeDlg);
  hJokeDlg = nullptr;
}

// Ignores its argument and reports the dialog closed, so a close is never refused.
bool CloseJokeDialog(bool) {
  CloseFakeJokeDialog();
  return true;
}
HWND OpenJokeEditor(HWND owner, const JokeDlgParam *joke) {
  return RecordJokeDialog("editor", owner, joke, "Add a new Joke");
}
HWND OpenJokeDisplay(HWND owner, const JokeDlgParam *joke) {
  return RecordJokeDialog("display", owner, joke, "Tell Me a Joke");
}
INT_PTR RunSearchDialog(HWND) {
  Record("search");
  return searchDialogResult;
}
void RunStartupOptions(HWND) {
  Record("startup");
}
void RunOutputOptions(HWND) {
  Record("output");
}
void RunTypeNames(HWND) {
  Record("types");
}
void RunAboutBox(HWND) {
  Record("about");
}
void ImportTextFile(HWND) {
  Record("import");
}
void AppendDatabase(HWND) {
  Record("append");
}
void PrintJokes(HWND) {
  Record("print");
}
