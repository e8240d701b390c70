// helpdrive: looks at the WinHelp viewer from outside, for the help tests.
//
//   helpdrive wait CLASS SECONDS   waits for a top-level window of that class
//   helpdrive command CLASS ID     posts WM_COMMAND ID to the top-level window of that class
//   helpdrive viewer SECONDS       waits for the viewer's window; prints its caption,
//                                  then its screen rectangle: left top right bottom
//   helpdrive text                 the text the viewer's page shows
//   helpdrive index SECONDS        presses the viewer's Index button and prints the
//                                  keywords its Index list shows, one a line; closes
//                                  the Index window again
//   helpdrive index SECONDS KEYWORD    double-clicks that keyword in the Index list
//   helpdrive keywords SECONDS FIRST COUNT
//                                  chooses COUNT keywords of the Index in turn from the
//                                  FIRST (0 based); prints per keyword
//                                  "KEYWORD<tab>first line of the page it leads to", or
//                                  "KEYWORD<tab>BOX: text" when the viewer answers with a box
//   helpdrive close CLASS SECONDS  closes the window of that class and waits until it is gone
//
// Exit status 0 when done, 1 when the window is not there.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const char kViewerClass[] = "MS_WINHELP";

HWND Viewer() {
  HWND w = FindWindowA(kViewerClass, nullptr);
  return w && IsWindowVisible(w) ? w : nullptr;
}

