// The spin button in a real window under Wine: size, hit test, buddy edit,
// notifications, auto-repeat and painting.
#include "controls/spinbutton.h"

#include <gtest/gtest.h>

#include "tests/controls/testwindows.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

HINSTANCE Instance() {
  return GetModuleHandleA(nullptr);
}

// A spin button finds its buddy through its own window text, so MakeSpin("138") ties it to the
// edit with this id.
const int kEditId = 138;
const int kStaticId = 140;

// Each entry holds the spin button's handle and the step, 1 or -1. It is global because the window
// procedure has no access to the fixture; SetUp empties it for every test.
std::vector<std::pair<WPARAM, LPARAM>> g_notes;  // WM_USER from spin buttons
int g_beeps = 0;

void CountBeep(UINT) {
  ++g_beeps;
}

LRESULT CALLBACK TestDialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_USER) {
    g_notes.push_back(std::make_pair(wParam, lParam));
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

std::string Text(HWND hwnd) {
  char buf[128] = "";
  GetWindowTextA(hwnd, buf, sizeof buf);
  return buf;
}

std::pair<int, int> Selection(HWND edit) {
  DWORD s = 0, e = 0;
  SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
  return std::make_pair(static_cast<int>(s), static_cast<int>(e));
}

// The window classes are registered once for the suite, while every test gets a new dialog with an
// edit and a static control. Spin buttons are made by the tests themselves, since their buddy and
// style differ.
class SpinButtonTest : public ::testing::Test {
 protected:
  ScopedSpinButtonBeepHook beepHook_{CountBeep};
  static void SetUpTestSuite() {
    ASSERT_EQ(1, SpinButtonRegister(Instance()));
    EXPECT_EQ(1, SpinButtonRegister(Instance())) << "a second registration finds the class";
    WNDCLASSA wc;
    std::memset(&wc, 0, sizeof wc);
    wc.lpfnWndProc = TestDialogProc;
    wc.hInstance = Instance();
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = "QwTestDialog";
    RegisterClassA(&wc);
  }
  void SetUp() override {
    g_notes.clear();
    g_beeps = 0;
    dialog_ = CreateWindowExA(0, "QwTestDialog", "spin test", WS_CHILD | WS_VISIBLE, 40, 40, 300, 200, Host(),
                              nullptr, Instance(), nullptr);
    ASSERT_TRUE(dialog_ != nullptr);
    edit_ = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 10, 10, 120,
                            22, dialog_, reinterpret_cast<HMENU>(kEditId), Instance(), nullptr);
    CreateWindowExA(0, "Static", "label", WS_CHILD | WS_VISIBLE, 10, 50, 60, 20, dialog_,
                    reinterpret_cast<HMENU>(kStaticId), Instance(), nullptr);
    Pump();
  }
  void TearDown() override {
    // Destroying the dialog also destroys its children, so tests need not remove the spin buttons
    // they made.
    DestroyWindow(dialog_);
    Pump();
  }
  // The requested 40 by 40 is deliberately not the final size; the control has to shrink itself to
  // its bitmap cells.
  HWND MakeSpin(const char *buddy, DWORD style = 0) {
    HWND spin = CreateWindowExA(0, SPINBUTTON_CLASS, buddy, WS_CHILD | WS_VISIBLE | style, 140, 10, 40, 40,
                                dialog_, reinterpret_cast<HMENU>(200), Instance(), nullptr);
    UpdateWindow(spin);
    return spin;
  }
  void SetBuddy(const char *text, int selStart = 0, int selEnd = 0) {
    SetWindowTextA(edit_, text);
    // The selection is set after the text because new text resets it.
    SendMessageA(edit_, EM_SETSEL, selStart, selEnd);
  }
  // The message is sent, not posted, so the step has been taken when this returns and the real
  // mouse pointer plays no part. Coordinates are relative to the control.
  static void Press(HWND spin, int x, int y, UINT msg = WM_LBUTTONDOWN) {
    SendMessageA(spin, msg, MK_LBUTTON, MAKELPARAM(x, y));
  }
  static void Release(HWND spin, int x, int y) { SendMessageA(spin, WM_LBUTTONUP, 0, MAKELPARAM(x, y)); }
  static void Click(HWND spin, int x, int y) {
    Press(spin, x, y);
    Release(spin, x, y);
  }
  HWND dialog_ = nullptr;
  HWND edit_ = nullptr;
};

