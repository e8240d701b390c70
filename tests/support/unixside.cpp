/*
 * Lets a Windows test program running under Wine use the Unix side: it translates paths and runs
 * shell commands, learning of their end through a flag file. Separately, a watchdog thread ends
 * the whole process when a guarded scope takes too long.
 */
#include "tests/support/unixside.h"

#include <windows.h>

#include <cstdio>
#include <vector>

std::string UnixPath(const std::string &path) {
  using Lookup = char *(CDECL *)(LPCWSTR);
  const Lookup lookup = reinterpret_cast<Lookup>(
      reinterpret_cast<void *>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  // Only Wine's kernel32 exports this function; elsewhere the result is an empty string.
  if (!lookup) return std::string();
  WCHAR wide[MAX_PATH];
  if (!MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH)) return std::string();
  char *unix = lookup(wide);
  std::string out = unix ? unix : "";
  // The returned string is allocated on the process heap and is the caller's to free.
  if (unix) HeapFree(GetProcessHeap(), 0, unix);
  return out;
}

bool RunUnix(const std::string &folder, const std::string &command) {
  static int serial = 0;
  const std::string flag = folder + "\\unix-done-" + std::to_string(++serial);
  // The semicolon creates the flag whatever the command's exit status, so true means it ended, not
  // that it succeeded. The command sits inside double quotes and must not contain bare ones.
  const std::string line = "Z:\\bin\\sh -c \"" + command + " ; : > '" + UnixPath(flag) + "'\"";
  std::vector<char> buffer(line.begin(), line.end());
  buffer.push_back('\0');
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi;
  if (!CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    std::fprintf(stderr, "cannot run %s: error %lu\n", line.c_str(), GetLastError());
    return false;
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  // Up to 1000 looks 20 ms apart, so about 20 seconds before giving up.
  for (int i = 0; i < 1000; ++i) {
    if (GetFileAttributesA(flag.c_str()) != INVALID_FILE_ATTRIBUTES) {
      DeleteFileA(flag.c_str());  // a plain file this function made
      return true;
    }
    Sleep(20);
  }
  std::fprintf(stderr, "%s did not run\n", line.c_str());
  return false;
}

HangWatch::HangWatch(const std::string &what, unsigned seconds) : what_(what), seconds_(seconds) {
  // The event must exist before the thread starts, because Watch waits on it at once.
  done_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  thread_ = CreateThread(nullptr, 0, Watch, this, 0, nullptr);
}

HangWatch::~HangWatch() {
  SetEvent(done_);
  // The thread uses this object, so it has to finish before the members go.
  WaitForSingleObject(thread_, INFINITE);
  CloseHandle(thread_);
  CloseHandle(done_);
}

unsigned long __stdcall HangWatch::Watch(void *self) {
  HangWatch *w = static_cast<HangWatch *>(self);
  if (WaitForSingleObject(w->done_, w->seconds_ * 1000) == WAIT_TIMEOUT) {
    std::fprintf(stderr, "%s did not end within %u seconds: it waits for ever\n", w->what_.c_str(),
                 w->seconds_);
    std::fflush(stderr);
    ExitProcess(3);
  }
  return 0;
}
