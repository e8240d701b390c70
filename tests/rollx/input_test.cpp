// Keys, focus, enabling and the sunken frame of the Rollx control.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/rollx/testparent.h"

static int SelectionNotices(const TestParent &p, size_t from) {
  int n = 0;
  for (size_t k = from; k < p.events.size(); ++k) {
    const Event &e = p.events[k];
    if (e.msg == WM_COMMAND && HIWORD(e.wParam) == LBN_SELCHANGE && LOWORD(e.wParam) == 160 &&
        (HWND)e.lParam == p.control)
      ++n;
  }
  return n;
}

TEST(Keys, HomeSelectsTheFirstRowAndNotifiesWithoutTheNotifyStyle) {
  TestParent p(1000);
  p.CreateControl(WS_VSCROLL, 10);
  p.Start();
  p.Scroll(SB_THUMBPOSITION, 40);
  size_t mark = p.Mark();
  p.Key(VK_HOME);
  EXPECT_EQ(p.Top(), 0);
  EXPECT_EQ(p.Selection(), 0);
  EXPECT_EQ(p.ListSelection(), 0);
  EXPECT_EQ(SelectionNotices(p, mark), 1);
}

TEST(Keys, LineAndPageKeysMoveTheSelection) {
  TestParent p(1000);
  p.CreateControl(WS_VSCROLL, 10);
  p.Start();
  p.Key(VK_HOME);
  struct Step {
    UINT vk;
    LONG selection;
    LONG top;
    int position;
  } steps[] = {
      {VK_DOWN, 1, 0, 1},     {VK_DOWN, 2, 0, 2},     {VK_DOWN, 3, 0, 3}, {VK_DOWN, 4, 0, 4},
      {VK_NEXT, 13, 4, 9},                            // from the middle: scrolls s = 4 rows, selection + 9
      {VK_NEXT, 22, 13, 9},                           // from the bottom: a window less one
      {VK_DOWN, 23, 14, 9},                           // bottom row: one step, stays at the bottom
      {VK_UP, 22, 14, 8},     {VK_PRIOR, 13, 13, 0},  // from position 8: scrolls 10 - 8 - 1 = 1 row, selection - 9
      {VK_PRIOR, 4, 4, 0},                            // from the top: a window less one
      {VK_UP, 3, 3, 0},                               // top row: one step up
      {VK_END, 999, 990, 9},  {VK_DOWN, 999, 990, 9},  // last row of the list: nothing changes
      {VK_NEXT, 999, 990, 9}, {VK_HOME, 0, 0, 0},     {VK_UP, 0, 0, 0},   {VK_PRIOR, 0, 0, 0},
  };
  for (const Step &s : steps) {
    p.Key(s.vk);
    EXPECT_EQ(p.Selection(), s.selection) << s.vk << " -> " << s.selection;
    EXPECT_EQ(p.Top(), s.top) << s.vk << " -> " << s.selection;
    EXPECT_EQ(p.ListSelection(), s.position) << s.vk << " -> " << s.selection;
  }
}

TEST(Keys, WithoutSelectionArrowsDoNothingButStillNotify) {
  TestParent p(1000);
  p.CreateControl(WS_VSCROLL, 10);
  p.Start();
  size_t mark = p.Mark();
  for (UINT vk : {VK_DOWN, VK_UP, VK_NEXT, VK_PRIOR}) {
    p.Key(vk);
    EXPECT_EQ(p.Selection(), -1);
    EXPECT_EQ(p.ListSelection(), -1);
    EXPECT_EQ(p.Top(), 0);
  }
  EXPECT_EQ(SelectionNotices(p, mark), 4);
  EXPECT_EQ(p.RowRequests(mark), 0);
}

