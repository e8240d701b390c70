// The Rollx control under parents that refuse, change their minds and
// destroy the control from inside its own requests and notifications.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <tuple>

#include "tests/rollx/testparent.h"

namespace {

struct DestroyCase {
  const char *where;
  UINT destroyOn;  // the request or notification in which the parent destroys the control
  DWORD style;
  bool byValue;  // the parent cannot tell the total: VALUE keying
  bool started;  // VLM_START before the act
  void (*act)(TestParent &);
};

void Start(TestParent &p) {
  p.Start();
}
void KeyEnd(TestParent &p) {
  p.Key(VK_END);
}
void KeyHome(TestParent &p) {
  p.Key(VK_HOME);
}
void LineDown(TestParent &p) {
  p.Scroll(SB_LINEDOWN);
}
void LineUp(TestParent &p) {
  p.Scroll(SB_THUMBPOSITION, 50);
  if (!p.destroyed) p.Scroll(SB_LINEUP);
}
void PageDown(TestParent &p) {
  p.Scroll(SB_PAGEDOWN);
}
void PageUp(TestParent &p) {
  p.Scroll(SB_THUMBPOSITION, 50);
  if (!p.destroyed) p.Scroll(SB_PAGEUP);
}
void Thumb(TestParent &p) {
  p.Scroll(SB_THUMBPOSITION, 30);
}
void Wheel(TestParent &p) {
  p.Scroll(SB_THUMBPOSITION, 50);
  if (!p.destroyed) p.Send(WM_MOUSEWHEEL, MAKEWPARAM(0, 3 * WHEEL_DELTA), 0);
}
void FarForward(TestParent &p) {
  p.Send(VLM_SCROLLFORWARD, 0x7FFFFFF0);
}
void NearForward(TestParent &p) {
  p.Send(VLM_SCROLLFORWARD, 15);
}
void Reload(TestParent &p) {
  p.Send(VLM_RELOAD);
}
void Refresh(TestParent &p) {
  p.Scroll(SB_THUMBPOSITION, 50);
  if (!p.destroyed) p.Send(VLM_REFRESH);
}
void Shrink(TestParent &p) {
  SetWindowPos(p.control, nullptr, 0, 0, 200, 3 * TestParent::SystemRowHeight(), SWP_NOMOVE | SWP_NOZORDER);
}
void RowTextOutOfView(TestParent &p) {
  char buf[64];
  VLBREQUEST r = {};
  r.lIndex = 500;
  r.dwRowData = TestParent::DataOf(500);
  r.lpszRowText = buf;
  p.Send(VLM_GETROWTEXT, 0, (LPARAM)&r);
}
void RowDataOutOfView(TestParent &p) {
  VLBREQUEST r = {};
  r.lIndex = 500;
  p.Send(VLM_GETROWDATA, 0, (LPARAM)&r);
}
void RowLengthOutOfView(TestParent &p) {
  VLBREQUEST r = {};
  r.lIndex = 500;
  p.Send(VLM_GETROWTEXTLENGTH, 0, (LPARAM)&r);
}
void FindAndSelect(TestParent &p) {
  VLBREQUEST r = {};
  r.lpSearchArg = (DWORD)(UINT_PTR) "Row 321";
  p.Send(VLM_FINDANDSELECT, 0, (LPARAM)&r);
}
void FindRow(TestParent &p) {
  VLBREQUEST r = {};
  r.lpSearchArg = (DWORD)(UINT_PTR) "Row 321";
  p.Send(VLM_FINDROW, 0, (LPARAM)&r);
}
void SelectAfterBottom(TestParent &p) {
  p.Send(VLM_SELECTROW, VLQ_ROWAFTER, 9);
}
void Click(TestParent &p) {
  int cy = TestParent::SystemRowHeight();
  SendMessageA(p.List(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 2 * cy + 2));
  if (!p.destroyed) SendMessageA(p.List(), WM_LBUTTONUP, 0, MAKELPARAM(10, 2 * cy + 2));
}
void CharKey(TestParent &p) {
  SendMessageA(p.List(), WM_CHAR, 'r', 0);
}
void Repaint(TestParent &p) {
  RedrawWindow(p.control, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}
void DownFromOffView(TestParent &p) {
  p.Send(VLM_SELECTROW, VLQ_ROWAT, (LPARAM)TestParent::DataOf(2));
  if (!p.destroyed) p.Scroll(SB_THUMBPOSITION, 50);
  if (!p.destroyed) p.Key(VK_DOWN);
}
void Nothing(TestParent &) {}

const DWORD kNotify = VLBS_NOTIFY;
const DWORD kKeys = VLBS_WANTKEYBOARDINPUT;
const DWORD kDrawn = VLBS_OWNERDRAWFIXED;

const DestroyCase kCases[] = {
    {"total at start", VLQ_TOTAL, 0, false, false, Start},
    {"first row at start", VLQ_FIRSTROW, 0, false, false, Start},
    {"all dropped at start", VLN_ALLDROPPED, 0, false, false, Start},
    {"next row while filling", VLQ_ROWAFTER, 0, false, false, Start},
    {"total at reload", VLQ_TOTAL, 0, false, true, Reload},
    {"all dropped at reload", VLN_ALLDROPPED, 0, false, true, Reload},
    {"total at refresh", VLQ_TOTAL, 0, false, true, Refresh},
    {"last row for End", VLQ_LASTROW, 0, false, true, KeyEnd},
    {"row before for End", VLQ_ROWBEFORE, 0, false, true, KeyEnd},
    {"selection notice after Home", WM_COMMAND, 0, false, true, KeyHome},
    {"row dropped stepping down", VLN_ROWDROPPED, 0, false, true, LineDown},
    {"row after stepping down", VLQ_ROWAFTER, 0, false, true, LineDown},
    {"row dropped stepping up", VLN_ROWDROPPED, 0, false, true, LineUp},
    {"row dropped paging down", VLN_ROWDROPPED, 0, false, true, PageDown},
    {"row before paging up", VLQ_ROWBEFORE, 0, false, true, PageUp},
    {"row before on the wheel", VLQ_ROWBEFORE, 0, false, true, Wheel},
    {"row at for the thumb", VLQ_ROWAT, 0, false, true, Thumb},
    {"row at for a line key off view", VLQ_ROWAT, 0, true, true, DownFromOffView},
    {"row at for a refresh by value", VLQ_ROWAT, 0, true, true, Refresh},
    {"row at percent for the thumb", VLQ_ROWATPERCENT, 0, true, true, Thumb},
    {"row after for a scroll by value", VLQ_ROWAFTER, 0, true, true, NearForward},
    {"last row for a far scroll by value", VLQ_LASTROW, 0, true, true, FarForward},
    {"row dropped while shrinking", VLN_ROWDROPPED, 0, false, true, Shrink},
    {"row text out of view", VLQ_ROWTEXT, 0, false, true, RowTextOutOfView},
    {"row data out of view", VLQ_ROWDATA, 0, false, true, RowDataOutOfView},
    {"row text length out of view", VLQ_ROWTEXTLENGTH, 0, false, true, RowLengthOutOfView},
    {"find and select", VLQ_FINDEXACT, 0, false, true, FindAndSelect},
    {"find", VLQ_FINDMATCH, 0, false, true, FindRow},
    {"select the row after the bottom", VLQ_ROWAFTER, 0, false, true, SelectAfterBottom},
    {"forwarded click notice", WM_COMMAND, kNotify, false, true, Click},
    {"key offered to the parent", WM_VKEYTOITEM, kKeys, false, true, KeyEnd},
    {"character offered to the parent", WM_CHARTOITEM, kKeys, false, true, CharKey},
    {"measuring while created", WM_MEASUREITEM, kDrawn, false, false, Nothing},
    {"drawing a row", WM_DRAWITEM, kDrawn, false, true, Repaint},
    {"deleting an owner-drawn row", WM_DELETEITEM, kDrawn, false, true, LineDown},
};

}  // namespace

class Destroyed : public ::testing::TestWithParam<DestroyCase> {};

// Whichever request or notification the parent destroys the control in,
// the control writes nothing into its freed record afterwards (memory the
// parent takes at once keeps its pattern), stops what it was doing and
// answers no more.
TEST_P(Destroyed, FromInsideTheParentNothingIsTouchedAfterwards) {
  const DestroyCase &c = GetParam();
  TestParent p(1000);
  p.byValue = c.byValue;
  p.refuseTotal = c.byValue;
  if (!c.started) p.destroyOn = c.destroyOn;
  HWND control = p.CreateControl(WS_VSCROLL | c.style, 10);
  if (c.started) {
    ASSERT_NE(control, nullptr) << c.where;
    p.Start();
    p.destroyOn = c.destroyOn;
  }
  c.act(p);
  EXPECT_TRUE(p.destroyed) << c.where << ": the parent was not asked there";
  EXPECT_TRUE(p.FreedMemoryIntact()) << c.where << ": the control wrote into its freed record";
  EXPECT_FALSE(control && IsWindow(control)) << c.where;
  EXPECT_EQ(p.events.size(), p.eventsAtDestruction)
      << c.where << ": the control spoke to its parent after it was gone, first with message "
      << (p.events.size() > p.eventsAtDestruction ? p.events[p.eventsAtDestruction].msg : 0);
  size_t mark = p.Mark();
  PumpMessages(20);
  EXPECT_EQ(p.RowRequests(mark), 0) << c.where << ": asked on after its destruction";
}

INSTANTIATE_TEST_SUITE_P(Hostile, Destroyed, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DestroyCase> &info) {
                           std::string name;
                           for (const char *q = info.param.where; *q; ++q)
                             name += std::isalnum((unsigned char)*q) ? *q : '_';
                           return name;
                         });

