// helpdrive: looks at the WinHelp viewer from outside, for the help tests.
//
//   helpdrive wait CLASS SECONDS   waits for a top-level window of that class
//   helpdrive command CLASS ID     posts WM_COMMAND ID to the top-level window of that class
//   helpdrive viewer SECONDS       waits for the viewer's window; prints its caption,
//                                  then its screen rectangle: left top right bottom
//   helpdrive text                 the text the viewer's page shows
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
  if (cmd == "close" && argc == 4) return Close(argv[2], std::atoi(argv[3]));
  std::fprintf(stderr, "helpdrive: unknown command\n");
  return 2;
}
