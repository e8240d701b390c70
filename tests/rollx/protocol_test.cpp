// The message protocol between the Rollx control, its client and its parent.
#include <gtest/gtest.h>

#include <cstring>

#include "testparent.h"

TEST(Protocol, NothingIsAskedBeforeStart) {
  TestParent p(1000);
  ASSERT_NE(p.CreateControl(WS_VSCROLL, 10), nullptr);
  EXPECT_EQ(p.Send(VLM_GETTOTAL), -2);
  EXPECT_EQ(p.RowCount(), 0);
  for (const Event &e : p.events) EXPECT_FALSE(e.msg >= VLQ_FINDMATCH && e.msg <= VLQ_ROWATPERCENT) << e.msg;
  EXPECT_EQ(p.Send(VLM_START), 0);
  EXPECT_EQ(p.Send(VLM_GETTOTAL), 1000);
  EXPECT_EQ(p.RowCount(), 10);
  EXPECT_EQ(p.Selection(), -1);
  // Every request names the asking control.
  for (const Event &e : p.events) {
    if (e.msg >= VLQ_FINDMATCH && e.msg <= VLQ_ROWATPERCENT) {
      EXPECT_EQ(e.req.wCtlId, 160);
    }
  }
  // The first row is asked with a cleared record, the next ones from it.
  ASSERT_GE(p.events.size(), 3u);
  EXPECT_EQ(p.events[0].msg, (UINT)VLQ_TOTAL);
  EXPECT_EQ(p.events[1].msg, (UINT)VLQ_FIRSTROW);
  EXPECT_EQ(p.events[1].req.lIndex, 0);
  EXPECT_EQ(p.events[1].req.dwRowData, 0u);
  EXPECT_EQ(p.events[1].req.lpszRowText, nullptr);
  EXPECT_EQ(p.events[2].msg, (UINT)VLN_ALLDROPPED);
  EXPECT_EQ(p.RowText(0), "Row 0");
  EXPECT_EQ(SendMessageA(p.List(), LB_GETITEMDATA, 3, 0), (LRESULT)TestParent::DataOf(3));
}

TEST(Protocol, RefusedFirstRowShowsNothing) {
  TestParent p(1000);
  p.refuseFirst = true;
  p.CreateControl(WS_VSCROLL, 10);
  p.Start();
  EXPECT_EQ(p.RowCount(), 0);
  EXPECT_EQ(p.Selection(), -1);
  EXPECT_EQ(p.Count(VLN_ALLDROPPED), 0);
}

TEST(Protocol, NoRowsFitNoRowsAsked) {
  int cy = TestParent::SystemRowHeight();
  TestParent p(1000);
  p.CreateControl(WS_VSCROLL | VLBS_NOINTEGRALHEIGHT, 0, cy / 2 - 2);
  EXPECT_EQ(p.Send(VLM_GETVISIBLEROWS), 0);
  p.Start();
  EXPECT_EQ(p.RowRequests(), 0);
  EXPECT_EQ(p.Count(VLQ_TOTAL), 1);
}

TEST(Protocol, SelectRowModes) {
  TestParent p(1000);
  p.CreateControl(WS_VSCROLL, 10);
  p.Start();
  struct Case {
    int mode;
    LONG key;
    LRESULT result;
    LONG selection;
    LONG top;
  } cases[] = {
      {VLQ_ROWAT, 4, 0, 4, 0},
      {VLQ_ROWAFTER, 4, 0, 5, 0},
      {VLQ_ROWBEFORE, 5, 0, 4, 0},
      {VLQ_ROWAFTER, 9, 0, 10, 1},    // bottom row: one step down
      {VLQ_ROWBEFORE, 1, 0, 0, 0},    // top row: one step up
      {VLQ_ROWAT, 500, 0, 500, 500},  // out of view: refilled from the key
      {VLQ_LASTROW, 0, 0, 999, 990},
      {VLQ_FIRSTROW, 0, 0, 0, 0},
      {VLQ_ROWBEFORE, 0, -1, 0, 0},  // nothing before the first row
      {-1, 7, 0, 0, 0},              // INDEX keying: nothing
      {VLQ_ROWAT, 5000, -1, 0, 0},   // no such row
  };
  for (const Case &c : cases) {
    EXPECT_EQ(p.Send(VLM_SELECTROW, (WPARAM)c.mode, c.key), c.result) << c.mode << " " << c.key;
    EXPECT_EQ(p.Selection(), c.selection) << c.mode << " " << c.key;
    EXPECT_EQ(p.Top(), c.top) << c.mode << " " << c.key;
  }
  EXPECT_EQ(p.ListSelection(), 0);
  EXPECT_EQ(p.Send(VLM_SELECTROW, VLQ_ROWAT, -1), -1);  // clears, whatever the mode
  EXPECT_EQ(p.Selection(), -1);
  EXPECT_EQ(p.ListSelection(), -1);
}