// A reload shows the list from its first row with nothing highlighted: the
// old selected row, now at the top, must not keep its highlight while the
// control says nothing is selected.
TEST(Hostile, ReloadLeavesNoGhostHighlight) {
  TestParent p(1000);
  p.CreateControl(WS_VSCROLL, 10);
  p.Start();
  ASSERT_EQ(p.Send(VLM_SELECTROW, VLQ_ROWAT, 2), 0);
  ASSERT_EQ(p.ListSelection(), 2);
  EXPECT_EQ(p.Send(VLM_RELOAD), 0);
  SaveScreenshot(p.control, "reload-without-ghost-highlight");
  EXPECT_EQ(p.Selection(), -1);
  EXPECT_EQ(p.ListSelection(), -1);
  // Without a selection the line keys do nothing, as after any reload.
  p.Key(VK_DOWN);
  EXPECT_EQ(p.Selection(), -1);
  EXPECT_EQ(p.Top(), 0);
}

// End selects the last row of the list, also from a window that held only
// the last rows (the thumb released near the end, no rows filled in above).
TEST(Hostile, EndFromAPartlyFilledWindowSelectsTheLastRow) {
  TestParent p(105);
  p.byValue = true;
  p.CreateControl(WS_VSCROLL | VLBS_BYVALUE, 10);
  p.Start();
  p.Scroll(SB_THUMBPOSITION, 99);
  ASSERT_EQ(p.RowCount(), 2);  // rows 103 and 104
  p.Key(VK_END);
  SaveScreenshot(p.control, "end-from-a-partly-filled-window");
  EXPECT_EQ((DWORD)p.Selection(), TestParent::DataOf(104));
  EXPECT_EQ(p.ListSelection(), 9);
  EXPECT_EQ(p.RowText(9), "Row 104");
}

// A refresh after the list shrank below the top row shows the end of the
// list in VALUE keying as in INDEX keying, instead of keeping rows that are
// gone.
TEST(Hostile, RefreshAfterTheListShrankBelowTheTopShowsItsEnd) {
  for (bool byValue : {false, true}) {
    TestParent p(1000);
    p.byValue = byValue;
    p.CreateControl(WS_VSCROLL | (byValue ? VLBS_BYVALUE : 0), 10);
    p.Start();
    p.Scroll(SB_THUMBPOSITION, 90);
    ASSERT_GE(std::stoi(p.RowText(0).substr(4)), 891) << byValue;  // 891 (INDEX) or 900 (VALUE) at the top
    p.total = 500;
    EXPECT_EQ(p.Send(VLM_REFRESH), 1) << byValue;
    SaveScreenshot(p.control,
                   byValue ? "refresh-after-shrinking-by-value" : "refresh-after-shrinking-by-index");
    EXPECT_EQ(p.RowCount(), 10) << byValue;
    EXPECT_EQ(p.RowText(0), "Row 490") << byValue;
    EXPECT_EQ(p.RowText(9), "Row 499") << byValue;
  }
}

// The parent hears of deleted rows only for owner-drawn ones; text rows
// carry item data, for which the list box reports every deletion too.
TEST(Hostile, DeletedRowsAreToldOnlyWhenOwnerDrawn) {
  for (DWORD style : {0ul, (DWORD)VLBS_OWNERDRAWFIXED}) {
    TestParent p(1000);
    p.CreateControl(WS_VSCROLL | style, 10);
    p.Start();
    size_t mark = p.Mark();
    for (int i = 0; i < 10; ++i) p.Scroll(SB_PAGEDOWN);
    EXPECT_EQ(p.Count(VLN_ROWDROPPED, mark), 100) << style;
    if (style)
      EXPECT_EQ(p.Count(WM_DELETEITEM, mark), 100);
    else
      EXPECT_EQ(p.Count(WM_DELETEITEM, mark), 0);
  }
}