TEST_F(SpinButtonTest, SizesItselfToTheBitmapCells) {
  HWND spin = MakeSpin("138");
  ASSERT_TRUE(spin != nullptr);
  RECT r;
  GetWindowRect(spin, &r);
  // Converts both corners from screen to dialog coordinates, so the position can be compared with
  // the 140, 10 given at creation.
  MapWindowPoints(nullptr, dialog_, reinterpret_cast<POINT *>(&r), 2);
  EXPECT_EQ(140, r.left);
  EXPECT_EQ(10, r.top);
  // Two cells of 11 by 11 pixels, one above the other; the horizontal style puts them side by
  // side.
  EXPECT_EQ(11, r.right - r.left);
  EXPECT_EQ(22, r.bottom - r.top);

  HWND across = MakeSpin("138", SPIN_HORIZONTAL);
  GetClientRect(across, &r);
  EXPECT_EQ(22, r.right);
  EXPECT_EQ(11, r.bottom);
}

TEST_F(SpinButtonTest, NotMadeWithoutItsBitmap) {
  // An instance without the "SpinButton" bitmap: creation fails.
  HINSTANCE other = GetModuleHandleA("kernel32.dll");
  ASSERT_TRUE(other != nullptr);
  ASSERT_EQ(1, SpinButtonRegister(other));
  HWND spin =
      CreateWindowExA(0, SPINBUTTON_CLASS, "138", WS_CHILD, 0, 0, 11, 22, dialog_, nullptr, other, nullptr);
  EXPECT_TRUE(spin == nullptr);
  // The class was registered for this module only, so it is removed under the same handle and the
  // suite's own registration stays.
  UnregisterClassA(SPINBUTTON_CLASS, other);
}

// With a selection only the selected part is the number, and the result is selected again even if
// it grows: "x99y" with 1 to 3 selected becomes "x100y" with 1 to 4. Without one the whole text
// must be a number, otherwise it stays and a beep follows. Blank text counts as 0, and values wrap
// at 16 bits, so 32767 plus 1 is -32768.
TEST_F(SpinButtonTest, StepsTheBuddyNumber) {
  HWND spin = MakeSpin("138");
  const int up = 3, down = 18;  // y in the upper and lower half of 22
  struct Case {
    const char *text;
    int selStart, selEnd;
    int y;
    const char *result;
    int newStart, newEnd;
    int beeps;
  } cases[] = {
      {"60", 0, 0, up, "61", 0, 2, 0},          {"0", 0, 0, down, "-1", 0, 2, 0},
      {"12 min", 0, 0, up, "12 min", 0, 0, 1},  {"", 0, 0, up, "1", 0, 1, 0},
      {"   ", 0, 0, up, "1", 0, 1, 0},          {"+-5", 0, 0, up, "-4", 0, 2, 0},
      {"x40y", 1, 3, up, "x41y", 1, 3, 0},      {"x99y", 1, 3, up, "x100y", 1, 4, 0},
      {"x40y", 0, 0, up, "x40y", 0, 0, 1},      {"32767", 0, 0, up, "-32768", 0, 6, 0},
      {"-32768", 0, 0, down, "32767", 0, 5, 0}, {"7", 0, 1, down, "6", 0, 1, 0},
  };
  for (const auto &c : cases) {
    SetBuddy(c.text, c.selStart, c.selEnd);
    g_beeps = 0;
    Click(spin, 5, c.y);
    EXPECT_EQ(c.result, Text(edit_)) << '"' << c.text << '"';
    EXPECT_EQ(std::make_pair(c.newStart, c.newEnd), Selection(edit_)) << '"' << c.text << '"';
    EXPECT_EQ(c.beeps, g_beeps) << '"' << c.text << '"';
  }
  // An edit buddy takes the steps itself, so the parent hears nothing, not even when the text was
  // refused.
  EXPECT_TRUE(g_notes.empty());
}

