// The status bar in a real window under Wine: placement, panes, texts,
// alignment, painting, the font from WIN.INI, and the hook on the parent.
#include "controls/statusbar.h"

#include <gtest/gtest.h>

#include "tests/controls/testwindows.h"

#include <cstring>
#include <string>

namespace {

HINSTANCE Instance() {
  return GetModuleHandleA(nullptr);
}

// The parent's own procedure; counts what reaches it through the hook.
int g_parentSizes = 0;
int g_parentDestroys = 0;
// Written by TestParentProc during WM_DESTROY, so a test must clear it before destroying a parent
// and read it afterwards.
bool g_procRestoredAtDestroy = false;
LRESULT CALLBACK TestParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

LRESULT CALLBACK TestParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SIZE: ++g_parentSizes; break;
    case WM_DESTROY:
      ++g_parentDestroys;
      // The window's procedure is compared at the moment the message arrives: it equals
      // TestParentProc only if the hook has already been taken off.
      g_procRestoredAtDestroy =
          GetWindowLongPtrA(hwnd, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(TestParentProc);
      break;
    // DefWindowProc answers 0 to this message, so a reply of 42 proves that it came through here.
    case WM_USER + 5: return 42;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Makes a visible child of the host window; the caller destroys it. The style has no border or
// caption, so the requested size is also the client size, and tests can use 600 and 400 directly
// as client coordinates.
HWND MakeParent(int clientWidth, int clientHeight) {
  static bool registered = false;
  // A class name can be registered only once per process. If registration fails the flag stays
  // false and the next call tries again.
  if (!registered) {
    WNDCLASSA wc;
    std::memset(&wc, 0, sizeof wc);
    wc.lpfnWndProc = TestParentProc;
    wc.hInstance = Instance();
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = "QwTestParent";
    registered = RegisterClassA(&wc) != 0;
  }
  HWND hwnd = CreateWindowExA(0, "QwTestParent", "bar test", WS_CHILD | WS_VISIBLE, 20, 20, clientWidth,
                              clientHeight, Host(), nullptr, Instance(), nullptr);
  Pump();
  return hwnd;
}

// What the bar's numbers should be, worked out independently of it.
struct Expected {
  int gap, height, fontHeight;
};

// Repeats the layout rule with the bar's own font: the gap is half the sizing frame, rounded up,
// and the height is the text height plus four gaps and one pixel. A frame of 4 gives (4 + 1) / 2 =
// 2, and text 13 high then gives 13 + 8 + 1 = 22.
Expected ExpectedMetrics() {
  Expected e;
  e.gap = (GetSystemMetrics(SM_CXFRAME) + 1) / 2;
  HFONT font = StatusBarMakeFont();
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICA tm;
  GetTextMetricsA(dc, &tm);
  // The old font goes back in first, because a font must not be deleted while it is selected into
  // a device context.
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  DeleteObject(font);
  e.fontHeight = tm.tmHeight;
  e.height = tm.tmHeight + 4 * e.gap + 1;
  return e;
}

// Measures in the font the bar uses, so the result can be compared with pane widths and drawn
// pixels.
int TextWidth(const char *text) {
  HFONT font = StatusBarMakeFont();
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size;
  GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  DeleteObject(font);
  return size.cx;
}

// Converts the screen rectangle to the parent's client coordinates. The RECT is passed as two
// points, its top left and bottom right corners.
RECT ChildRect(HWND child) {
  RECT r;
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT *>(&r), 2);
  return r;
}

// The limit is an average of 64 per component. Black text counts, while a middle grey of 128 adds
// up to 384 and does not.
bool IsDark(COLORREF c) {
  return GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 64;
}

// Leftmost and rightmost columns with text-coloured pixels in a box.
void InkColumns(const Picture &pic, const RECT &box, int *first, int *last) {
  *first = -1;
  *last = -1;
  // Both edges of the box are included. Columns go from left to right, so first is set once and
  // last moves on with each inked column; both stay -1 if there is no ink.
  for (int x = box.left; x <= box.right; ++x)
    for (int y = box.top; y <= box.bottom; ++y)
      if (IsDark(pic.At(x, y))) {
        if (*first < 0) *first = x;
        *last = x;
        // One dark pixel is enough to count the column.
        break;
      }
}

// Gives each test a fresh parent with a 600 by 400 client area and the metrics to expect of a bar
// in it. The bar itself is made by the test, directly or through MainBar.
class StatusBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    parent_ = MakeParent(600, 400);
    // A fatal failure here keeps the test body from running with a null parent.
    ASSERT_TRUE(parent_ != nullptr);
    // Measured again for each test, since the font depends on WIN.INI settings that the font test
    // changes.
    metrics_ = ExpectedMetrics();
  }
  void TearDown() override {
    // A test may have destroyed the parent itself.
    if (IsWindow(parent_)) DestroyWindow(parent_);
    Pump();
  }
  // The main window's bar: three panes, the last two centred.
  HWND MainBar() {
    // A null text makes a bar without panes, so the panes added next get the numbers 0, 1 and 2.
    HWND bar = StatusBarCreate(Instance(), parent_, nullptr);
    EXPECT_TRUE(bar != nullptr);
    EXPECT_EQ(1, StatusBarAddPane(parent_, nullptr, 300, -1));
    EXPECT_EQ(1, StatusBarAddPane(parent_, nullptr, 60, -1));
    EXPECT_EQ(1, StatusBarAddPane(parent_, nullptr, 120, -1));
    // The call returns the previous alignment, 0 for a new pane, and reports failure as -1.
    EXPECT_EQ(0, StatusBarSetPaneAlign(parent_, 1, STATUSBAR_ALIGNCENTER));
    EXPECT_EQ(0, StatusBarSetPaneAlign(parent_, 2, STATUSBAR_ALIGNCENTER));
    return bar;
  }
  HWND parent_ = nullptr;
  Expected metrics_;
};

