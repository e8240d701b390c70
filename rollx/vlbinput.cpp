// Keys, focus, enabling, redraw and the sunken frame of the Rollx list
// control.
#include <cstdint>

#include "rollx/vlbinst.h"

static void NotifySelectionMoved(VLBINSTANCE *v) {
  SendMessageA(v->hwndParent, WM_COMMAND, MAKEWPARAM(v->idSelf, LBN_SELCHANGE), (LPARAM)v->hwndSelf);
}

// Line and page keys: move the selection by one row or by a window less
// one, scrolling only as far as needed to keep it in view.
static void MoveSelection(VLBINSTANCE *v, UINT vk) {
  if (v->lSelection == -1) return;
  int s = SelectedPosition(v);
  int last = v->nVisible - 1;
  bool refilled = s < 0;
  bool outOfView = refilled;
  if (refilled) {
    RedrawOff(v);
    RefillAt(v, v->lSelection, true);
    if (Gone(v)) return;
    // Near the end of the list the rows before the selected one were
    // filled in above it: move from its row as if it had been in view.
    int r = RowOfKey(v, v->lSelection);
    if (r > 0) {
      s = r;
      outOfView = false;
    }
  }
  switch (vk) {
    case VK_DOWN:
      if (outOfView) {
        StepDown(v);
        SelectPosition(v, 0);
      } else if (s == last) {
        StepDown(v);
        SelectPosition(v, last);
      } else {
        SelectPosition(v, s + 1);
      }
      break;
    case VK_UP:
      if (outOfView || s == 0) {
        StepUp(v);
        SelectPosition(v, 0);
      } else {
        SelectPosition(v, s - 1);
      }
      break;
    case VK_NEXT:
      if (outOfView) {
        ScrollDownBy(v, -1);
        SelectPosition(v, 0);
      } else if (s == 0 && s != last) {
        SelectPosition(v, last);
      } else if (s == last) {
        ScrollDownBy(v, -1);
        SelectPosition(v, last);
      } else {
        ScrollDownBy(v, s - v->nVisible);
        SelectPosition(v, last);
      }
      break;
    case VK_PRIOR:
      if (outOfView || s == 0) {
        ScrollUpBy(v, -1);
        SelectPosition(v, 0);
      } else if (s == last) {
        SelectPosition(v, 0);
      } else {
        ScrollUpBy(v, -(s + 1));
        SelectPosition(v, 0);
      }
      break;
  }
  if (Gone(v)) return;
  if (refilled) RedrawOn(v);
  v->wFlags &= ~VLF_FOCUSPARKED;
  SetFocus(v->hwndList);
  SyncSelection(v);
}

LRESULT OnVKeyToItem(VLBINSTANCE *v, WPARAM wParam, LPARAM) {
  LRESULT answer = -1;
  if (v->dwStyle & VLBS_WANTKEYBOARDINPUT)
    answer = SendMessageA(v->hwndParent, WM_VKEYTOITEM, wParam, (LPARAM)v->hwndSelf);
  // A parent that destroyed the control: the row window must do nothing more.
  if (Gone(v)) return -2;
  if (answer != -1) return answer;

  UINT vk = LOWORD(wParam);
  switch (vk) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_UP:
    case VK_DOWN: MoveSelection(v, vk); break;
    case VK_END: {
      // The last row is the bottom one after GoLast, however many rows
      // the window held before (a window partly filled near the end).
      GoLast(v);
      SelectPosition(v, v->nRows - 1);
      SyncSelection(v);
      if (SelectedPosition(v) >= 0) UnparkFocus(v);
      break;
    }
    case VK_HOME:
      GoFirst(v);
      SelectPosition(v, 0);
      SyncSelection(v);
      if (SelectedPosition(v) >= 0) UnparkFocus(v);
      break;
    default: return -1;
  }
  if (Gone(v)) return -2;
  NotifySelectionMoved(v);
  return -2;
}

LRESULT OnCharToItem(VLBINSTANCE *v, WPARAM wParam, LPARAM) {
  if (v->dwStyle & VLBS_WANTKEYBOARDINPUT)
    return SendMessageA(v->hwndParent, WM_CHARTOITEM, wParam, (LPARAM)v->hwndSelf);
  return -1;
}

LRESULT OnFrameInput(VLBINSTANCE *v, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (v->hwndList) {
    SetFocus(v->hwndList);
    SendMessageA(v->hwndList, msg, wParam, lParam);
  }
  return 1;
}

LRESULT OnSetFocus(VLBINSTANCE *v) {
  v->wFlags |= VLF_HASFOCUS;
  if (v->wFlags & VLF_FOCUSPARKED) return 1;
  if (v->hwndList && v->lSelection != -1 && RowOfKey(v, v->lSelection) >= 0) {
    v->wFlags &= ~VLF_FOCUSPARKED;
    SetFocus(v->hwndList);
  } else {
    v->wFlags |= VLF_FOCUSPARKED;
  }
  return 1;
}

LRESULT OnKillFocus(VLBINSTANCE *v, HWND hwndNew) {
  if (hwndNew != v->hwndList || !v->hwndList) v->wFlags &= ~VLF_HASFOCUS;
  return 1;
}

LRESULT OnEnable(VLBINSTANCE *v, WPARAM wParam) {
  InvalidateRect(v->hwndSelf, nullptr, FALSE);
  if (v->hwndList) EnableWindow(v->hwndList, wParam != 0);
  return 1;
}

LRESULT OnSetRedraw(VLBINSTANCE *v, WPARAM wParam) {
  if (!v->hwndList) return 1;
  if (wParam)
    RedrawOn(v);
  else
    RedrawOff(v);
  return 1;
}

