// Scrolling, thumb arithmetic, refills and the cost of paging, on lists of
// up to 2^31 - 1 rows.
#include <gtest/gtest.h>

#include "tests/rollx/testparent.h"

static const int64_t kLongest = 2147483647;  // 2^31 - 1

TEST(Thumb, ReleasedAtFiftyOnThousandRows) {
  TestParent p(1000);
  p.CreateControl(WS_VSCROLL, 10);
  p.Start();
  ASSERT_EQ(p.Send(VLM_GETVISIBLEROWS), 10);
  size_t mark = p.Mark();
  p.Scroll(SB_THUMBPOSITION, 50);
  EXPECT_EQ(p.Top(), 495);   // 50 * 991 / 100
  EXPECT_EQ(p.Thumb(), 49);  // 495 * 100 / 991
  ASSERT_GT(p.events.size(), mark);
  EXPECT_EQ(p.events[mark].msg, (UINT)VLQ_ROWAT);
  EXPECT_EQ(p.events[mark].req.lIndex, 495);
  EXPECT_EQ(p.RowText(0), "Row 495");
  EXPECT_EQ(p.RowText(9), "Row 504");
}

TEST(Thumb, PositionFollowsTheTopRow) {
  struct Case {
    LONG scrollTo;
    LONG top;
    int thumb;
  } cases[] = {
      {0, 0, 0}, {1, 1, 0}, {10, 10, 1}, {989, 989, 99}, {990, 990, 100}, {995, 990, 100},
  };
  for (const Case &c : cases) {
    TestParent p(1000);
    p.CreateControl(WS_VSCROLL, 10);
    p.Start();
    p.Scroll(SB_THUMBPOSITION, 30);  // move away, then to the row
    p.Send(VLM_SCROLLTOROW, 0, c.scrollTo);
    EXPECT_EQ(p.Top(), c.top) << c.scrollTo;
    EXPECT_EQ(p.Thumb(), c.thumb) << c.scrollTo;
  }
}

TEST(Thumb, LongestListReleasedAtFiftyAndEnd) {
  TestParent p(kLongest);
  p.CreateControl(WS_VSCROLL, 10);
  p.Start();
  ASSERT_EQ(p.Send(VLM_GETTOTAL), kLongest);
  EXPECT_TRUE(p.VScrollShown());

  p.Scroll(SB_THUMBPOSITION, 50);
  // 50 * (2^31 - 1 - 10 + 1) / 100, with a 64-bit product.
  EXPECT_EQ(p.Top(), 1073741819);
  EXPECT_EQ(p.RowText(0), "Row 1073741819");
  // Exactly half of 2^31 - 10 rows: 1073741819 * 100 / 2147483638 = 50.
  EXPECT_EQ(p.Thumb(), 50);

  struct Case {
    int pos;
    LONG top;
    int thumb;
  } cases[] = {
      {1, 21474836, 0},
      {99, 2126008801, 98},
      {25, 536870909, 24},
  };
  for (const Case &c : cases) {
    p.Scroll(SB_THUMBPOSITION, c.pos);
    EXPECT_EQ(p.Top(), c.top) << c.pos;
    EXPECT_EQ(p.Thumb(), c.thumb) << c.pos;
  }

  p.Scroll(SB_BOTTOM);
  EXPECT_EQ(p.Top(), 2147483637);
  EXPECT_EQ(p.RowText(9), "Row 2147483646");
  EXPECT_EQ(p.Thumb(), 100);
  // At the end a line down asks once, is refused and changes nothing.
  size_t mark = p.Mark();
  p.Scroll(SB_LINEDOWN);
  EXPECT_EQ(p.Top(), 2147483637);
  EXPECT_EQ(p.RowRequests(mark), 1);
  EXPECT_EQ(p.AnsweredRowRequests(mark), 0);
}

TEST(Thumb, LongestListEndKeyReachesTheLastRow) {
  TestParent p(kLongest);
  p.CreateControl(WS_VSCROLL, 10);
  p.Start();
  p.Key(VK_HOME);
  EXPECT_EQ(p.Selection(), 0);
  p.Key(VK_END);
  EXPECT_EQ(p.Selection(), 2147483646);
  EXPECT_EQ(p.ListSelection(), 9);
  EXPECT_EQ(p.Top(), 2147483637);
  p.Key(VK_UP);
  EXPECT_EQ(p.Selection(), 2147483645);
}

