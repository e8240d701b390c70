// Filling, stepping, paging and refilling the row window of the Rollx list
// control.  The row window holds only the rows in view; every row that
// comes into view is asked of the parent with one request.
#include "vlbinst.h"
#include "vlbcore.h"

// ---------------------------------------------------------------- parent --

bool AskParent(VLBINSTANCE *v, UINT request) {
  v->req.wCtlId = v->idSelf;
  SendMessageA(v->hwndParent, request, 0, (LPARAM)&v->req);
  return v->req.wAnswer == 0;
}

static void Notify(VLBINSTANCE *v, UINT code, LONG key) {
  SendMessageA(v->hwndParent, code, v->idSelf, (LPARAM)key);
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

static void DeleteRow(VLBINSTANCE *v, int pos) {
  SendMessageA(v->hwndList, LB_DELETESTRING, (WPARAM)pos, 0);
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

// Starts a refill once its first request has been answered: the old rows
// go, the answered row becomes the only one.
static void BeginRefill(VLBINSTANCE *v) {
  ParkFocus(v);
  RedrawOff(v);
  Notify(v, VLN_ALLDROPPED, 0);
  EmptyRows(v);
  AddAnswered(v, false);
}

static void ClearRequestRow(VLBINSTANCE *v) {
  v->req.lpszRowText = nullptr;
  v->req.lIndex = 0;
  v->req.dwRowData = 0;
}

// ------------------------------------------------------------- refills --

void GoFirst(VLBINSTANCE *v) {
  ClearRequestRow(v);
  if (!AskParent(v, VLQ_FIRSTROW)) {
    UpdateThumb(v);
    return;
  }
  BeginRefill(v);
  if (MatchesSelection(v)) {
    SelectPosition(v, 0);
    UnparkFocus(v);
  }
  if (v->lTotal == -1)
    v->lTop = (LONG)v->req.dwRowData;
  else
    v->lTop = ByValue(v) ? 0 : v->req.lIndex;
  v->req.lIndex = 0;
  v->nRows = 1;
  while (v->nRows < v->nVisible) {
    if (!AskParent(v, VLQ_ROWAFTER)) break;
    AddAnswered(v, false);
    if (MatchesSelection(v)) {
      SelectPosition(v, v->nRows);
      UnparkFocus(v);
    }
    v->req.lIndex = v->nRows;
    v->nRows++;
  }
  UpdateThumb(v);
  RedrawOn(v);
}

void GoLast(VLBINSTANCE *v) {
  ClearRequestRow(v);
  if (!AskParent(v, VLQ_LASTROW)) return;
  BeginRefill(v);
  if (MatchesSelection(v)) {
    SelectPosition(v, 0);
    UnparkFocus(v);
  }
  if (v->lTotal == -1)
    v->lTop = (LONG)v->req.dwRowData;
  else
    v->lTop = ByValue(v) ? v->lTotal : v->req.lIndex;
  v->nRows = 1;
  while (v->nRows < v->nVisible) {
    if (!AskParent(v, VLQ_ROWBEFORE)) break;
    AddAnswered(v, true);
    if (MatchesSelection(v)) {
      // Rows inserted above later keep the highlight on this row.
      SelectPosition(v, 0);
      UnparkFocus(v);
    }
    v->nRows++;
    if (v->lTotal != -1) v->lTop--;
  }
  UpdateThumb(v);
  RedrawOn(v);
}

bool RefillAt(VLBINSTANCE *v, LONG key, bool newPosition) {
  int noted = -1;
  v->req.lpszRowText = nullptr;
  v->req.dwRowData = (DWORD)key;
  v->req.lIndex = key;
  if (!AskParent(v, VLQ_ROWAT)) return false;
  BeginRefill(v);
  if (MatchesSelection(v)) noted = 0;
  if (newPosition) {
    if (v->lTotal == -1)
      v->lTop = (LONG)v->req.dwRowData;
    else
      v->lTop = ByValue(v) ? v->lTotal / 2 : v->req.lIndex;
  }
  v->req.lIndex = key;
  v->nRows = 1;
  while (v->nRows < v->nVisible) {
    if (!AskParent(v, VLQ_ROWAFTER)) break;
    AddAnswered(v, false);
    if (MatchesSelection(v)) noted = v->nRows;
    v->nRows++;
  }
  if (v->nRows < v->nVisible) {
    // Near the end: fill the window with the rows before the key.
    v->req.lIndex = ByValue(v) ? -1 : v->lTop;
    v->req.lpszRowText = nullptr;
    v->req.dwRowData = RowData(v, 0);
    while (v->nRows < v->nVisible) {
      if (!AskParent(v, VLQ_ROWBEFORE)) break;
      AddAnswered(v, true);
      if (MatchesSelection(v))
        noted = 0;
      else if (noted >= 0)
        noted++;
      v->nRows++;
      if (v->lTotal != -1) v->lTop--;
    }
  }
  if (noted >= 0) {
    SelectPosition(v, noted);
    UnparkFocus(v);
  }
  UpdateThumb(v);
  RedrawOn(v);
  return true;
}

bool RefillAtPercent(VLBINSTANCE *v, LONG p) {
  v->req.lpszRowText = nullptr;
  v->req.lIndex = p;
  v->req.dwRowData = (DWORD)p;
  if (!AskParent(v, VLQ_ROWATPERCENT)) return false;
  BeginRefill(v);
  if (MatchesSelection(v)) {
    SelectPosition(v, 0);
    UnparkFocus(v);
  }
  if (v->lTotal == -1)
    v->lTop = (LONG)v->req.dwRowData;
  else if (ByValue(v))
    v->lTop = rollx::ThumbRow((uint32_t)p, v->lTotal, v->nVisible);
  else
    v->lTop = v->req.lIndex;
  v->req.lIndex = 0;
  v->nRows = 1;
  while (v->nRows < v->nVisible) {
    if (!AskParent(v, VLQ_ROWAFTER)) break;
    AddAnswered(v, false);
    if (MatchesSelection(v)) {
      SelectPosition(v, v->nRows);
      UnparkFocus(v);
    }
    v->nRows++;
  }
  UpdateThumb(v);
  RedrawOn(v);
  return true;
}

// --------------------------------------------------------------- steps --

static RECT ItemRect(VLBINSTANCE *v, int pos) {
  RECT rc = {0, 0, 0, 0};
  SendMessageA(v->hwndList, LB_GETITEMRECT, (WPARAM)pos, (LPARAM)&rc);
  return rc;
}

bool StepDown(VLBINSTANCE *v) {
  bool full = v->nRows >= v->nVisible;
  LONG leaving = ByValue(v) ? (LONG)RowData(v, 0) : v->lTop;
  v->req.lIndex = ByValue(v) ? -1 : v->lTop + v->nRows - 1;
  v->req.lpszRowText = nullptr;
  v->req.dwRowData = RowData(v, v->nRows - 1);
  if (!AskParent(v, VLQ_ROWAFTER)) return false;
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
  DeleteRow(v, 0);
  Notify(v, VLN_ROWDROPPED, leaving);
  AddAnswered(v, false);
  v->lTop++;
  UpdateThumb(v);

  ValidateRect(v->hwndList, nullptr);
  ScrollWindow(v->hwndList, 0, -v->cyRow, nullptr, nullptr);
  RECT bottom = ItemRect(v, v->nVisible - 1);
  InvalidateRect(v->hwndList, &bottom, TRUE);
  UpdateWindow(v->hwndList);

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
  v->req.lIndex = ByValue(v) ? -1 : v->lTop;
  v->req.lpszRowText = nullptr;
  v->req.dwRowData = RowData(v, 0);
  if (!AskParent(v, VLQ_ROWBEFORE)) return false;
  int mark = SelectedPosition(v);
  if (full) {
    if (mark == v->nVisible - 1) {
      SelectPosition(v, -1);
      ParkFocus(v);
    }
    DeleteRow(v, v->nVisible - 1);
    Notify(v, VLN_ROWDROPPED, leaving);
  } else {
    v->nRows++;
  }
  AddAnswered(v, true);
  v->lTop--;
  UpdateThumb(v);

  ValidateRect(v->hwndList, nullptr);
  RECT client;
  GetClientRect(v->hwndList, &client);
  RECT last = ItemRect(v, v->nVisible - 1);
  if (v->fHScroll || last.bottom != client.bottom) {
    RECT above = client;
    above.bottom = last.top;
    ScrollWindow(v->hwndList, 0, v->cyRow, &above, &above);
  } else {
    ScrollWindow(v->hwndList, 0, v->cyRow, nullptr, nullptr);
  }
  RECT top = ItemRect(v, 0);
  InvalidateRect(v->hwndList, &top, TRUE);
  UpdateWindow(v->hwndList);

  if (MatchesSelection(v)) {
    SelectPosition(v, 0);
    UnparkFocus(v);
  } else if (mark != -1 && mark != v->nVisible - 1) {
    SelectPosition(v, mark + 1);
  }
  return true;
}

// --------------------------------------------------------------- pages --

bool ScrollDownBy(VLBINSTANCE *v, int n) {
  int mark = SelectedPosition(v);
  if (mark < 0) mark = -10000;
  SelectPosition(v, -1);
  ParkFocus(v);
  bool moved = false;
  const int64_t steps = (int64_t)v->nVisible + n;
  for (int64_t i = 0; i < steps; ++i) {
    v->req.lIndex = ByValue(v) ? -1 : v->lTop + v->nRows - 1;
    v->req.lpszRowText = nullptr;
    v->req.dwRowData = RowData(v, v->nRows - 1);
    if (!AskParent(v, VLQ_ROWAFTER)) {
      // Past one window's steps a refusal ends the scroll: a client's
      // huge n must not ask the parent again for ever at the end.
      if (i == 0 || i >= v->nVisible) break;
      continue;
    }
    if (i == 0) {
      RedrawOff(v);
      moved = true;
    }
    if (v->nRows >= v->nVisible) {
      LONG leaving = KeyAt(v, 0);
      DeleteRow(v, 0);
      Notify(v, VLN_ROWDROPPED, leaving);
      AddAnswered(v, false);
      if (MatchesSelection(v))
        mark = v->nVisible - 1;
      else
        mark--;
      v->lTop++;
    } else {
      AddAnswered(v, false);
      if (MatchesSelection(v)) mark = v->nRows;
      v->nRows++;
    }
  }
  if (mark >= 0) {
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

bool ScrollUpBy(VLBINSTANCE *v, int n) {
  int mark = SelectedPosition(v);
  if (mark < 0) mark = -10000;
  ParkFocus(v);
  SelectPosition(v, -1);
  bool moved = false;
  const int64_t steps = (int64_t)v->nVisible + n;
  for (int64_t i = 0; i < steps; ++i) {
    v->req.lIndex = ByValue(v) ? -1 : v->lTop;
    v->req.lpszRowText = nullptr;
    v->req.dwRowData = RowData(v, 0);
    if (!AskParent(v, VLQ_ROWBEFORE)) {
      if (i == 0 || i >= v->nVisible) break;
      continue;
    }
    if (i == 0) {
      RedrawOff(v);
      moved = true;
    }
    AddAnswered(v, true);
    if (MatchesSelection(v))
      mark = 0;
    else
      mark++;
    if (v->nRows >= v->nVisible) {
      LONG leaving = ByValue(v) ? (LONG)RowData(v, v->nRows) : v->lTop + v->nVisible - 1;
      DeleteRow(v, v->nRows);
      Notify(v, VLN_ROWDROPPED, leaving);
    } else {
      v->nRows++;
    }
    v->lTop--;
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

// ----------------------------------------------------------- fitting --

void FitWindow(VLBINSTANCE *v) {
  RECT rc;
  GetClientRect(v->hwndList, &rc);
  v->nVisible = v->cyRow > 0 ? rc.bottom / v->cyRow : 0;
  if (v->lTotal == -2) return;
  int m = RowCount(v);
  if (m > v->nVisible) {
    RedrawOff(v);
    while (m > v->nVisible) {
      --m;
      Notify(v, VLN_ROWDROPPED, KeyAt(v, m));
      DeleteRow(v, m);
    }
    v->nRows = RowCount(v);
    UpdateThumb(v);
    RedrawOn(v);
  } else if (m < v->nVisible) {
    // A VALUE-keyed window that holds no row has no top row to refill from.
    if (v->lTotal <= v->nVisible || (ByValue(v) && m == 0))
      GoFirst(v);
    else
      RefillAt(v, ByValue(v) ? (LONG)RowData(v, 0) : v->lTop, false);
  }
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
