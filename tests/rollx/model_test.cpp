// The library itself: exports, class, resources, creation and layout of the
// control, and the dialog editor's class information and style text.
#include <gtest/gtest.h>

#include <cstring>

#include "rollx/ctlinfo.h"
#include "tests/rollx/testparent.h"

// Checks the loaded rollx library from outside, through its exports, resources and real windows.
// Creation and layout tests build a TestParent, call CreateControl and inspect the frame and the
// inner list box; Start comes after that, since rows are loaded only then. The editor tests call
// exported functions directly through GetProcAddress. One test uses a thread hook to make the
// inner window fail, and the last one calls the window procedure on a foreign window to reach
// states a living control does not show.
TEST(Library, ExportsByNameAndOrdinal) {
  HMODULE lib = RollxLibrary();
  ASSERT_NE(lib, nullptr);
  struct Export {
    const char *name;
    int ordinal;
  } exports[] = {
      {"WEP", 1},
      {"ROLLXINFO", 2},
      {"ROLLXSTYLE", 3},
      {"ROLLXFLAGS", 4},
      {"ROLLXBOXWNDPROC", 50},
      {"STYLESDLGPROC", 60},
      {"LBSUBCLASSPROC", 70},
  };
  for (const Export &e : exports) {
    FARPROC byName = GetProcAddress(lib, e.name);
    EXPECT_NE(byName, nullptr) << e.name;
    EXPECT_EQ(byName, GetProcAddress(lib, MAKEINTRESOURCEA(e.ordinal))) << e.name;
  }
  auto wep = (int(WINAPI *)(int))GetProcAddress(lib, "WEP");
  ASSERT_NE(wep, nullptr);
  EXPECT_EQ(wep(0), 1);
}

TEST(Library, GlobalClassRegisteredAtLoad) {
  HMODULE lib = RollxLibrary();
  WNDCLASSA wc = {};
  ASSERT_TRUE(GetClassInfoA(lib, "Rollx", &wc));
  // Masking first lets the class carry other style bits without failing the test.
  EXPECT_EQ(wc.style & (CS_GLOBALCLASS | CS_PARENTDC | CS_DBLCLKS),
            (UINT)(CS_GLOBALCLASS | CS_PARENTDC | CS_DBLCLKS));
  // Word 0 of the window extra bytes must hold a pointer-sized value;
  // DestroyedRecordAnswersNothing writes its mark there.
  EXPECT_GE(wc.cbWndExtra, (int)sizeof(LONG_PTR));
  EXPECT_EQ(wc.cbClsExtra, 0);
  EXPECT_EQ((FARPROC)wc.lpfnWndProc, GetProcAddress(lib, "ROLLXBOXWNDPROC"));
  EXPECT_EQ(wc.hbrBackground, (HBRUSH)(COLOR_WINDOW + 1));
  EXPECT_EQ(wc.hInstance, lib);
  // A second load does not register again and the class stays usable.
  HMODULE again = LoadLibraryA("rollx.dll");
  // Loading a module again returns the same handle and raises its reference count, so the
  // FreeLibrary below drops just this extra reference.
  EXPECT_EQ(again, lib);
  FreeLibrary(again);
  EXPECT_TRUE(GetClassInfoA(lib, "Rollx", &wc));
}

TEST(Library, Resources) {
  HMODULE lib = RollxLibrary();
  char text[32] = "";
  // LoadStringA returns the length without the terminator, 5 for "ROLLX".
  EXPECT_EQ(LoadStringA(lib, 1, text, sizeof text), 5);
  EXPECT_STREQ(text, "ROLLX");
  EXPECT_NE(FindResourceA(lib, MAKEINTRESOURCEA(100), (LPCSTR)RT_DIALOG), nullptr);
  HRSRC inc = FindResourceA(lib, "DLGINCLUDE", (LPCSTR)RT_RCDATA);
  ASSERT_NE(inc, nullptr);
  const char *name = (const char *)LockResource(LoadResource(lib, inc));
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name, "DLGROLLX.H");
}

