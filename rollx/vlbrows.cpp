// Filling, stepping, paging and refilling the row window of the Rollx list
// control.  The row window holds only the rows in view; every row that
// comes into view is asked of the parent with one request.
#include "rollx/vlbinst.h"
#include "rollx/vlbcore.h"

// ---------------------------------------------------------------- parent --

// A control its parent destroyed asks and tells nothing more, whichever
// operation goes on after the request that destroyed it.
bool AskParent(VLBINSTANCE *v, UINT request) {
  if (Gone(v)) return false;
  v->req.wCtlId = v->idSelf;
  SendMessageA(v->hwndParent, request, 0, (LPARAM)&v->req);
  return !Gone(v) && v->req.wAnswer == 0;
}

bool Notify(VLBINSTANCE *v, UINT code, LONG key) {
  if (Gone(v)) return false;
  SendMessageA(v->hwndParent, code, v->idSelf, (LPARAM)key);
  return !Gone(v);
}

// ------------------------------------------------------------ row window --

void EmptyRows(VLBINSTANCE *v) {
  SendMessageA(v->hwndList, LB_RESETCONTENT, 0, 0);
}

// Appends (atTop false) or inserts at the top the row the parent has just
// described in req.
static void AddAnswered(VLBINSTANCE *v, bool atTop) {
  // LB_INSERTSTRING takes the position, 0 for the top; LB_ADDSTRING ignores it.
  UINT msg = atTop ? LB_INSERTSTRING : LB_ADDSTRING;
  const WPARAM where = 0;
  if (v->wFlags & VLF_TEXTROWS) {
    const char *text = v->req.lpszRowText ? v->req.lpszRowText : "";
    LRESULT pos = SendMessageA(v->hwndList, msg, where, (LPARAM)text);
    if (pos >= 0) SendMessageA(v->hwndList, LB_SETITEMDATA, (WPARAM)pos, (LPARAM)v->req.dwRowData);
  } else {
    SendMessageA(v->hwndList, msg, where, (LPARAM)v->req.dwRowData);
  }
}

// False when the parent destroyed the control meanwhile (an owner-drawn
// row's WM_DELETEITEM goes to it).
static bool DeleteRow(VLBINSTANCE *v, int pos) {
  SendMessageA(v->hwndList, LB_DELETESTRING, (WPARAM)pos, 0);
  return !Gone(v);
}

static int RowCount(VLBINSTANCE *v) {
  LRESULT n = SendMessageA(v->hwndList, LB_GETCOUNT, 0, 0);
  return n < 0 ? 0 : (int)n;
}

DWORD RowData(VLBINSTANCE *v, int pos) {
  return (DWORD)SendMessageA(v->hwndList, LB_GETITEMDATA, (WPARAM)pos, 0);
}

LONG KeyAt(VLBINSTANCE *v, int pos) {
  return ByValue(v) ? (LONG)RowData(v, pos) : v->lTop + pos;
}

int SelectedPosition(VLBINSTANCE *v) {
  LRESULT s = SendMessageA(v->hwndList, LB_GETCURSEL, 0, 0);
  return s < 0 ? -1 : (int)s;
}

void SelectPosition(VLBINSTANCE *v, int pos) {
  SendMessageA(v->hwndList, LB_SETCURSEL, (WPARAM)pos, 0);
}

bool SelectPositionChecked(VLBINSTANCE *v, int pos) {
  // Selecting no row (-1) is not placing a selection: it counts as refused.
  LRESULT r = SendMessageA(v->hwndList, LB_SETCURSEL, (WPARAM)pos, 0);
  return pos >= 0 && r != LB_ERR;
}

// --------------------------------------------------------- common steps --

bool MatchesSelection(VLBINSTANCE *v) {
  if (ByValue(v)) return v->lSelection == (LONG)v->req.dwRowData;
  return v->lSelection == v->req.lIndex;
}

void SyncSelection(VLBINSTANCE *v) {
  int pos = SelectedPosition(v);
  if (pos < 0) return;
  v->lSelection = ByValue(v) ? (LONG)RowData(v, pos) : v->lTop + pos;
}