TEST(Protocol, ValueKeyingSpeaksInDataValues) {
  TestParent p(1000);
  p.byValue = true;
  p.CreateControl(WS_VSCROLL | VLBS_BYVALUE, 10);
  p.Start();
  EXPECT_EQ(p.Send(VLM_GETTOTAL), 1000);
  LONG d500 = (LONG)TestParent::DataOf(500);
  EXPECT_EQ(p.Send(VLM_SELECTROW, VLQ_ROWAT, d500), 0);
  EXPECT_EQ(p.Selection(), d500);
  EXPECT_EQ(p.Top(), d500);  // first visible: its data value
  EXPECT_EQ(p.Send(VLM_SELECTROW, VLQ_ROWAFTER, d500), 0);
  EXPECT_EQ(p.Selection(), (LONG)TestParent::DataOf(501));
  EXPECT_EQ(p.Send(VLM_SELECTROW, (WPARAM)-1, d500), 0);  // removes the highlight only
  EXPECT_EQ(p.ListSelection(), -1);
  EXPECT_EQ(p.Selection(), (LONG)TestParent::DataOf(501));
  // Row text of a row out of view, by data value.
  char buf[64] = "";
  VLBREQUEST r = {};
  r.dwRowData = TestParent::DataOf(42);
  r.lpszRowText = buf;
  EXPECT_EQ(p.Send(VLM_GETROWTEXT, 0, (LPARAM)&r), 6);
  EXPECT_STREQ(buf, "Row 42");
}

TEST(Protocol, RowTextOutOfViewIsAskedInViewIsNot) {
  TestParent p(1000);
  p.CreateControl(WS_VSCROLL, 10);
  p.Start();
  char buf[64] = "";
  VLBREQUEST r = {};
  r.lIndex = 123;
  r.lpszRowText = buf;
  size_t mark = p.Mark();
  EXPECT_EQ(p.Send(VLM_GETROWTEXT, 0, (LPARAM)&r), 7);
  EXPECT_STREQ(buf, "Row 123");
  ASSERT_EQ(p.events.size(), mark + 1);
  EXPECT_EQ(p.events[mark].msg, (UINT)VLQ_ROWTEXT);
  EXPECT_EQ(p.events[mark].req.lIndex, 123);
  EXPECT_EQ(p.events[mark].req.dwRowData, 123u);

  mark = p.Mark();
  r.lIndex = 4;
  EXPECT_EQ(p.Send(VLM_GETROWTEXT, 0, (LPARAM)&r), 5);
  EXPECT_STREQ(buf, "Row 4");
  EXPECT_EQ(p.Send(VLM_GETROWTEXTLENGTH, 0, (LPARAM)&r), 5);
  EXPECT_EQ(p.Send(VLM_GETROWDATA, 0, (LPARAM)&r), (LRESULT)TestParent::DataOf(4));
  RECT rc = {};
  r.lpszRowText = (LPSTR)&rc;
  EXPECT_NE(p.Send(VLM_GETROWRECT, 0, (LPARAM)&r), -1);
  EXPECT_EQ(rc.top, 4 * TestParent::SystemRowHeight());
  EXPECT_EQ(p.events.size(), mark);

  r.lIndex = 777;
  EXPECT_EQ(p.Send(VLM_GETROWTEXTLENGTH, 0, (LPARAM)&r), 7);  // the parent's return value
  EXPECT_EQ(p.Send(VLM_GETROWDATA, 0, (LPARAM)&r), (LRESULT)TestParent::DataOf(777));
  EXPECT_EQ(p.Send(VLM_GETROWRECT, 0, (LPARAM)&r), -1);
  EXPECT_EQ(p.Send(VLM_SETROWDATA, 0, (LPARAM)&r), -1);
  r.lIndex = 5000;
  EXPECT_EQ(p.Send(VLM_GETROWDATA, 0, (LPARAM)&r), -1);
  r.lpszRowText = buf;
  EXPECT_EQ(p.Send(VLM_GETROWTEXT, 0, (LPARAM)&r), -1);
}