TEST(Creation, FrameLosesItsScrollBarsRowWindowIsAListBox) {
  TestParent p(100);
  HWND c = p.CreateControl(WS_VSCROLL | WS_HSCROLL | WS_TABSTOP | VLBS_SUNKEN | VLBS_USETABSTOPS, 10);
  ASSERT_NE(c, nullptr);
  LONG frame = GetWindowLongA(c, GWL_STYLE);
  // The bars asked for belong to the inner row window, so the frame must not keep these bits and
  // draw a second pair.
  EXPECT_EQ(frame & (WS_VSCROLL | WS_HSCROLL), 0);
  EXPECT_TRUE(frame & WS_BORDER);
  HWND list = p.List();
  ASSERT_NE(list, nullptr);
  char cls[32] = "";
  GetClassNameA(list, cls, sizeof cls);
  EXPECT_STRCASEEQ(cls, "ListBox");
  // The row window has its own ID; in the protocol tests the parent sees the control as 160.
  EXPECT_EQ(GetDlgCtrlID(list), 100);
  LONG ls = GetWindowLongA(list, GWL_STYLE);
  EXPECT_EQ(ls & WS_BORDER, 0);
  EXPECT_EQ(ls & (LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | LBS_WANTKEYBOARDINPUT | LBS_USETABSTOPS),
            LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | LBS_WANTKEYBOARDINPUT | LBS_USETABSTOPS);
  EXPECT_EQ(ls & LBS_NOSEL, 0);
  EXPECT_TRUE(ls & WS_TABSTOP);
  // The row window's scroll bar appears only for a list longer than the window.
  EXPECT_FALSE(p.VScrollShown());
  p.Start();
  EXPECT_TRUE(p.VScrollShown());
  // Exact equality also rules out DLGC_WANTTAB and DLGC_WANTALLKEYS, so Tab and Enter stay with
  // the dialog.
  EXPECT_EQ(p.Send(WM_GETDLGCODE), DLGC_WANTARROWS | DLGC_WANTCHARS);
}

TEST(Creation, DisableNoScrollShowsDisabledBarsFromTheStart) {
  TestParent p(100);
  p.CreateControl(WS_VSCROLL | WS_HSCROLL | VLBS_DISABLENOSCROLL, 10);
  LONG ls = GetWindowLongA(p.List(), GWL_STYLE);
  EXPECT_TRUE(ls & WS_VSCROLL);
  EXPECT_TRUE(ls & WS_HSCROLL);
  // GetScrollBarInfo fails unless cbSize is set beforehand.
  SCROLLBARINFO sbi = {sizeof sbi};
  ASSERT_TRUE(GetScrollBarInfo(p.List(), OBJID_VSCROLL, &sbi));
  // Element 0 of rgstate describes the bar itself, element 1 its top arrow button, whose state is
  // read here.
  EXPECT_TRUE(sbi.rgstate[1] & STATE_SYSTEM_UNAVAILABLE);
  p.Start();
  ASSERT_TRUE(GetScrollBarInfo(p.List(), OBJID_VSCROLL, &sbi));
  EXPECT_FALSE(sbi.rgstate[1] & STATE_SYSTEM_UNAVAILABLE);  // 100 rows: enabled
}

TEST(Layout, IntegralHeight) {
  int cy = TestParent::SystemRowHeight();
  int border = GetSystemMetrics(SM_CXBORDER);
  // Take cy 16 and a border of 1. A client height of 95 holds 95 / 16 = 5 whole rows, so the first
  // case shrinks to 80. Kept at 95, the list window is 97 high with its borders, and 97 / 16 gives
  // the 6 rows of the second case.
  struct Case {
    DWORD style;
    int client;
    int rows;
    int listHeight;
  } cases[] = {
      {0, 6 * cy - 1, 5, 5 * cy + 2 * border},                          // shrinks to whole rows
      {VLBS_NOINTEGRALHEIGHT, 6 * cy - 1, 6, 6 * cy - 1 + 2 * border},  // keeps its height
      {0, 4 * cy, 4, 4 * cy + 2 * border},
  };
  for (const Case &c : cases) {
    TestParent p(100);
    p.CreateControl(WS_VSCROLL | c.style, 0, c.client);
    RECT rc, lr;
    GetClientRect(p.control, &rc);
    GetWindowRect(p.List(), &lr);
    // The added term matters only in the second case, where it is negative: with cy 16, 6 * 16 +
    // (95 - 96) = 95.
    EXPECT_EQ(rc.bottom, c.rows * cy + (c.style ? c.client - c.rows * cy : 0));
    EXPECT_EQ(lr.bottom - lr.top, c.listHeight);
    // The list window is two borders larger than the frame's client area in width as well as in
    // height.
    EXPECT_EQ(lr.right - lr.left, rc.right + 2 * border);
    EXPECT_EQ(p.Send(VLM_GETVISIBLEROWS), c.rows);
    p.Start();
    EXPECT_EQ(p.RowCount(), c.rows);
  }
}