// A client's scroll by n rows beyond a window goes straight to the target
// row when the total is known: any n costs about one window of requests.
TEST(Hostile, FarScrollsCostOneWindow) {
  const int64_t longest = 2147483647;
  TestParent p(longest);
  p.CreateControl(WS_VSCROLL, 10);
  p.Start();
  p.Send(VLM_SELECTROW, VLQ_ROWAT, 5);
  struct Step {
    UINT msg;
    int n;
    LONG top;
  } steps[] = {
      {VLM_SCROLLFORWARD, 200000, 200010},
      {VLM_SCROLLBACK, 100000, 100000},
      {VLM_SCROLLFORWARD, 0x7FFFFFF0, (LONG)(longest - 10)},
      {VLM_SCROLLBACK, 0x7FFFFFF0, 0},
  };
  for (const Step &s : steps) {
    size_t mark = p.Mark();
    EXPECT_EQ(p.Send(s.msg, (WPARAM)s.n), 1);
    EXPECT_EQ(p.Top(), s.top) << s.n;
    EXPECT_EQ(p.RowCount(), 10) << s.n;
    EXPECT_LE(p.RowRequests(mark), 12) << s.n;
    EXPECT_EQ(p.RowText(0), TestParent::TextOf(s.top)) << s.n;
  }
  // The selection stayed on its row, highlighted again once back in view.
  EXPECT_EQ(p.Selection(), 5);
  EXPECT_EQ(p.ListSelection(), 5);
  SaveScreenshot(p.control, "far-scrolls-and-back");
  // At the end a far scroll moves nothing and asks nothing.
  p.Send(VLM_SCROLLFORWARD, 0x7FFFFFF0);
  size_t mark = p.Mark();
  p.Send(VLM_SCROLLFORWARD, 50);
  EXPECT_EQ(p.Top(), (LONG)(longest - 10));
  EXPECT_EQ(p.RowRequests(mark), 0);
}

// A page loop passes over a row the parent refuses in mid-list and goes on
// with the next step; a window's worth of refusals in a row ends it.
TEST(Hostile, PageLoopGoesOnPastARefusedRowInMidList) {
  TestParent p(1000);
  p.byValue = true;
  p.refuseTotal = true;  // VALUE keying: the loop is the only way
  p.CreateControl(WS_VSCROLL, 10);
  p.Start();
  p.refuseAfterOnce = 24;  // asked at the 16th step of 35
  size_t mark = p.Mark();
  EXPECT_EQ(p.Send(VLM_SCROLLFORWARD, 25), 1);
  EXPECT_EQ(p.RowText(0), "Row 34");  // 35 steps, one of them refused
  SaveScreenshot(p.control, "page-past-a-refused-row");
  EXPECT_EQ(p.AnsweredRowRequests(mark), 34);
  // At the end of the list a huge n stops after a window of refusals.
  mark = p.Mark();
  p.Send(VLM_SCROLLFORWARD, 0x7FFFFFF0);
  EXPECT_EQ(p.RowText(9), "Row 999");
  EXPECT_LT(p.RowRequests(mark) - p.AnsweredRowRequests(mark), 11);
}

// Requests that cannot be told apart from success must fail: an unknown
// selection mode, in either keying.
TEST(Hostile, SelectRowWithAnUnknownModeFails) {
  for (bool byValue : {false, true}) {
    TestParent p(100);
    p.byValue = byValue;
    p.CreateControl(WS_VSCROLL | (byValue ? VLBS_BYVALUE : 0), 10);
    p.Start();
    EXPECT_EQ(p.Send(VLM_SELECTROW, 12345, 3), -1) << byValue;
    EXPECT_EQ(p.Selection(), -1) << byValue;
  }
}