TEST(Protocol, ScrollToRowAtTheTopRefills) {
  TestParent p(1000);
  p.CreateControl(WS_VSCROLL, 10);
  p.Start();
  size_t mark = p.Mark();
  EXPECT_EQ(p.Send(VLM_SCROLLTOROW, 0, 0), 1);
  EXPECT_EQ(p.Count(VLQ_ROWAT, mark), 1);
  EXPECT_EQ(p.Count(VLN_ALLDROPPED, mark), 1);
  EXPECT_EQ(p.Top(), 0);
  mark = p.Mark();
  EXPECT_EQ(p.Send(VLM_SCROLLTOROW, 0, 6), 1);  // in view: six single steps
  EXPECT_EQ(p.Top(), 6);
  EXPECT_EQ(p.Count(VLQ_ROWAFTER, mark), 6);
  EXPECT_EQ(p.Count(VLN_ALLDROPPED, mark), 0);
  EXPECT_EQ(p.Send(VLM_SCROLLTOROW, 0, 4000), -1);
  EXPECT_EQ(p.Top(), 6);
}

TEST(Protocol, FindPassesTheSearchArgument) {
  TestParent p(1000);
  p.CreateControl(WS_VSCROLL, 10);
  p.Start();
  const char *what = "Row 321";
  VLBREQUEST r = {};
  r.lpSearchArg = (DWORD)(UINT_PTR)what;
  r.lIndex = 17;
  r.dwRowData = 18;
  size_t mark = p.Mark();
  EXPECT_EQ(p.Send(VLM_FINDROW, 0, (LPARAM)&r), 321);
  ASSERT_GT(p.events.size(), mark);
  EXPECT_EQ(p.events[mark].msg, (UINT)VLQ_FINDMATCH);
  EXPECT_EQ(p.events[mark].req.lpSearchArg, r.lpSearchArg);
  EXPECT_EQ(p.events[mark].req.lIndex, 17);
  EXPECT_EQ(p.events[mark].req.dwRowData, 18u);
  EXPECT_EQ(p.events[mark].req.lpszRowText, nullptr);
  EXPECT_EQ(p.Top(), 0);  // finding alone moves nothing

  mark = p.Mark();
  EXPECT_EQ(p.Send(VLM_FINDROWEXACT, 0, (LPARAM)&r), 321);
  EXPECT_EQ(p.events[mark].msg, (UINT)VLQ_FINDEXACT);

  EXPECT_EQ(p.Send(VLM_FINDANDSELECT, 0, (LPARAM)&r), 321);
  EXPECT_EQ(p.Top(), 321);
  EXPECT_EQ(p.ListSelection(), 0);
  EXPECT_EQ(p.Selection(), 321);

  r.lpSearchArg = (DWORD)(UINT_PTR) "nothing";
  EXPECT_EQ(p.Send(VLM_FINDANDSELECT, 0, (LPARAM)&r), -1);
  EXPECT_EQ(p.Selection(), 321);
}