TEST(Thumb, UnknownTotalStaysAtFiftyAndAsksByPercent) {
  TestParent p(1000);
  p.refuseTotal = true;
  p.byValue = true;
  p.CreateControl(WS_VSCROLL, 10);
  p.Start();
  EXPECT_EQ(p.Send(VLM_GETTOTAL), -1);
  EXPECT_EQ(p.Thumb(), 50);
  EXPECT_EQ((DWORD)p.Top(), TestParent::DataOf(0));  // VALUE keying: data value of the top row

  size_t mark = p.Mark();
  p.Scroll(SB_THUMBPOSITION, 30);
  ASSERT_GT(p.events.size(), mark);
  EXPECT_EQ(p.events[mark].msg, (UINT)VLQ_ROWATPERCENT);
  EXPECT_EQ(p.events[mark].req.lIndex, 30);
  EXPECT_EQ((DWORD)p.Top(), TestParent::DataOf(300));
  EXPECT_EQ(p.RowCount(), 10);
  EXPECT_EQ(p.Thumb(), 50);

  p.Scroll(SB_LINEDOWN);
  EXPECT_EQ((DWORD)p.Top(), TestParent::DataOf(301));
  EXPECT_EQ(p.Thumb(), 50);
  // In VALUE keying the neighbour is named by its data value.
  Event last = {};
  for (const Event &e : p.events)
    if (e.msg == VLQ_ROWAFTER) last = e;
  EXPECT_EQ(last.msg, (UINT)VLQ_ROWAFTER);
  EXPECT_EQ(last.req.lIndex, -1);
  EXPECT_EQ(last.req.dwRowData, TestParent::DataOf(309));
}

TEST(Thumb, UnknownTotalBringsBackTheBar) {
  // A short list hides or disables the bar; once the length cannot be
  // told, the bar is the way through the list and comes back.
  for (DWORD style : {0x0000L, VLBS_DISABLENOSCROLL}) {
    TestParent p(5);
    p.CreateControl(WS_VSCROLL | style, 10);
    p.Start();
    SCROLLBARINFO sbi = {sizeof sbi};
    ASSERT_TRUE(GetScrollBarInfo(p.List(), OBJID_VSCROLL, &sbi));
    ASSERT_TRUE(style ? (sbi.rgstate[1] & STATE_SYSTEM_UNAVAILABLE) : !p.VScrollShown()) << style;
    p.total = 1000;
    p.refuseTotal = true;
    p.byValue = true;
    p.Send(VLM_RELOAD);
    ASSERT_EQ(p.Send(VLM_GETTOTAL), -1);
    EXPECT_TRUE(p.VScrollShown()) << style;
    ASSERT_TRUE(GetScrollBarInfo(p.List(), OBJID_VSCROLL, &sbi));
    EXPECT_FALSE(sbi.rgstate[1] & STATE_SYSTEM_UNAVAILABLE) << style;
    EXPECT_FALSE(sbi.rgstate[5] & STATE_SYSTEM_UNAVAILABLE) << style;
    EXPECT_EQ(p.Thumb(), 50) << style;
  }
}

TEST(Scroll, ShortListFillsPartlyAndHidesTheBar) {
  for (DWORD extra : {0ul, (DWORD)VLBS_DISABLENOSCROLL}) {
    TestParent p(3);
    p.CreateControl(WS_VSCROLL | extra, 10);
    p.Start();
    EXPECT_EQ(p.RowCount(), 3);
    if (extra) {
      EXPECT_TRUE(p.VScrollShown());
      SCROLLBARINFO sbi = {sizeof sbi};
      ASSERT_TRUE(GetScrollBarInfo(p.List(), OBJID_VSCROLL, &sbi));
      EXPECT_TRUE(sbi.rgstate[1] & STATE_SYSTEM_UNAVAILABLE);
      EXPECT_TRUE(sbi.rgstate[5] & STATE_SYSTEM_UNAVAILABLE);
    } else {
      EXPECT_FALSE(p.VScrollShown());
    }
    size_t mark = p.Mark();
    p.Scroll(SB_LINEDOWN);
    EXPECT_EQ(p.Top(), 0);
    EXPECT_EQ(p.RowCount(), 3);
    EXPECT_EQ(p.AnsweredRowRequests(mark), 0);
    EXPECT_EQ(p.Count(VLN_ROWDROPPED, mark), 0);
  }
}