// A reload of a control in which no row fits drops the old rows and asks
// the total, but no row; the rows come when the window grows.
TEST(Hostile, ReloadWithNoRowFittingHoldsNoRow) {
  int cy = TestParent::SystemRowHeight();
  TestParent p(1000);
  p.CreateControl(WS_VSCROLL | VLBS_NOINTEGRALHEIGHT, 0, 10 * cy);
  p.Start();
  int b = GetSystemMetrics(SM_CYBORDER);
  SetWindowPos(p.control, nullptr, 0, 0, 200 + 2 * b, cy / 2 + 2 * b, SWP_NOMOVE | SWP_NOZORDER);
  ASSERT_EQ(p.Send(VLM_GETVISIBLEROWS), 0);
  size_t mark = p.Mark();
  EXPECT_EQ(p.Send(VLM_RELOAD), 0);
  EXPECT_EQ(p.Count(VLQ_TOTAL, mark), 1);
  EXPECT_EQ(p.RowRequests(mark), 0);
  EXPECT_EQ(p.RowCount(), 0);
  SetWindowPos(p.control, nullptr, 0, 0, 200 + 2 * b, 4 * cy + 2 * b, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(p.RowCount(), 4);
  EXPECT_EQ(p.RowText(0), "Row 0");
}

// A window that holds no row, the list being empty, has no neighbour to go
// on from: no line, page or selection step asks for one.
TEST(Hostile, AnEmptyListIsNotAskedForNeighbours) {
  struct Act {
    const char *what;
    void (*act)(TestParent &);
  } acts[] = {
      {"line down", [](TestParent &p) { p.Scroll(SB_LINEDOWN); }},
      {"line up", [](TestParent &p) { p.Scroll(SB_LINEUP); }},
      {"page back", [](TestParent &p) { p.Send(VLM_SCROLLBACK, 21); }},
      {"page forward", [](TestParent &p) { p.Send(VLM_SCROLLFORWARD, 3); }},
      {"select the row after", [](TestParent &p) { p.Send(VLM_SELECTROW, VLQ_ROWAFTER, 0); }},
      {"select the row before", [](TestParent &p) { p.Send(VLM_SELECTROW, VLQ_ROWBEFORE, 0); }},
  };
  for (bool byValue : {false, true})
    for (const Act &a : acts) {
      TestParent p(0);
      p.byValue = byValue;
      p.CreateControl(WS_VSCROLL | (byValue ? VLBS_BYVALUE : 0), 10);
      p.Start();
      size_t mark = p.Mark();
      a.act(p);
      EXPECT_EQ(p.Count(VLQ_ROWAFTER, mark) + p.Count(VLQ_ROWBEFORE, mark), 0) << a.what << " " << byValue;
      EXPECT_EQ(p.RowCount(), 0) << a.what << " " << byValue;
    }
}

// A control made too low for one row holds none, whatever moves it; the
// rows come back when it grows.
TEST(Hostile, TooLowForOneRowHoldsNone) {
  struct Act {
    const char *what;
    void (*act)(TestParent &);
  } acts[] = {
      {"thumb", [](TestParent &p) { p.Scroll(SB_THUMBPOSITION, 50); }},
      {"bottom", [](TestParent &p) { p.Scroll(SB_BOTTOM); }},
      {"End", [](TestParent &p) { p.Key(VK_END); }},
      {"scroll to a row", [](TestParent &p) { p.Send(VLM_SCROLLTOROW, 0, 500); }},
      {"select a row", [](TestParent &p) { p.Send(VLM_SELECTROW, VLQ_ROWAT, 700); }},
  };
  int cy = TestParent::SystemRowHeight();
  int b = GetSystemMetrics(SM_CYBORDER);
  for (const Act &a : acts) {
    TestParent p(1000);
    p.CreateControl(WS_VSCROLL | VLBS_NOINTEGRALHEIGHT, 10);
    p.Start();
    SetWindowPos(p.control, nullptr, 0, 0, 200 + 2 * b, cy / 2 + 2 * b, SWP_NOMOVE | SWP_NOZORDER);
    ASSERT_EQ(p.Send(VLM_GETVISIBLEROWS), 0) << a.what;
    a.act(p);
    EXPECT_EQ(p.RowCount(), 0) << a.what;
    SetWindowPos(p.control, nullptr, 0, 0, 200 + 2 * b, 3 * cy + 2 * b, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(p.RowCount(), 3) << a.what;
    EXPECT_EQ(std::stoi(p.RowText(1).substr(4)), std::stoi(p.RowText(0).substr(4)) + 1) << a.what;
  }
}

// The list shrank below the top row while no row fitted (the refresh had
// nothing to refill): when the control grows again it shows the end of the
// list instead of staying empty.
TEST(Hostile, GrowingAfterTheListShrankBelowTheTopShowsItsEnd) {
  int b = GetSystemMetrics(SM_CYBORDER);
  int cy = TestParent::SystemRowHeight();
  TestParent p(40);
  p.CreateControl(WS_VSCROLL | VLBS_NOINTEGRALHEIGHT, 10);
  p.Start();
  p.Scroll(SB_BOTTOM);
  ASSERT_EQ(p.Top(), 30);
  SetWindowPos(p.control, nullptr, 0, 0, 200 + 2 * b, cy / 2 + 2 * b, SWP_NOMOVE | SWP_NOZORDER);
  p.total = 23;
  p.Send(VLM_REFRESH);
  SetWindowPos(p.control, nullptr, 0, 0, 200 + 2 * b, 3 * cy + 2 * b, SWP_NOMOVE | SWP_NOZORDER);
  SaveScreenshot(p.control, "growing-after-the-list-shrank");
  ASSERT_EQ(p.RowCount(), 3);
  EXPECT_EQ(p.RowText(0), "Row 20");
  EXPECT_EQ(p.RowText(2), "Row 22");
  EXPECT_EQ(p.Top(), 20);
}

// Growing keeps the top row, also in a list of unknown length.
TEST(Hostile, GrowingKeepsTheTopRow) {
  int b = GetSystemMetrics(SM_CYBORDER);
  int cy = TestParent::SystemRowHeight();
  for (bool unknown : {false, true}) {
    TestParent p(300);
    p.byValue = true;
    p.refuseTotal = unknown;
    p.CreateControl(WS_VSCROLL | VLBS_BYVALUE, 10);
    p.Start();
    p.Scroll(SB_THUMBPOSITION, 50);
    std::string top = p.RowText(0);
    ASSERT_NE(top, "Row 0") << unknown;
    SetWindowPos(p.control, nullptr, 0, 0, 200 + 2 * b, 3 * cy + 2 * b, SWP_NOMOVE | SWP_NOZORDER);
    SetWindowPos(p.control, nullptr, 0, 0, 200 + 2 * b, 8 * cy + 2 * b, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(p.RowCount(), 8) << unknown;
    EXPECT_EQ(p.RowText(0), top) << unknown;
  }
}

namespace {

// The row windows' list box procedure, wrapped: a class of this program's
// own named "LISTBOX" comes before the system's for windows created with
// this program's instance, as the test parents create the control.  The
// wrapper notes a row window destroyed while a call of its procedure still
// runs, which frees the list box's state under that call.
class WatchedListBoxes {
 public:
  WatchedListBoxes() {
    WNDCLASSA wc = {};
    if (!GetClassInfoA(nullptr, "LISTBOX", &wc)) return;
    system_ = wc.lpfnWndProc;
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.style &= ~CS_GLOBALCLASS;
    registered_ = RegisterClassA(&wc) != 0;
    depth_ = 0;
    calls_ = 0;
    destroyedInside_ = 0;
  }
  ~WatchedListBoxes() {
    if (registered_) UnregisterClassA("LISTBOX", GetModuleHandleA(nullptr));
  }
  bool Registered() const { return registered_; }
  int Calls() const { return calls_; }
  int DestroyedInside() const { return destroyedInside_; }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCDESTROY && depth_ > 0) ++destroyedInside_;
    ++calls_;
    ++depth_;
    LRESULT r = CallWindowProcA(system_, hwnd, msg, wParam, lParam);
    --depth_;
    return r;
  }
  static WNDPROC system_;
  static int depth_, calls_, destroyedInside_;
  bool registered_ = false;
};
WNDPROC WatchedListBoxes::system_;
int WatchedListBoxes::depth_, WatchedListBoxes::calls_, WatchedListBoxes::destroyedInside_;

void DoubleClick(TestParent &p) {
  int cy = TestParent::SystemRowHeight();
  LPARAM at = MAKELPARAM(10, 2 * cy + 2);
  const UINT clicks[] = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP};
  for (UINT m : clicks)
    if (!p.destroyed) SendMessageA(p.List(), m, m == WM_LBUTTONUP ? 0 : MK_LBUTTON, at);
}
void FocusRows(TestParent &p) {
  SetFocus(p.List());
}
void CharKeyNoOffer(TestParent &p) {
  SendMessageA(p.List(), WM_CHAR, 'R', 0);
}

struct ForwardedCase {
  const char *where;
  UINT destroyOn;
  int code;  // WM_COMMAND: the notification code
  DWORD style;
  bool started;
  void (*act)(TestParent &);
};

const ForwardedCase kForwarded[] = {
    {"selection change of a click", WM_COMMAND, LBN_SELCHANGE, kNotify, true, Click},
    {"selection change of a character key", WM_COMMAND, LBN_SELCHANGE, kNotify, true, CharKeyNoOffer},
    {"double click", WM_COMMAND, LBN_DBLCLK, kNotify, true, DoubleClick},
    {"drawing a row on a repaint", WM_DRAWITEM, -1, kDrawn, true, Repaint},
    {"drawing the row a click selects", WM_DRAWITEM, -1, kDrawn, true, Click},
    {"deleting an owner-drawn row", WM_DELETEITEM, -1, kDrawn, true, LineDown},
    {"deleting the rows of a reload", WM_DELETEITEM, -1, kDrawn, true, Reload},
    {"measuring while created", WM_MEASUREITEM, -1, kDrawn, false, Nothing},
    {"key offered to the parent", WM_VKEYTOITEM, -1, kKeys, true, KeyEnd},
    {"character offered to the parent", WM_CHARTOITEM, -1, kKeys, true, CharKey},
    {"focus notice", WM_COMMAND, LBN_SETFOCUS, kNotify, true, FocusRows},
};

}  // namespace

