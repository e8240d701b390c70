// spelledt.dll as the joke editor uses it: its spelling dialog answered as
// a user would, from a timer that runs inside the dialog's own loop.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "resources/spelledt_res.h"

namespace {

typedef void(WINAPI *CheckEditProc)(HWND);
typedef void(WINAPI *SetupBoxProc)(HWND);

// What the user does with each word the dialog shows.
struct Step {
  std::string word;    // the word the dialog must show
  int button;          // IDC_SP_REPLACE, IDC_SP_IGNORE ... or IDCANCEL
  std::string change;  // for Replace: typed into "Change to", "" keeps the suggestion
  std::string pick;    // for Replace: a suggestion chosen in the list
};

// Shared by a test and the timer callback: the test fills steps, Tick takes them from the front
// and fills the other records, and the test compares those once the library call has returned.
struct Script {
  std::deque<Step> steps;
  std::vector<std::string> shown;        // words the dialog showed, in order
  std::vector<std::string> suggestions;  // of the first word
  std::string selected;                  // the control's selection when the first word showed
  HWND edit = nullptr;
  bool overrun = false;  // the dialog asked more than the script holds
};
// A timer callback gets no pointer of the caller's, so Tick reaches the running test's script
// through this global. SetUp points it at the fixture's own member and TearDown clears it.
Script *script = nullptr;

// Returns at most 4095 characters, since the buffer also holds the terminator; longer text is cut.
std::string Text(HWND hwnd) {
  char buf[4096] = "";
  GetWindowTextA(hwnd, buf, sizeof buf);
  return buf;
}

// Callback for EnumThreadWindows. "#32770" is the system's window class for dialogs, and message
// boxes have it too, so both are found. Returning FALSE ends the search at the first visible
// match.
BOOL CALLBACK FindDialog(HWND hwnd, LPARAM out) {
  char cls[16] = "";
  GetClassNameA(hwnd, cls, sizeof cls);
  if (strcmp(cls, "#32770") == 0 && IsWindowVisible(hwnd)) {
    *reinterpret_cast<HWND *>(out) = hwnd;
    return FALSE;
  }
  return TRUE;
}

// Looks only at the calling thread's windows, which is enough because the timers run on the thread
// that shows the dialog. Null when no dialog is visible.
HWND ThisThreadsDialog() {
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindDialog, reinterpret_cast<LPARAM>(&found));
  return found;
}

// Saves what the dialog shows as a bitmap in the build tree, for people to
// look at (screenshots/ beside the test programs' folder).
void SaveShot(HWND hwnd, const char *name) {
  RECT r;
  GetWindowRect(hwnd, &r);
  int w = r.right - r.left, h = r.bottom - r.top;
  HDC screen = GetDC(nullptr), mem = CreateCompatibleDC(screen);
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  // A positive height makes the rows bottom-up, the usual order in a BMP file, so the bits can be
  // written out unchanged.
  bi.bmiHeader.biHeight = h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  void *bits = nullptr;
  HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, bmp);
  // From the screen: the dialog is on show, painted at once with its controls.
  RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
  BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
  // GDI may batch its drawing; the flush makes the copy complete before the bits are read
  // directly.
  GdiFlush();
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, sizeof path);
  *strrchr(path, '\\') = 0;
  std::string folder = std::string(path) + "\\..\\screenshots";
  CreateDirectoryA(folder.c_str(), nullptr);
  // Rows of a 24-bit bitmap are padded to a multiple of 4 bytes: for w = 101, 303 bytes become
  // (303 + 3) & ~3 = 304.
  DWORD stride = ((DWORD)w * 3 + 3) & ~3u, size = stride * (DWORD)h;
  BITMAPFILEHEADER fh = {};
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof fh + sizeof bi.bmiHeader;
  fh.bfSize = fh.bfOffBits + size;
  FILE *f = fopen((folder + "\\" + name).c_str(), "wb");
  if (f) {
    fwrite(&fh, sizeof fh, 1, f);
    fwrite(&bi.bmiHeader, sizeof bi.bmiHeader, 1, f);
    fwrite(bits, 1, size, f);
    fclose(f);
  }
  // The bitmap has to be out of the device context before it can be deleted.
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
}

