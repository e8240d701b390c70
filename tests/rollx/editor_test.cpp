// The styles dialog of the dialog-editor interface, driven through its check
// boxes and buttons from a timer while ROLLXSTYLE runs it modally.
#include <gtest/gtest.h>

#include <functional>

#include "rollx/ctlinfo.h"
#include "tests/rollx/testparent.h"

namespace {

using StyleProc = INT_PTR(WINAPI *)(HWND, HGLOBAL, RXSTRTOID, RXIDTOSTR);

// What the timer does once the dialog is up; it must press OK or Cancel.
std::function<void(HWND)> g_user;
// The window handed to ROLLXSTYLE as owner. It and the values below are globals because a timer
// procedure receives no pointer of the caller's.
HWND g_editor;
int g_ticks;
bool g_acted;

// Walks the top-level windows and takes the one with both the right owner and the right title, so
// another program's dialog of the same name is not driven. With g_editor null it matches an
// unowned dialog, since GetWindow then returns null as the owner.
HWND FindStylesDialog() {
  for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
    char title[64] = "";
    GetWindowTextA(w, title, sizeof title);
    if (GetWindow(w, GW_OWNER) == g_editor && lstrcmpA(title, "Virtual List Box Styles") == 0) return w;
  }
  return nullptr;
}

// Called from the dialog's own message loop while ROLLXSTYLE is still running. It runs the test's
// action once, on the first tick that finds the dialog.
void CALLBACK UserTimer(HWND, UINT, UINT_PTR, DWORD) {
  ++g_ticks;
  HWND dlg = FindStylesDialog();
  if (dlg && !g_acted) {
    // Set before the action, so that a tick arriving while the action runs does not start it
    // again.
    g_acted = true;
    g_user(dlg);
  } else if (dlg && g_ticks > 100) {
    // Reached when the action did not close the dialog: 100 ticks of 30 ms are about three
    // seconds. No test expects the end code 99, so such a run fails instead of hanging.
    EndDialog(dlg, 99);  // never leave a modal box open
  }
}

// SendMessageA returns only after the button and the dialog have handled the click, so the next
// line of a test can already read the new state.
void Click(HWND dlg, int id) {
  SendMessageA(GetDlgItem(dlg, id), BM_CLICK, 0, 0);
}

bool Checked(HWND dlg, int id) {
  return IsDlgButtonChecked(dlg, id) == BST_CHECKED;
}

// Holds the style block passed to the dialog and a window owned by the editor. Tests call Run with
// the starting style and an action, then compare Style() with what OK or Cancel should leave.
class StylesDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    style_ = (StyleProc)GetProcAddress(RollxLibrary(), "ROLLXSTYLE");
    ASSERT_NE(style_, nullptr);
    g_editor = Host();
    // Owned by the editor, so that the tests can see which of its windows are disabled while the
    // dialog is up.
    owned_ = CreateWindowExA(0, "STATIC", "palette", WS_POPUP, 0, 0, 50, 50, g_editor, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
    // A moveable block has no fixed address: each access has to lock it, and the pointer is good
    // only until the unlock.
    block_ = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(RXCTLSTYLE));
  }
  void TearDown() override {
    GlobalFree(block_);
    DestroyWindow(owned_);
  }
  // Runs the dialog on a control style; returns its end code.
  INT_PTR Run(DWORD styleIn, std::function<void(HWND)> user) {
    auto *cs = (RXCTLSTYLE *)GlobalLock(block_);
    cs->dwStyle = styleIn;
    // This value and the class name are marks: Style() checks that the dialog changed nothing but
    // the style.
    cs->wX = 7;
    lstrcpyA(cs->szClass, "Rollx");
    GlobalUnlock(block_);
    g_user = std::move(user);
    g_ticks = 0;
    g_acted = false;
    // Without a window the id passed in is ignored and a new one is returned, which KillTimer
    // needs.
    UINT_PTR timer = SetTimer(nullptr, 0, 30, UserTimer);
    // Returns only when the dialog has ended; until then the test goes on in UserTimer.
    INT_PTR code = style_(g_editor, block_, nullptr, nullptr);
    KillTimer(nullptr, timer);
    EXPECT_TRUE(g_acted);
    EXPECT_EQ(FindStylesDialog(), nullptr);
    return code;
  }
  DWORD Style() {
    auto *cs = (RXCTLSTYLE *)GlobalLock(block_);
    DWORD s = cs->dwStyle;
    EXPECT_EQ(cs->wX, 7);
    EXPECT_STREQ(cs->szClass, "Rollx");
    GlobalUnlock(block_);
    return s;
  }
  StyleProc style_ = nullptr;
  HWND owned_ = nullptr;
  HGLOBAL block_ = nullptr;
};

}  // namespace