class DestroyedInForwarded : public ::testing::TestWithParam<std::tuple<ForwardedCase, bool>> {};

// A parent closing the control, or itself, on a notification the row
// window sent from inside its own procedure: the row window lives until
// that procedure has returned, and then goes with the control.
TEST_P(DestroyedInForwarded, RowWindowOutlivesItsOwnProcedure) {
  const ForwardedCase &c = std::get<0>(GetParam());
  bool itself = std::get<1>(GetParam());
  std::string where = std::string(c.where) + (itself ? " (the parent destroys itself)" : "");
  WatchedListBoxes watch;
  ASSERT_TRUE(watch.Registered());
  HWND list = nullptr;
  {
    TestParent p(1000);
    p.destroyItself = itself;
    p.destroyOnCode = c.code;
    if (!c.started) p.destroyOn = c.destroyOn;
    HWND control = p.CreateControl(WS_VSCROLL | VLBS_NOTIFY | c.style, 10);
    if (c.started) {
      ASSERT_NE(control, nullptr) << where;
      list = p.List();
      p.Start();
      UpdateWindow(p.control);
      UpdateWindow(list);
      p.destroyOn = c.destroyOn;
    }
    c.act(p);
    EXPECT_TRUE(p.destroyed) << where << ": the parent was not asked there";
    EXPECT_GT(watch.Calls(), 0) << where << ": the row window is not a watched list box";
    EXPECT_EQ(watch.DestroyedInside(), 0)
        << where << ": the row window was destroyed inside its own procedure";
    EXPECT_TRUE(p.FreedMemoryIntact()) << where;
    EXPECT_FALSE(control && IsWindow(control)) << where;
    EXPECT_FALSE(list && IsWindow(list)) << where << ": the row window outlived its procedure's call";
    EXPECT_EQ(p.events.size(), p.eventsAtDestruction)
        << where << ": the control spoke to its parent after it was gone";
    PumpMessages(20);
  }
  EXPECT_EQ(watch.DestroyedInside(), 0) << where;
}

INSTANTIATE_TEST_SUITE_P(Hostile, DestroyedInForwarded,
                         ::testing::Combine(::testing::ValuesIn(kForwarded), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<ForwardedCase, bool>> &info) {
                           std::string name;
                           for (const char *q = std::get<0>(info.param).where; *q; ++q)
                             name += std::isalnum((unsigned char)*q) ? *q : '_';
                           return name + (std::get<1>(info.param) ? "_parent_itself" : "_control");
                         });

namespace {

// Requests that name a row outside a list of total rows: a row asked for
// by key, or the neighbour a row before or after is asked from.
int RequestsBeyond(const TestParent &p, size_t from) {
  int n = 0;
  for (size_t k = from; k < p.events.size(); ++k) {
    const Event &e = p.events[k];
    if (e.msg != VLQ_ROWAT && e.msg != VLQ_ROWAFTER && e.msg != VLQ_ROWBEFORE) continue;
    int64_t i = p.byValue ? p.IndexOfData(e.req.dwRowData) : (int64_t)e.req.lIndex;
    if (i < 0 || i >= p.total) ++n;
  }
  return n;
}

}  // namespace

// No single message costs more than a few windows of requests and
// repaints, whatever its n and whichever the keying: a client's scroll by
// 0x7FFFFFFF rows, a wheel turn of 32767 either way.  INDEX keying goes
// straight to the row so far on; VALUE keying, where only the rows between
// lead there, goes to the end of the list.
TEST(Hostile, EveryScrollMessageCostsAFewWindows) {
  UINT lines = 3;
  SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  ASSERT_TRUE(lines > 0 && lines < 50);
  const int64_t turn = (int64_t)(32767 / WHEEL_DELTA) * lines;  // rows of one wheel turn of 32767
  const int64_t longest = 2147483647;
  struct Setup {
    const char *name;
    int64_t total;
    bool byValue, unknownTotal;
  } setups[] = {
      {"index longest", longest, false, false},
      {"value 1000", 1000, true, false},
      {"value unknown longest", longest, true, true},
  };
  struct Act {
    const char *name;
    bool fromMiddle;  // from the thumb at 50, else from the first row
    bool forward;
    void (*act)(TestParent &);
  } acts[] = {
      {"forward 0x7FFFFFFF", false, true, [](TestParent &p) { p.Send(VLM_SCROLLFORWARD, 0x7FFFFFFF); }},
      {"back 0x7FFFFFFF", true, false, [](TestParent &p) { p.Send(VLM_SCROLLBACK, 0x7FFFFFFF); }},
      {"wheel down 32767", false, true,
       [](TestParent &p) { p.Send(WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)(short)-32767), 0); }},
      {"wheel up 32767", true, false, [](TestParent &p) { p.Send(WM_MOUSEWHEEL, MAKEWPARAM(0, 32767), 0); }},
  };
  for (const Setup &s : setups)
    for (const Act &a : acts) {
      std::string name = std::string(s.name) + ", " + a.name;
      TestParent p(s.total);
      p.byValue = s.byValue;
      p.refuseTotal = s.unknownTotal;
      p.CreateControl(WS_VSCROLL | VLBS_OWNERDRAWFIXED | VLBS_HASSTRINGS | (s.byValue ? VLBS_BYVALUE : 0),
                      10);
      p.Start();
      if (a.fromMiddle) p.Scroll(SB_THUMBPOSITION, 50);
      UpdateWindow(p.List());
      int64_t from = std::stoll(p.RowText(0).substr(4));
      size_t mark = p.Mark();
      p.rowsDrawnInClip = 0;
      a.act(p);
      UpdateWindow(p.List());
      EXPECT_LE(p.RowRequests(mark), 30) << name;
      EXPECT_LE(p.rowsDrawnInClip, 20) << name << ": repainted row by row";
      ASSERT_EQ(p.RowCount(), 10) << name;
      int64_t top = std::stoll(p.RowText(0).substr(4));
      int64_t want;
      if (!s.byValue && a.act == acts[2].act)
        want = from + turn;
      else if (!s.byValue && a.act == acts[3].act)
        want = from - turn;
      else
        want = a.forward ? s.total - 10 : 0;
      EXPECT_EQ(top, want) << name;
      EXPECT_EQ(std::stoll(p.RowText(9).substr(4)), top + 9) << name;
    }
}