TEST_F(SpinButtonTest, LongBuddyTextIsLeftAlone) {
  HWND spin = MakeSpin("138");
  const std::string longText(64, '1');
  SetBuddy(longText.c_str());
  Click(spin, 5, 3);
  EXPECT_EQ(longText, Text(edit_));
  EXPECT_EQ(0, g_beeps);
  // 63 characters are still read: 62 zeros and a 9 make 9, and the step gives 10. The 64 above are
  // ignored without the beep that other unusable text causes.
  const std::string justFits = std::string(62, '0') + "9";
  SetBuddy(justFits.c_str());
  Click(spin, 5, 3);
  EXPECT_EQ("10", Text(edit_));
}

TEST_F(SpinButtonTest, DoubleClickStepsToo) {
  HWND spin = MakeSpin("138");
  SetBuddy("5");
  Click(spin, 5, 3);
  // Windows sends this in place of the second button-down of a quick pair to classes that ask for
  // double clicks. If it were not treated as a press, every other fast click would be lost.
  Press(spin, 5, 3, WM_LBUTTONDBLCLK);
  Release(spin, 5, 3);
  EXPECT_EQ("7", Text(edit_));
}

TEST_F(SpinButtonTest, HorizontalArrows) {
  HWND spin = MakeSpin("138", SPIN_HORIZONTAL);
  SetBuddy("10");
  // The right cell, x from 11 to 21, counts up and the left one down, so the text goes 10, 11, 10,
  // 9. The last click is on column 10, the edge of the left cell.
  Click(spin, 15, 5);
  EXPECT_EQ("11", Text(edit_));
  Click(spin, 3, 5);
  Click(spin, 10, 5);
  EXPECT_EQ("9", Text(edit_));
}

TEST_F(SpinButtonTest, WithoutAnEditBuddyTheParentIsTold) {
  const char *buddies[] = {"140", "999", "", "abc"};  // static, missing, none, no number
  for (const char *buddy : buddies) {
    g_notes.clear();
    HWND spin = MakeSpin(buddy);
    SetBuddy("60");
    Click(spin, 5, 3);
    Click(spin, 5, 18);
    ASSERT_EQ(2u, g_notes.size()) << buddy;
    EXPECT_EQ(reinterpret_cast<WPARAM>(spin), g_notes[0].first);
    EXPECT_EQ(1, g_notes[0].second);
    EXPECT_EQ(reinterpret_cast<WPARAM>(spin), g_notes[1].first);
    EXPECT_EQ(static_cast<LPARAM>(-1), g_notes[1].second);
    EXPECT_EQ("60", Text(edit_)) << buddy;
    DestroyWindow(spin);
  }
}

// A failed lookup is remembered as well. Edit 145 does not exist at the first click, so the parent
// goes on being told after it appears, and the edit keeps its "1".
TEST_F(SpinButtonTest, BuddyIsLookedUpOnce) {
  HWND spin = MakeSpin("145");
  Click(spin, 5, 3);
  ASSERT_EQ(1u, g_notes.size());
  HWND late = CreateWindowExA(0, "Edit", "1", WS_CHILD | WS_VISIBLE, 10, 80, 60, 20, dialog_,
                              reinterpret_cast<HMENU>(145), Instance(), nullptr);
  Click(spin, 5, 3);
  EXPECT_EQ(2u, g_notes.size());
  EXPECT_EQ("1", Text(late));
}

TEST_F(SpinButtonTest, HoldingRepeatsUntilReleased) {
  HWND spin = MakeSpin("138");
  // Another program taking the mouse capture ends a press (as it should);
  // measure again when that happened during the measurement.
  int held = 0;
  bool kept = false;
  // Each attempt starts again from "60", so steps of an interrupted press do not count in the next
  // one.
  for (int attempt = 0; attempt < 3 && !kept; ++attempt) {
    SetBuddy("60");
    Press(spin, 5, 3);
    ASSERT_EQ(spin, GetCapture());
    ASSERT_EQ("61", Text(edit_)) << "one step at once";
    PumpFor(700, spin);  // the mouse is held still over the up arrow
    kept = GetCapture() == spin;
    held = std::stoi(Text(edit_));
  }
  ASSERT_TRUE(kept) << "the mouse capture was taken away three times";
  EXPECT_GE(held, 63) << "repeats while held";
  // 700 ms hold 5 whole intervals of 125 ms; with the immediate step to 61 and one step of
  // tolerance the limit is 67.
  EXPECT_LE(held, 61 + 700 / 125 + 1) << "no faster than every 125 ms";
  Release(spin, 5, 3);
  EXPECT_TRUE(GetCapture() == nullptr);
  const std::string released = Text(edit_);
  PumpFor(400, spin);
  EXPECT_EQ(released, Text(edit_)) << "stops when released";
  // KillTimer returns FALSE when there is no such timer, so this proves that the release already
  // removed it.
  EXPECT_FALSE(KillTimer(spin, SPINBUTTON_TIMER)) << "timer 100 is gone";
}

