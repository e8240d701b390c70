// qwdrive: looks into the running Quipworks from outside, as an end-to-end
// test needs it, with messages the system carries between processes.
//
//   qwdrive wait CAPTION SECONDS     a top-level window with that caption appears
//   qwdrive gone CAPTION SECONDS     ... disappears
//   qwdrive rows                     the rows the jokes list shows, one a line
//   qwdrive buttons                  per header button: id, pressed (0/1), x, y of its centre
//   qwdrive rect CAPTION             screen rectangle of a top-level window: left top right bottom
//   qwdrive filename CAPTION TEXT    types TEXT into the file name box of the file dialog
//   qwdrive press CAPTION ID         clicks the button with that id in a dialog
//   qwdrive text CAPTION             the texts of the static controls of a window (a message box's text)
//   qwdrive controls CAPTION         every visible control of a window, nested ones too, one a line:
//                                    id, class, checked (0/1), enabled (0/1), text (UTF-8)
//   qwdrive settext CAPTION ID TEXT  puts TEXT into the (possibly nested) control with that id
//   qwdrive focus                    where the main window's keyboard focus is: "list", "button ID" or
//                                    "other CLASS"
//   qwdrive active                   the program's active window and keyboard focus: its caption, a
//                                    tab, and the id of the active window's control holding the focus
//                                    (0 when the focus is elsewhere)
//   qwdrive owner CAPTION            the caption of the owner of that top-level window, a tab, and
//                                    "centred" when its centre lies within 8 pixels of the owner's
//                                    (else "off DX DY")
//   qwdrive menumode                 "menu" while the main window's thread is in menu mode, else "none"
//   qwdrive selection CAPTION ID     the selection of an edit control: start end
//   qwdrive columns                  the jokes list's row area on the screen and its columns' starts:
//                                    left top width height rowHeight rowCount typeLeft titleLeft
//
// Exit status 0 when done, 1 when the window or control is not there.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct CaptionSearch {
  const char *caption;
  HWND found;
};

BOOL CALLBACK FindTrimmed(HWND w, LPARAM param) {
  CaptionSearch *s = reinterpret_cast<CaptionSearch *>(param);
  if (!IsWindowVisible(w)) return TRUE;
  char text[256] = "";
  GetWindowTextA(w, text, sizeof text);
  std::string t = text;
  while (!t.empty() && t.back() == ' ') t.pop_back();
  if (t != s->caption) return TRUE;
  s->found = w;
  return FALSE;
}