// Answers the dialog one step a tick.
void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
  HWND dlg = ThisThreadsDialog();
  // A tick may come before the dialog is up, or while a different one shows; it then does nothing
  // and leaves the script as it was.
  if (!dlg || !GetDlgItem(dlg, IDC_SP_WORD)) return;
  std::string word = Text(GetDlgItem(dlg, IDC_SP_WORD));
  // The suggestions and the selection are recorded for the first word only, and before any answer
  // is sent, because an answer may change both.
  if (script->shown.empty()) {
    HWND list = GetDlgItem(dlg, IDC_SP_SUGGEST);
    int n = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < n; ++i) {
      char s[256] = "";
      SendMessageA(list, LB_GETTEXT, i, (LPARAM)s);
      script->suggestions.push_back(s);
    }
    DWORD a = 0, b = 0;
    // The selection comes as a start and an end offset. With "tset" selected in "This is a tset of
    // ..." they are 10 and 14, so substr(10, 4) gives the word.
    SendMessageA(script->edit, EM_GETSEL, (WPARAM)&a, (LPARAM)&b);
    script->selected = Text(script->edit).substr(a, b - a);
    if (word == "tset") SaveShot(dlg, "spelledt_check.bmp");
  }
  // Recorded before the script is checked, so that a word the script did not expect also appears
  // in the test's comparison.
  script->shown.push_back(word);
  // With no step left the dialog is cancelled; otherwise it would stay open and the library call
  // under test would not return.
  if (script->steps.empty()) {
    script->overrun = true;
    SendMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
    return;
  }
  // The step leaves the queue before its button is pressed, so a tick that came during the press
  // would take the next step, not this one again.
  Step step = script->steps.front();
  script->steps.pop_front();
  if (!step.change.empty()) SetDlgItemTextA(dlg, IDC_SP_CHANGE, step.change.c_str());
  if (!step.pick.empty()) {
    HWND list = GetDlgItem(dlg, IDC_SP_SUGGEST);
    // LB_SELECTSTRING searches from the top (-1) for an item that begins with the text. Selecting
    // by message sends no LBN_SELCHANGE, so the notification a user's click would cause is sent by
    // hand.
    SendMessageA(list, LB_SELECTSTRING, (WPARAM)-1, (LPARAM)step.pick.c_str());
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_SP_SUGGEST, LBN_SELCHANGE), (LPARAM)list);
  }
  SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(step.button, BN_CLICKED), (LPARAM)GetDlgItem(dlg, step.button));
}

// Gives each test a freshly loaded library, an ini file of its own and a multiline edit control to
// check. The tests reach the library only through its two exported functions.
class SpelledtTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    ini = std::string(temp) + "qw_spelledt_" + std::to_string(GetCurrentProcessId()) + ".ini";
    DeleteFileA(ini.c_str());
    // Set before the library is loaded, so that the path is already there whenever the library
    // first asks for it.
    SetEnvironmentVariableA("SPELLEDT_INI", ini.c_str());
    lib = LoadLibraryA("spelledt.dll");
    // A failed assertion here skips the test's body but not TearDown, which is why TearDown tests
    // the handles before using them.
    ASSERT_TRUE(lib != nullptr);
    check = reinterpret_cast<CheckEditProc>(GetProcAddress(lib, "SPEDT_CheckEdit"));
    setup = reinterpret_cast<SetupBoxProc>(GetProcAddress(lib, "SPEDT_SetupBox"));
    ASSERT_TRUE(check && setup);
    // Created without WS_VISIBLE, so the parent stays hidden, and the edit control in it as well.
    parent = CreateWindowA("STATIC", "editor", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
    edit = CreateWindowA("EDIT", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0, 0, 380, 200, parent, nullptr,
                         GetModuleHandleA(nullptr), nullptr);
    s.edit = edit;
    script = &s;
  }
  void TearDown() override {
    // Destroying the parent destroys the edit control with it. The windows go before the library
    // is unloaded.
    if (parent) DestroyWindow(parent);
    if (lib) FreeLibrary(lib);
    DeleteFileA(ini.c_str());
    script = nullptr;
  }

  // Runs one whole check. The call to check blocks while a dialog is up; the timer has no window,
  // so the dialog's own message loop dispatches its ticks to Tick about every 30 ms. The timer is
  // killed afterwards so that no later loop goes on answering.
  void Check(const std::string &text) {
    SetWindowTextA(edit, text.c_str());
    UINT_PTR timer = SetTimer(nullptr, 0, 30, Tick);
    check(edit);
    KillTimer(nullptr, timer);
  }

  std::string ini;
  HMODULE lib = nullptr;
  CheckEditProc check = nullptr;
  SetupBoxProc setup = nullptr;
  HWND parent = nullptr, edit = nullptr;
  Script s;
};