TEST(Protocol, ReloadAndRefresh) {
  TestParent p(1000);
  p.CreateControl(WS_VSCROLL, 10);
  p.Start();
  p.Send(VLM_SELECTROW, VLQ_ROWAT, 400);
  p.Send(VLM_SCROLLFORWARD, 0);
  ASSERT_EQ(p.Top(), 410);

  p.total = 2000;  // the list grew: refresh keeps the place
  size_t mark = p.Mark();
  EXPECT_EQ(p.Send(VLM_REFRESH), 1);
  EXPECT_EQ(p.Send(VLM_GETTOTAL), 2000);
  EXPECT_EQ(p.Top(), 410);
  EXPECT_EQ(p.Selection(), 400);
  EXPECT_EQ(p.Count(VLQ_ROWAT, mark), 1);
  EXPECT_EQ(p.events[mark + 1].req.lIndex, 410);

  p.total = 415;  // shrank below the window's end: back-filled
  EXPECT_EQ(p.Send(VLM_REFRESH), 1);
  EXPECT_EQ(p.Top(), 405);
  EXPECT_EQ(p.RowText(9), "Row 414");

  p.total = 300;  // shrank below the top row: its end is shown
  EXPECT_EQ(p.Send(VLM_REFRESH), 1);
  EXPECT_EQ(p.Top(), 290);

  p.total = 5;
  EXPECT_EQ(p.Send(VLM_REFRESH), 1);
  EXPECT_EQ(p.Top(), 0);
  EXPECT_EQ(p.RowCount(), 5);

  p.total = 0;
  EXPECT_EQ(p.Send(VLM_REFRESH), 1);
  EXPECT_EQ(p.RowCount(), 0);
  EXPECT_EQ(p.Selection(), -1);

  p.total = 1000;
  p.Send(VLM_SELECTROW, VLQ_ROWAT, 3);
  mark = p.Mark();
  EXPECT_EQ(p.Send(VLM_RELOAD), 0);
  EXPECT_EQ(p.Count(VLN_ALLDROPPED, mark), 2);  // before emptying, and the refill's own
  EXPECT_EQ(p.Top(), 0);
  EXPECT_EQ(p.Selection(), -1);
  EXPECT_EQ(p.RowCount(), 10);
}

TEST(Protocol, RefusedTotalTurnsToValueKeyingForGood) {
  TestParent p(50);
  p.CreateControl(WS_VSCROLL, 10);
  p.Start();
  EXPECT_EQ(p.Send(VLM_GETTOTAL), 50);
  p.refuseTotal = true;
  p.byValue = true;
  p.Send(VLM_RELOAD);
  EXPECT_EQ(p.Send(VLM_GETTOTAL), -1);
  EXPECT_EQ((DWORD)p.Top(), TestParent::DataOf(0));
  p.refuseTotal = false;  // answered again: the count is back, the keying stays
  EXPECT_EQ(p.Send(VLM_REFRESH), 1);
  EXPECT_EQ(p.Send(VLM_GETTOTAL), 50);
  p.Send(VLM_SELECTROW, VLQ_ROWAT, (LPARAM)TestParent::DataOf(7));
  EXPECT_EQ(p.Selection(), (LONG)TestParent::DataOf(7));
}

TEST(Protocol, NotificationsAreForwardedOnlyWithNotify) {
  int cy = TestParent::SystemRowHeight();
  for (bool notify : {false, true}) {
    TestParent p(100);
    p.CreateControl(WS_VSCROLL | (notify ? VLBS_NOTIFY : 0), 10);
    p.Start();
    size_t mark = p.Mark();
    SendMessageA(p.List(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 2 * cy + 1));
    SendMessageA(p.List(), WM_LBUTTONUP, 0, MAKELPARAM(5, 2 * cy + 1));
    SendMessageA(p.List(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 2 * cy + 1));
    SendMessageA(p.List(), WM_LBUTTONUP, 0, MAKELPARAM(5, 2 * cy + 1));
    EXPECT_EQ(p.Selection(), 2);  // the click's selection change is noted either way
    bool sawDouble = false;
    for (size_t k = mark; k < p.events.size(); ++k) {
      const Event &e = p.events[k];
      if (e.msg != WM_COMMAND) continue;
      EXPECT_EQ(LOWORD(e.wParam), 160);
      EXPECT_EQ((HWND)e.lParam, p.control);
      if (HIWORD(e.wParam) == LBN_DBLCLK) sawDouble = true;
    }
    EXPECT_EQ(sawDouble, notify);
  }
}

TEST(Protocol, OwnerDrawRowsCarryDataValues) {
  TestParent p(100);
  p.measureHeight = 20;
  p.CreateControl(WS_VSCROLL | VLBS_OWNERDRAWFIXED, 0, 200);
  EXPECT_EQ(p.Send(VLM_GETROWHEIGHT), 20);
  EXPECT_EQ(p.Send(VLM_GETVISIBLEROWS), 10);
  p.Start();
  ASSERT_EQ(p.RowCount(), 10);
  EXPECT_EQ(SendMessageA(p.List(), LB_GETITEMDATA, 3, 0), (LRESULT)TestParent::DataOf(3));
  size_t mark = p.Mark();
  InvalidateRect(p.List(), nullptr, TRUE);
  UpdateWindow(p.List());
  int draws = 0;
  for (size_t k = mark; k < p.events.size(); ++k) {
    const Event &e = p.events[k];
    if (e.msg == WM_DRAWITEM) ++draws;
  }
  EXPECT_GE(draws, 10);
  bool sawMeasure = false;
  for (const Event &e : p.events)
    if (e.msg == WM_MEASUREITEM) {
      sawMeasure = true;
      EXPECT_EQ(e.wParam, 160u);
    }
  EXPECT_TRUE(sawMeasure);
}