TEST(Keys, SelectionOutOfViewIsBroughtBackFirst) {
  TestParent p(1000);
  p.CreateControl(WS_VSCROLL, 10);
  p.Start();
  p.Send(VLM_SELECTROW, VLQ_ROWAT, 3);
  for (int i = 0; i < 3; ++i) p.Scroll(SB_PAGEDOWN);
  ASSERT_EQ(p.ListSelection(), -1);
  p.Key(VK_DOWN);
  EXPECT_EQ(p.Selection(), 4);
  EXPECT_EQ(p.Top(), 4);
  EXPECT_EQ(p.ListSelection(), 0);
  for (int i = 0; i < 3; ++i) p.Scroll(SB_PAGEDOWN);
  p.Key(VK_NEXT);
  EXPECT_EQ(p.Selection(), 13);
  EXPECT_EQ(GetFocus(), p.List());
}

TEST(Keys, SelectionOutOfViewNearTheEndMovesFromItsRow) {
  // Brought back near the end, the selected row lands below the top; the
  // keys move from that row.
  struct Case {
    UINT vk;
    LONG selection;
  } cases[] = {
      {VK_DOWN, 998},
      {VK_UP, 996},
      {VK_NEXT, 999},
      {VK_PRIOR, 988},
  };
  for (const Case &c : cases) {
    TestParent p(1000);
    p.CreateControl(WS_VSCROLL, 10);
    p.Start();
    p.Send(VLM_SELECTROW, VLQ_LASTROW, 0);
    p.Send(VLM_SELECTROW, VLQ_ROWBEFORE, 999);
    p.Send(VLM_SELECTROW, VLQ_ROWBEFORE, 998);
    ASSERT_EQ(p.Selection(), 997);
    p.Scroll(SB_TOP);
    ASSERT_EQ(p.ListSelection(), -1);
    p.Key(c.vk);
    EXPECT_EQ(p.Selection(), c.selection) << c.vk;
  }
}

TEST(Keys, ParentMayTakeTheKeysFirst) {
  TestParent p(1000);
  p.CreateControl(WS_VSCROLL | VLBS_WANTKEYBOARDINPUT, 10);
  p.Start();
  p.vkeyAnswer = -2;
  size_t mark = p.Mark();
  p.Key(VK_HOME);
  p.Key(VK_END);
  EXPECT_EQ(p.Selection(), -1);
  EXPECT_EQ(p.Top(), 0);
  EXPECT_EQ(SelectionNotices(p, mark), 0);
  ASSERT_EQ(p.Count(WM_VKEYTOITEM, mark), 2);
  for (size_t k = mark; k < p.events.size(); ++k)
    if (p.events[k].msg == WM_VKEYTOITEM) {
      EXPECT_EQ((HWND)p.events[k].lParam, p.control);
      UINT vk = LOWORD(p.events[k].wParam);
      EXPECT_TRUE(vk == VK_HOME || vk == VK_END);
    }

  p.vkeyAnswer = -1;  // the parent's default: the control moves
  p.Key(VK_END);
  EXPECT_EQ(p.Selection(), 999);

  mark = p.Mark();
  SendMessageA(p.List(), WM_CHAR, 'r', 0);
  ASSERT_EQ(p.Count(WM_CHARTOITEM, mark), 1);
  for (size_t k = mark; k < p.events.size(); ++k)
    if (p.events[k].msg == WM_CHARTOITEM) {
      EXPECT_EQ((HWND)p.events[k].lParam, p.control);
      EXPECT_EQ(LOWORD(p.events[k].wParam), 'r');
    }
}

TEST(Keys, WithoutKeyboardStyleTheParentIsNotAsked) {
  TestParent p(1000);
  p.CreateControl(WS_VSCROLL, 10);
  p.Start();
  p.Key(VK_HOME);
  // The row window's own answer to a character: the next row in view
  // that starts with it.
  SendMessageA(p.List(), WM_CHAR, 'r', 0);
  EXPECT_EQ(p.Count(WM_VKEYTOITEM), 0);
  EXPECT_EQ(p.Count(WM_CHARTOITEM), 0);
  EXPECT_EQ(p.Selection(), 1);
}

