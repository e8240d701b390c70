// The Rollx control under parents that refuse, change their minds and
// destroy the control from inside its own requests and notifications.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "testparent.h"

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
    {"row at percent for the thumb", VLQ_ROWATPERCENT, 0, true, true, Thumb},
    {"row after for a far scroll by value", VLQ_ROWAFTER, 0, true, true, FarForward},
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