TEST_F(StatusBarTest, SitsAtTheBottomOfItsParent) {
  HWND bar = StatusBarCreate(Instance(), parent_, nullptr);
  ASSERT_TRUE(bar != nullptr);
  char cls[32];
  GetClassNameA(bar, cls, sizeof cls);
  EXPECT_STREQ("StatusBar", cls);
  EXPECT_EQ(parent_, GetParent(bar));
  EXPECT_EQ(bar, StatusBarFind(parent_));
  // The parent carries the bar's handle as a window property, which has to be gone once the bar is
  // destroyed.
  EXPECT_EQ(bar, static_cast<HWND>(GetPropA(parent_, "StatusBar")));
  EXPECT_EQ(metrics_.height, StatusBarHeight(parent_));
  EXPECT_EQ(0, StatusBarPaneCount(parent_));
  RECT r = ChildRect(bar);
  EXPECT_EQ(0, r.left);
  EXPECT_EQ(400 - metrics_.height, r.top);
  EXPECT_EQ(600, r.right);
  EXPECT_EQ(400, r.bottom);
}

TEST_F(StatusBarTest, SecondCreateReturnsTheFirstBar) {
  HWND bar = StatusBarCreate(Instance(), parent_, "one");
  // The existing bar is returned unchanged: the text "two" neither replaces "one" nor adds a pane.
  EXPECT_EQ(bar, StatusBarCreate(Instance(), parent_, "two"));
  EXPECT_EQ(1, StatusBarPaneCount(parent_));
  char buf[16];
  // The count passed leaves out the terminating null, so a buffer of 16 bytes is given as 15.
  EXPECT_EQ(3, StatusBarGetPaneText(parent_, 0, buf, 15));
  EXPECT_STREQ("one", buf);
}

TEST_F(StatusBarTest, FirstTextMakesAPaneSizedToIt) {
  ASSERT_TRUE(StatusBarCreate(Instance(), parent_, "Ready") != nullptr);
  ASSERT_EQ(1, StatusBarPaneCount(parent_));
  RECT pane;
  ASSERT_EQ(1, StatusBarGetPaneRect(parent_, 0, &pane));
  EXPECT_EQ(metrics_.gap, pane.left);
  // A pane sized from its text is three gaps wider than the text: with a gap of 2 and text 30
  // wide, the pane is 36 wide.
  EXPECT_EQ(TextWidth("Ready") + 3 * metrics_.gap, pane.right - pane.left);

  // An empty text is treated like a null one: the bar is made, but no pane.
  HWND other = MakeParent(300, 200);
  ASSERT_TRUE(StatusBarCreate(Instance(), other, "") != nullptr);
  EXPECT_EQ(0, StatusBarPaneCount(other));
  DestroyWindow(other);
}

TEST_F(StatusBarTest, RefusedWithoutAParentWindow) {
  EXPECT_TRUE(StatusBarCreate(Instance(), nullptr, "x") == nullptr);
  // The handle is not null but no longer names a window, which must be refused as well.
  HWND gone = MakeParent(100, 100);
  DestroyWindow(gone);
  EXPECT_TRUE(StatusBarCreate(Instance(), gone, "x") == nullptr);
  EXPECT_TRUE(StatusBarFind(nullptr) == nullptr);
  EXPECT_TRUE(StatusBarFind(gone) == nullptr);
}