TEST(Scroll, RefillNearTheEndBackFills) {
  TestParent p(100);
  p.CreateControl(WS_VSCROLL, 10);
  p.Start();
  size_t mark = p.Mark();
  EXPECT_EQ(p.Send(VLM_SCROLLTOROW, 0, 97), 1);
  EXPECT_EQ(p.Top(), 90);
  EXPECT_EQ(p.RowText(7), "Row 97");
  EXPECT_EQ(p.RowText(9), "Row 99");
  EXPECT_EQ(p.RowText(0), "Row 90");
  EXPECT_EQ(p.Count(VLQ_ROWAT, mark), 1);
  EXPECT_EQ(p.Count(VLQ_ROWAFTER, mark), 3);   // 98, 99, then refused
  EXPECT_EQ(p.Count(VLQ_ROWBEFORE, mark), 7);  // 96 down to 90
  EXPECT_EQ(p.Count(VLN_ALLDROPPED, mark), 1);
}

TEST(Scroll, WheelStepsTheList) {
  UINT lines = 3;
  SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  ASSERT_TRUE(lines > 0 && lines < 50);
  TestParent p(1000);
  p.CreateControl(WS_VSCROLL, 10);
  p.Start();
  // On the row window and, with the focus parked, on the frame.
  SendMessageA(p.List(), WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)(short)-WHEEL_DELTA), 0);
  EXPECT_EQ(p.Top(), (LONG)lines);
  p.Send(WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)(short)-2 * WHEEL_DELTA), 0);
  EXPECT_EQ(p.Top(), (LONG)(3 * lines));
  // Half notches add up.
  p.Send(WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA / 2), 0);
  EXPECT_EQ(p.Top(), (LONG)(3 * lines));
  p.Send(WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA / 2), 0);
  EXPECT_EQ(p.Top(), (LONG)(2 * lines));
  // At the start of the list it stops.
  p.Send(WM_MOUSEWHEEL, MAKEWPARAM(0, 10 * WHEEL_DELTA), 0);
  EXPECT_EQ(p.Top(), 0);
}

TEST(Scroll, StepsDropTheLeavingRow) {
  TestParent p(1000);
  p.CreateControl(WS_VSCROLL, 10);
  p.Start();
  size_t mark = p.Mark();
  p.Scroll(SB_LINEDOWN);
  p.Scroll(SB_LINEDOWN);
  EXPECT_EQ(p.Top(), 2);
  EXPECT_EQ(p.Dropped(mark), (std::vector<LONG>{0, 1}));
  EXPECT_EQ(p.RowText(9), "Row 11");
  mark = p.Mark();
  p.Scroll(SB_LINEUP);
  EXPECT_EQ(p.Top(), 1);
  EXPECT_EQ(p.Dropped(mark), (std::vector<LONG>{11}));
  EXPECT_EQ(p.RowText(0), "Row 1");
  EXPECT_EQ(p.RowCount(), 10);
}

TEST(Scroll, HugeScrollsStopAtTheEndOfTheList) {
  // A client's huge n scrolls to the end and stops asking there.
  TestParent p(1000);
  p.CreateControl(WS_VSCROLL, 10);
  p.Start();
  size_t mark = p.Mark();
  EXPECT_EQ(p.Send(VLM_SCROLLFORWARD, 0x7FFFFFF0), 1);
  EXPECT_EQ(p.Top(), 990);
  EXPECT_LT(p.RowRequests(mark), 1000);
  mark = p.Mark();
  EXPECT_EQ(p.Send(VLM_SCROLLBACK, 0x7FFFFFF0), 1);
  EXPECT_EQ(p.Top(), 0);
  EXPECT_LT(p.RowRequests(mark), 1010);
  // A page that reaches the end still asks once for each of its steps.
  p.Send(VLM_SCROLLTOROW, 0, 985);
  mark = p.Mark();
  p.Scroll(SB_PAGEDOWN);
  EXPECT_EQ(p.Top(), 990);
  EXPECT_EQ(p.RowRequests(mark), 10);
}