TEST(Protocol, OwnerDrawWithStringsCarriesTextAndData) {
  TestParent p(100);
  p.measureHeight = 18;
  p.CreateControl(WS_VSCROLL | VLBS_OWNERDRAWFIXED | VLBS_HASSTRINGS, 0, 180);
  p.Start();
  EXPECT_EQ(p.RowText(2), "Row 2");
  EXPECT_EQ(SendMessageA(p.List(), LB_GETITEMDATA, 2, 0), (LRESULT)TestParent::DataOf(2));
}

// Records what the parent's WM_DRAWITEM receives.
static DRAWITEMSTRUCT g_lastDraw;
static LRESULT CALLBACK DrawRecorder(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_DRAWITEM) g_lastDraw = *(DRAWITEMSTRUCT *)l;
  WNDPROC old = (WNDPROC)GetPropA(h, "old");
  return CallWindowProcA(old, h, m, w, l);
}

TEST(Protocol, DrawItemIsEditedForTheParent) {
  TestParent p(100);
  p.measureHeight = 20;
  p.CreateControl(WS_VSCROLL | VLBS_OWNERDRAWFIXED, 0, 200);
  p.Start();
  SetPropA(p.hwnd, "old", (HANDLE)GetWindowLongPtrA(p.hwnd, GWLP_WNDPROC));
  SetWindowLongPtrA(p.hwnd, GWLP_WNDPROC, (LONG_PTR)DrawRecorder);
  g_lastDraw = {};
  InvalidateRect(p.List(), nullptr, TRUE);
  UpdateWindow(p.List());
  EXPECT_EQ(g_lastDraw.CtlType, (UINT)ODT_LISTBOX);
  EXPECT_EQ(g_lastDraw.CtlID, 160u);
  EXPECT_EQ(g_lastDraw.hwndItem, p.control);
  EXPECT_EQ(g_lastDraw.itemData, TestParent::DataOf(g_lastDraw.itemID));
  SetWindowLongPtrA(p.hwnd, GWLP_WNDPROC, (LONG_PTR)GetPropA(p.hwnd, "old"));
  RemovePropA(p.hwnd, "old");
}

TEST(Protocol, HorizontalExtentShowsAndHidesTheBar) {
  TestParent p(100);
  p.CreateControl(WS_VSCROLL, 10);
  p.Start();
  EXPECT_EQ(p.Send(VLM_GETVISIBLEROWS), 10);
  size_t mark = p.Mark();
  p.Send(VLM_SETSCROLLWIDTH, 1000);
  EXPECT_TRUE(GetWindowLongA(p.List(), GWL_STYLE) & WS_HSCROLL);
  EXPECT_EQ(p.Send(VLM_GETSCROLLWIDTH), 1000);
  // The bar takes room from the rows: those no longer fitting are dropped.
  int cy = TestParent::SystemRowHeight();
  LONG rows = (10 * cy + 2 - GetSystemMetrics(SM_CYHSCROLL)) / cy;
  ASSERT_LT(rows, 10);
  EXPECT_EQ(p.Send(VLM_GETVISIBLEROWS), rows);
  EXPECT_EQ(p.RowCount(), rows);
  EXPECT_EQ((LONG)p.Dropped(mark).size(), 10 - rows);
  EXPECT_EQ(p.Dropped(mark).front(), 9);
  // The bar stays while the rows change under it.
  p.Scroll(SB_PAGEDOWN);
  p.Scroll(SB_LINEDOWN);
  EXPECT_TRUE(GetWindowLongA(p.List(), GWL_STYLE) & WS_HSCROLL);
  EXPECT_EQ(p.RowCount(), rows);
  EXPECT_EQ(p.Top(), rows + 1);
  SendMessageA(p.List(), WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 120), 0);
  EXPECT_EQ(GetScrollPos(p.List(), SB_HORZ), 120);
  p.Send(VLM_SETSCROLLWIDTH, 50);
  EXPECT_FALSE(GetWindowLongA(p.List(), GWL_STYLE) & WS_HSCROLL);
  EXPECT_EQ(p.Send(VLM_GETVISIBLEROWS), 10);
  EXPECT_EQ(p.RowCount(), 10);
}