// A parent that answers the total with a negative count has told no
// count: the control goes on in VALUE keying with an unknown total, as
// after a refusal, so that a far scroll costs a few windows instead of
// asking every row between.
TEST(Hostile, ANegativeTotalIsAnUnknownOne) {
  const LONG told[] = {-5, -1, (LONG)0x80000000};
  const struct {
    const char *name;
    UINT msg;
    WPARAM n;
  } acts[] = {{"forward", VLM_SCROLLFORWARD, 100000}, {"back", VLM_SCROLLBACK, 100000}};
  for (LONG t : told)
    for (const auto &a : acts) {
      std::string name = std::string(a.name) + ", total told " + std::to_string(t);
      TestParent p(200000);
      p.lieTotal = true;
      p.toldTotal = t;
      p.byValue = true;
      p.CreateControl(WS_VSCROLL, 10);
      p.Start();
      EXPECT_EQ(p.Send(VLM_GETTOTAL), -1) << name;
      ASSERT_EQ(p.RowCount(), 10) << name;
      if (a.msg == VLM_SCROLLBACK) {
        p.Send(VLM_SCROLLTOROW, 0, (LPARAM)TestParent::DataOf(150000));
        ASSERT_EQ(p.RowText(0), "Row 150000") << name;
      }
      size_t mark = p.Mark();
      p.Send(a.msg, a.n);
      EXPECT_LE(p.RowRequests(mark), 60) << name;
      ASSERT_EQ(p.RowCount(), 10) << name;
      EXPECT_EQ(p.RowText(0), a.msg == VLM_SCROLLBACK ? "Row 0" : "Row 199990") << name;
    }
}

// A refresh after the list shrank below the selected row leaves its last
// row selected, highlighted where it is in view.
TEST(Hostile, RefreshAfterShrinkingBelowTheSelectionSelectsTheLastRow) {
  struct Case {
    const char *name;
    void (*before)(TestParent &);
    int highlighted;  // the row window's selection after the refresh
  } cases[] = {
      {"selected at the end", [](TestParent &p) { p.Key(VK_END); }, 9},
      {"selected out of view",
       [](TestParent &p) {
         p.Send(VLM_SELECTROW, VLQ_ROWAT, 995);
         p.Send(VLM_SCROLLTOROW, 0, 100);
       },
       -1},
  };
  for (const Case &c : cases) {
    TestParent p(1000);
    p.CreateControl(WS_VSCROLL, 10);
    p.Start();
    c.before(p);
    ASSERT_GE(p.Selection(), 995) << c.name;
    p.total = 500;
    p.Send(VLM_REFRESH);
    EXPECT_EQ(p.Selection(), 499) << c.name;
    EXPECT_EQ(p.ListSelection(), c.highlighted) << c.name;
    if (c.highlighted >= 0) {
      EXPECT_EQ(p.RowText(c.highlighted), "Row 499") << c.name;
    }
  }
}

// The thumb released anywhere on a list known to be empty asks nothing.
TEST(Hostile, ThumbOnAnEmptyListAsksNothing) {
  for (bool byValue : {false, true})
    for (int pos : {0, 1, 30, 99, 100}) {
      TestParent p(0);
      p.byValue = byValue;
      p.CreateControl(WS_VSCROLL | (byValue ? VLBS_BYVALUE : 0), 10);
      p.Start();
      size_t mark = p.Mark();
      p.Scroll(SB_THUMBPOSITION, pos);
      EXPECT_EQ(p.RowRequests(mark), 0) << pos << " " << byValue;
      EXPECT_EQ(p.RowCount(), 0) << pos << " " << byValue;
    }
}