TEST(Scroll, PagesMoveAWholeWindow) {
  TestParent p(1000);
  p.CreateControl(WS_VSCROLL, 10);
  p.Start();
  p.Scroll(SB_PAGEDOWN);
  EXPECT_EQ(p.Top(), 10);
  EXPECT_EQ(p.RowText(0), "Row 10");
  p.Send(VLM_SCROLLFORWARD, (WPARAM)-1);
  EXPECT_EQ(p.Top(), 19);
  p.Send(VLM_SCROLLBACK, 0);
  EXPECT_EQ(p.Top(), 9);
  p.Scroll(SB_PAGEUP);
  EXPECT_EQ(p.Top(), 0);
  // At the start a page up asks once and changes nothing.
  size_t mark = p.Mark();
  p.Scroll(SB_PAGEUP);
  EXPECT_EQ(p.Top(), 0);
  EXPECT_EQ(p.RowRequests(mark), 1);
  EXPECT_EQ(p.Count(VLN_ROWDROPPED, mark), 0);
}

TEST(Scroll, SelectionSurvivesPagingOutOfView) {
  TestParent p(1000);
  p.CreateControl(WS_VSCROLL, 10);
  p.Start();
  ASSERT_EQ(p.Send(VLM_SELECTROW, VLQ_ROWAT, 3), 0);
  EXPECT_EQ(p.Selection(), 3);
  EXPECT_EQ(p.ListSelection(), 3);
  p.Scroll(SB_PAGEDOWN);
  EXPECT_EQ(p.Selection(), 3);
  EXPECT_EQ(p.ListSelection(), -1);
  p.Scroll(SB_PAGEDOWN);
  EXPECT_EQ(p.Selection(), 3);
  p.Scroll(SB_PAGEUP);
  p.Scroll(SB_PAGEUP);
  EXPECT_EQ(p.Top(), 0);
  EXPECT_EQ(p.Selection(), 3);
  EXPECT_EQ(p.ListSelection(), 3);  // highlighted again
  p.Scroll(SB_THUMBPOSITION, 50);
  EXPECT_EQ(p.Selection(), 3);
  p.Scroll(SB_TOP);
  EXPECT_EQ(p.ListSelection(), 3);
}

TEST(Scroll, PagingAwayParksTheFocusOnTheFrame) {
  TestParent p(1000);
  p.CreateControl(WS_VSCROLL, 10);
  p.Start();
  p.Send(VLM_SELECTROW, VLQ_ROWAT, 9);
  SetFocus(p.control);  // selected row in view: focus goes on to the rows
  EXPECT_EQ(GetFocus(), p.List());
  p.Scroll(SB_PAGEDOWN);
  EXPECT_EQ(p.ListSelection(), -1);
  EXPECT_EQ(p.Selection(), 9);
  EXPECT_EQ(GetFocus(), p.control);  // parked
  p.Scroll(SB_PAGEUP);
  EXPECT_EQ(p.ListSelection(), 9);
  EXPECT_EQ(GetFocus(), p.List());  // unparked
}