// VLBS_HASSTRINGS comes in without an owner-draw style. The dialog shows its box unchecked and
// disabled, and OK writes the style back without the bit.
TEST_F(StylesDialog, HasStringsOnlyWithOwnerDraw) {
  // Each flag starts as the opposite of what is expected, so an action that did not run cannot
  // pass.
  bool hasStringsChecked = true, hasStringsEnabled = true, notify = false;
  INT_PTR code = Run(WS_CHILD | VLBS_HASSTRINGS | VLBS_NOTIFY, [&](HWND dlg) {
    hasStringsChecked = Checked(dlg, 1004);
    hasStringsEnabled = IsWindowEnabled(GetDlgItem(dlg, 1004));
    notify = Checked(dlg, 1010);
    Click(dlg, IDOK);
  });
  EXPECT_EQ(code, 1);
  EXPECT_FALSE(hasStringsChecked);
  EXPECT_FALSE(hasStringsEnabled);
  EXPECT_TRUE(notify);
  EXPECT_EQ(Style(), (DWORD)(WS_CHILD | VLBS_NOTIFY));  // OK cleared VLBS_HASSTRINGS
}

// Has Strings follows Owner-Draw Fixed: it can be used only while that is on, and turning that off
// also clears it. Turning it on again does not bring the check back, so 1004 is clicked once more.
TEST_F(StylesDialog, OwnerDrawEnablesHasStrings) {
  bool enabledAfter = false, clearedAgain = false;
  INT_PTR code = Run(WS_CHILD, [&](HWND dlg) {
    Click(dlg, 1003);  // Owner-Draw Fixed on
    enabledAfter = IsWindowEnabled(GetDlgItem(dlg, 1004));
    Click(dlg, 1004);  // Has Strings on
    Click(dlg, 1003);  // off again: Has Strings cleared and disabled
    clearedAgain = !Checked(dlg, 1004) && !IsWindowEnabled(GetDlgItem(dlg, 1004));
    Click(dlg, 1003);  // on, and Has Strings checked once more
    Click(dlg, 1004);
    Click(dlg, IDOK);
  });
  EXPECT_EQ(code, 1);
  EXPECT_TRUE(enabledAfter);
  EXPECT_TRUE(clearedAgain);
  EXPECT_EQ(Style(), (DWORD)(WS_CHILD | VLBS_OWNERDRAWFIXED | VLBS_HASSTRINGS));
}

// One click on either box changes both, so the third click alone sets both scroll bar bits in the
// result.
TEST_F(StylesDialog, ScrollBarBoxesGoTogether) {
  bool both = false, neither = false;
  INT_PTR code = Run(WS_CHILD, [&](HWND dlg) {
    Click(dlg, 111);
    both = Checked(dlg, 111) && Checked(dlg, 112);
    Click(dlg, 112);
    neither = !Checked(dlg, 111) && !Checked(dlg, 112);
    Click(dlg, 111);
    Click(dlg, IDOK);
  });
  EXPECT_EQ(code, 1);
  EXPECT_TRUE(both);
  EXPECT_TRUE(neither);
  EXPECT_EQ(Style(), (DWORD)(WS_CHILD | WS_VSCROLL | WS_HSCROLL));
}

TEST_F(StylesDialog, BoxesShowTheStyleAndUnknownBitsStay) {
  // VLBS_SUNKEN, VLBS_BYVALUE and 0x0200 are touched by none of the clicks below and must still be
  // there after OK.
  const DWORD in = WS_CHILD | WS_BORDER | WS_VISIBLE | WS_TABSTOP | VLBS_SUNKEN | VLBS_BYVALUE |
                   VLBS_USETABSTOPS | VLBS_WANTKEYBOARDINPUT | 0x0200;
  bool border = false, visible = false, tabs = false, keyboard = false, disabled = true, group = true;
  INT_PTR code = Run(in, [&](HWND dlg) {
    border = Checked(dlg, 109);
    visible = Checked(dlg, 103);
    tabs = Checked(dlg, 1005);
    keyboard = Checked(dlg, 1007);
    disabled = Checked(dlg, 104);
    group = Checked(dlg, 115);
    Click(dlg, 116);  // Tab Stop off
    Click(dlg, 115);  // Group on
    Click(dlg, IDOK);
  });
  EXPECT_EQ(code, 1);
  EXPECT_TRUE(border && visible && tabs && keyboard);
  EXPECT_FALSE(disabled || group);
  // Exactly two bits differ from the start: the tab stop removed and the group added.
  EXPECT_EQ(Style(), (in & ~(DWORD)WS_TABSTOP) | WS_GROUP);
}