TEST(Focus, NoSelectionParksOnTheFrameUntilAKey) {
  TestParent p(1000);
  p.CreateControl(WS_VSCROLL, 10);
  p.Start();
  SetFocus(p.control);
  EXPECT_EQ(GetFocus(), p.control);
  // The first key press moves the focus into the rows, where arrows do
  // nothing until Home selects a row.
  SendMessageA(p.control, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(GetFocus(), p.List()) << "control " << p.control << " parent " << p.hwnd;
  EXPECT_EQ(p.Selection(), -1);
  SendMessageA(GetFocus(), WM_KEYDOWN, VK_HOME, 0);
  EXPECT_EQ(p.Selection(), 0);
  EXPECT_EQ(GetFocus(), p.List());
}

TEST(Focus, ClickOnTheParkedFrameGoesToTheRows) {
  int cy = TestParent::SystemRowHeight();
  TestParent p(1000);
  p.CreateControl(WS_VSCROLL, 10);
  p.Start();
  SetFocus(p.control);
  ASSERT_EQ(GetFocus(), p.control);
  SendMessageA(p.control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 2 * cy + 2));
  SendMessageA(p.List(), WM_LBUTTONUP, 0, MAKELPARAM(5, 2 * cy + 2));
  EXPECT_EQ(GetFocus(), p.List());
  EXPECT_EQ(p.Selection(), 2);
}

TEST(Focus, ParkedWhileTheSelectionIsAwayUnparkedWhenBack) {
  TestParent p(1000);
  p.CreateControl(WS_VSCROLL, 10);
  p.Start();
  SetFocus(p.List());
  p.Key(VK_HOME);
  p.Key(VK_DOWN);
  ASSERT_EQ(GetFocus(), p.List());
  p.Scroll(SB_LINEDOWN);
  p.Scroll(SB_LINEDOWN);  // row 1 leaves at the top
  EXPECT_EQ(p.ListSelection(), -1);
  EXPECT_EQ(GetFocus(), p.control);
  p.Scroll(SB_LINEUP);  // and comes back
  EXPECT_EQ(p.ListSelection(), 0);
  EXPECT_EQ(GetFocus(), p.List());
  p.Scroll(SB_BOTTOM);
  EXPECT_EQ(GetFocus(), p.control);
  p.Scroll(SB_TOP);
  EXPECT_EQ(GetFocus(), p.List());
  EXPECT_EQ(p.Selection(), 1);
}

TEST(Focus, ReloadLeavesTheFocusWhereTheUserPutIt) {
  TestParent p(1000);
  p.CreateControl(WS_VSCROLL, 10);
  HWND edit = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 300, 20, 100, 20, p.hwnd,
                              (HMENU)5, GetModuleHandleA(nullptr), nullptr);
  p.Start();
  SetFocus(p.List());
  p.Key(VK_HOME);
  SetFocus(edit);
  ASSERT_EQ(GetFocus(), edit);
  p.Send(VLM_RELOAD);
  p.Scroll(SB_PAGEDOWN);
  p.Send(VLM_SELECTROW, VLQ_ROWAT, 500);
  EXPECT_EQ(GetFocus(), edit);
}

TEST(Enable, RowWindowFollowsTheFrame) {
  TestParent p(100);
  p.CreateControl(WS_VSCROLL, 10);
  p.Start();
  EnableWindow(p.control, FALSE);
  EXPECT_FALSE(IsWindowEnabled(p.List()));
  EnableWindow(p.control, TRUE);
  EXPECT_TRUE(IsWindowEnabled(p.List()));
}

TEST(Redraw, NestedOffAndOnKeepTheRowsComplete) {
  TestParent p(1000);
  p.CreateControl(WS_VSCROLL, 10);
  p.Start();
  p.Send(WM_SETREDRAW, FALSE);
  p.Send(WM_SETREDRAW, FALSE);
  p.Scroll(SB_PAGEDOWN);
  p.Send(WM_SETREDRAW, TRUE);
  p.Scroll(SB_PAGEDOWN);
  p.Send(WM_SETREDRAW, TRUE);
  EXPECT_EQ(p.Top(), 20);
  EXPECT_EQ(p.RowText(0), "Row 20");
  EXPECT_EQ(p.RowCount(), 10);
}