// Covers both ways to choose a replacement: "tset" takes "test" from the suggestion list,
// "speling" gets "spelling" typed in. The second correction makes the text one character longer.
TEST_F(SpelledtTest, ReplaceCorrectsTheControlsTextInPlace) {
  s.steps = {{"tset", IDC_SP_REPLACE, "", "test"}, {"speling", IDC_SP_REPLACE, "spelling", ""}};
  Check("This is a tset of the speling checker.");
  EXPECT_FALSE(s.overrun);
  EXPECT_EQ(s.shown, (std::vector<std::string>{"tset", "speling"}));
  EXPECT_EQ(s.selected, "tset") << "the word is selected in the control";
  EXPECT_NE(std::find(s.suggestions.begin(), s.suggestions.end(), "test"), s.suggestions.end());
  EXPECT_EQ(Text(edit), "This is a test of the spelling checker.");
}

// The text holds four unknown words but only two questions are expected: Ignore All covers the
// second "zorkle", and Cancel ends the check before the second "blorf".
TEST_F(SpelledtTest, IgnoreAllPassesEveryLaterCopyAndCancelStops) {
  s.steps = {{"zorkle", IDC_SP_IGNOREALL, ""}, {"blorf", IDCANCEL, ""}};
  Check("zorkle one zorkle two blorf three blorf");
  EXPECT_FALSE(s.overrun);
  EXPECT_EQ(s.shown, (std::vector<std::string>{"zorkle", "blorf"}));
  EXPECT_EQ(Text(edit), "zorkle one zorkle two blorf three blorf") << "nothing replaced";
}

TEST_F(SpelledtTest, AddKeepsTheWordInThePersonalList) {
  s.steps = {{"Quipworks", IDC_SP_ADD, ""}};
  Check("Quipworks is here");
  EXPECT_EQ(s.shown, (std::vector<std::string>{"Quipworks"}));
  char value[64] = "";
  GetPrivateProfileStringA("Personal", "Word1", "", value, sizeof value, ini.c_str());
  EXPECT_STREQ(value, "Quipworks");
  // A fresh load of the library still knows it.
  FreeLibrary(lib);
  // The function address belongs to the load just freed, so it is fetched again along with the
  // handle. TearDown frees this second load.
  lib = LoadLibraryA("spelledt.dll");
  check = reinterpret_cast<CheckEditProc>(GetProcAddress(lib, "SPEDT_CheckEdit"));
  s.shown.clear();
  // The script has no steps left: if the word were asked about again, Tick would record it and
  // cancel, and the expectation below would fail.
  Check("Quipworks again");
  EXPECT_TRUE(s.shown.empty());
}

TEST_F(SpelledtTest, CleanTextAsksNothing) {
  Check("All of these words are right.");
  EXPECT_TRUE(s.shown.empty());
  Check("");
  EXPECT_TRUE(s.shown.empty());
}