TEST(Protocol, TabStopsAndRowHeightPassThrough) {
  TestParent p(100);
  p.CreateControl(WS_VSCROLL | VLBS_USETABSTOPS, 10);
  p.Start();
  INT tabs[3] = {40, 80, 120};
  EXPECT_EQ(p.Send(VLM_SETTABS, 3, (LPARAM)tabs), TRUE);
  EXPECT_EQ(p.Send(VLM_GETROWHEIGHT), TestParent::SystemRowHeight());
  // A list box message the control does not know goes to the row window.
  EXPECT_EQ(p.Send(LB_GETCOUNT), 10);
  EXPECT_EQ(p.Send(LB_GETTOPINDEX), 0);
}

TEST(Protocol, RowHeightFromTheFont) {
  TestParent p(1000);
  p.CreateControl(WS_VSCROLL | VLBS_NOINTEGRALHEIGHT, 10);
  p.Start();
  int cy = TestParent::SystemRowHeight();
  HFONT big = CreateFontA(-(cy * 2), 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Tahoma");
  size_t mark = p.Mark();
  p.Send(WM_SETFONT, (WPARAM)big, TRUE);
  EXPECT_EQ(p.Send(WM_GETFONT), (LRESULT)big);
  LONG rows = (LONG)p.Send(VLM_GETVISIBLEROWS);
  EXPECT_LT(rows, 10);
  EXPECT_GT(rows, 0);
  EXPECT_EQ(p.RowCount(), rows);
  EXPECT_EQ((LONG)p.Dropped(mark).size(), 10 - rows);
  EXPECT_EQ(p.RowRequests(mark), 0);
  DestroyWindow(p.control);
  DeleteObject(big);
}

TEST(Protocol, ValueKeyingSelectsNeighboursOutOfView) {
  TestParent p(1000);
  p.byValue = true;
  p.CreateControl(WS_VSCROLL | VLBS_BYVALUE, 10);
  p.Start();
  // The row before a row near the end: refilled there, then from the end.
  LONG d997 = (LONG)TestParent::DataOf(997);
  EXPECT_EQ(p.Send(VLM_SELECTROW, VLQ_ROWBEFORE, d997), 0);
  EXPECT_EQ(p.Selection(), (LONG)TestParent::DataOf(996));
  EXPECT_EQ(p.RowText(9), "Row 999");
  // A refill by value cannot know its place: the nominal top is the middle,
  // less the 7 rows filled in above, 493 * 100 / 991.
  EXPECT_EQ(p.Thumb(), 49);
  // The row after a row out of view: refilled from it, its follower selected.
  LONG d300 = (LONG)TestParent::DataOf(300);
  EXPECT_EQ(p.Send(VLM_SELECTROW, VLQ_ROWAFTER, d300), 0);
  EXPECT_EQ(p.Selection(), (LONG)TestParent::DataOf(301));
  EXPECT_EQ(p.RowText(0), "Row 300");
  EXPECT_EQ(p.Thumb(), 50);  // nominal top lTotal / 2 after a refill
  // The row after the bottom row: one step.
  LONG d309 = (LONG)TestParent::DataOf(309);
  EXPECT_EQ(p.Send(VLM_SELECTROW, VLQ_ROWAFTER, d309), 0);
  EXPECT_EQ(p.Selection(), (LONG)TestParent::DataOf(310));
  EXPECT_EQ(p.RowText(0), "Row 301");
  // A key the parent does not know.
  EXPECT_EQ(p.Send(VLM_SELECTROW, VLQ_ROWAT, 4), -1);
  EXPECT_EQ(p.Selection(), (LONG)TestParent::DataOf(310));
  p.Scroll(SB_BOTTOM);
  EXPECT_EQ(p.Thumb(), 100);
  p.Scroll(SB_TOP);
  EXPECT_EQ(p.Thumb(), 0);
}

TEST(Protocol, SelectingInAnEmptyListFails) {
  TestParent p(0);
  p.CreateControl(WS_VSCROLL, 10);
  p.Start();
  for (int mode : {VLQ_FIRSTROW, VLQ_LASTROW, VLQ_ROWAT, VLQ_ROWAFTER, VLQ_ROWBEFORE})
    EXPECT_EQ(p.Send(VLM_SELECTROW, (WPARAM)mode, 0), -1) << mode;
  EXPECT_EQ(p.Selection(), -1);
}

TEST(Protocol, ValueKeyedRowsComeBackAfterTheWindowHeldNone) {
  // A VALUE-keyed list that held no rows has no top row to refill from:
  // it is shown from its first row.
  TestParent p(0);
  p.byValue = true;
  p.CreateControl(WS_VSCROLL | VLBS_BYVALUE, 10);
  p.Start();
  ASSERT_EQ(p.RowCount(), 0);
  p.total = 1000;
  EXPECT_EQ(p.Send(VLM_REFRESH), 1);
  EXPECT_EQ(p.RowCount(), 10);
  EXPECT_EQ(p.RowText(0), "Row 0");

  // Emptied, it shows no row, and filled again it shows the first ones.
  p.Send(VLM_SELECTROW, VLQ_ROWAT, (LPARAM)TestParent::DataOf(3));
  p.total = 0;
  EXPECT_EQ(p.Send(VLM_REFRESH), 1);
  EXPECT_EQ(p.RowCount(), 0);
  EXPECT_EQ(p.Selection(), -1);
  p.total = 1000;
  EXPECT_EQ(p.Send(VLM_REFRESH), 1);
  EXPECT_EQ(p.RowCount(), 10);
  EXPECT_EQ(p.RowText(0), "Row 0");

  // Shrunk below one row, then enlarged again.
  int cy = TestParent::SystemRowHeight();
  RECT w;
  GetWindowRect(p.control, &w);
  int width = w.right - w.left;
  int frame = (w.bottom - w.top) - 10 * cy;
  SetWindowPos(p.control, nullptr, 0, 0, width, frame + cy / 2, SWP_NOMOVE | SWP_NOZORDER);
  ASSERT_EQ(p.RowCount(), 0);
  SetWindowPos(p.control, nullptr, 0, 0, width, frame + 10 * cy, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(p.RowCount(), 10);
  EXPECT_EQ(p.RowText(0), "Row 0");
}

TEST(Protocol, KeyedQueriesWithoutABufferFailCleanly) {
  TestParent p(1000);
  p.CreateControl(WS_VSCROLL, 10);
  p.Start();
  VLBREQUEST r = {};
  r.lIndex = 4;  // in view, no rectangle or text buffer
  EXPECT_EQ(p.Send(VLM_GETROWRECT, 0, (LPARAM)&r), -1);
  EXPECT_EQ(p.Send(VLM_GETROWTEXT, 0, (LPARAM)&r), 5);
  r.lIndex = 400;  // out of view: the length, nothing copied
  EXPECT_EQ(p.Send(VLM_GETROWTEXT, 0, (LPARAM)&r), 7);
  EXPECT_EQ(p.Send(VLM_GETROWTEXT, 0, 0), -1);
  EXPECT_EQ(p.Send(VLM_GETROWRECT, 0, 0), -1);
}

TEST(Protocol, RowsBroughtInNearTheEndSelectTheKeysRow) {
  // Fewer rows follow the key than fit: the refill leaves it below the top,
  // and it is the key's row that is selected, not the top one.
  TestParent p(1000);
  p.CreateControl(WS_VSCROLL, 10);
  p.Start();
  EXPECT_EQ(p.Send(VLM_SELECTROW, VLQ_ROWAT, 997), 0);
  EXPECT_EQ(p.Top(), 990);
  EXPECT_EQ(p.ListSelection(), 7);
  EXPECT_EQ(p.Selection(), 997);

  p.Send(VLM_SCROLLTOROW, 0, 0);
  VLBREQUEST r = {};
  r.lpSearchArg = (DWORD)(UINT_PTR) "Row 995";
  EXPECT_EQ(p.Send(VLM_FINDANDSELECT, 0, (LPARAM)&r), 995);
  EXPECT_EQ(p.ListSelection(), 5);
  EXPECT_EQ(p.Selection(), 995);
}