TEST_F(SpinButtonTest, IntervalComesFromTheStyle) {
  // The low style bits set the interval in units of 4 ms: 0x7F is 127, and 127 times 4 is 508.
  HWND spin = MakeSpin("138", 0x7F);  // 508 ms
  SetBuddy("60");
  Press(spin, 5, 3);
  PumpFor(300, spin);
  EXPECT_EQ("61", Text(edit_)) << "no repeat before 508 ms";
  PumpFor(600, spin);
  // If another window took the capture, the repeat has rightly ended and the text may still be
  // "61", so the check applies only to a press that lasted.
  if (GetCapture() == spin) {
    EXPECT_NE("61", Text(edit_)) << "but after it";
  }
  Release(spin, 5, 3);
}

// Timer messages are sent by hand and no message loop runs in between, so real ticks cannot add
// steps. The pointer's place at each tick decides: outside nothing happens, and over the other
// arrow the direction turns, taking 61 back to 60.
TEST_F(SpinButtonTest, LeavingTheControlPausesTheSteps) {
  HWND spin = MakeSpin("138");
  SetBuddy("60");
  Press(spin, 5, 3);
  ASSERT_EQ("61", Text(edit_));
  SendMessageA(spin, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(-5, -5));
  SendMessageA(spin, WM_TIMER, SPINBUTTON_TIMER, 0);
  EXPECT_EQ("61", Text(edit_));
  SendMessageA(spin, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(5, 18));
  SendMessageA(spin, WM_TIMER, SPINBUTTON_TIMER, 0);
  EXPECT_EQ("60", Text(edit_)) << "back over the down arrow";
  SendMessageA(spin, WM_TIMER, 7, 0);  // someone else's timer id
  EXPECT_EQ("60", Text(edit_));
  Release(spin, 5, 18);
  SendMessageA(spin, WM_TIMER, SPINBUTTON_TIMER, 0);
  EXPECT_EQ("60", Text(edit_)) << "no steps once released";
}

TEST_F(SpinButtonTest, LosingTheCaptureStopsTheRepeat) {
  HWND spin = MakeSpin("138");
  SetBuddy("60");
  Press(spin, 5, 3);
  // Taking the capture for the dialog makes Windows notify the spin button that it lost it, with
  // no button-up ever arriving. The capture is then released so that the dialog does not keep it.
  SetCapture(dialog_);
  ReleaseCapture();
  const std::string after = Text(edit_);
  PumpFor(400);
  EXPECT_EQ(after, Text(edit_));
  EXPECT_FALSE(KillTimer(spin, SPINBUTTON_TIMER));
}

// A pixel of the control as it draws itself now.
COLORREF Pixel(HWND hwnd, int x, int y) {
  Picture pic(hwnd, PRF_CLIENT);
  return pic.At(x, y);
}