TEST(Paint, SunkenFrameOnTheParent) {
  const COLORREF background = RGB(0, 128, 0);
  for (bool sunken : {true, false}) {
    TestParent p(100);
    p.CreateControl(WS_VSCROLL | (sunken ? VLBS_SUNKEN : 0), 10);
    p.Start();
    RedrawWindow(p.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    RECT r;
    GetWindowRect(p.control, &r);
    MapWindowPoints(nullptr, p.hwnd, (POINT *)&r, 2);
    HDC dc = GetDC(p.hwnd);
    COLORREF outerTop = GetPixel(dc, r.left + 5, r.top - 1);
    COLORREF outerLeft = GetPixel(dc, r.left - 1, r.top + 5);
    COLORREF outerRight = GetPixel(dc, r.right, r.top + 5);
    COLORREF outerBottom = GetPixel(dc, r.left + 5, r.bottom);
    COLORREF innerTop = GetPixel(dc, r.left + 5, r.top);
    COLORREF innerLeft = GetPixel(dc, r.left, r.top + 5);
    COLORREF innerRight = GetPixel(dc, r.right - 1, r.top + 5);
    COLORREF innerBottom = GetPixel(dc, r.left + 5, r.bottom - 1);
    ReleaseDC(p.hwnd, dc);
    if (sunken) {
      EXPECT_EQ(outerTop, GetSysColor(COLOR_BTNSHADOW));
      EXPECT_EQ(outerLeft, GetSysColor(COLOR_BTNSHADOW));
      EXPECT_EQ(outerRight, GetSysColor(COLOR_BTNHIGHLIGHT));
      EXPECT_EQ(outerBottom, GetSysColor(COLOR_BTNHIGHLIGHT));
      EXPECT_EQ(innerTop, GetSysColor(COLOR_WINDOWFRAME));
      EXPECT_EQ(innerLeft, GetSysColor(COLOR_WINDOWFRAME));
      EXPECT_EQ(innerRight, GetSysColor(COLOR_BTNFACE));
      EXPECT_EQ(innerBottom, GetSysColor(COLOR_BTNFACE));
      EXPECT_NE(outerTop, background);
      EXPECT_NE(outerTop, outerBottom);
    } else {
      EXPECT_EQ(outerTop, background);
      EXPECT_EQ(outerRight, background);
    }
  }
}

TEST(Paint, SunkenFrameOnAParentThatClipsItsChildren) {
  // The main window clips its children; the inner ring on the control's
  // own border pixels must show all the same.
  TestParent p(100);
  SetWindowLongA(p.hwnd, GWL_STYLE, GetWindowLongA(p.hwnd, GWL_STYLE) | WS_CLIPCHILDREN);
  p.CreateControl(WS_VSCROLL | VLBS_SUNKEN, 10);
  p.Start();
  RedrawWindow(p.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  RECT r;
  GetWindowRect(p.control, &r);
  HDC dc = GetWindowDC(p.control);
  int w = r.right - r.left, h = r.bottom - r.top;
  EXPECT_EQ(GetPixel(dc, 5, 0), GetSysColor(COLOR_WINDOWFRAME));
  EXPECT_EQ(GetPixel(dc, 0, 5), GetSysColor(COLOR_WINDOWFRAME));
  EXPECT_EQ(GetPixel(dc, w - 1, 5), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(GetPixel(dc, 5, h - 1), GetSysColor(COLOR_BTNFACE));
  ReleaseDC(p.control, dc);
}

TEST(Paint, RowWindowColoursAreNotAskedOfTheParent) {
  TestParent p(100);
  p.CreateControl(WS_VSCROLL, 10);
  p.Start();
  RedrawWindow(p.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  EXPECT_EQ(p.Count(WM_CTLCOLORLISTBOX), 0);
  // The row window's own default colours paint its rows.
  RECT rc;
  SendMessageA(p.List(), LB_GETITEMRECT, 1, (LPARAM)&rc);
  HDC dc = GetDC(p.List());
  EXPECT_EQ(GetPixel(dc, rc.right - 3, rc.top + 1), GetSysColor(COLOR_WINDOW));
  ReleaseDC(p.List(), dc);
}

// Real mouse input, as the system delivers it: absolute moves and the left
// button, in screen coordinates.
static void MouseTo(POINT pt) {
  INPUT in = {};
  in.type = INPUT_MOUSE;
  in.mi.dx = (LONG)((pt.x * 65536LL + GetSystemMetrics(SM_CXSCREEN) - 1) / GetSystemMetrics(SM_CXSCREEN));
  in.mi.dy = (LONG)((pt.y * 65536LL + GetSystemMetrics(SM_CYSCREEN) - 1) / GetSystemMetrics(SM_CYSCREEN));
  in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  SendInput(1, &in, sizeof in);
  PumpMessages(30);
}

static void Button(bool down) {
  INPUT in = {};
  in.type = INPUT_MOUSE;
  in.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
  SendInput(1, &in, sizeof in);
  PumpMessages(30);
}

static POINT InRow(const TestParent &p, int row, int dy = 0) {
  int cy = TestParent::SystemRowHeight();
  POINT pt = {40, row * cy + cy / 2 + dy};
  ClientToScreen(p.List(), &pt);
  return pt;
}

// Pressing on the bottom row and dragging below it, or on the top row and
// dragging above it, scrolls the list row by row while the button is held,
// also when the pointer moves further out; the row at that edge is selected.
TEST(Mouse, HeldBeyondAnEdgeScrollsWithRealInput) {
  struct Case {
    const char *name;
    LONG start;   // top row before
    int row;      // pressed on
    int beyond;   // rows beyond the edge the pointer is dragged to, then twice as far
    int edgeRow;  // the selected position while scrolling
  } cases[] = {
      {"below from the bottom row", 0, 9, 2, 9},
      {"above from the top row", 500, 0, -2, 0},
  };
  for (const Case &c : cases) {
    TestParent p(1000);
    p.CreateControl(WS_VSCROLL, 10);
    p.Start();
    if (c.start) p.Send(VLM_SCROLLTOROW, 0, c.start);
    ASSERT_EQ(p.Top(), c.start);
    LONG moved = 0;
    // Another program taking the foreground ends a capture; try again then.
    for (int attempt = 0; attempt < 3 && moved < 6; ++attempt) {
      SetForegroundWindow(Host());
      PumpMessages(50);
      LONG before = p.Top();
      MouseTo(InRow(p, c.row));
      Button(true);
      ASSERT_EQ(p.ListSelection(), c.row) << c.name;
      int cy = TestParent::SystemRowHeight();
      int edge = c.row == 0 ? -cy / 2 : cy / 2;  // from the row's middle to its outer edge
      MouseTo(InRow(p, c.row, edge + c.beyond * cy));
      // The scroll steps at the control's timer; a loaded machine delivers
      // its ticks late, so each phase waits up to 3 s for its rows.
      for (int i = 0; i < 120 && std::labs(p.Top() - before) < 3; ++i) PumpMessages(25);
      LONG midway = std::labs(p.Top() - before);
      MouseTo(InRow(p, c.row, edge + 2 * c.beyond * cy));  // further out: the scroll goes on
      for (int i = 0; i < 120 && std::labs(p.Top() - before) < midway + 3; ++i) PumpMessages(25);
      EXPECT_EQ(p.ListSelection(), c.edgeRow) << c.name;
      EXPECT_EQ(p.Selection(), p.Top() + c.edgeRow) << c.name;
      Button(false);
      moved = std::labs(p.Top() - before);
    }
    SaveScreenshot(p.control, std::string("drag-scrolled-") + (c.row ? "down" : "up"));
    EXPECT_GE(moved, 6) << c.name;
    EXPECT_EQ(GetCapture(), nullptr) << c.name;
    // Released: the scrolling stops.
    LONG top = p.Top();
    PumpMessages(200);
    EXPECT_EQ(p.Top(), top) << c.name;
  }
}