// Global for the same reason as script. The test empties it before starting the timer, and a
// filled dicts marks the box as already answered.
struct SetupSeen {
  std::vector<std::string> dicts, words;
} seen;

// Reads the set-up box, removes "zorkle" from the personal list, OK.
void CALLBACK AnswerSetup(HWND, UINT, UINT_PTR, DWORD) {
  HWND dlg = ThisThreadsDialog();
  // Once dicts is filled later ticks do nothing, so the box is read and answered a single time.
  if (!dlg || !GetDlgItem(dlg, IDC_SS_DICT) || !seen.dicts.empty()) return;
  HWND combo = GetDlgItem(dlg, IDC_SS_DICT), list = GetDlgItem(dlg, IDC_SS_WORDS);
  char s[256];
  for (int i = 0; i < (int)SendMessageA(combo, CB_GETCOUNT, 0, 0); ++i) {
    SendMessageA(combo, CB_GETLBTEXT, i, (LPARAM)s);
    seen.dicts.push_back(s);
  }
  // Both lists are read in full before the removal below changes the second one.
  for (int i = 0; i < (int)SendMessageA(list, LB_GETCOUNT, 0, 0); ++i) {
    SendMessageA(list, LB_GETTEXT, i, (LPARAM)s);
    seen.words.push_back(s);
  }
  SendMessageA(list, LB_SELECTSTRING, (WPARAM)-1, (LPARAM) "zorkle");
  SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_SS_WORDS, LBN_SELCHANGE), (LPARAM)list);
  SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_SS_REMOVE, BN_CLICKED), 0);
  SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

bool told = false;
// Presses OK in whichever dialog the thread shows, a message box included, and notes that there
// was one.
void CALLBACK AnswerBox(HWND, UINT, UINT_PTR, DWORD) {
  HWND dlg = ThisThreadsDialog();
  if (!dlg) return;
  told = true;
  SendMessageA(dlg, WM_COMMAND, IDOK, 0);
}

// The set-up box lists the installed dictionary and removes personal words.
TEST_F(SpelledtTest, SetupListsTheDictionaryAndRemovesPersonalWords) {
  // Written after SetUp has loaded the library, so the words appear in the box only if the list is
  // read later than at loading.
  WritePrivateProfileStringA("Personal", "Word1", "Quipworks", ini.c_str());
  WritePrivateProfileStringA("Personal", "Word2", "zorkle", ini.c_str());
  seen = SetupSeen();
  UINT_PTR timer = SetTimer(nullptr, 0, 30, AnswerSetup);
  setup(parent);
  KillTimer(nullptr, timer);
  EXPECT_EQ(seen.dicts, (std::vector<std::string>{"en_US"}));
  EXPECT_EQ(seen.words, (std::vector<std::string>{"Quipworks", "zorkle"}));
  char value[64] = "";
  GetPrivateProfileStringA("Personal", "Word1", "", value, sizeof value, ini.c_str());
  EXPECT_STREQ(value, "Quipworks");
  GetPrivateProfileStringA("Personal", "Word2", "", value, sizeof value, ini.c_str());
  EXPECT_STREQ(value, "") << "removed";
  // The test never wrote this key; pressing OK in the box has to store the dictionary's name.
  GetPrivateProfileStringA("Dictionary", "Name", "", value, sizeof value, ini.c_str());
  EXPECT_STREQ(value, "en_US");
}

TEST_F(SpelledtTest, AMissingDictionaryIsToldNotCrashed) {
  WritePrivateProfileStringA("Dictionary", "Name", "xx_NONE", ini.c_str());
  // The message box is answered by the timer like the dialog.
  told = false;
  // Check() is not used here because it would start Tick, which passes over a box without the word
  // control and would leave it open.
  UINT_PTR timer = SetTimer(nullptr, 0, 30, AnswerBox);
  SetWindowTextA(edit, "tset");
  check(edit);
  KillTimer(nullptr, timer);
  EXPECT_TRUE(told);
  EXPECT_EQ(Text(edit), "tset");
}

}  // namespace