TEST_F(StatusBarTest, OperationsWithoutABarDoNothing) {
  // Filled beforehand to show that a failed read still leaves an empty string in the buffer.
  char buf[8] = "junk";
  RECT r;
  // Covers a live window that has no bar and a null parent. Calls for which 0 is a real answer,
  // such as a pane count or an alignment, report failure as -1; the others return 0.
  for (HWND p : {parent_, static_cast<HWND>(nullptr)}) {
    EXPECT_EQ(0, StatusBarAddPane(p, "x", 10, -1));
    EXPECT_EQ(0, StatusBarRemovePane(p, 0));
    EXPECT_EQ(0, StatusBarSetPaneText(p, "x", 0));
    EXPECT_EQ(0, StatusBarGetPaneText(p, 0, buf, 7));
    EXPECT_STREQ("", buf);
    EXPECT_EQ(-1, StatusBarSetPaneAlign(p, 0, 1));
    EXPECT_EQ(-1, StatusBarGetPaneAlign(p, 0));
    EXPECT_EQ(-1, StatusBarPaneCount(p));
    EXPECT_EQ(-1, StatusBarHeight(p));
    EXPECT_EQ(0, StatusBarSetSimpleText(p, "x"));
    EXPECT_EQ(0, StatusBarGetPaneRect(p, 0, &r));
  }
}

TEST_F(StatusBarTest, MainWindowPaneGeometry) {
  MainBar();
  const int g = metrics_.gap;
  // The first pane starts one gap in, and neighbours are two gaps apart. With a gap of 2 the panes
  // span 2 to 302, 306 to 366 and 370 to 490.
  const int spans[3][2] = {
      {g, g + 300}, {g + 300 + 2 * g, g + 360 + 2 * g}, {g + 360 + 4 * g, g + 480 + 4 * g}};
  for (int i = 0; i < 3; ++i) {
    RECT r;
    ASSERT_EQ(1, StatusBarGetPaneRect(parent_, i, &r));
    EXPECT_EQ(spans[i][0], r.left) << i;
    EXPECT_EQ(spans[i][1], r.right) << i;
    EXPECT_EQ(g + 1, r.top) << i;
    EXPECT_EQ(metrics_.height - g, r.bottom) << i;
  }
  EXPECT_EQ(0, StatusBarGetPaneAlign(parent_, 0));
  EXPECT_EQ(1, StatusBarGetPaneAlign(parent_, 1));
  EXPECT_EQ(1, StatusBarGetPaneAlign(parent_, 2));
  // Literal coordinates are compared only where the system's frame width and font give these
  // metrics; elsewhere the formulas above have to do.
  if (g == 2 && metrics_.fontHeight == 13) {
    RECT r;
    StatusBarGetPaneRect(parent_, 2, &r);
    EXPECT_EQ(370, r.left);
    EXPECT_EQ(490, r.right);
  }
}

TEST_F(StatusBarTest, PanesAddedRemovedAndRefused) {
  MainBar();
  EXPECT_EQ(0, StatusBarAddPane(parent_, nullptr, -1, -1));  // no width, no text
  EXPECT_EQ(0, StatusBarAddPane(parent_, "", -1, -1));
  EXPECT_EQ(3, StatusBarPaneCount(parent_));
  // A position past the end appends, so with three panes the new one gets number 3, not 5.
  EXPECT_EQ(1, StatusBarAddPane(parent_, "at five", 40, 5));
  char buf[16];
  EXPECT_EQ(7, StatusBarGetPaneText(parent_, 3, buf, 15));
  EXPECT_STREQ("at five", buf);
  // Fills numbers 4 to 9, which brings the bar to its limit of ten panes.
  for (int i = 4; i < 10; ++i) ASSERT_EQ(1, StatusBarAddPane(parent_, "x", 5, -1)) << i;
  EXPECT_EQ(0, StatusBarAddPane(parent_, "eleventh", 5, -1));
  EXPECT_EQ(10, StatusBarPaneCount(parent_));

  RECT before, after;
  StatusBarGetPaneRect(parent_, 3, &before);
  // The panes behind the removed one move down by one number and left by its width and two gaps.
  // Old pane 3 becomes pane 2 and, with a gap of 2, moves 60 + 4 = 64 pixels.
  EXPECT_EQ(1, StatusBarRemovePane(parent_, 1));
  // Number 9 was the last pane before the removal and is now out of range.
  EXPECT_EQ(0, StatusBarRemovePane(parent_, 9));
  EXPECT_EQ(9, StatusBarPaneCount(parent_));
  StatusBarGetPaneRect(parent_, 2, &after);
  EXPECT_EQ(before.left - 60 - 2 * metrics_.gap, after.left);
  EXPECT_EQ(before.right - before.left, after.right - after.left);
}

TEST_F(StatusBarTest, PaneTextsAndAlignment) {
  MainBar();
  EXPECT_EQ(1, StatusBarSetPaneText(parent_, "C:\\JOKES.DBF", 0));
  EXPECT_EQ(1, StatusBarSetPaneText(parent_, "Modified", 1));
  EXPECT_EQ(0, StatusBarSetPaneText(parent_, "x", 3));
  EXPECT_EQ(0, StatusBarSetPaneText(parent_, "x", -1));
  char buf[64];
  EXPECT_EQ(12, StatusBarGetPaneText(parent_, 0, buf, 63));
  EXPECT_STREQ("C:\\JOKES.DBF", buf);
  // A limit of 4 copies four characters and then the null; the result is the number copied, not
  // the full length of "Modified".
  EXPECT_EQ(4, StatusBarGetPaneText(parent_, 1, buf, 4));
  EXPECT_STREQ("Modi", buf);
  EXPECT_EQ(0, StatusBarGetPaneText(parent_, 2, buf, 63));
  EXPECT_EQ(1, StatusBarSetPaneText(parent_, "", 1));
  EXPECT_EQ(0, StatusBarGetPaneText(parent_, 1, buf, 63));

  // Returns the earlier centre alignment, 1. The value 6 is not refused but kept as 2.
  EXPECT_EQ(1, StatusBarSetPaneAlign(parent_, 2, 6));
  EXPECT_EQ(2, StatusBarGetPaneAlign(parent_, 2));
  EXPECT_EQ(-1, StatusBarSetPaneAlign(parent_, 3, 1));
  EXPECT_EQ(-1, StatusBarGetPaneAlign(parent_, -1));
}