// While the row window holds the capture (a button pressed on a row) and
// the pointer is above or below the rows, the control's own timer steps the
// list one row per tick and selects the row at that edge, as a list box
// does while it scrolls.  The list box's own timer cannot do it: it runs only
// while it can move its caret, and here every row it holds is in view.
void TrackDrag(VLBINSTANCE *v, int y) {
  if (GetCapture() != v->hwndList) {
    StopDragScroll(v);
    return;
  }
  v->yDrag = y;
  bool outside = y < 0 || y >= v->nVisible * v->cyRow;
  if (!outside) {
    StopDragScroll(v);
  } else if (!v->fDragScroll) {
    v->fDragScroll = SetTimer(v->hwndSelf, VLB_DRAGSCROLL_TIMER, VLB_DRAGSCROLL_MS, nullptr) != 0;
  }
}

void StopDragScroll(VLBINSTANCE *v) {
  if (!v->fDragScroll) return;
  KillTimer(v->hwndSelf, VLB_DRAGSCROLL_TIMER);
  v->fDragScroll = FALSE;
}

LRESULT OnDragScrollTimer(VLBINSTANCE *v) {
  if (GetCapture() != v->hwndList) {
    StopDragScroll(v);
    return 0;
  }
  // At an end of the list the step fails and the edge row stays selected.
  if (v->yDrag < 0) {
    StepUp(v);
    if (Gone(v)) return 0;
    SelectPosition(v, 0);
  } else if (v->yDrag >= v->nVisible * v->cyRow) {
    StepDown(v);
    if (Gone(v)) return 0;
    SelectPosition(v, v->nRows - 1);
  } else {
    StopDragScroll(v);
    return 0;
  }
  SyncSelection(v);
  if (SelectedPosition(v) >= 0) UnparkFocus(v);
  return 0;
}

LRESULT OnAutoScrollTimer(VLBINSTANCE *v) {
  int s = SelectedPosition(v);
  if (s >= 0 && s == v->nVisible - 1) {
    StepDown(v);
    SyncSelection(v);
  } else if (s == 0) {
    StepUp(v);
    SyncSelection(v);
  }
  return 0;
}

// The row window holds only the rows in view, so the list box's own wheel
// handling has nothing to scroll; the wheel steps the list instead, by the
// user's lines per notch, or by a page when that is set.  A turn of less
// than a window steps row by row, each step moving the pixels; a longer
// turn (one message may carry many notches) scrolls as a page does, with
// one repaint, as far as a client's scroll of that many rows goes.
LRESULT OnMouseWheel(VLBINSTANCE *v, WPARAM wParam) {
  UINT lines = 3;
  SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  if (lines == 0) return 0;
  v->wheelDelta += (short)HIWORD(wParam);
  int notches = v->wheelDelta / WHEEL_DELTA;
  v->wheelDelta -= notches * WHEEL_DELTA;
  if (notches == 0) return 0;
  bool up = notches > 0;
  int64_t perNotch = lines == WHEEL_PAGESCROLL ? v->nVisible : (int64_t)lines;
  int64_t rows = (up ? notches : -(int64_t)notches) * perNotch;
  if (rows <= 0) return 0;
  if (rows < v->nVisible) {
    for (int64_t i = 0; i < rows && !Gone(v); ++i) OnVScroll(v, up ? SB_LINEUP : SB_LINEDOWN);
    return 0;
  }
  // Beyond a window by n rows: the page operations take the rows beyond.
  int64_t beyond = rows - v->nVisible;
  int n = beyond > 0x7FFFFFFF ? 0x7FFFFFFF : (int)beyond;
  if (up)
    ScrollUpBy(v, n);
  else
    ScrollDownBy(v, n);
  if (!Gone(v)) SyncSelection(v);
  return 0;
}

// One-pixel strip filled with a colour, the old background colour put back.
static void Edge(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
  RECT r = {left, top, right, bottom};
  COLORREF old = SetBkColor(dc, colour);
  ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
  SetBkColor(dc, old);
}

static void Ring(HDC dc, const RECT &r, COLORREF topLeft, COLORREF bottomRight) {
  Edge(dc, r.left, r.top, r.right, r.top + 1, topLeft);
  Edge(dc, r.left, r.top, r.left + 1, r.bottom, topLeft);
  Edge(dc, r.right - 1, r.top, r.right, r.bottom, bottomRight);
  Edge(dc, r.left, r.bottom - 1, r.right, r.bottom, bottomRight);
}

LRESULT OnPaint(VLBINSTANCE *v, HWND hwnd) {
  DefWindowProcA(hwnd, WM_PAINT, 0, 0);
  if (!(v->dwStyle & VLBS_SUNKEN) || !v->hwndParent) return 1;
  RECT r;
  GetWindowRect(hwnd, &r);
  const ColourTable &c = Colours();
  // The inner ring lies on the control's own edge pixels, which a parent
  // with WS_CLIPCHILDREN clips out of its device context: paint it on the
  // control's window device context instead.
  RECT own = {0, 0, r.right - r.left, r.bottom - r.top};
  HDC wdc = GetWindowDC(hwnd);
  Ring(wdc, own, c.frame, c.face);
  ReleaseDC(hwnd, wdc);
  MapWindowPoints(nullptr, v->hwndParent, reinterpret_cast<POINT *>(&r), 2);
  HDC dc = GetDC(v->hwndParent);
  InflateRect(&r, 1, 1);
  Ring(dc, r, c.shadow, c.highlight);
  ReleaseDC(v->hwndParent, dc);
  return 1;
}