TEST(Scroll, ShrinkingTrimsAndEnlargingRefills) {
  int cy = TestParent::SystemRowHeight();
  int b = GetSystemMetrics(SM_CYBORDER);
  TestParent p(1000);
  p.CreateControl(WS_VSCROLL, 10);
  p.Start();
  p.Scroll(SB_PAGEDOWN);
  size_t mark = p.Mark();
  SetWindowPos(p.control, nullptr, 0, 0, 200 + 2 * b, 6 * cy + 2 * b, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(p.Send(VLM_GETVISIBLEROWS), 6);
  EXPECT_EQ(p.RowCount(), 6);
  EXPECT_EQ(p.Dropped(mark), (std::vector<LONG>{19, 18, 17, 16}));
  EXPECT_EQ(p.RowRequests(mark), 0);
  SetWindowPos(p.control, nullptr, 0, 0, 200 + 2 * b, 10 * cy + 2 * b, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(p.Send(VLM_GETVISIBLEROWS), 10);
  EXPECT_EQ(p.RowCount(), 10);
  EXPECT_EQ(p.Top(), 10);
  EXPECT_EQ(p.RowText(9), "Row 19");
}

// The same number of rows is asked for a page whatever the list's length.
// The lists page hidden: what is counted is the rows asked for, and a shown
// list repaints its scroll bar on every page, some twenty round trips to the
// X server and the Wine server that all of the tree's Windows tests share.
// 3000 pages of those took 13 s on an idle machine and over the time limit
// beside three other Windows tests.
TEST(Cost, PagingCostsTheSameOnAnyLength) {
  const int pages = 1000;
  int asked[2], answered[2];
  int64_t totals[2] = {20000, kLongest};
  for (int k = 0; k < 2; ++k) {
    TestParent p(totals[k]);
    p.CreateControl(WS_VSCROLL, 10);
    ShowWindow(p.hwnd, SW_HIDE);
    p.Start();
    size_t mark = p.Mark();
    for (int i = 0; i < pages; ++i) p.Scroll(SB_PAGEDOWN);
    asked[k] = p.RowRequests(mark);
    answered[k] = p.AnsweredRowRequests(mark);
    EXPECT_EQ(p.Top(), 10 * pages);
    EXPECT_EQ((int)p.Dropped(mark).size(), 10 * pages);
    std::printf("%d page-downs on %lld rows: %d row requests, %d answered\n", pages, (long long)totals[k],
                asked[k], answered[k]);
  }
  EXPECT_EQ(asked[0], 10 * pages);
  EXPECT_EQ(asked[1], asked[0]);
  EXPECT_EQ(answered[1], answered[0]);

  // From the middle of the longest list, the same again.
  TestParent p(kLongest);
  p.CreateControl(WS_VSCROLL, 10);
  ShowWindow(p.hwnd, SW_HIDE);
  p.Start();
  p.Scroll(SB_THUMBPOSITION, 50);
  size_t mark = p.Mark();
  for (int i = 0; i < pages; ++i) p.Scroll(SB_PAGEDOWN);
  EXPECT_EQ(p.RowRequests(mark), 10 * pages);
}

TEST(Cost, ThousandRowsAsksEachRowOnce) {
  TestParent p(1000);
  p.CreateControl(WS_VSCROLL, 10);
  p.Start();
  EXPECT_EQ(p.AnsweredRowRequests(), 10);
  size_t mark = p.Mark();
  for (int i = 0; i < 1000; ++i) p.Scroll(SB_PAGEDOWN);
  // Rows 10..999 came into view once each; beyond the end each page asks
  // once more and is refused.
  EXPECT_EQ(p.AnsweredRowRequests(mark), 990);
  EXPECT_EQ(p.RowRequests(mark) - p.AnsweredRowRequests(mark), 1000 - 99);
  std::printf("1000 page-downs on 1000 rows: %d answered row requests\n", p.AnsweredRowRequests(mark));
}

TEST(Cost, RowsThatStayAreNotAskedAgain) {
  TestParent p(kLongest);
  p.CreateControl(WS_VSCROLL, 10);
  p.Start();
  size_t mark = p.Mark();
  for (int i = 0; i < 500; ++i) p.Scroll(SB_LINEDOWN);
  EXPECT_EQ(p.RowRequests(mark), 500);
  mark = p.Mark();
  p.Scroll(SB_THUMBTRACK, 70);  // dragging asks nothing
  char buf[64];
  VLBREQUEST r = {};
  r.lIndex = p.Top() + 3;
  r.lpszRowText = buf;
  EXPECT_EQ(p.Send(VLM_GETROWTEXT, 0, (LPARAM)&r), 7);  // "Row 503", from the row window
  InvalidateRect(p.control, nullptr, TRUE);
  UpdateWindow(p.control);
  EXPECT_EQ(p.events.size(), mark);
}

TEST(Scroll, MouseHeldBelowScrollsDown) {
  int cy = TestParent::SystemRowHeight();
  TestParent p(1000);
  p.CreateControl(WS_VSCROLL, 10);
  p.Start();
  HWND list = p.List();
  // Another program taking the foreground ends a capture; try again then.
  for (int attempt = 0; attempt < 3 && p.Top() == 0; ++attempt) {
    SetForegroundWindow(Host());
    SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 3 * cy + cy / 2));
    EXPECT_EQ(p.ListSelection(), 3);
    SendMessageA(list, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(10, 10 * cy + 40));
    for (int i = 0; i < 40 && p.Top() < 3; ++i) PumpMessages(25);
    SendMessageA(list, WM_LBUTTONUP, 0, MAKELPARAM(10, 10 * cy + 40));
  }
  EXPECT_GT(p.Top(), 0);
  EXPECT_EQ(p.ListSelection(), 9);
  EXPECT_EQ(p.Selection(), p.Top() + 9);
  EXPECT_EQ(GetCapture(), nullptr);
}