TEST(Layout, RowsWithoutStringsInOwnerDraw) {
  TestParent p(100);
  // Must be set before CreateControl, because a fixed-height owner-drawn list box asks for its row
  // height while it is created. 160 / 16 then gives the 10 rows expected below.
  p.measureHeight = 16;
  p.CreateControl(WS_VSCROLL | VLBS_OWNERDRAWFIXED, 0, 160);
  p.Start();
  ASSERT_EQ(p.RowCount(), 10);
  // Without strings the row's item is its data value.
  EXPECT_EQ(SendMessageA(p.List(), LB_GETITEMDATA, 5, 0), (LRESULT)TestParent::DataOf(5));
  EXPECT_FALSE(GetWindowLongA(p.List(), GWL_STYLE) & LBS_HASSTRINGS);
}

TEST(Layout, DestroyedControlsReleaseTheirRecords) {
  // Many controls come and go; each keeps its own record.
  for (int i = 0; i < 50; ++i) {
    TestParent p(10 + i);
    p.CreateControl(WS_VSCROLL, 5);
    p.Start();
    EXPECT_EQ(p.Send(VLM_GETTOTAL), 10 + i);
    EXPECT_EQ(p.RowText(4), "Row 4");
  }
  // Two controls alive together with different totals: a shared record would show up as a wrong
  // count, also after the first one is destroyed.
  TestParent a(7), b(1000);
  a.CreateControl(0, 5);
  HWND first = a.control;
  b.CreateControl(0, 5);
  a.Start();
  b.Start();
  EXPECT_EQ(a.Send(VLM_GETTOTAL), 7);
  EXPECT_EQ(b.Send(VLM_GETTOTAL), 1000);
  DestroyWindow(first);
  EXPECT_EQ(b.Send(VLM_GETTOTAL), 1000);
  EXPECT_FALSE(IsWindow(first));
}

TEST(Editor, ClassInformation) {
  auto info = (HGLOBAL(WINAPI *)())GetProcAddress(RollxLibrary(), "ROLLXINFO");
  ASSERT_NE(info, nullptr);
  HGLOBAL h = info();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GlobalSize(h), 512u);
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 0u);  // returned unlocked
  auto *ci = (RXCTLINFO *)GlobalLock(h);
  ASSERT_NE(ci, nullptr);
  EXPECT_EQ(ci->wVersion, 100);
  EXPECT_EQ(ci->wCtlTypes, 1);
  EXPECT_STREQ(ci->szClass, "Rollx");
  EXPECT_STREQ(ci->szTitle, "Virtual List Box");
  EXPECT_EQ(ci->Type[0].wType, 0);
  EXPECT_EQ(ci->Type[0].wWidth, 50);
  EXPECT_EQ(ci->Type[0].wHeight, 50);
  // The high bits are WS_CHILD and WS_BORDER; the low word holds the control's own style.
  EXPECT_EQ(ci->Type[0].dwStyle, 0x40800100u);
  EXPECT_STREQ(ci->Type[0].szDescr, "Virtual List Box");
  // With wCtlTypes at 1, the entry after the single type must be left zeroed.
  EXPECT_EQ(ci->Type[1].dwStyle, 0u);
  GlobalUnlock(h);
  // The caller owns the returned block and frees it, after releasing its own lock.
  GlobalFree(h);
}