TEST_F(StatusBarTest, PaintsSunkenFramesAndEdges) {
  HWND bar = MainBar();
  Picture pic(bar);
  RECT p;
  StatusBarGetPaneRect(parent_, 1, &p);
  const int midY = (p.top + p.bottom) / 2;
  const int midX = (p.left + p.right) / 2;
  // The bar has a black line in row 0 and a white one in row 1, above the panes.
  EXPECT_EQ(RGB(0, 0, 0), pic.At(100, 0));
  EXPECT_EQ(RGB(255, 255, 255), pic.At(100, 1));
  EXPECT_EQ(Sys(COLOR_BTNSHADOW), pic.At(p.left, midY));
  EXPECT_EQ(Sys(COLOR_BTNSHADOW), pic.At(midX, p.top));
  // The highlight edges lie on the right and bottom coordinates themselves, so a pane covers one
  // column and one row more than the usual exclusive RECT.
  EXPECT_EQ(Sys(COLOR_BTNHIGHLIGHT), pic.At(p.right, midY));
  EXPECT_EQ(Sys(COLOR_BTNHIGHLIGHT), pic.At(midX, p.bottom));
  EXPECT_EQ(Sys(COLOR_BTNFACE), pic.At(midX, midY));        // inside, no text
  EXPECT_EQ(Sys(COLOR_BTNFACE), pic.At(p.left - 1, midY));  // between panes
  // The panes end at 490 with a gap of 2, which leaves column 595 in the bare part of the bar.
  EXPECT_EQ(Sys(COLOR_BTNFACE), pic.At(595, midY));         // right of the last pane
  EXPECT_EQ(Sys(COLOR_BTNFACE), pic.At(100, metrics_.height - 1));
}

TEST_F(StatusBarTest, PaintsOnScreen) {
  HWND bar = MainBar();
  InvalidateRect(bar, nullptr, TRUE);
  // Paints at once instead of waiting for the message loop, so the pixels can be read straight
  // away.
  UpdateWindow(bar);
  RECT p;
  StatusBarGetPaneRect(parent_, 0, &p);
  HDC dc = GetDC(bar);
  const COLORREF top = GetPixel(dc, 100, 0);
  const COLORREF frame = GetPixel(dc, p.left, (p.top + p.bottom) / 2);
  ReleaseDC(bar, dc);
  // GetPixel gives CLR_INVALID for a point outside the clipping region. That says nothing about
  // the painting, so the test is skipped instead of failed.
  if (top == CLR_INVALID || frame == CLR_INVALID) GTEST_SKIP() << "the bar is covered by another window";
  EXPECT_EQ(RGB(0, 0, 0), top);
  EXPECT_EQ(Sys(COLOR_BTNSHADOW), frame);
}

TEST_F(StatusBarTest, TextIsDrawnWithThePaneAlignment) {
  HWND bar = MainBar();
  StatusBarSetPaneText(parent_, "WWW", 0);
  RECT p;
  StatusBarGetPaneRect(parent_, 0, &p);
  const int g = metrics_.gap;
  // Leaves out the frame, so that its edges cannot be taken for text.
  RECT inside = {p.left + 1, p.top + 1, p.right - 1, p.bottom - 1};
  const int textWidth = TextWidth("WWW");
  struct Case {
    int align;
    // The text area is the pane less one gap on each side. For a pane from 2 to 302, a gap of 2
    // and text 40 wide, centred text starts at 2 + 2 + (300 - 4 - 40) / 2 = 132.
    int expectFirst;
  } cases[] = {
      {STATUSBAR_ALIGNLEFT, p.left + g},
      {STATUSBAR_ALIGNCENTER, p.left + g + (p.right - p.left - 2 * g - textWidth) / 2},
      {STATUSBAR_ALIGNRIGHT, p.right - g - textWidth},
  };
  for (const auto &c : cases) {
    StatusBarSetPaneAlign(parent_, 0, c.align);
    Picture pic(bar);
    int first, last;
    InkColumns(pic, inside, &first, &last);
    ASSERT_GE(first, 0) << "no text drawn, alignment " << c.align;
    // The measured width includes blank columns beside the letters, so the first ink may lie a few
    // pixels from the computed start.
    EXPECT_NEAR(c.expectFirst, first, 3) << "alignment " << c.align;
    EXPECT_LE(last - first, textWidth) << "alignment " << c.align;
  }
}