// Stepping up moves the pixels down one row.  With a list whose height is
// not a whole number of rows the bottom full row must show the row that
// moved into it, not the text it held before: what is on screen after the
// step equals the same rows painted afresh.
TEST(Paint, SteppingUpLeavesNoStaleRow) {
  int cy = TestParent::SystemRowHeight();
  struct Case {
    const char *name;
    void (*act)(const TestParent &);
    LONG top;  // after the act, from a top row of 50
  } cases[] = {
      {"up-key", [](const TestParent &q) { q.Key(VK_UP); }, 49},
      {"up-arrow", [](const TestParent &q) { q.Scroll(SB_LINEUP); }, 49},
      {"wheel", [](const TestParent &q) { q.Send(WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0); }, -1},
  };
  UINT lines = 3;
  SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  for (const Case &c : cases) {
    for (DWORD hscroll : {0ul, (DWORD)WS_HSCROLL}) {
      std::string name = std::string(c.name) + (hscroll ? "-hscroll" : "");
      TestParent p(1000);
      p.CreateControl(WS_VSCROLL | VLBS_NOINTEGRALHEIGHT | hscroll, 0, 10 * cy + cy / 2);
      p.Start();
      if (hscroll) p.Send(VLM_SETSCROLLWIDTH, 600);
      p.Send(VLM_SELECTROW, VLQ_ROWAT, 50);  // row 50 at the top, selected
      ASSERT_EQ(p.Top(), 50);
      ASSERT_EQ(p.ListSelection(), 0);
      SetFocus(p.List());
      UpdateWindow(p.control);
      UpdateWindow(p.List());
      c.act(p);
      UpdateWindow(p.List());
      EXPECT_EQ(p.Top(), c.top >= 0 ? c.top : 50 - (LONG)lines) << name;
      Pixels painted = ClientPixels(p.List());
      SaveScreenshot(p.control, "stepped-up-" + name);
      RedrawWindow(p.List(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
      Pixels fresh = ClientPixels(p.List());
      ASSERT_FALSE(fresh.data.empty());
      std::vector<int> bad = DifferingRows(painted, fresh, cy);
      EXPECT_TRUE(bad.empty()) << name << ": " << bad.size() << " rows differ from a fresh paint, the first "
                               << (bad.empty() ? 0 : bad[0]) << " (" << p.RowText(bad.empty() ? 0 : bad[0])
                               << ")";
    }
  }
}

// A refill only invalidates the rows; a one-row step that comes before
// the repaint must not move the old pixels and throw that repaint away:
// what is on screen after refill and step equals the rows painted afresh.
TEST(Paint, StepRightAfterARefillLeavesNoStaleRow) {
  int cy = TestParent::SystemRowHeight();
  UINT lines = 3;
  SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  struct Case {
    const char *name;
    void (*refill)(const TestParent &);
    void (*step)(const TestParent &);
  } cases[] = {
      {"end-then-wheel", [](const TestParent &q) { q.Key(VK_END); },
       [](const TestParent &q) { q.Send(WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0); }},
      {"thumb-then-line-down", [](const TestParent &q) { q.Scroll(SB_THUMBPOSITION, 40); },
       [](const TestParent &q) { q.Scroll(SB_LINEDOWN); }},
      {"thumb-then-line-up", [](const TestParent &q) { q.Scroll(SB_THUMBPOSITION, 40); },
       [](const TestParent &q) { q.Scroll(SB_LINEUP); }},
      {"scroll-to-row-then-line-up",
       [](const TestParent &q) {
         q.Send(VLM_SCROLLTOROW, 0, q.byValue ? (LPARAM)TestParent::DataOf(600) : 600);
       },
       [](const TestParent &q) { q.Scroll(SB_LINEUP); }},
      {"home-then-line-down", [](const TestParent &q) { q.Key(VK_HOME); },
       [](const TestParent &q) { q.Scroll(SB_LINEDOWN); }},
      {"far-page-then-line-down", [](const TestParent &q) { q.Send(VLM_SCROLLFORWARD, 30); },
       [](const TestParent &q) { q.Scroll(SB_LINEDOWN); }},
      {"page-then-line-up", [](const TestParent &q) { q.Scroll(SB_PAGEDOWN); },
       [](const TestParent &q) { q.Scroll(SB_LINEUP); }},
  };
  for (bool byValue : {false, true})
    for (const Case &c : cases) {
      std::string name = std::string(c.name) + (byValue ? "-by-value" : "");
      TestParent p(1000);
      p.byValue = byValue;
      p.CreateControl(WS_VSCROLL | (byValue ? VLBS_BYVALUE : 0), 10);
      p.Start();
      p.Send(VLM_SELECTROW, VLQ_ROWAT, (LPARAM)(byValue ? TestParent::DataOf(503) : 503));
      SetFocus(p.List());
      UpdateWindow(p.control);
      UpdateWindow(p.List());
      std::string before = p.RowText(0);
      c.refill(p);
      c.step(p);
      UpdateWindow(p.List());
      ASSERT_NE(p.RowText(0), before) << name;
      Pixels painted = ClientPixels(p.List());
      SaveScreenshot(p.control, "step-after-refill-" + name);
      RedrawWindow(p.List(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
      Pixels fresh = ClientPixels(p.List());
      ASSERT_FALSE(fresh.data.empty());
      std::vector<int> bad = DifferingRows(painted, fresh, cy);
      EXPECT_TRUE(bad.empty()) << name << ": " << bad.size() << " rows differ from a fresh paint, the first "
                               << (bad.empty() ? 0 : bad[0]) << " (" << p.RowText(bad.empty() ? 0 : bad[0])
                               << ")";
    }
}

// Near the end of a VALUE-keyed list the thumb leaves the window short
// (no rows filled in above); a step up moves every row down, and the screen
// shows the rows as a fresh paint does.
TEST(Paint, StepUpInAShortWindowMovesEveryRow) {
  int cy = TestParent::SystemRowHeight();
  TestParent p(105);
  p.byValue = true;
  p.CreateControl(WS_VSCROLL | VLBS_BYVALUE, 10);
  p.Start();
  p.Scroll(SB_THUMBPOSITION, 99);
  ASSERT_EQ(p.RowCount(), 2);  // rows 103 and 104
  UpdateWindow(p.List());
  for (int step = 0; step < 2; ++step) {
    p.Scroll(SB_LINEUP);
    UpdateWindow(p.List());
    ASSERT_EQ(p.RowCount(), 3 + step);
    Pixels painted = ClientPixels(p.List());
    SaveScreenshot(p.control, "step-up-in-a-short-window-" + std::to_string(step));
    RedrawWindow(p.List(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    Pixels fresh = ClientPixels(p.List());
    ASSERT_FALSE(fresh.data.empty());
    std::vector<int> bad = DifferingRows(painted, fresh, cy);
    EXPECT_TRUE(bad.empty()) << step << ": " << bad.size() << " rows differ from a fresh paint, the first "
                             << (bad.empty() ? 0 : bad[0]);
  }
}

// A step in a window that shows its rows moves their pixels and repaints
// only the row that came in; right after a refill it repaints the window
// once.  (The list box draws every row on a repaint, clipped to the part
// being repainted.)
TEST(Paint, SettledStepRepaintsOnlyTheNewRow) {
  TestParent p(1000);
  p.CreateControl(WS_VSCROLL | VLBS_OWNERDRAWFIXED | VLBS_HASSTRINGS, 10);
  p.Start();
  UpdateWindow(p.List());
  for (int code : {SB_LINEDOWN, SB_LINEUP}) {
    p.rowsDrawnInClip = 0;
    p.Scroll(code);
    UpdateWindow(p.List());
    EXPECT_EQ(p.rowsDrawnInClip, 1) << code;
  }
  p.Scroll(SB_THUMBPOSITION, 50);
  p.rowsDrawnInClip = 0;
  p.Scroll(SB_LINEDOWN);
  UpdateWindow(p.List());
  EXPECT_EQ(p.rowsDrawnInClip, 10);
}

// The horizontal scroll bar's thumb follows the rows as they scroll
// sideways, and the rows move by as many pixels as the thumb says; with
// VLBS_DISABLENOSCROLL the bar stays drawn, enabled with its thumb while the
// rows are wider than the window.
TEST(Horizontal, ThumbFollowsTheRowsSideways) {
  const int width = 200, extent = 600;
  for (DWORD style : {0ul, (DWORD)VLBS_DISABLENOSCROLL}) {
    TestParent p(1000);
    p.CreateControl(WS_VSCROLL | WS_HSCROLL | style, 10, 0, width);
    p.Start();
    p.Send(VLM_SETSCROLLWIDTH, extent);
    HWND list = p.List();
    RECT rc;
    GetClientRect(list, &rc);
    int page = rc.right, last = extent - rc.right;
    ASSERT_GT(last, page);
    UpdateWindow(list);
    Pixels atZero = ClientPixels(list);
    struct Step {
      int code, pos, expected;
    } steps[] = {
        {SB_LINERIGHT, 0, 1},
        {SB_LINERIGHT, 0, 2},
        {SB_PAGERIGHT, 0, 2 + page},
        {SB_LINELEFT, 0, 1 + page},
        {SB_PAGELEFT, 0, 1},
        {SB_PAGELEFT, 0, 0},
        {SB_THUMBTRACK, 90, 90},
        {SB_THUMBPOSITION, 120, 120},
        {SB_RIGHT, 0, last},
        {SB_LINERIGHT, 0, last},
        {SB_LEFT, 0, 0},
        {SB_THUMBPOSITION, 70, 70},
    };
    for (const Step &s : steps) {
      SendMessageA(list, WM_HSCROLL, MAKEWPARAM(s.code, s.pos), 0);
      EXPECT_EQ(GetScrollPos(list, SB_HORZ), s.expected) << style << " code " << s.code;
    }
    // The rows are drawn 70 pixels to the left of where they were.
    UpdateWindow(list);
    Pixels shifted = ClientPixels(list);
    ASSERT_EQ(shifted.width, atZero.width);
    int differing = 0;
    for (int y = 0; y < 10 * TestParent::SystemRowHeight() && y < shifted.height; ++y)
      for (int x = 0; x + 70 < page; ++x)
        if (shifted.At(x, y) != atZero.At(x + 70, y)) ++differing;
    EXPECT_EQ(differing, 0) << style;
    SCROLLBARINFO sbi = {sizeof sbi};
    ASSERT_TRUE(GetScrollBarInfo(list, OBJID_HSCROLL, &sbi));
    EXPECT_FALSE(sbi.rgstate[0] & (STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_UNAVAILABLE)) << style;
    EXPECT_LT(sbi.xyThumbTop, sbi.xyThumbBottom) << style;  // a thumb is drawn
    int thumbAt70 = sbi.xyThumbTop;
    SendMessageA(list, WM_HSCROLL, MAKEWPARAM(SB_RIGHT, 0), 0);
    ASSERT_TRUE(GetScrollBarInfo(list, OBJID_HSCROLL, &sbi));
    EXPECT_GT(sbi.xyThumbTop, thumbAt70) << style;
    SaveScreenshot(p.control, style ? "hscroll-disablenoscroll" : "hscroll");
    // Narrow rows again: the rows go back to the left edge with the thumb.
    p.Send(VLM_SETSCROLLWIDTH, 50);
    EXPECT_EQ(GetScrollPos(list, SB_HORZ), 0) << style;
    if (style) {
      ASSERT_TRUE(GetScrollBarInfo(list, OBJID_HSCROLL, &sbi));
      EXPECT_FALSE(sbi.rgstate[0] & STATE_SYSTEM_INVISIBLE);
      EXPECT_TRUE(sbi.rgstate[1] & STATE_SYSTEM_UNAVAILABLE);  // shown, disabled
    }
  }
}