// Each arrow fills an 11 by 11 cell, so the lower one is checked at the same x with y plus 11. At
// rest the up triangle runs from its apex at 5, 3 to a base on row 7, columns 1 to 9. Pressing
// shifts it by one pixel each way, so the apex moves to 6, 4 and the base's right end to 10, 8.
TEST_F(SpinButtonTest, PaintsRestingAndPressedArrowsInSystemColours) {
  HWND spin = MakeSpin("138");
  SetBuddy("1");
  InvalidateRect(spin, nullptr, FALSE);
  UpdateWindow(spin);
  for (int x : {0, 10})
    for (int y : {0, 10, 11, 21}) EXPECT_NE(kUnpainted, Pixel(spin, x, y)) << x << "," << y;
  // Up arrow at rest: raised face, triangle in window-text colour.
  EXPECT_EQ(Sys(COLOR_BTNHIGHLIGHT), Pixel(spin, 0, 0));
  EXPECT_EQ(Sys(COLOR_BTNHIGHLIGHT), Pixel(spin, 0, 5));
  EXPECT_EQ(Sys(COLOR_BTNSHADOW), Pixel(spin, 10, 5));
  EXPECT_EQ(Sys(COLOR_BTNSHADOW), Pixel(spin, 5, 10));
  EXPECT_EQ(Sys(COLOR_BTNFACE), Pixel(spin, 2, 2));
  EXPECT_EQ(Sys(COLOR_WINDOWTEXT), Pixel(spin, 5, 3));  // apex
  EXPECT_EQ(Sys(COLOR_WINDOWTEXT), Pixel(spin, 1, 7));  // base, 9 wide
  EXPECT_EQ(Sys(COLOR_WINDOWTEXT), Pixel(spin, 9, 7));
  // Down arrow at rest: apex at the bottom.
  EXPECT_EQ(Sys(COLOR_BTNHIGHLIGHT), Pixel(spin, 0, 11));
  EXPECT_EQ(Sys(COLOR_WINDOWTEXT), Pixel(spin, 5, 11 + 7));
  EXPECT_EQ(Sys(COLOR_BTNFACE), Pixel(spin, 5, 11 + 8));

  Press(spin, 5, 3);
  UpdateWindow(spin);
  EXPECT_EQ(Sys(COLOR_BTNSHADOW), Pixel(spin, 0, 0));
  EXPECT_EQ(Sys(COLOR_BTNSHADOW), Pixel(spin, 5, 0));
  EXPECT_EQ(Sys(COLOR_BTNFACE), Pixel(spin, 10, 5));  // no shadow on the right when pressed
  EXPECT_EQ(RGB(128, 0, 0), Pixel(spin, 6, 4));       // triangle moved right and down
  EXPECT_EQ(RGB(128, 0, 0), Pixel(spin, 10, 8));
  EXPECT_EQ(Sys(COLOR_BTNHIGHLIGHT), Pixel(spin, 0, 11));  // the other arrow stays up

  // Dragging with the button held moves the pressed look to the arrow under the pointer, and the
  // first arrow must be drawn raised again.
  SendMessageA(spin, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(5, 18));
  UpdateWindow(spin);
  EXPECT_EQ(Sys(COLOR_BTNHIGHLIGHT), Pixel(spin, 0, 0));
  EXPECT_EQ(Sys(COLOR_BTNSHADOW), Pixel(spin, 0, 11));
  EXPECT_EQ(RGB(128, 0, 0), Pixel(spin, 6, 11 + 4));  // down triangle, base row

  Release(spin, 5, 18);
  UpdateWindow(spin);
  EXPECT_EQ(Sys(COLOR_BTNHIGHLIGHT), Pixel(spin, 0, 11));
  EXPECT_EQ(Sys(COLOR_WINDOWTEXT), Pixel(spin, 5, 11 + 7));
}

TEST_F(SpinButtonTest, PaintsOnScreen) {
  HWND spin = MakeSpin("138");
  Press(spin, 5, 3);
  UpdateWindow(spin);
  HDC dc = GetDC(spin);
  // These are pixels of the real screen, read while the button is held. GetPixel returns
  // CLR_INVALID for a point outside the visible region, which leads to the skip below.
  const COLORREF pressed = GetPixel(dc, 0, 0), resting = GetPixel(dc, 0, 11);
  ReleaseDC(spin, dc);
  Release(spin, 5, 3);
  if (pressed == CLR_INVALID || resting == CLR_INVALID)
    GTEST_SKIP() << "the control is covered by another window";
  EXPECT_EQ(Sys(COLOR_BTNSHADOW), pressed);
  EXPECT_EQ(Sys(COLOR_BTNHIGHLIGHT), resting);
}

TEST_F(SpinButtonTest, PaintsHorizontalArrows) {
  HWND spin = MakeSpin("138", SPIN_HORIZONTAL);
  SetBuddy("1");
  UpdateWindow(spin);
  EXPECT_EQ(Sys(COLOR_WINDOWTEXT), Pixel(spin, 3, 5));       // left apex
  EXPECT_EQ(Sys(COLOR_WINDOWTEXT), Pixel(spin, 11 + 7, 5));  // right apex
  Press(spin, 15, 5);
  UpdateWindow(spin);
  EXPECT_EQ(Sys(COLOR_BTNSHADOW), Pixel(spin, 11, 0));
  // The right arrow's apex rests at 11 + 7, 5 and moves one pixel right and down when pressed.
  EXPECT_EQ(RGB(128, 0, 0), Pixel(spin, 11 + 8, 6));
  EXPECT_EQ(Sys(COLOR_BTNHIGHLIGHT), Pixel(spin, 0, 0));
  Release(spin, 15, 5);
}