// Columns of a box where anything other than the button face is drawn.
int DrawnWidth(const Picture &pic, const RECT &box) {
  int first = -1, last = -1;
  for (int x = box.left; x <= box.right; ++x)
    for (int y = box.top; y <= box.bottom; ++y)
      if (pic.At(x, y) != Sys(COLOR_BTNFACE)) {
        if (first < 0) first = x;
        last = x;
        break;
      }
  // Measures from the first drawn column to the last, blanks between letters included; an empty
  // box gives 0.
  return first < 0 ? 0 : last - first + 1;
}

// A path such as C:\R&D\JOKES.DBF is shown as it is: an ampersand is a
// character, not a mnemonic prefix that hides itself and underlines the next.
TEST_F(StatusBarTest, AmpersandsAreShownAsThemselves) {
  HWND bar = MainBar();
  RECT p;
  StatusBarGetPaneRect(parent_, 0, &p);
  RECT inside = {p.left + 1, p.top + 1, p.right - 1, p.bottom - 1};
  // Starts at row 2, below the black and white lines, which would otherwise count as drawn across
  // the full width.
  RECT wide = {0, 2, 599, metrics_.height - 1};
  // Drawn, "W&W" reaches nearer its own width than that of "WW".
  const int enough = (TextWidth("W&W") + TextWidth("WW")) / 2;
  // The threshold lies halfway between both widths: for 40 and 30 it is 35. If they were nearly
  // equal, a swallowed ampersand could still pass.
  ASSERT_GT(TextWidth("W&W"), TextWidth("WW") + 2);

  StatusBarSetPaneText(parent_, "W&W", 0);
  {
    Picture pic(bar);
    EXPECT_GE(DrawnWidth(pic, inside), enough) << "pane text";
  }
  StatusBarSetSimpleText(parent_, "W&W");
  {
    Picture pic(bar);
    EXPECT_GE(DrawnWidth(pic, wide), enough) << "simple text";
  }
}

TEST_F(StatusBarTest, SimpleTextHidesThePanes) {
  HWND bar = MainBar();
  StatusBarSetPaneText(parent_, "WWW", 0);
  RECT p;
  StatusBarGetPaneRect(parent_, 1, &p);
  const int midY = (p.top + p.bottom) / 2;
  RECT wide = {0, 2, 599, metrics_.height - 1};
  int first, last;

  // An empty string and a null differ here: the empty one blanks the bar, while null ends simple
  // mode and shows the panes again.
  EXPECT_EQ(1, StatusBarSetSimpleText(parent_, ""));
  {
    Picture pic(bar);
    EXPECT_EQ(Sys(COLOR_BTNFACE), pic.At(p.left, midY));
    InkColumns(pic, wide, &first, &last);
    EXPECT_EQ(-1, first) << "a blank bar shows no text";
  }
  EXPECT_EQ(1, StatusBarSetSimpleText(parent_, "WWW"));
  {
    Picture pic(bar);
    InkColumns(pic, wide, &first, &last);
    // Simple text starts two gaps from the left edge.
    EXPECT_NEAR(2 * metrics_.gap, first, 3);
    EXPECT_EQ(Sys(COLOR_BTNFACE), pic.At(p.left, midY));
  }
  EXPECT_EQ(1, StatusBarSetSimpleText(parent_, nullptr));
  {
    Picture pic(bar);
    EXPECT_EQ(Sys(COLOR_BTNSHADOW), pic.At(p.left, midY));
  }
  // Simple mode changes only what is painted; the panes and their texts are still there
  // afterwards.
  EXPECT_EQ(3, StatusBarPaneCount(parent_));
  char buf[8];
  EXPECT_EQ(3, StatusBarGetPaneText(parent_, 0, buf, 7));
}

TEST_F(StatusBarTest, ChangesRepaintWhatTheyChange) {
  HWND bar = MainBar();
  RECT pane, update;
  StatusBarGetPaneRect(parent_, 1, &pane);
  // Clears what is already waiting to be painted, so the update rectangle read next comes from the
  // one call under test. This is repeated before the later steps.
  ValidateRect(bar, nullptr);
  StatusBarSetPaneText(parent_, "Modified", 1);
  ASSERT_TRUE(GetUpdateRect(bar, &update, FALSE));
  EXPECT_EQ(pane.left, update.left);
  EXPECT_EQ(pane.top, update.top);
  // The right and bottom frame lines lie on the pane's own right and bottom coordinates, so the
  // exclusive update rectangle must reach one pixel further to repaint them.
  EXPECT_EQ(pane.right + 1, update.right);
  EXPECT_EQ(pane.bottom + 1, update.bottom);

  ValidateRect(bar, nullptr);
  StatusBarSetPaneAlign(parent_, 2, STATUSBAR_ALIGNRIGHT);
  StatusBarGetPaneRect(parent_, 2, &pane);
  ASSERT_TRUE(GetUpdateRect(bar, &update, FALSE));
  EXPECT_EQ(pane.left, update.left);
  EXPECT_EQ(pane.right + 1, update.right);

  ValidateRect(bar, nullptr);
  StatusBarSetPaneText(parent_, "x", 7);  // refused: nothing to repaint
  EXPECT_FALSE(GetUpdateRect(bar, &update, FALSE));

  // A new pane invalidates the whole bar, unlike a change to an existing pane.
  StatusBarAddPane(parent_, "more", -1, -1);
  ASSERT_TRUE(GetUpdateRect(bar, &update, FALSE));
  RECT client;
  GetClientRect(bar, &client);
  EXPECT_TRUE(EqualRect(&client, &update));
}