// The list shrank below the top row while a font too large for one row was
// set (the refresh had nothing to refill); a smaller font then shows the
// end of the list without asking for any row beyond it.
TEST(Hostile, FontChangeAfterTheListShrankAsksNoRowBeyondIt) {
  int cy = TestParent::SystemRowHeight();
  HFONT huge = CreateFontA(-8 * cy, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
  ASSERT_NE(huge, nullptr);
  {
    TestParent p(1000);
    p.CreateControl(WS_VSCROLL | VLBS_NOINTEGRALHEIGHT, 3);
    p.Start();
    p.Scroll(SB_BOTTOM);
    ASSERT_EQ(p.Top(), 997);
    p.Send(WM_SETFONT, (WPARAM)huge, TRUE);
    ASSERT_EQ(p.Send(VLM_GETVISIBLEROWS), 0);
    p.total = 500;
    p.Send(VLM_REFRESH);
    size_t mark = p.Mark();
    p.Send(WM_SETFONT, 0, TRUE);
    ASSERT_EQ(p.Send(VLM_GETVISIBLEROWS), 3);
    EXPECT_EQ(RequestsBeyond(p, mark), 0);
    ASSERT_EQ(p.RowCount(), 3);
    EXPECT_EQ(p.RowText(0), "Row 497");
    EXPECT_EQ(p.RowText(2), "Row 499");
    EXPECT_EQ(p.Top(), 497);
  }
  DeleteObject(huge);
}

// A second VLM_START that shows no row keeps none of the rows the first
// one showed.
TEST(Hostile, SecondStartLeavesNoStaleRows) {
  struct Case {
    const char *name;
    void (*change)(TestParent &);
  } cases[] = {
      {"the list is empty now", [](TestParent &p) { p.total = 0; }},
      {"the first row is refused", [](TestParent &p) { p.refuseFirst = true; }},
  };
  for (bool byValue : {false, true})
    for (const Case &c : cases) {
      TestParent p(1000);
      p.byValue = byValue;
      p.CreateControl(WS_VSCROLL | (byValue ? VLBS_BYVALUE : 0), 10);
      p.Start();
      p.Scroll(SB_PAGEDOWN);
      ASSERT_EQ(p.RowCount(), 10) << c.name;
      c.change(p);
      size_t mark = p.Mark();
      p.Start();
      EXPECT_EQ(p.RowCount(), 0) << c.name << " " << byValue;
      EXPECT_GE(p.Count(VLN_ALLDROPPED, mark), 1) << c.name << " " << byValue;
      EXPECT_EQ(p.Selection(), -1) << c.name << " " << byValue;
    }
}

// The first visible row of a list of unknown length is the row at the top
// of the window, also when the refill filled rows in above the one it
// started from.
TEST(Hostile, FirstVisibleOfAnUnknownLengthListIsTheTopRow) {
  struct Case {
    const char *name;
    void (*act)(TestParent &);
  } cases[] = {
      {"scroll to a row near the end",
       [](TestParent &p) { p.Send(VLM_SCROLLTOROW, 0, (LPARAM)TestParent::DataOf(297)); }},
      {"select a row near the end",
       [](TestParent &p) { p.Send(VLM_SELECTROW, VLQ_ROWAT, (LPARAM)TestParent::DataOf(296)); }},
      {"End", [](TestParent &p) { p.Key(VK_END); }},
  };
  for (const Case &c : cases) {
    TestParent p(300);
    p.byValue = true;
    p.refuseTotal = true;
    p.CreateControl(WS_VSCROLL, 10);
    p.Start();
    ASSERT_EQ(p.Send(VLM_GETTOTAL), -1);
    c.act(p);
    ASSERT_EQ(p.RowText(0), "Row 290") << c.name;
    EXPECT_EQ((DWORD)p.Top(), TestParent::DataOf(290)) << c.name;
  }
}

// The list shrank to end exactly at the top row, or just above it, while no
// row fitted; growing the control then shows the end of the list, the top
// row still on show where it is in the list, and asks no row beyond it.
TEST(Hostile, GrowingAfterTheListShrankToTheTopRow) {
  int b = GetSystemMetrics(SM_CYBORDER);
  int cy = TestParent::SystemRowHeight();
  struct Case {
    int64_t total;  // the top row is row 30
    const char *first, *last;
  } cases[] = {
      {30, "Row 27", "Row 29"},  // the top row is the first row gone
      {31, "Row 28", "Row 30"},  // the top row is the last row left
  };
  for (const Case &c : cases) {
    TestParent p(40);
    p.CreateControl(WS_VSCROLL | VLBS_NOINTEGRALHEIGHT, 10);
    p.Start();
    p.Scroll(SB_BOTTOM);
    ASSERT_EQ(p.Top(), 30);
    SetWindowPos(p.control, nullptr, 0, 0, 200 + 2 * b, cy / 2 + 2 * b, SWP_NOMOVE | SWP_NOZORDER);
    p.total = c.total;
    p.Send(VLM_REFRESH);
    size_t mark = p.Mark();
    SetWindowPos(p.control, nullptr, 0, 0, 200 + 2 * b, 3 * cy + 2 * b, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(RequestsBeyond(p, mark), 0) << c.total;
    ASSERT_EQ(p.RowCount(), 3) << c.total;
    EXPECT_EQ(p.RowText(0), c.first) << c.total;
    EXPECT_EQ(p.RowText(2), c.last) << c.total;
    EXPECT_EQ(p.Top(), std::stoi(std::string(c.first).substr(4))) << c.total;
  }
}

// A list of unknown length that became empty: a refresh finds neither the
// top row nor a last row, and no row stays on show.
TEST(Hostile, RefreshOfAnUnknownLengthListThatBecameEmptyShowsNoRow) {
  TestParent p(300);
  p.byValue = true;
  p.refuseTotal = true;
  p.CreateControl(WS_VSCROLL, 10);
  p.Start();
  p.Send(VLM_SELECTROW, VLQ_ROWAT, (LPARAM)TestParent::DataOf(3));
  ASSERT_EQ(p.RowCount(), 10);
  p.total = 0;
  p.Send(VLM_REFRESH);
  EXPECT_EQ(p.RowCount(), 0);
  EXPECT_EQ(p.Selection(), -1);
  // Rows come again with the list.
  p.total = 50;
  p.Send(VLM_REFRESH);
  EXPECT_EQ(p.RowCount(), 10);
  EXPECT_EQ(p.RowText(0), "Row 0");
}

// A refresh after the list shrank, whose refill the parent refuses, keeps
// no row the list no longer has; rows still in the list stay.
TEST(Hostile, RefusedRefreshKeepsNoRowBeyondTheEnd) {
  struct Case {
    const char *name;
    int64_t total;  // the new length; the top row was 990
    int rows;       // rows on show afterwards
  } cases[] = {
      {"shrunk below the top row", 500, 0},
      {"shrunk into the window", 995, 0},
      {"shrunk below a window's rows", 5, 0},
      {"kept its length", 1000, 10},
  };
  for (const Case &c : cases) {
    TestParent p(1000);
    p.CreateControl(WS_VSCROLL, 10);
    p.Start();
    p.Scroll(SB_BOTTOM);
    ASSERT_EQ(p.Top(), 990) << c.name;
    p.total = c.total;
    p.refusePercent = 100;  // every row request refused
    p.Send(VLM_REFRESH);
    EXPECT_EQ(p.RowCount(), c.rows) << c.name;
    // Once the parent answers again, the window is filled as usual.
    p.refusePercent = 0;
    p.Send(VLM_REFRESH);
    EXPECT_EQ(p.RowCount(), (int)std::min<int64_t>(10, c.total)) << c.name;
    EXPECT_EQ(p.RowText(p.RowCount() - 1), TestParent::TextOf(c.total - 1)) << c.name;
  }
}

namespace {

// What a consistent control shows: no more rows than fit, and they are the
// rows of the list from the top row on, each with its own text.
std::string RowsProblem(const TestParent &p) {
  int rows = p.RowCount();
  int fit = (int)p.Send(VLM_GETVISIBLEROWS);
  if (rows > fit) return std::to_string(rows) + " rows held, " + std::to_string(fit) + " fit";
  int64_t top = p.byValue ? p.IndexOfData((DWORD)p.Top()) : (int64_t)p.Top();
  for (int pos = 0; pos < rows; ++pos)
    if (p.RowText(pos) != TestParent::TextOf(top + pos))
      return "row " + std::to_string(pos) + " holds \"" + p.RowText(pos) + "\" below top " + std::to_string(top);
  return "";
}

struct DeleteReentry {
  const char *name;
  void (*outer)(TestParent &);  // sent inside the first WM_DELETEITEM
  void (*inner)(TestParent &);  // sent inside a WM_DELETEITEM of what the outer one does
};

void Resize(TestParent &p, int height) {
  SetWindowPos(p.control, nullptr, 0, 0, 202, height, SWP_NOMOVE | SWP_NOZORDER);
}

}  // namespace

// A parent that sends the control messages from inside WM_DELETEITEM of an
// owner-drawn row: the row window is not changed while it is deleting
// rows, whatever the parent asks there, and the rows it ends with are the
// list's.
TEST(Hostile, ReenteringADeletedRowsNoticeChangesNoRowWindowMidDelete) {
  const int cy = TestParent::SystemRowHeight();
  const DeleteReentry reentries[] = {
      {"far scroll back, inside it a resize to no row", [](TestParent &p) { p.Send(VLM_SCROLLBACK, 0x7FFFFFFF); },
       [](TestParent &p) { Resize(p, 11); }},
      {"reload, inside it a reload", [](TestParent &p) { p.Send(VLM_RELOAD); },
       [](TestParent &p) { p.Send(VLM_RELOAD); }},
      {"thumb to the end, inside it a line up", [](TestParent &p) { p.Scroll(SB_THUMBPOSITION, 100); },
       [](TestParent &p) { p.Scroll(SB_LINEUP); }},
      {"resize to three rows, inside it a far scroll forward",
       [](TestParent &p) { Resize(p, 3 * TestParent::SystemRowHeight() + 2); },
       [](TestParent &p) { p.Send(VLM_SCROLLFORWARD, 0x7FFFFFFF); }},
  };
  const struct {
    const char *name;
    void (*act)(TestParent &);
  } acts[] = {
      {"line down", [](TestParent &p) { p.Scroll(SB_LINEDOWN); }},
      {"line up", [](TestParent &p) { p.Scroll(SB_LINEUP); }},
      {"page down", [](TestParent &p) { p.Scroll(SB_PAGEDOWN); }},
      {"refill at the thumb", [](TestParent &p) { p.Scroll(SB_THUMBPOSITION, 30); }},
      {"reload", [](TestParent &p) { p.Send(VLM_RELOAD); }},
  };
  for (const DeleteReentry &r : reentries)
    for (const auto &a : acts)
      for (bool byValue : {false, true}) {
        std::string name = std::string(a.name) + ", re-entered with " + r.name + (byValue ? ", value" : "");
        TestParent p(11);
        p.byValue = byValue;
        p.CreateControl(WS_VSCROLL | VLBS_OWNERDRAWFIXED | VLBS_HASSTRINGS | VLBS_NOTIFY |
                            (byValue ? VLBS_BYVALUE : 0),
                        5);
        p.Start();
        p.Scroll(SB_THUMBPOSITION, 50);
        ASSERT_EQ(p.RowCount(), 5) << name;
        int deletions = 0;
        auto outer = r.outer, inner = r.inner;
        p.reenter = [&deletions, outer, inner](TestParent &q, UINT msg) {
          if (msg != WM_DELETEITEM) return;
          ++deletions;
          if (q.reentryDepth == 1 && deletions == 1) outer(q);
          else if (q.reentryDepth == 2 && deletions == 2) inner(q);
        };
        a.act(p);
        p.reenter = nullptr;
        EXPECT_GE(deletions, 1) << name << ": no row was deleted";
        ASSERT_TRUE(IsWindow(p.control)) << name;
        EXPECT_LE(p.RowCount(), (int)p.Send(VLM_GETVISIBLEROWS)) << name;
        // Still working: grown again and reloaded, it shows the list's rows.
        Resize(p, 5 * cy + 2);
        p.Send(VLM_RELOAD);
        EXPECT_EQ(RowsProblem(p), "") << name;
        EXPECT_GT(p.RowCount(), 0) << name;
        PumpMessages(5);
      }
}

// In INDEX keying a total of 0 told while rows are held (the list grew
// since, without a refresh) bounds no scroll: a far scroll then goes to the
// end it heads for, as when the total cannot be told, instead of asking
// every row between.
TEST(Hostile, FarScrollWithAStaleTotalOfZeroCostsAFewWindows) {
  const struct {
    const char *name;
    void (*act)(TestParent &);
    bool toEnd;
  } acts[] = {
      {"forward 0x7FFFFFFF", [](TestParent &p) { p.Send(VLM_SCROLLFORWARD, 0x7FFFFFFF); }, true},
      {"back 0x7FFFFFFF", [](TestParent &p) { p.Send(VLM_SCROLLBACK, 0x7FFFFFFF); }, false},
      {"wheel down 32768", [](TestParent &p) { p.Send(WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)(short)-32768), 0); },
       true},
      {"wheel up 32767", [](TestParent &p) { p.Send(WM_MOUSEWHEEL, MAKEWPARAM(0, 32767), 0); }, false},
  };
  const int cy = TestParent::SystemRowHeight();
  for (const auto &a : acts) {
    TestParent p(0);
    p.CreateControl(WS_VSCROLL, 10);
    p.Start();
    ASSERT_EQ(p.Send(VLM_GETTOTAL), 0) << a.name;
    // The list grows without the control hearing of it; a resize fills the
    // window from the list's first row.
    p.total = 1000;
    SetWindowPos(p.control, nullptr, 0, 0, 202, 5 * cy + 2, SWP_NOMOVE | SWP_NOZORDER);
    p.Send(VLM_SCROLLTOROW, 0, 500);
    ASSERT_EQ(p.Send(VLM_GETTOTAL), 0) << a.name;
    ASSERT_EQ(p.RowCount(), 5) << a.name;
    ASSERT_EQ(p.RowText(0), "Row 500") << a.name;
    size_t mark = p.Mark();
    a.act(p);
    EXPECT_LE(p.RowRequests(mark), 25) << a.name;
    ASSERT_EQ(p.RowCount(), 5) << a.name;
    if (a.toEnd)
      EXPECT_EQ(p.RowText(4), "Row 999") << a.name;
    else
      EXPECT_EQ(p.RowText(0), "Row 0") << a.name;
    EXPECT_EQ(RowsProblem(p), "") << a.name;
  }
}