// A dialog template built in memory: an edit (item 138) and a spin button
// whose text names it, as the option dialogs have them.
class DialogTemplate {
 public:
  // Writes the header in the order Windows reads it: style, extended style, item count, position,
  // size, then menu, class and title. DS_SETFONT is not set, so no font fields may follow the
  // title.
  DialogTemplate() {
    Align();
    Dword(WS_POPUP | WS_VISIBLE | DS_MODALFRAME);
    Dword(0);
    // An index is kept, not a pointer, because the vector may move its storage as items are added.
    count_ = words_.size();
    Word(0);  // items, filled in by Item
    Word(10);
    Word(10);
    Word(120);
    Word(60);
    Word(0);
    Word(0);
    Text(L"Spin");  // no menu, default class, title
  }
  // Appends one control and raises the count in the header. A class is given either by name in cls
  // or, when cls is null, by its predefined number in atom.
  void Item(DWORD style, short x, short y, short cx, short cy, WORD id, const wchar_t *cls, WORD atom,
            const wchar_t *text) {
    // Windows expects every item to begin on a DWORD boundary, and the texts before it can end on
    // an odd word.
    Align();
    Dword(style | WS_CHILD | WS_VISIBLE);
    Dword(0);
    Word(x);
    Word(y);
    Word(cx);
    Word(cy);
    Word(id);
    if (cls) {
      Text(cls);
    } else {
      // This marker says that a class number follows instead of a name.
      Word(0xFFFF);
      Word(atom);
    }
    Text(text);
    // No creation data for this control.
    Word(0);
    ++words_[count_];
  }
  // The pointer holds only until the next Item call, which may reallocate the words, so all items
  // must be added first.
  const DLGTEMPLATE *Get() const { return reinterpret_cast<const DLGTEMPLATE *>(words_.data()); }

 private:
  void Word(WORD w) { words_.push_back(w); }
  void Dword(DWORD d) {
    // Low word first, as a DWORD lies in memory on Windows.
    Word(LOWORD(d));
    Word(HIWORD(d));
  }
  void Text(const wchar_t *t) {
    for (; *t; ++t) Word(static_cast<WORD>(*t));
    Word(0);
  }
  void Align() {
    // An even number of 16-bit words is a multiple of four bytes.
    if (words_.size() % 2) Word(0);
  }
  std::vector<WORD> words_;
  size_t count_ = 0;
};

INT_PTR CALLBACK PlainDialogProc(HWND, UINT msg, WPARAM, LPARAM) {
  return msg == WM_INITDIALOG ? TRUE : FALSE;
}

TEST_F(SpinButtonTest, WorksInADialogTemplate) {
  DialogTemplate t;
  t.Item(ES_AUTOHSCROLL | WS_BORDER, 10, 10, 40, 12, 138, nullptr, 0x0081, L"60");
  // The text L"138" names the edit above. The 20 by 20 dialog units are again only a request, and
  // the control still ends up 11 by 22 pixels.
  t.Item(0, 52, 10, 20, 20, 139, L"SpinButton", 0, L"138");
  HWND dlg = CreateDialogIndirectParamA(Instance(), t.Get(), Host(), PlainDialogProc, 0);
  ASSERT_TRUE(dlg != nullptr);
  HWND spin = GetDlgItem(dlg, 139);
  ASSERT_TRUE(spin != nullptr);
  RECT r;
  GetClientRect(spin, &r);
  EXPECT_EQ(11, r.right);
  EXPECT_EQ(22, r.bottom);
  Click(spin, 5, 3);
  Click(spin, 5, 3);
  char text[16];
  GetDlgItemTextA(dlg, 138, text, sizeof text);
  EXPECT_STREQ("62", text);
  // A modeless dialog is ended with DestroyWindow; EndDialog is for modal ones.
  DestroyWindow(dlg);
}

}  // namespace