// The clicks before Cancel change only the boxes, as the block is written on OK alone. The end
// code is that of the button, 2 for IDCANCEL, and the windows disabled for the dialog are enabled
// again.
TEST_F(StylesDialog, CancelLeavesTheBlockAndEnablesTheEditorsWindows) {
  bool ownedDisabled = false;
  const DWORD in = WS_CHILD | VLBS_NOTIFY | VLBS_SUNKEN;
  INT_PTR code = Run(in, [&](HWND dlg) {
    ownedDisabled = !IsWindowEnabled(owned_);
    Click(dlg, 1010);
    Click(dlg, 111);
    Click(dlg, IDCANCEL);
  });
  EXPECT_EQ(code, 2);
  EXPECT_TRUE(ownedDisabled);
  EXPECT_TRUE(IsWindowEnabled(owned_));
  EXPECT_TRUE(IsWindowEnabled(g_editor));
  EXPECT_EQ(Style(), in);
}

// The dialog's rectangle is read inside the action, because the window no longer exists once Run
// returns.
TEST_F(StylesDialog, CentredOnTheEditor) {
  RECT d = {}, o = {};
  INT_PTR code = Run(WS_CHILD, [&](HWND dlg) {
    GetWindowRect(dlg, &d);
    Click(dlg, IDCANCEL);
  });
  EXPECT_EQ(code, 2);
  GetWindowRect(g_editor, &o);
  EXPECT_EQ(d.left, o.left + ((o.right - o.left) - (d.right - d.left)) / 2);
  EXPECT_EQ(d.top, o.top + ((o.bottom - o.top) - (d.bottom - d.top)) / 2);
}

// The dialog may enable again only what it disabled itself. This window was disabled before the
// start, so it has to stay that way, while the editor comes back.
TEST_F(StylesDialog, WindowsTheEditorDisabledStayDisabled) {
  EnableWindow(owned_, FALSE);
  INT_PTR code = Run(WS_CHILD, [&](HWND dlg) { Click(dlg, IDCANCEL); });
  EXPECT_EQ(code, 2);
  EXPECT_FALSE(IsWindowEnabled(owned_));
  EXPECT_TRUE(IsWindowEnabled(g_editor));
}

TEST_F(StylesDialog, WithoutAnEditorWindowNoOtherWindowIsDisabled) {
  // Unowned top-level windows have no parent or owner: none of them is the
  // editor's, so none is disabled while the dialog runs.
  HWND host = Host();
  // Run passes this as the owner and FindStylesDialog compares against it, so both sides agree on
  // no owner. SetUp sets it again for the next test.
  g_editor = nullptr;
  bool hostEnabled = false;
  INT_PTR code = Run(WS_CHILD, [&](HWND dlg) {
    hostEnabled = IsWindowEnabled(host) != FALSE;
    Click(dlg, IDCANCEL);
  });
  EXPECT_EQ(code, 2);
  EXPECT_TRUE(hostEnabled);
  EXPECT_TRUE(IsWindowEnabled(host));
}

// A destroyed window's handle is not null but names no window, which is a different case from no
// owner: the call returns -1 at once and leaves the style alone. Run is not used, since it expects
// the action to have taken place.
TEST_F(StylesDialog, NotShownForAnOwnerThatIsNoWindow) {
  HWND gone = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
  DestroyWindow(gone);
  auto *cs = (RXCTLSTYLE *)GlobalLock(block_);
  cs->dwStyle = WS_CHILD | VLBS_NOTIFY;
  GlobalUnlock(block_);
  EXPECT_EQ(style_(gone, block_, nullptr, nullptr), -1);
  // Locked again, because the earlier pointer ended with the unlock.
  cs = (RXCTLSTYLE *)GlobalLock(block_);
  EXPECT_EQ(cs->dwStyle, (DWORD)(WS_CHILD | VLBS_NOTIFY));
  GlobalUnlock(block_);
}