int RowOfKey(VLBINSTANCE *v, LONG key) {
  if (!ByValue(v)) {
    if (key >= v->lTop && (int64_t)key <= (int64_t)v->lTop + v->nRows - 1) return (int)(key - v->lTop);
    return -1;
  }
  int n = RowCount(v);
  for (int pos = 0; pos < n; ++pos)
    if ((LONG)RowData(v, pos) == key) return pos;
  return -1;
}

void RedrawOff(VLBINSTANCE *v) {
  if (--v->nRedraw == 0) SendMessageA(v->hwndList, WM_SETREDRAW, FALSE, 0);
}

void RedrawOn(VLBINSTANCE *v) {
  if (++v->nRedraw == 1) {
    SendMessageA(v->hwndList, WM_SETREDRAW, TRUE, 0);
    RedrawWindow(v->hwndSelf, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
  }
}

void ParkFocus(VLBINSTANCE *v) {
  v->wFlags |= VLF_FOCUSPARKED;
  if (v->wFlags & VLF_HASFOCUS) SetFocus(v->hwndSelf);
}

void UnparkFocus(VLBINSTANCE *v) {
  v->wFlags &= ~VLF_FOCUSPARKED;
  if (v->wFlags & VLF_HASFOCUS) SetFocus(v->hwndList);
}

void UpdateThumb(VLBINSTANCE *v) {
  if (!v->hwndList) return;
  bool disableNoScroll = (v->dwStyle & VLBS_DISABLENOSCROLL) != 0;
  if (v->lTotal == -1) {
    // A list of unknown length is scrolled by its bar, so a bar that a
    // short list had hidden or disabled comes back for it.
    if (disableNoScroll)
      EnableScrollBar(v->hwndList, SB_VERT, ESB_ENABLE_BOTH);
    else
      ShowScrollBar(v->hwndList, SB_VERT, TRUE);
    SetScrollPos(v->hwndList, SB_VERT, 50, TRUE);
    return;
  }
  if (v->lTotal <= v->nVisible) {
    if (disableNoScroll)
      EnableScrollBar(v->hwndList, SB_VERT, ESB_DISABLE_BOTH);
    else
      ShowScrollBar(v->hwndList, SB_VERT, FALSE);
    return;
  }
  if (disableNoScroll)
    EnableScrollBar(v->hwndList, SB_VERT, ESB_ENABLE_BOTH);
  else
    ShowScrollBar(v->hwndList, SB_VERT, TRUE);
  SetScrollPos(v->hwndList, SB_VERT, rollx::ThumbPosition(v->lTop, v->lTotal, v->nVisible), TRUE);
}

// ------------------------------------------------- asking for neighbours --

// The end of the row window a row comes in at.
enum class Edge { Bottom, Top };

// Asks the parent for the row after the bottom held row (Bottom) or before
// the top one (Top), naming that row in req as the neighbour it goes on
// from: its index in INDEX keying, its data value in VALUE keying.  Every
// step, page and fill asks through here.  A window that holds no row (an
// empty list, or no row fits) has no neighbour to go on from: nothing is
// asked, for the list box would hand back LB_ERR as the row's data.
static bool AskBeyond(VLBINSTANCE *v, Edge edge) {
  if (v->nRows <= 0) return false;
  int pos = edge == Edge::Bottom ? v->nRows - 1 : 0;
  v->req.lIndex = ByValue(v) ? -1 : v->lTop + pos;
  v->req.lpszRowText = nullptr;
  v->req.dwRowData = RowData(v, pos);
  return AskParent(v, edge == Edge::Bottom ? VLQ_ROWAFTER : VLQ_ROWBEFORE);
}

// Adds rows at the edge while the window has room, stopping at the first
// refusal.  *noted follows the selected row's position (-1: not in view).
// Rows added at the top move lTop up with them, except in a list of
// unknown length, whose lTop is the first answer's data value.
static void FillTowards(VLBINSTANCE *v, Edge edge, int *noted) {
  bool top = edge == Edge::Top;
  while (v->nRows < v->nVisible) {
    if (!AskBeyond(v, edge)) break;
    AddAnswered(v, top);
    if (Gone(v)) return;
    if (top && *noted >= 0) ++*noted;
    if (MatchesSelection(v)) *noted = top ? 0 : v->nRows;
    v->nRows++;
    if (top && v->lTotal != -1) v->lTop--;
  }
}

// ------------------------------------------------------------- refills --

// How one refill runs: the request for its first row (req set up by the
// caller), where lTop goes, and which ways the window is filled from there.
struct RefillPlan {
  UINT request;
  bool setTop;    // lTop is set from the first answer
  LONG valueTop;  // lTop in VALUE keying with a known total (a nominal place for the thumb)
  bool fillDown;  // rows after the first one, as many as fit
  bool fillUp;    // then rows before it, while the window still has room
};

// The one refill every path goes through.  Nothing changes when the first
// request is refused; once it is answered the old rows go, the answered
// row becomes the only one and the window is filled around it.  A window
// too low for one row holds none: nothing is asked until it grows.
static bool Refill(VLBINSTANCE *v, const RefillPlan &plan) {
  if (v->nVisible <= 0) return false;
  if (!AskParent(v, plan.request)) return false;
  ParkFocus(v);
  RedrawOff(v);
  if (!Notify(v, VLN_ALLDROPPED, 0)) return false;
  EmptyRows(v);
  if (Gone(v)) return false;
  AddAnswered(v, false);
  if (Gone(v)) return false;
  int noted = MatchesSelection(v) ? 0 : -1;
  if (plan.setTop) {
    if (v->lTotal == -1)
      v->lTop = (LONG)v->req.dwRowData;
    else
      v->lTop = ByValue(v) ? plan.valueTop : v->req.lIndex;
  }
  v->nRows = 1;
  if (plan.fillDown) FillTowards(v, Edge::Bottom, &noted);
  if (plan.fillUp && !Gone(v)) FillTowards(v, Edge::Top, &noted);
  if (Gone(v)) return false;
  if (noted >= 0) {
    SelectPosition(v, noted);
    UnparkFocus(v);
  }
  UpdateThumb(v);
  RedrawOn(v);
  return true;
}

static void SetRequestRow(VLBINSTANCE *v, LONG key) {
  v->req.lpszRowText = nullptr;
  v->req.lIndex = key;
  v->req.dwRowData = (DWORD)key;
}

bool GoFirst(VLBINSTANCE *v) {
  SetRequestRow(v, 0);
  if (Refill(v, {VLQ_FIRSTROW, true, 0, true, false})) return true;
  if (!Gone(v)) UpdateThumb(v);
  return false;
}

bool GoLast(VLBINSTANCE *v) {
  SetRequestRow(v, 0);
  return Refill(v, {VLQ_LASTROW, true, v->lTotal, false, true});
}

// The key's row ends at the top when enough rows follow it, and otherwise
// as low as needed to fill the window with the rows before it.
bool RefillAt(VLBINSTANCE *v, LONG key, bool newPosition) {
  SetRequestRow(v, key);
  return Refill(v, {VLQ_ROWAT, newPosition, v->lTotal / 2, true, true});
}

// INDEX keying: refills from the top row, without moving it, where that
// row is still in the list; a list that has shrunk to end above it shows
// its end instead, and no row beyond its total is asked.
bool RefillAtTop(VLBINSTANCE *v) {
  if (v->lTotal >= 0 && v->lTop >= v->lTotal) return GoLast(v);
  if (RefillAt(v, v->lTop, false)) return true;
  return !Gone(v) && v->lTop >= v->lTotal && GoLast(v);
}

// No rows are filled in above: near the end of the list the window may
// hold fewer rows than fit.
bool RefillAtPercent(VLBINSTANCE *v, LONG p) {
  SetRequestRow(v, p);
  return Refill(v,
                {VLQ_ROWATPERCENT, true, rollx::ThumbRow((uint32_t)p, v->lTotal, v->nVisible), true, false});
}

// --------------------------------------------------------------- steps --

static RECT ItemRect(VLBINSTANCE *v, int pos) {
  RECT rc = {0, 0, 0, 0};
  SendMessageA(v->hwndList, LB_GETITEMRECT, (WPARAM)pos, (LPARAM)&rc);
  return rc;
}

// How a one-row step shows itself.  While drawing is off nothing is
// painted: turning it on repaints the whole window.  A window still waiting
// for a repaint (after a refill or page, which only invalidate it, or a
// client's invalidation) shows pixels that are not its rows any more:
// moving them, and validating the window to do so, would keep stale rows on
// show and throw the pending repaint away, so such a window is repainted
// whole, at once.  Otherwise the pixels move by a row and only the row that
// came in is painted.  Whether a repaint is pending is seen before the step
// changes any row, for the list box invalidates what it changes.
enum class StepPaint { None, Whole, Move };

static StepPaint PaintForStep(VLBINSTANCE *v) {
  if (v->nRedraw <= 0) return StepPaint::None;
  return GetUpdateRect(v->hwndList, nullptr, FALSE) ? StepPaint::Whole : StepPaint::Move;
}

static void RepaintWhole(VLBINSTANCE *v) {
  InvalidateRect(v->hwndList, nullptr, TRUE);
  UpdateWindow(v->hwndList);
}

bool StepDown(VLBINSTANCE *v) {
  bool full = v->nRows >= v->nVisible;
  LONG leaving = KeyAt(v, 0);
  if (!AskBeyond(v, Edge::Bottom)) return false;
  StepPaint paint = PaintForStep(v);
  int mark = SelectedPosition(v);
  if (!full) {
    // A short window grows by the new row instead of scrolling.
    AddAnswered(v, false);
    v->nRows++;
    if (MatchesSelection(v)) {
      SelectPosition(v, v->nRows - 1);
      UnparkFocus(v);
    }
    UpdateThumb(v);
    return true;
  }
  if (mark == 0) {
    SelectPosition(v, -1);
    ParkFocus(v);
  }
  if (!DeleteRow(v, 0) || !Notify(v, VLN_ROWDROPPED, leaving)) return false;
  AddAnswered(v, false);
  if (Gone(v)) return false;
  v->lTop++;
  UpdateThumb(v);

  if (paint == StepPaint::Whole) {
    RepaintWhole(v);
  } else if (paint == StepPaint::Move) {
    ValidateRect(v->hwndList, nullptr);
    ScrollWindow(v->hwndList, 0, -v->cyRow, nullptr, nullptr);
    RECT bottom = ItemRect(v, v->nVisible - 1);
    InvalidateRect(v->hwndList, &bottom, TRUE);
    UpdateWindow(v->hwndList);
  }
  if (Gone(v)) return false;

  if (MatchesSelection(v)) {
    SelectPosition(v, v->nVisible - 1);
    UnparkFocus(v);
  } else if (mark != -1 && mark != 0) {
    SelectPosition(v, mark - 1);
  }
  return true;
}

bool StepUp(VLBINSTANCE *v) {
  bool full = v->nRows >= v->nVisible;
  LONG leaving = ByValue(v) ? (LONG)RowData(v, v->nRows - 1) : v->lTop + v->nVisible - 1;
  if (!AskBeyond(v, Edge::Top)) return false;
  StepPaint paint = PaintForStep(v);
  int mark = SelectedPosition(v);
  if (full) {
    if (mark == v->nVisible - 1) {
      SelectPosition(v, -1);
      ParkFocus(v);
    }
    if (!DeleteRow(v, v->nVisible - 1) || !Notify(v, VLN_ROWDROPPED, leaving)) return false;
  } else {
    v->nRows++;
  }
  AddAnswered(v, true);
  if (Gone(v)) return false;
  v->lTop--;
  UpdateThumb(v);

  if (paint == StepPaint::Whole) {
    RepaintWhole(v);
  } else if (paint == StepPaint::Move) {
    ValidateRect(v->hwndList, nullptr);
    RECT client;
    GetClientRect(v->hwndList, &client);
    RECT last = ItemRect(v, v->nVisible - 1);
    if (!full) {
      // A window that was not full has room below its rows: they all move
      // down, and only blank background is pushed off.
      ScrollWindow(v->hwndList, 0, v->cyRow, nullptr, nullptr);
    } else if (v->fHScroll || last.bottom != client.bottom) {
      // Only the rows above the bottom one move, so nothing is pushed into
      // the strip below it; the row that moves down is drawn into the bottom
      // row (the clip is the whole client area), else that row would keep
      // the text of the row that left.
      RECT above = client;
      above.bottom = last.top;
      ScrollWindow(v->hwndList, 0, v->cyRow, &above, nullptr);
    } else {
      ScrollWindow(v->hwndList, 0, v->cyRow, nullptr, nullptr);
    }
    RECT top = ItemRect(v, 0);
    InvalidateRect(v->hwndList, &top, TRUE);
    UpdateWindow(v->hwndList);
  }
  if (Gone(v)) return false;

  if (MatchesSelection(v)) {
    SelectPosition(v, 0);
    UnparkFocus(v);
  } else if (mark != -1 && mark != v->nVisible - 1) {
    SelectPosition(v, mark + 1);
  }
  return true;
}

// --------------------------------------------------------------- pages --

// Farthest a VALUE-keyed list is scrolled row by row in one operation, in
// windows.
static const int kFarWindows = 4;

// Scrolls nVisible + n rows towards the edge, one row per request: each
// answered step drops the row at the far side and adds the new one.  The
// selection is taken off while the rows move and put back on its row if it
// is still in view.
static bool ScrollBy(VLBINSTANCE *v, Edge edge, int n) {
  bool down = edge == Edge::Bottom;
  if (n > 0 && !ByValue(v) && v->lTotal > 0) {
    // More than a window's rows with a known total: straight to the target
    // row, so any n costs about one window of requests.
    int64_t last = (int64_t)v->lTotal - v->nVisible;
    if (last < 0) last = 0;
    int64_t target = down ? (int64_t)v->lTop + v->nVisible + n : (int64_t)v->lTop - v->nVisible - n;
    if (target > last) target = last;
    if (target < 0) target = 0;
    if (target == v->lTop) return false;  // already at that end
    return RefillAt(v, (LONG)target, true);
  }
  if ((ByValue(v) || v->lTotal <= 0) && v->nRows > 0 &&
      (int64_t)v->nVisible + n > (int64_t)kFarWindows * v->nVisible) {
    // In VALUE keying no request names the row so many rows on: it is
    // reached only by asking every row between.  So that one message costs
    // a few windows of requests, however long the list, a scroll farther
    // than that goes to the end of the list, the one far place a refill
    // reaches at once.  INDEX keying holding rows of a list it was told is
    // empty (it grew since, unheard of) has no end to aim at either.  A
    // window that holds no row has no place to scroll from: nothing is asked.
    return down ? GoLast(v) : GoFirst(v);
  }
  int mark = SelectedPosition(v);
  if (mark < 0) mark = -10000;
  SelectPosition(v, -1);
  ParkFocus(v);
  bool moved = false;
  int refusedInARow = 0;
  const int64_t steps = (int64_t)v->nVisible + n;
  for (int64_t i = 0; i < steps; ++i) {
    if (!AskBeyond(v, edge)) {
      if (Gone(v)) return false;
      // A refused row in mid-list is passed over, the next step asks
      // again; a window's worth of refusals in a row is the end of the
      // list, where a client's huge n must not ask on for ever.
      if (i == 0 || ++refusedInARow >= v->nVisible) break;
      continue;
    }
    refusedInARow = 0;
    if (i == 0) {
      RedrawOff(v);
      moved = true;
    }
    bool full = v->nRows >= v->nVisible;
    if (down) {
      if (full) {
        LONG leaving = KeyAt(v, 0);
        if (!DeleteRow(v, 0) || !Notify(v, VLN_ROWDROPPED, leaving)) return false;
      }
      AddAnswered(v, false);
      if (MatchesSelection(v))
        mark = full ? v->nVisible - 1 : v->nRows;
      else if (full)
        mark--;
      if (full)
        v->lTop++;
      else
        v->nRows++;
    } else {
      AddAnswered(v, true);
      if (MatchesSelection(v))
        mark = 0;
      else
        mark++;
      if (full) {
        // The new top row has pushed the bottom one to position nRows.
        LONG leaving = ByValue(v) ? (LONG)RowData(v, v->nRows) : v->lTop - 1 + v->nRows;
        if (!DeleteRow(v, v->nRows) || !Notify(v, VLN_ROWDROPPED, leaving)) return false;
      } else {
        v->nRows++;
      }
      v->lTop--;
    }
    if (Gone(v)) return false;
  }
  if (mark >= 0 && mark < v->nVisible) {
    SelectPosition(v, mark);
    UnparkFocus(v);
  } else {
    ParkFocus(v);
    SelectPosition(v, -1);
  }
  if (!moved) return false;
  UpdateThumb(v);
  RedrawOn(v);
  return true;
}

bool ScrollDownBy(VLBINSTANCE *v, int n) {
  return ScrollBy(v, Edge::Bottom, n);
}

bool ScrollUpBy(VLBINSTANCE *v, int n) {
  return ScrollBy(v, Edge::Top, n);
}

// ----------------------------------------------------------- fitting --

// Drops the m held rows' bottom ones that do not fit, each told to the
// parent.
static void DropBeyondFit(VLBINSTANCE *v, int m) {
  RedrawOff(v);
  while (m > v->nVisible) {
    --m;
    if (!Notify(v, VLN_ROWDROPPED, KeyAt(v, m)) || !DeleteRow(v, m)) return;
  }
  v->nRows = RowCount(v);
  UpdateThumb(v);
  RedrawOn(v);
}

void FitWindow(VLBINSTANCE *v) {
  if (Gone(v)) return;
  RECT rc;
  GetClientRect(v->hwndList, &rc);
  v->nVisible = v->cyRow > 0 ? rc.bottom / v->cyRow : 0;
  if (v->lTotal == -2) return;
  int m = RowCount(v);
  if (m > v->nVisible) {
    DropBeyondFit(v, m);
  } else if (m < v->nVisible) {
    // A VALUE-keyed window that holds no row has no top row to refill from.
    // The list may have shrunk below the top row while no row fitted, so
    // that a refresh had nothing to refill: then the end is shown, as a
    // refresh does.
    // A list of unknown length (-1) is refilled from its top row like any
    // other, not sent back to its first one.
    if ((v->lTotal >= 0 && v->lTotal <= v->nVisible) || (ByValue(v) && m == 0))
      GoFirst(v);
    else if (!ByValue(v))
      RefillAtTop(v);
    else if (!RefillAt(v, (LONG)RowData(v, 0), false) && !Gone(v))
      GoLast(v);
  }
}

// A parent that resized the control, changed its font or refilled it from
// inside a request leaves the operation that asked going on with the rows
// it counted before: rows may end up beyond what fits.  Once the outermost
// call is over they go, and the count of held rows is the row window's.
void TrimToFit(VLBINSTANCE *v) {
  if (Gone(v) || !v->hwndList || v->lTotal == -2) return;
  int m = RowCount(v);
  if (m > v->nVisible)
    DropBeyondFit(v, m);
  else
    v->nRows = m;
}

// ---------------------------------------------------------- scroll bar --

LRESULT OnVScroll(VLBINSTANCE *v, WPARAM wParam) {
  UINT code = LOWORD(wParam);
  UINT p = HIWORD(wParam);
  switch (code) {
    case SB_LINEUP:
      StepUp(v);
      SyncSelection(v);
      break;
    case SB_LINEDOWN:
      StepDown(v);
      SyncSelection(v);
      break;
    case SB_PAGEUP:
      ScrollUpBy(v, 0);
      SyncSelection(v);
      break;
    case SB_PAGEDOWN:
      ScrollDownBy(v, 0);
      SyncSelection(v);
      break;
    case SB_THUMBPOSITION: {
      // A list known to be empty has no row at any position.
      if (v->lTotal == 0) return 1;
      if (p == 0) {
        GoFirst(v);
        return 1;
      }
      if (p == 100) {
        GoLast(v);
        return 1;
      }
      bool ok = ByValue(v) ? RefillAtPercent(v, (LONG)p)
                           : RefillAt(v, rollx::ThumbRow(p, v->lTotal, v->nVisible), true);
      SyncSelection(v);
      return ok ? 1 : -1;
    }
    case SB_TOP:
      GoFirst(v);
      SyncSelection(v);
      break;
    case SB_BOTTOM:
      GoLast(v);
      SyncSelection(v);
      break;
    default: break;
  }
  return 1;
}