TEST_F(StatusBarTest, FollowsTheParentWhenResized) {
  HWND bar = MainBar();
  RECT paneBefore;
  StatusBarGetPaneRect(parent_, 2, &paneBefore);
  const int sizesBefore = g_parentSizes;
  // Only the size changes; SWP_NOMOVE makes the two zeros before it ignored. The resulting WM_SIZE
  // has to move the bar and still reach TestParentProc, which counts it.
  SetWindowPos(parent_, nullptr, 0, 0, 800, 300, SWP_NOMOVE | SWP_NOZORDER);
  Pump();
  EXPECT_GT(g_parentSizes, sizesBefore) << "the parent's own procedure still gets WM_SIZE";
  RECT client;
  GetClientRect(parent_, &client);
  RECT r = ChildRect(bar);
  EXPECT_EQ(0, r.left);
  EXPECT_EQ(client.bottom - metrics_.height, r.top);
  EXPECT_EQ(client.right, r.right);
  EXPECT_EQ(client.bottom, r.bottom);
  RECT paneAfter;
  StatusBarGetPaneRect(parent_, 2, &paneAfter);
  // Panes are laid out from the left, so a wider bar does not move them.
  EXPECT_EQ(paneBefore.left, paneAfter.left);
  EXPECT_EQ(paneBefore.right, paneAfter.right);
}

TEST_F(StatusBarTest, HooksTheParentWithTwoAtomProperties) {
  const LONG_PTR original = GetWindowLongPtrA(parent_, GWLP_WNDPROC);
  ASSERT_EQ(reinterpret_cast<LONG_PTR>(TestParentProc), original);
  MainBar();
  EXPECT_EQ(reinterpret_cast<LONG_PTR>(SUBCLASSPARENTWNDPROC), GetWindowLongPtrA(parent_, GWLP_WNDPROC));
  HookAtomPair pair = StatusBarHookAtoms();
  // One property name is the other spelled backwards, and each has its own global atom.
  EXPECT_EQ(GlobalFindAtomA("kooHrabsutatS"), pair.reversed);
  EXPECT_EQ(GlobalFindAtomA("StatusBarHook"), pair.name);
  ASSERT_TRUE(HookAtomsValid(pair));
  HANDLE low = GetPropA(parent_, "kooHrabsutatS");
  HANDLE high = GetPropA(parent_, "StatusBarHook");
  ASSERT_TRUE(low != nullptr);
  ASSERT_TRUE(high != nullptr);
  // The previous procedure's 32-bit address is split over the two properties: the reversed name
  // holds the low word, the plain name the high word. For 0x00401234 these are 0x1234 and 0x0040.
  const ULONG_PTR kept =
      MAKELONG(LOWORD(reinterpret_cast<ULONG_PTR>(low)), LOWORD(reinterpret_cast<ULONG_PTR>(high)));
  EXPECT_EQ(static_cast<ULONG_PTR>(original), kept);
  EXPECT_EQ(42, SendMessageA(parent_, WM_USER + 5, 0, 0)) << "messages reach the parent's own procedure";
}

// Global atoms are shared by every program on the Wine server.  Every test
// program that makes a status bar holds the ctest lock "statusbar_atoms", so
// while this one runs no other program holds the bar's atoms.
bool BarAtomsUnused() {
  // Looking an atom up does not add a reference, so this check leaves the counts as they are.
  return GlobalFindAtomA("StatusBarHook") == 0 && GlobalFindAtomA("kooHrabsutatS") == 0;
}

TEST_F(StatusBarTest, ParentDestructionUnhooksAndReleasesTheAtoms) {
  ASSERT_TRUE(BarAtomsUnused()) << "no other program holds the bar's atoms";
  HWND bar = MainBar();
  const int destroysBefore = g_parentDestroys;
  // Cleared first, so a true left by an earlier parent's destruction cannot pass for this one.
  g_procRestoredAtDestroy = false;
  DestroyWindow(parent_);
  EXPECT_EQ(destroysBefore + 1, g_parentDestroys);
  EXPECT_TRUE(g_procRestoredAtDestroy) << "the previous procedure is back before WM_DESTROY reaches it";
  // Windows destroys child windows together with their parent.
  EXPECT_FALSE(IsWindow(bar));
  EXPECT_TRUE(BarAtomsUnused()) << "both atoms are deleted again";
}