// The visible top-level window with that caption; blanks after a caption do
// not count (a setup program's pages add one to it).  Hidden windows do not
// count either: the system keeps some of its own with captions such as
// "Error".
HWND FindTop(const char *caption) {
  CaptionSearch s = {caption, nullptr};
  EnumWindows(FindTrimmed, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

HWND MainWindow() {
  return FindWindowA("QWDESK", "Quipworks");
}

HWND RowWindow() {
  HWND main = MainWindow();
  if (!main) return nullptr;
  HWND list = GetDlgItem(main, 160);
  return list ? FindWindowExA(list, nullptr, "ListBox", nullptr) : nullptr;
}

bool WaitFor(const char *caption, int seconds, bool present) {
  for (int i = 0; i < seconds * 10; ++i) {
    if ((FindTop(caption) != nullptr) == present) return true;
    Sleep(100);
  }
  return false;
}

int Rows() {
  HWND rows = RowWindow();
  if (!rows) return 1;
  LRESULT n = SendMessageA(rows, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    // Asked in UTF-16: the system converts the row window's text for
    // another process reliably that way.
    WCHAR wide[600];
    LRESULT len = SendMessageW(rows, LB_GETTEXTLEN, i, 0);
    if (len < 0 || len >= static_cast<LRESULT>(sizeof wide / sizeof wide[0])) continue;
    len = SendMessageW(rows, LB_GETTEXT, i, reinterpret_cast<LPARAM>(wide));
    if (len < 0) continue;
    char text[1200];
    int n =
        WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(len), text, sizeof text - 1, nullptr, nullptr);
    std::string row(text, n > 0 ? static_cast<size_t>(n) : 0);
    // Trailing blanks of the stored title say nothing.
    while (!row.empty() && row.back() == ' ') row.pop_back();
    std::printf("%s\n", row.c_str());
  }
  return 0;
}

int Buttons() {
  HWND main = MainWindow();
  if (!main) return 1;
  for (int id = 109; id <= 111; ++id) {
    HWND b = GetDlgItem(main, id);
    if (!b) return 1;
    RECT r;
    GetWindowRect(b, &r);
    bool pressed = (SendMessageA(b, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0;
    std::printf("%d %d %ld %ld\n", id, pressed ? 1 : 0, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  return 0;
}

int Rect(const char *caption) {
  HWND w = FindTop(caption);
  if (!w) return 1;
  RECT r;
  GetWindowRect(w, &r);
  std::printf("%ld %ld %ld %ld\n", r.left, r.top, r.right, r.bottom);
  return 0;
}

// The file name box of a file dialog: the combo box's edit (Explorer-style
// dialogs) or the plain edit with id 1152 (old-style ones).
HWND FileNameBox(HWND dialog) {
  HWND combo = GetDlgItem(dialog, 1148);
  if (combo) {
    HWND edit = FindWindowExA(combo, nullptr, "Edit", nullptr);
    if (edit) return edit;
  }
  return GetDlgItem(dialog, 1152);
}

int FileName(const char *caption, const char *text) {
  HWND dialog = FindTop(caption);
  if (!dialog) return 1;
  HWND box = FileNameBox(dialog);
  if (!box) return 1;
  SendMessageA(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
  return 0;
}

int Press(const char *caption, int id) {
  HWND dialog = FindTop(caption);
  if (!dialog) return 1;
  HWND button = GetDlgItem(dialog, id);
  if (!button) return 1;
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
  return 0;
}

BOOL CALLBACK PrintStatic(HWND child, LPARAM) {
  char cls[32];
  GetClassNameA(child, cls, sizeof cls);
  if (lstrcmpiA(cls, "Static") != 0) return TRUE;
  WCHAR wide[1024];
  int len = static_cast<int>(
      SendMessageW(child, WM_GETTEXT, sizeof wide / sizeof wide[0], reinterpret_cast<LPARAM>(wide)));
  char text[2048];
  int n = WideCharToMultiByte(CP_ACP, 0, wide, len, text, sizeof text - 1, nullptr, nullptr);
  if (n > 0) {
    text[n] = '\0';
    std::printf("%s\n", text);
  }
  return TRUE;
}

int Texts(const char *caption) {
  HWND w = FindTop(caption);
  if (!w) return 1;
  EnumChildWindows(w, PrintStatic, 0);
  return 0;
}

// A control's text in UTF-8 (setup programs are Unicode).
std::string TextOf(HWND w) {
  WCHAR wide[1024];
  int len = static_cast<int>(
      SendMessageW(w, WM_GETTEXT, sizeof wide / sizeof wide[0], reinterpret_cast<LPARAM>(wide)));
  char text[4096];
  int n = WideCharToMultiByte(CP_UTF8, 0, wide, len, text, sizeof text - 1, nullptr, nullptr);
  std::string out(text, n > 0 ? static_cast<size_t>(n) : 0);
  for (char &c : out)
    if (c == '\r' || c == '\n') c = ' ';
  return out;
}

BOOL CALLBACK PrintControl(HWND child, LPARAM) {
  if (!IsWindowVisible(child)) return TRUE;
  char cls[64] = "";
  GetClassNameA(child, cls, sizeof cls);
  const bool checked = SendMessageA(child, BM_GETCHECK, 0, 0) == BST_CHECKED && lstrcmpiA(cls, "Button") == 0;
  std::printf("%d\t%s\t%d\t%d\t%s\n", GetDlgCtrlID(child), cls, checked ? 1 : 0, IsWindowEnabled(child) ? 1 : 0,
              TextOf(child).c_str());
  return TRUE;
}

int Controls(const char *caption) {
  HWND w = FindTop(caption);
  if (!w) return 1;
  EnumChildWindows(w, PrintControl, 0);
  return 0;
}

struct Search {
  int id;
  HWND found;
};

BOOL CALLBACK FindId(HWND child, LPARAM param) {
  Search *s = reinterpret_cast<Search *>(param);
  if (GetDlgCtrlID(child) != s->id || !IsWindowVisible(child)) return TRUE;
  s->found = child;
  return FALSE;
}

int SetText(const char *caption, int id, const char *text) {
  HWND w = FindTop(caption);
  if (!w) return 1;
  Search s = {id, nullptr};
  EnumChildWindows(w, FindId, reinterpret_cast<LPARAM>(&s));
  if (!s.found) return 1;
  WCHAR wide[1024];
  if (!MultiByteToWideChar(CP_UTF8, 0, text, -1, wide, sizeof wide / sizeof wide[0])) return 1;
  SendMessageW(s.found, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide));
  return 0;
}

int Focus() {
  HWND main = MainWindow();
  if (!main) return 1;
  GUITHREADINFO info;
  std::memset(&info, 0, sizeof info);
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(main, nullptr), &info) || !info.hwndFocus) {
    std::printf("none\n");
    return 0;
  }
  HWND list = GetDlgItem(main, 160);
  if (list && (info.hwndFocus == list || IsChild(list, info.hwndFocus))) {
    std::printf("list\n");
    return 0;
  }
  int id = GetDlgCtrlID(info.hwndFocus);
  if (GetParent(info.hwndFocus) == main && id >= 109 && id <= 111) {
    std::printf("button %d\n", id);
    return 0;
  }
  char cls[64] = "";
  GetClassNameA(info.hwndFocus, cls, sizeof cls);
  std::printf("other %s\n", cls);
  return 0;
}

GUITHREADINFO ProgramThread() {
  GUITHREADINFO info;
  std::memset(&info, 0, sizeof info);
  info.cbSize = sizeof info;
  HWND main = MainWindow();
  if (!main || !GetGUIThreadInfo(GetWindowThreadProcessId(main, nullptr), &info)) info.hwndActive = nullptr;
  return info;
}

std::string Caption(HWND w) {
  WCHAR wide[256];
  int len = GetWindowTextW(w, wide, 256);
  char text[512];
  int n = WideCharToMultiByte(CP_ACP, 0, wide, len, text, sizeof text - 1, nullptr, nullptr);
  return std::string(text, n > 0 ? static_cast<size_t>(n) : 0);
}

int Active() {
  GUITHREADINFO info = ProgramThread();
  if (!info.hwndActive) {
    std::printf("none\t0\n");
    return 0;
  }
  // The control of the active window that holds the focus (a combo box's
  // edit is its combo box's).
  int id = 0;
  for (HWND w = info.hwndFocus; w && w != info.hwndActive; w = GetParent(w))
    if (GetParent(w) == info.hwndActive) id = GetDlgCtrlID(w);
  std::printf("%s\t%d\n", Caption(info.hwndActive).c_str(), id);
  return 0;
}

int Owner(const char *caption) {
  HWND w = FindTop(caption);
  if (!w) return 1;
  HWND owner = GetWindow(w, GW_OWNER);
  if (!owner) {
    std::printf("none\n");
    return 0;
  }
  RECT a, b;
  GetWindowRect(w, &a);
  GetWindowRect(owner, &b);
  long dx = (a.left + a.right) / 2 - (b.left + b.right) / 2, dy = (a.top + a.bottom) / 2 - (b.top + b.bottom) / 2;
  if (dx >= -8 && dx <= 8 && dy >= -8 && dy <= 8)
    std::printf("%s\tcentred\n", Caption(owner).c_str());
  else
    std::printf("%s\toff %ld %ld\n", Caption(owner).c_str(), dx, dy);
  return 0;
}

int MenuMode() {
  GUITHREADINFO info = ProgramThread();
  std::printf("%s\n", (info.flags & (GUI_INMENUMODE | GUI_POPUPMENUMODE | GUI_SYSTEMMENUMODE)) ? "menu" : "none");
  return 0;
}

int Selection(const char *caption, int id) {
  HWND dialog = FindTop(caption);
  HWND item = dialog ? GetDlgItem(dialog, id) : nullptr;
  if (!item) return 1;
  // Pointers cannot cross processes: the packed result (texts under 64K).
  DWORD both = static_cast<DWORD>(SendMessageA(item, EM_GETSEL, 0, 0));
  std::printf("%u %u\n", static_cast<unsigned>(LOWORD(both)), static_cast<unsigned>(HIWORD(both)));
  return 0;
}

int Columns() {
  HWND main = MainWindow();
  HWND rows = RowWindow();
  if (!main || !rows) return 1;
  RECT client;
  GetClientRect(rows, &client);
  POINT origin = {0, 0};
  ClientToScreen(rows, &origin);
  LRESULT height = SendMessageA(rows, LB_GETITEMHEIGHT, 0, 0);
  LRESULT count = SendMessageA(rows, LB_GETCOUNT, 0, 0);
  RECT type, title;
  HWND typeButton = GetDlgItem(main, 110), titleButton = GetDlgItem(main, 111);
  if (!typeButton || !titleButton) return 1;
  GetWindowRect(typeButton, &type);
  GetWindowRect(titleButton, &title);
  std::printf("%ld %ld %ld %ld %ld %ld %ld %ld\n", origin.x, origin.y, client.right, client.bottom,
              static_cast<long>(height), static_cast<long>(count), type.left, title.left);
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) return 2;
  std::string cmd = argv[1];
  if (cmd == "wait" && argc == 4) return WaitFor(argv[2], std::atoi(argv[3]), true) ? 0 : 1;
  if (cmd == "gone" && argc == 4) return WaitFor(argv[2], std::atoi(argv[3]), false) ? 0 : 1;
  if (cmd == "rows") return Rows();
  if (cmd == "buttons") return Buttons();
  if (cmd == "rect" && argc == 3) return Rect(argv[2]);
  if (cmd == "filename" && argc == 4) return FileName(argv[2], argv[3]);
  if (cmd == "text" && argc == 3) return Texts(argv[2]);
  if (cmd == "focus") return Focus();
  if (cmd == "controls" && argc == 3) return Controls(argv[2]);
  if (cmd == "settext" && argc == 5) return SetText(argv[2], std::atoi(argv[3]), argv[4]);
  if (cmd == "columns") return Columns();
  if (cmd == "active") return Active();
  if (cmd == "owner" && argc == 3) return Owner(argv[2]);
  if (cmd == "menumode") return MenuMode();
  if (cmd == "selection" && argc == 4) return Selection(argv[2], std::atoi(argv[3]));
  if (cmd == "press" && argc == 4) return Press(argv[2], std::atoi(argv[3]));
  std::fprintf(stderr, "qwdrive: unknown command\n");
  return 2;
}