// A parent that resizes the control, changes its font or refills it from
// inside a request for a row: when the message is over, the control holds
// no more rows than fit.
TEST(Hostile, ChangedFromInsideARequestHoldsNoMoreRowsThanFit) {
  static HFONT big = CreateFontA(-30, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
  const struct {
    const char *name;
    void (*change)(TestParent &);
  } changes[] = {
      {"resize below a row", [](TestParent &p) { Resize(p, 8); }},
      {"resize to two rows", [](TestParent &p) { Resize(p, 2 * TestParent::SystemRowHeight() + 2); }},
      {"big font", [](TestParent &p) { p.Send(WM_SETFONT, (WPARAM)big, TRUE); }},
      {"reload", [](TestParent &p) { p.Send(VLM_RELOAD); }},
  };
  const struct {
    const char *name;
    UINT request;  // the parent changes the control inside the second of these
    void (*act)(TestParent &);
  } acts[] = {
      {"start", VLQ_ROWAFTER, [](TestParent &p) { p.Start(); }},
      {"page down", VLQ_ROWAFTER, [](TestParent &p) { p.Scroll(SB_PAGEDOWN); }},
      {"page up", VLQ_ROWBEFORE, [](TestParent &p) { p.Scroll(SB_PAGEUP); }},
      {"end", VLQ_ROWBEFORE, [](TestParent &p) { p.Key(VK_END); }},
      {"far forward", VLQ_ROWAFTER, [](TestParent &p) { p.Send(VLM_SCROLLFORWARD, 20); }},
  };
  for (const auto &c : changes)
    for (const auto &a : acts)
      for (bool byValue : {false, true}) {
        std::string name = std::string(a.name) + ", " + c.name + (byValue ? ", value" : "");
        TestParent p(1000);
        p.byValue = byValue;
        p.CreateControl(WS_VSCROLL | VLBS_NOTIFY | (byValue ? VLBS_BYVALUE : 0), 8);
        if (a.act != acts[0].act) {
          p.Start();
          p.Scroll(SB_THUMBPOSITION, 50);
        }
        int asked = 0;
        UINT request = a.request;
        auto change = c.change;
        p.reenter = [&asked, request, change](TestParent &q, UINT msg) {
          if (msg == request && q.reentryDepth == 1 && ++asked == 2) change(q);
        };
        a.act(p);
        p.reenter = nullptr;
        EXPECT_GE(asked, 2) << name << ": the parent was not asked there";
        int rows = p.RowCount(), fit = (int)p.Send(VLM_GETVISIBLEROWS);
        EXPECT_LE(rows, fit) << name;
        EXPECT_LE(rows, 8) << name;
      }
}