TEST_F(StatusBarTest, DestroyingTheBarUnhooksItsParent) {
  ASSERT_TRUE(BarAtomsUnused()) << "no other program holds the bar's atoms";
  HWND bar = MainBar();
  // Here the parent lives on, so the hook, the three properties and the atoms must all go with the
  // bar.
  DestroyWindow(bar);
  EXPECT_EQ(reinterpret_cast<LONG_PTR>(TestParentProc), GetWindowLongPtrA(parent_, GWLP_WNDPROC));
  EXPECT_TRUE(GetPropA(parent_, "StatusBar") == nullptr);
  EXPECT_TRUE(GetPropA(parent_, "StatusBarHook") == nullptr);
  EXPECT_TRUE(GetPropA(parent_, "kooHrabsutatS") == nullptr);
  EXPECT_TRUE(StatusBarFind(parent_) == nullptr);
  EXPECT_EQ(-1, StatusBarHeight(parent_));
  EXPECT_TRUE(BarAtomsUnused()) << "both atoms are deleted again";
  // A new bar can be made on the same parent.
  EXPECT_TRUE(StatusBarCreate(Instance(), parent_, "again") != nullptr);
  EXPECT_EQ(1, StatusBarPaneCount(parent_));
}

// Differs from the procedure hooked first, so a second hook that took effect would show in the
// parent's window procedure.
LRESULT CALLBACK OtherProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

TEST_F(StatusBarTest, HookTwiceWithTheSameNameIsRefused) {
  // Hooks under a name of its own without making a bar, so the hook functions are tested alone.
  HookAtomPair first = HookParent(parent_, SUBCLASSPARENTWNDPROC, "TestHook");
  ASSERT_TRUE(HookAtomsValid(first));
  // Kept to compare later: a refused second hook must not overwrite the saved address, or the
  // original procedure would be lost.
  HANDLE low = GetPropA(parent_, "kooHtseT");
  HANDLE high = GetPropA(parent_, "TestHook");
  HookAtomPair second = HookParent(parent_, OtherProc, "TestHook");
  EXPECT_FALSE(HookAtomsValid(second));
  EXPECT_EQ(0, second.reversed);
  EXPECT_EQ(0, second.name);
  EXPECT_EQ(reinterpret_cast<LONG_PTR>(SUBCLASSPARENTWNDPROC), GetWindowLongPtrA(parent_, GWLP_WNDPROC));
  EXPECT_EQ(low, GetPropA(parent_, "kooHtseT"));
  EXPECT_EQ(high, GetPropA(parent_, "TestHook"));

  // CallHookedProc finds the previous procedure through the properties named by the pair; 42 shows
  // that it reached TestParentProc.
  EXPECT_EQ(42, CallHookedProc(parent_, WM_USER + 5, 0, 0, first));
  UnhookParent(parent_, first);
  EXPECT_EQ(reinterpret_cast<LONG_PTR>(TestParentProc), GetWindowLongPtrA(parent_, GWLP_WNDPROC));
  EXPECT_TRUE(GetPropA(parent_, "TestHook") == nullptr);
  // The refused call gave its atoms back, so the one unhook frees them.
  EXPECT_EQ(0, GlobalFindAtomA("TestHook"));
  EXPECT_EQ(0, GlobalFindAtomA("kooHtseT"));
  // Without the properties the message goes to DefWindowProc.
  EXPECT_EQ(0, CallHookedProc(parent_, WM_USER + 5, 0, 0, first));
  UnhookParent(parent_, first);  // a second unhook changes nothing
  EXPECT_EQ(reinterpret_cast<LONG_PTR>(TestParentProc), GetWindowLongPtrA(parent_, GWLP_WNDPROC));
}

TEST(HookAtoms, NamesOfOneToFortyCharacters) {
  HookAtomPair none = HookAtoms("");
  EXPECT_FALSE(HookAtomsValid(none));
  EXPECT_FALSE(HookAtomsValid(HookAtoms(nullptr)));
  // This name has 41 + 1 = 42 characters and is over the limit.
  EXPECT_FALSE(HookAtomsValid(HookAtoms(std::string(41, 'a').append("b").c_str())));
  // Exactly 40 characters, with a different last one, so that the reversed name can be told from
  // the plain one.
  std::string forty = std::string(39, 'q') + "z";
  HookAtomPair pair = HookAtoms(forty.c_str());
  ASSERT_TRUE(HookAtomsValid(pair));
  char name[64];
  GlobalGetAtomNameA(pair.reversed, name, sizeof name);
  EXPECT_EQ(std::string("z") + std::string(39, 'q'), name);
  GlobalGetAtomNameA(pair.name, name, sizeof name);
  EXPECT_EQ(forty, name);
  // Global atoms are counted and outlive the process that added them, so the test has to give back
  // both.
  GlobalDeleteAtom(pair.reversed);
  GlobalDeleteAtom(pair.name);
}