TEST(Editor, StyleText) {
  auto flags = (WORD(WINAPI *)(WORD, LPSTR, WORD))GetProcAddress(RollxLibrary(), "ROLLXFLAGS");
  ASSERT_NE(flags, nullptr);
  // The second case shows how a short buffer is handled: two names take 11 + 3 + 16 = 30
  // characters, and the third would need 54 of the 40, so it is left out whole instead of being
  // cut. A style bit without a name yields empty text.
  struct Case {
    WORD style;
    WORD size;
    WORD length;
    const char *text;
  } cases[] = {
      {0x0581, 100, 79, "VLBS_NOTIFY | VLBS_USETABSTOPS | VLBS_NOINTEGRALHEIGHT | VLBS_WANTKEYBOARDINPUT"},
      {0x0581, 40, 30, "VLBS_NOTIFY | VLBS_USETABSTOPS"},
      {0, 100, 0, ""},
      {0x4000, 100, 0, ""},
  };
  for (const Case &c : cases) {
    char buf[128];
    // The filler makes a missing terminator or a write past the given size visible. The sizes stay
    // below 128, so buf[c.size] is still inside the array.
    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(flags(c.style, buf, c.size), c.length);
    EXPECT_STREQ(buf, c.text);
    EXPECT_EQ(buf[c.size], '#');  // nothing written beyond the buffer
  }
}

static HHOOK g_hook;
// A nonzero return for HCBT_CREATEWND makes CreateWindowEx return null. The Rollx frame passes
// through, so creation fails only at its inner list box.
static LRESULT CALLBACK RefuseListBoxes(int code, WPARAM w, LPARAM l) {
  if (code == HCBT_CREATEWND) {
    auto *cw = (CBT_CREATEWNDA *)l;
    const char *cls = cw->lpcs->lpszClass;
    // lpszClass may be an atom instead of a string pointer, so that test must come before the
    // comparison reads it. Class names ignore case.
    if (!IS_INTRESOURCE(cls) && lstrcmpiA(cls, "LISTBOX") == 0) return 1;
  }
  return CallNextHookEx(g_hook, code, w, l);
}

TEST(Creation, NoRowWindowNoControl) {
  TestParent p(100);
  // Limited to the current thread, the hook needs no module handle and leaves other threads alone.
  g_hook = SetWindowsHookExA(WH_CBT, RefuseListBoxes, nullptr, GetCurrentThreadId());
  ASSERT_NE(g_hook, nullptr);
  HWND c = p.CreateControl(WS_VSCROLL, 10);
  // Removed before the second CreateControl below, which would otherwise be refused too.
  UnhookWindowsHookEx(g_hook);
  EXPECT_EQ(c, nullptr);
  // A creation that fails must not have sent the parent any request or notification it records.
  EXPECT_EQ(p.events.size(), 0u);
  // The library is unharmed: the next control works.
  EXPECT_NE(p.CreateControl(WS_VSCROLL, 10), nullptr);
  p.Start();
  EXPECT_EQ(p.RowCount(), 10);
}

TEST(Creation, DestroyedRecordAnswersNothing) {
  // A window whose word 0 holds the mark a destroyed control leaves.
  auto proc = (WNDPROC)GetProcAddress(RollxLibrary(), "ROLLXBOXWNDPROC");
  ASSERT_NE(proc, nullptr);
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  // Without this room SetWindowLongPtrA at offset 0 would fail and the mark could not be planted.
  wc.cbWndExtra = sizeof(LONG_PTR);
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "RollxDestroyedProbe";
  RegisterClassA(&wc);
  HWND w = CreateWindowExA(0, "RollxDestroyedProbe", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(w, nullptr);
  SetWindowLongPtrA(w, 0, (LONG_PTR)-1);
  // The procedure is called directly, because the window's own one is DefWindowProcA. With the
  // mark in place each of these messages must return 0.
  EXPECT_EQ(proc(w, VLM_GETTOTAL, 0, 0), 0);
  EXPECT_EQ(proc(w, WM_GETDLGCODE, 0, 0), 0);
  EXPECT_EQ(proc(w, WM_GETFONT, 0, 0), 0);
  EXPECT_EQ(proc(w, VLM_GETSELECTION, 0, 0), 0);
  // Before creation (word 0 still 0) only the default branches answer.
  SetWindowLongPtrA(w, 0, 0);
  EXPECT_EQ(proc(w, VLM_GETTOTAL, 0, 0), 0);
  EXPECT_EQ(proc(w, WM_GETDLGCODE, 0, 0), DefWindowProcA(w, WM_GETDLGCODE, 0, 0));
  // Destruction runs through DefWindowProcA, so the library's procedure does not see it.
  DestroyWindow(w);
}
