#include "tests/app/jokefixture.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "common/paths.h"
#include "app/dialog_entries.h"
#include "app/mainwnd.h"
#include "db/engine.h"

std::vector<DialogCall> dialogCalls;
std::vector<int> fakeDialogCommands;
INT_PTR searchDialogResult = 0;

bool WriteJokeDatabase(const std::string &path, const std::vector<JokeRecord> &jokes) {
  EngineContext ctx;
  EngineStart(&ctx);
  EngineStartFinish(&ctx);
  TableHandle *t = CreateJokeTable(&ctx, path.c_str());
  if (!t) return false;
  JokeFields f;
  bool ok = BindJokeFields(t, &f) == 1;
  for (const JokeRecord &j : jokes) {
    if (!ok) break;
    ok = TableAppendStart(t, 0) == 0;
    if (!ok) break;
    TableBlank(t);
    FieldAssignLong(f.numb, j.numb);
    FieldAssignInt(f.type, j.type);
    FieldAssignInt(f.subj, j.subj);
    FieldAssignString(f.titl, j.titl.c_str());
    MemoAssign(f.text, j.text.c_str());
    MemoAssign(f.memo, j.memo.c_str());
    ok = TableAppend(t) == 0;
  }
  if (TableClose(t) != 0) ok = false;
  EngineShutdown(&ctx);
  return ok;
}

std::vector<JokeRecord> NumberedJokes(int n) {
  std::vector<JokeRecord> jokes;
  for (int i = 1; i <= n; ++i) {
    JokeRecord j;
    j.numb = i;
    j.type = static_cast<int16_t>((i - 1) % 8);
    j.subj = 0;
    j.titl = "Joke " + std::to_string(i);
    j.text = "Text of joke " + std::to_string(i);
    j.memo = "";
    jokes.push_back(j);
  }
  return jokes;
}

void Pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

bool PathExists(const std::string &path) {
  return paths::FileExists(path.c_str());
}

std::string ReadFileBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

ScratchFolder::ScratchFolder() {
  static int counter = 0;
  // Tests point TEMP at their own folder, so the system's folder is taken
  // once, before any test has changed it.
  static std::string base = [] {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    return std::string(temp);
  }();
  path = base + "qwapp" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++counter);
  CreateDirectoryA(path.c_str(), nullptr);
}

namespace {

// Removes a folder with everything in it.
void RemoveTree(const std::string &path) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((path + "\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = fd.cFileName;
      if (name == "." || name == "..") continue;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(path + "\\" + name);
      else
        DeleteFileA((path + "\\" + name).c_str());
    } while (FindNextFileA(h, &fd));
    FindClose(h);
  }
  RemoveDirectoryA(path.c_str());
}

}  // namespace

ScratchFolder::~ScratchFolder() {
  RemoveTree(path);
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
  static bool registered = false;
  if (!registered) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = FakeDialogProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "QwFakeJokeDialog";
    RegisterClassA(&wc);
    registered = true;
  }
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

void CloseFakeJokeDialog() {
  if (hJokeDlg) DestroyWindow(hJokeDlg);
  hJokeDlg = nullptr;
}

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