// WIN.INI [Desktop] gives the bar's font; the keys are put back afterwards.
class StatusBarFontTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // A null value deletes the key, so later tests get the default font. TearDown also runs after
    // a failed assertion in the test.
    WriteProfileStringA("Desktop", "StatusBarFaceHeight", nullptr);
    WriteProfileStringA("Desktop", "StatusBarFaceName", nullptr);
  }
  // Returns the face the system really selected, which can differ from the one asked for when that
  // is not installed.
  static std::string Face(HFONT font) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    char face[LF_FACESIZE] = "";
    GetTextFaceA(dc, sizeof face, face);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return face;
  }
  // An installed face other than the default one.
  static int CALLBACK OnFace(const LOGFONTA *lf, const TEXTMETRICA *, DWORD, LPARAM data) {
    std::string *found = reinterpret_cast<std::string *>(data);
    // A leading @ marks the vertical-writing variant of a face.
    if (lf->lfFaceName[0] != '@' && std::strcmp(lf->lfFaceName, "MS Sans Serif") != 0 &&
        lf->lfCharSet == ANSI_CHARSET) {
      *found = lf->lfFaceName;
      // Zero ends the enumeration at the first match; 1 asks for the next face.
      return 0;
    }
    return 1;
  }
  // Returns an empty string if no other face is found, which the caller must check.
  static std::string OtherFace() {
    std::string found;
    HDC dc = GetDC(nullptr);
    LOGFONTA want;
    std::memset(&want, 0, sizeof want);
    // The face name stays empty, which asks for all faces in this character set.
    want.lfCharSet = ANSI_CHARSET;
    EnumFontFamiliesExA(dc, &want, reinterpret_cast<FONTENUMPROCA>(OnFace), reinterpret_cast<LPARAM>(&found),
                        0);
    ReleaseDC(nullptr, dc);
    return found;
  }
  // Reads back the attributes the font was created with, not those of the font that was matched to
  // them.
  static LOGFONTA Logical(HFONT font) {
    LOGFONTA lf;
    GetObjectA(font, sizeof lf, &lf);
    return lf;
  }
};

TEST_F(StatusBarFontTest, DefaultsAndDesktopKeys) {
  HDC dc = GetDC(nullptr);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);

  HFONT font = StatusBarMakeFont();
  LOGFONTA lf = Logical(font);
  // A negative height sets the character height without internal leading. At 96 dpi, 8 points give
  // 768 / -72, cut to -10.
  EXPECT_EQ(dpi * 8 / -72, lf.lfHeight);
  EXPECT_STREQ("MS Sans Serif", lf.lfFaceName);
  EXPECT_EQ(400, lf.lfWeight);
  EXPECT_EQ(ANSI_CHARSET, lf.lfCharSet);
  EXPECT_EQ(VARIABLE_PITCH | FF_SWISS, lf.lfPitchAndFamily);
  EXPECT_FALSE(lf.lfItalic || lf.lfUnderline || lf.lfStrikeOut);
  DeleteObject(font);

  const std::string other = OtherFace();
  ASSERT_FALSE(other.empty());
  WriteProfileStringA("Desktop", "StatusBarFaceHeight", "20");
  WriteProfileStringA("Desktop", "StatusBarFaceName", other.c_str());
  font = StatusBarMakeFont();
  lf = Logical(font);
  EXPECT_EQ(dpi * 20 / -72, lf.lfHeight);
  EXPECT_EQ(other, lf.lfFaceName);
  // The name was taken from the installed faces, so the selected face must match it too, not just
  // the request.
  EXPECT_EQ(other, Face(font));
  DeleteObject(font);

  // Zero, a negative size, one too large and a word that is no number all fall back to 8 points.
  for (const char *unusable : {"0", "-3", "500", "big"}) {
    WriteProfileStringA("Desktop", "StatusBarFaceHeight", unusable);
    font = StatusBarMakeFont();
    EXPECT_EQ(dpi * 8 / -72, Logical(font).lfHeight) << unusable;
    DeleteObject(font);
  }
  WriteProfileStringA("Desktop", "StatusBarFaceHeight", "20");
  // Worked out while the key still says 20, because the bar made next reads the same setting.
  const int bigHeight = ExpectedMetrics().height;
  HWND parent = MakeParent(400, 300);
  ASSERT_TRUE(StatusBarCreate(Instance(), parent, nullptr) != nullptr);
  EXPECT_EQ(bigHeight, StatusBarHeight(parent));
  DestroyWindow(parent);
  WriteProfileStringA("Desktop", "StatusBarFaceHeight", nullptr);
  // With the key gone the bar is lower again, which shows that the setting made the difference.
  EXPECT_LT(ExpectedMetrics().height, bigHeight);
}

}  // namespace