std::string Narrow(const WCHAR *wide, int len) {
  std::string out(static_cast<size_t>(len) * 2 + 1, '\0');
  int n = WideCharToMultiByte(CP_ACP, 0, wide, len, &out[0], static_cast<int>(out.size()), nullptr, nullptr);
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

std::string WindowText(HWND w) {
  int len = static_cast<int>(SendMessageW(w, WM_GETTEXTLENGTH, 0, 0));
  if (len <= 0) return "";
  std::wstring wide(static_cast<size_t>(len) + 1, L'\0');
  len = static_cast<int>(SendMessageW(w, WM_GETTEXT, wide.size(), reinterpret_cast<LPARAM>(&wide[0])));
  return Narrow(wide.c_str(), len);
}

BOOL CALLBACK CollectRichEdit(HWND child, LPARAM param) {
  char cls[64];
  GetClassNameA(child, cls, sizeof cls);
  if (std::string(cls).find("RichEdit") != std::string::npos ||
      std::string(cls).find("RICHEDIT") != std::string::npos) {
    std::string *out = reinterpret_cast<std::string *>(param);
    *out += WindowText(child);
    *out += "\n";
  }
  return TRUE;
}

int Wait(const char *cls, int seconds) {
  for (int i = 0; i < seconds * 10; ++i) {
    if (FindWindowA(cls, nullptr)) return 0;
    Sleep(100);
  }
  return 1;
}

int Command(const char *cls, int id) {
  HWND w = FindWindowA(cls, nullptr);
  if (!w) return 1;
  PostMessageA(w, WM_COMMAND, static_cast<WPARAM>(id), 0);
  return 0;
}

int WaitViewer(int seconds) {
  for (int i = 0; i < seconds * 10; ++i) {
    if (HWND w = Viewer()) {
      Sleep(500);  // let it lay out the page
      RECT r;
      GetWindowRect(w, &r);
      std::printf("%s\n%ld %ld %ld %ld\n", WindowText(w).c_str(), r.left, r.top, r.right, r.bottom);
      return 0;
    }
    Sleep(100);
  }
  return 1;
}

int Text() {
  HWND w = Viewer();
  if (!w) return 1;
  std::string text;
  EnumChildWindows(w, CollectRichEdit, reinterpret_cast<LPARAM>(&text));
  std::printf("%s", text.c_str());
  return text.empty() ? 1 : 0;
}

BOOL CALLBACK FindIndexButton(HWND child, LPARAM param) {
  char cls[32], text[64];
  GetClassNameA(child, cls, sizeof cls);
  GetWindowTextA(child, text, sizeof text);
  if (lstrcmpiA(cls, "Button") == 0 && lstrcmpiA(text, "&Index") == 0) {
    *reinterpret_cast<HWND *>(param) = child;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK FindListBox(HWND child, LPARAM param) {
  char cls[32];
  GetClassNameA(child, cls, sizeof cls);
  if (lstrcmpiA(cls, "ListBox") == 0 && IsWindowVisible(child)) {
    *reinterpret_cast<HWND *>(param) = child;
    return FALSE;
  }
  return TRUE;
}

struct ListSearch {
  DWORD process;
  HWND list;
};

// A visible list box in a top-level window of the viewer's process.
BOOL CALLBACK FindViewerList(HWND top, LPARAM param) {
  ListSearch *s = reinterpret_cast<ListSearch *>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(top, &pid);
  if (pid != s->process || !IsWindowVisible(top)) return TRUE;
  EnumChildWindows(top, FindListBox, reinterpret_cast<LPARAM>(&s->list));
  return s->list == nullptr;
}

// With a keyword: double-clicks it in the list instead, which jumps to its
// topic and closes the Index window.
int Index(int seconds, const char *keyword) {
  HWND w = Viewer();
  if (!w) return 1;
  HWND button = nullptr;
  EnumChildWindows(w, FindIndexButton, reinterpret_cast<LPARAM>(&button));
  if (!button) return 1;
  PostMessageA(button, BM_CLICK, 0, 0);
  ListSearch s = {0, nullptr};
  GetWindowThreadProcessId(w, &s.process);
  for (int i = 0; i < seconds * 10 && !s.list; ++i) {
    Sleep(100);
    EnumWindows(FindViewerList, reinterpret_cast<LPARAM>(&s));
  }
  if (!s.list) return 1;
  Sleep(300);
  LRESULT n = SendMessageW(s.list, LB_GETCOUNT, 0, 0);
  HWND sheet = GetAncestor(s.list, GA_ROOT);
  if (keyword) {
    LRESULT at =
        SendMessageA(s.list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(keyword));
    if (at == LB_ERR) return 1;
    SendMessageA(s.list, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
    PostMessageA(GetParent(s.list), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(s.list), LBN_DBLCLK),
                 reinterpret_cast<LPARAM>(s.list));
    for (int i = 0; i < seconds * 10 && IsWindow(sheet) && IsWindowVisible(sheet); ++i) Sleep(100);
    Sleep(500);
    return IsWindow(sheet) && IsWindowVisible(sheet) ? 1 : 0;
  }
  for (LRESULT i = 0; i < n; ++i) {
    WCHAR wide[512];
    LRESULT len = SendMessageW(s.list, LB_GETTEXTLEN, i, 0);
    if (len < 0 || len >= 512) continue;
    len = SendMessageW(s.list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(wide));
    std::printf("%s\n", Narrow(wide, static_cast<int>(len)).c_str());
  }
  // Close the Index window again.
  PostMessageA(sheet, WM_CLOSE, 0, 0);
  for (int i = 0; i < 50 && IsWindow(sheet) && IsWindowVisible(sheet); ++i) Sleep(100);
  return n > 0 ? 0 : 1;
}

// Presses the Index button and waits for the Index list; null when it does
// not come.
HWND OpenIndexList(HWND viewer, int seconds) {
  HWND button = nullptr;
  EnumChildWindows(viewer, FindIndexButton, reinterpret_cast<LPARAM>(&button));
  if (!button) return nullptr;
  PostMessageA(button, BM_CLICK, 0, 0);
  ListSearch s = {0, nullptr};
  GetWindowThreadProcessId(viewer, &s.process);
  for (int i = 0; i < seconds * 10 && !s.list; ++i) {
    Sleep(100);
    EnumWindows(FindViewerList, reinterpret_cast<LPARAM>(&s));
  }
  if (s.list) Sleep(150);
  return s.list;
}

struct BoxSearch {
  DWORD process;
  HWND sheet;
  HWND box;
};

// A visible dialog of the viewer's process other than the Index sheet: a
// message box the viewer put up.
BOOL CALLBACK FindViewerBox(HWND top, LPARAM param) {
  BoxSearch *s = reinterpret_cast<BoxSearch *>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(top, &pid);
  char cls[16] = "";
  GetClassNameA(top, cls, sizeof cls);
  if (pid != s->process || top == s->sheet || !IsWindowVisible(top) || lstrcmpA(cls, "#32770") != 0)
    return TRUE;
  s->box = top;
  return FALSE;
}

BOOL CALLBACK CollectStatic(HWND child, LPARAM param) {
  char cls[16] = "";
  GetClassNameA(child, cls, sizeof cls);
  if (lstrcmpiA(cls, "Static") == 0) *reinterpret_cast<std::string *>(param) += WindowText(child);
  return TRUE;
}

std::string FirstLine(const std::string &text) {
  size_t start = text.find_first_not_of("\r\n ");
  if (start == std::string::npos) return "";
  size_t end = text.find_first_of("\r\n", start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Chooses keyword `i` of the Index and tells what came of it: the first
// line of the page it led to, "BOX: text" or "STAYED".  Empty when the
// Index did not open or the page stayed empty (the viewer was slow).
std::string ChooseKeyword(HWND viewer, DWORD process, LRESULT i, int seconds, LRESULT *count,
                          std::string *keyword) {
  HWND list = OpenIndexList(viewer, seconds);
  if (!list) return "";
  HWND sheet = GetAncestor(list, GA_ROOT);
  *count = SendMessageW(list, LB_GETCOUNT, 0, 0);
  WCHAR wide[512];
  LRESULT len = SendMessageW(list, LB_GETTEXTLEN, i, 0);
  if (len < 0 || len >= 512) return "";
  len = SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(wide));
  *keyword = Narrow(wide, static_cast<int>(len));
  SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
  PostMessageA(GetParent(list), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), LBN_DBLCLK),
               reinterpret_cast<LPARAM>(list));
  BoxSearch b = {process, sheet, nullptr};
  for (int t = 0; t < seconds * 10 && IsWindow(sheet) && IsWindowVisible(sheet) && !b.box; ++t) {
    Sleep(100);
    EnumWindows(FindViewerBox, reinterpret_cast<LPARAM>(&b));
  }
  if (b.box) {
    std::string text;
    EnumChildWindows(b.box, CollectStatic, reinterpret_cast<LPARAM>(&text));
    PostMessageA(b.box, WM_COMMAND, IDOK, 0);
    for (int t = 0; t < 50 && IsWindow(b.box); ++t) Sleep(100);
    PostMessageA(sheet, WM_CLOSE, 0, 0);
    for (int t = 0; t < 50 && IsWindow(sheet) && IsWindowVisible(sheet); ++t) Sleep(100);
    return "BOX: " + text;
  }
  if (IsWindow(sheet) && IsWindowVisible(sheet)) {
    PostMessageA(sheet, WM_CLOSE, 0, 0);
    for (int t = 0; t < 50 && IsWindow(sheet) && IsWindowVisible(sheet); ++t) Sleep(100);
    return "STAYED";
  }
  // The page is laid out a little after the jump: its first line is taken
  // once it has one and it holds still.
  std::string first, before;
  for (int t = 0; t < seconds * 10; ++t) {
    Sleep(100);
    std::string page;
    EnumChildWindows(viewer, CollectRichEdit, reinterpret_cast<LPARAM>(&page));
    first = FirstLine(page);
    if (!first.empty() && first == before) break;
    before = first;
  }
  return first;
}

int Keywords(int seconds, LRESULT first, LRESULT most) {
  HWND viewer = Viewer();
  if (!viewer) return 1;
  DWORD process = 0;
  GetWindowThreadProcessId(viewer, &process);
  LRESULT count = -1;
  for (LRESULT i = first; (count < 0 || i < count) && i < first + most; ++i) {
    std::string keyword, result;
    // A slow viewer gets a second try at the same keyword.
    for (int attempt = 0; attempt < 3 && result.empty(); ++attempt)
      result = ChooseKeyword(viewer, process, i, seconds, &count, &keyword);
    if (count <= 0) return 1;
    if (result.empty()) {
      std::printf("%s\tNOTHING (the Index did not open or the page stayed empty)\n", keyword.c_str());
      return 1;
    }
    std::printf("%s\t%s\n", keyword.c_str(), result.c_str());
    std::fflush(stdout);
  }
  return 0;
}

int Close(const char *cls, int seconds) {
  HWND w = FindWindowA(cls, nullptr);
  if (!w) return 0;
  PostMessageA(w, WM_CLOSE, 0, 0);
  for (int i = 0; i < seconds * 10; ++i) {
    if (!FindWindowA(cls, nullptr)) return 0;
    Sleep(100);
  }
  return 1;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) return 2;
  std::string cmd = argv[1];
  if (cmd == "wait" && argc == 4) return Wait(argv[2], std::atoi(argv[3]));
  if (cmd == "command" && argc == 4) return Command(argv[2], std::atoi(argv[3]));
  if (cmd == "viewer" && argc == 3) return WaitViewer(std::atoi(argv[2]));
  if (cmd == "text" && argc == 2) return Text();
  if (cmd == "index" && (argc == 3 || argc == 4))
    return Index(std::atoi(argv[2]), argc == 4 ? argv[3] : nullptr);
  if (cmd == "keywords" && argc == 5)
    return Keywords(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
  if (cmd == "close" && argc == 4) return Close(argv[2], std::atoi(argv[3]));
  std::fprintf(stderr, "helpdrive: unknown command\n");
  return 2;
}
