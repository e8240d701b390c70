// Window procedure of the Rollx list control: creation, layout, fonts, the
// control messages a client sends and the forwarding of the row window's
// notifications and owner-draw messages to the parent.
#include <cstring>
#include <new>

#include "rollx/vlbinst.h"
#include "rollx/vlbcore.h"

// The list box's automatic-scroll timer message, as the control receives it.
#ifndef WM_SYSTIMER
#define WM_SYSTIMER 0x0118
#endif

// Last of the Win32 list box messages (LB_GETLISTBOXINFO).
#define LB_LAST_MESSAGE 0x01B2

// The list box's own window procedure, kept for the case that the row window
// outlives its frame's record (it never should).
static WNDPROC g_listBoxProc;

static VLBINSTANCE *RecordOf(HWND hwnd) {
  LONG_PTR word = GetWindowLongPtrA(hwnd, 0);
  if (word == 0 || word == VLB_DESTROYED) return nullptr;
  return reinterpret_cast<VLBINSTANCE *>(word);
}

// Every call into the control counts itself in the record, so that a
// parent destroying the control from inside a request or notification
// frees nothing under the calls still running: the record goes when the
// outermost call returns.
static void EnterCall(VLBINSTANCE *v) {
  ++v->nCalls;
}

// msg is the message whose call ends: the outermost call of one that
// leaves the control standing ends with its rows fitting the window.
static void LeaveCall(VLBINSTANCE *v, UINT msg) {
  if (v->nCalls == 1 && msg != WM_DESTROY && msg != WM_NCDESTROY) TrimToFit(v);
  if (--v->nCalls > 0 || !v->fGone) return;
  HeapFree(GetProcessHeap(), 0, v->pDeleted);
  // Filled with a pattern first, so that a use after this shows at once.
  std::memset(static_cast<void *>(v), 0xDD, sizeof *v);
  delete v;
}

// Calls of the row window's own procedure count themselves too: a parent
// may destroy the control from inside a notification the row window sends
// from its procedure (a click's selection change or double click, a row's
// drawing or deletion), and the list box's state must outlive that call.
static void EnterRows(VLBINSTANCE *v) {
  ++v->nListCalls;
}

static void LeaveRows(VLBINSTANCE *v) {
  if (--v->nListCalls > 0 || !v->hwndOrphan) return;
  HWND orphan = v->hwndOrphan;
  v->hwndOrphan = nullptr;
  DestroyWindow(orphan);
}

// The row window's own procedure, called directly.
static LRESULT CallRows(VLBINSTANCE *v, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!v->lpfnListProc) return 0;
  EnterRows(v);
  LRESULT result = CallWindowProcA(v->lpfnListProc, v->hwndList, msg, wParam, lParam);
  LeaveRows(v);
  return result;
}

static LONG ClientKey(VLBINSTANCE *v, const VLBREQUEST *c) {
  return ByValue(v) ? (LONG)c->dwRowData : c->lIndex;
}

// ---------------------------------------------------------------- layout --

static int SystemFontHeight(HWND hwnd, HFONT font) {
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  TEXTMETRICA tm;
  GetTextMetricsA(dc, &tm);
  if (old) SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return tm.tmHeight;
}

static void Layout(VLBINSTANCE *v, int newRowHeight) {
  int cy;
  if (newRowHeight != 0)
    cy = newRowHeight;
  else if (v->dwStyle & VLBS_OWNERDRAWFIXED)
    cy = v->hwndList ? (int)SendMessageA(v->hwndList, LB_GETITEMHEIGHT, 0, 0) : 0;
  else
    cy = SystemFontHeight(v->hwndList ? v->hwndList : v->hwndSelf, v->hFont);
  if (cy > 0) v->cyRow = cy;
  if (v->cyRow <= 0) v->cyRow = SystemFontHeight(v->hwndSelf, nullptr);

  RECT client;
  GetClientRect(v->hwndSelf, &client);
  if (v->hwndSelf && !(v->dwStyle & VLBS_NOINTEGRALHEIGHT) && client.bottom % v->cyRow != 0) {
    RECT window;
    GetWindowRect(v->hwndSelf, &window);
    int height = rollx::IntegralWindowHeight(window.bottom - window.top, client.bottom, v->cyRow);
    // Arrives as a further WM_SIZE, whose layout finds the exact height.
    SetWindowPos(v->hwndSelf, nullptr, 0, 0, window.right - window.left, height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (Gone(v)) return;
    GetClientRect(v->hwndSelf, &client);
  }
  if (v->hwndList) {
    int border = GetSystemMetrics(SM_CXBORDER);
    SetWindowPos(v->hwndList, nullptr, 0, 0, client.right + 2 * border, client.bottom + 2 * border,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    FitWindow(v);
  }
}

// -------------------------------------------------------- create / destroy --

static LRESULT OnNcCreate(HWND hwnd, const CREATESTRUCTA *cs) {
  VLBINSTANCE *v = new (std::nothrow) VLBINSTANCE();
  if (!v) return 0;
  SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(v));
  v->dwStyle = (DWORD)cs->style;
  SetWindowLongA(hwnd, GWL_STYLE, (LONG)(cs->style & ~(WS_VSCROLL | WS_HSCROLL)));
  AddColourTableRef();
  return (LRESULT)hwnd;
}

static LRESULT OnCreate(VLBINSTANCE *v, HWND hwnd, const CREATESTRUCTA *cs) {
  v->hwndSelf = hwnd;
  v->hwndParent = cs->hwndParent;
  v->idSelf = (WORD)(UINT_PTR)cs->hMenu;
  v->hinstOwner = cs->hInstance;
  v->nRedraw = 1;
  v->lTotal = -2;
  v->lSelection = -1;
  v->wFlags = 0;
  v->hwndList = nullptr;
  if (v->dwStyle & VLBS_BYVALUE) v->wFlags |= VLF_BYVALUE;
  v->wFlags |= VLF_TEXTROWS;
  if ((v->dwStyle & VLBS_OWNERDRAWFIXED) && !(v->dwStyle & VLBS_HASSTRINGS)) v->wFlags &= ~VLF_TEXTROWS;

  v->cyRow = SystemFontHeight(hwnd, nullptr);
  RECT client;
  GetClientRect(hwnd, &client);
  v->nVisible = v->cyRow > 0 ? client.bottom / v->cyRow : 0;

  v->fCreatingList = TRUE;
  HWND list = CreateWindowExA(0, "LISTBOX", "", rollx::RowWindowStyle(v->dwStyle), 0, 0, client.right,
                              client.bottom, hwnd, (HMENU)(UINT_PTR)VLB_ROWWINDOW_ID, v->hinstOwner, nullptr);
  v->fCreatingList = FALSE;
  // A parent that destroyed the control while the row window was being
  // created (from its WM_MEASUREITEM) ends the creation; the row window,
  // kept alive while it finished its own creation, goes now.
  if (v->hwndOrphan) {
    HWND orphan = v->hwndOrphan;
    v->hwndOrphan = nullptr;
    DestroyWindow(orphan);
  }
  if (Gone(v)) return -1;
  if (!list) return -1;
  v->hwndList = list;

  if (v->dwStyle & VLBS_DISABLENOSCROLL) {
    ShowScrollBar(list, SB_VERT, TRUE);
    EnableScrollBar(list, SB_VERT, ESB_DISABLE_BOTH);
    if (v->dwStyle & WS_HSCROLL) {
      v->fHScroll = TRUE;
      ShowScrollBar(list, SB_HORZ, TRUE);
      EnableScrollBar(list, SB_HORZ, ESB_DISABLE_BOTH);
      FitWindow(v);
    }
  } else {
    v->fHScroll = FALSE;
  }

  v->lpfnListProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(LBSUBCLASSPROC)));
  if (!g_listBoxProc) g_listBoxProc = v->lpfnListProc;
  return 0;
}

// The frame is destroyed before its children.  When that happens inside
// the row window's own procedure, destroying the row window with the frame
// would free the list box's state under the procedure still running: it is
// taken out of the frame instead, without its subclass procedure, hidden
// without moving the focus, and destroyed when that procedure returns.  The
// list box goes on speaking only to the frame, which is gone by then.
static LRESULT OnDestroy(VLBINSTANCE *v, HWND hwnd, WPARAM wParam, LPARAM lParam) {
  HWND list = v->hwndList;
  if (!list && v->fCreatingList) list = GetDlgItem(hwnd, VLB_ROWWINDOW_ID);
  if (list && (v->nListCalls > 0 || v->fCreatingList)) {
    if (v->lpfnListProc &&
        GetWindowLongPtrA(list, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(LBSUBCLASSPROC))
      SetWindowLongPtrA(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(v->lpfnListProc));
    SetWindowLongA(list, GWL_STYLE, GetWindowLongA(list, GWL_STYLE) & ~WS_VISIBLE);
    SetParent(list, HWND_MESSAGE);
    v->hwndOrphan = list;
  }
  return DefWindowProcA(hwnd, WM_DESTROY, wParam, lParam);
}

static LRESULT OnNcDestroy(HWND hwnd, VLBINSTANCE *v, WPARAM wParam, LPARAM lParam) {
  if (v) {
    // Freed by the outermost call into the control, when it returns.
    StopDragScroll(v);
    v->fGone = TRUE;
    ReleaseColourTableRef();
  }
  SetWindowLongPtrA(hwnd, 0, VLB_DESTROYED);
  return DefWindowProcA(hwnd, WM_NCDESTROY, wParam, lParam);
}

static LRESULT OnSize(VLBINSTANCE *v, LPARAM lParam) {
  if (LOWORD(lParam) != 0 && HIWORD(lParam) != 0 && v->hwndList) {
    Layout(v, 0);
    return 1;
  }
  return 0;
}

static LRESULT OnSetFont(VLBINSTANCE *v, WPARAM wParam, LPARAM lParam) {
  v->hFont = (HFONT)wParam;
  if (v->hwndList) SendMessageA(v->hwndList, WM_SETFONT, wParam, FALSE);
  Layout(v, 0);
  if (LOWORD(lParam)) InvalidateRect(v->hwndSelf, nullptr, TRUE);
  return 1;
}

// -------------------------------------------------------------- forwarding --

static LRESULT OnCommand(VLBINSTANCE *v, WPARAM wParam) {
  WORD code = HIWORD(wParam);
  if (code == LBN_SELCHANGE)
    SyncSelection(v);
  else if (code == LBN_SELCANCEL)
    v->lSelection = -1;
  if (!(v->dwStyle & VLBS_NOTIFY)) return 1;
  return SendMessageA(v->hwndParent, WM_COMMAND, MAKEWPARAM(v->idSelf, code), (LPARAM)v->hwndSelf);
}

// The owner-draw records name the row window; the parent sees the control.
template <class T>
static T *AsFromControl(VLBINSTANCE *v, LPARAM lParam) {
  auto *r = reinterpret_cast<T *>(lParam);
  r->CtlType = ODT_LISTBOX;
  r->CtlID = v->idSelf;
  return r;
}

// Keeps the record of a row the list box is deleting, for the parent to
// hear of once the list box has finished.  A row that finds no room (out of
// memory) goes untold rather than told in mid-delete.
static void KeepDeleted(VLBINSTANCE *v, const DELETEITEMSTRUCT *d) {
  if (v->nDeleted == v->cDeleted) {
    int room = v->cDeleted ? 2 * v->cDeleted : 16;
    SIZE_T bytes = (SIZE_T)room * sizeof(DELETEITEMSTRUCT);
    void *p = v->pDeleted ? HeapReAlloc(GetProcessHeap(), 0, v->pDeleted, bytes)
                          : HeapAlloc(GetProcessHeap(), 0, bytes);
    if (!p) return;
    v->pDeleted = static_cast<DELETEITEMSTRUCT *>(p);
    v->cDeleted = room;
  }
  v->pDeleted[v->nDeleted++] = *d;
}

// Tells the parent of the rows deleted by the row window call that has just
// returned, in the order they went.  A parent may change the rows again
// from inside any of these: the list box is done with them by now.  Once
// the control is destroyed nothing more is told.
static void TellDeleted(VLBINSTANCE *v) {
  for (int k = 0; k < v->nDeleted && !Gone(v); ++k) {
    DELETEITEMSTRUCT d = v->pDeleted[k];
    SendMessageA(v->hwndParent, WM_DELETEITEM, v->idSelf, (LPARAM)&d);
  }
  v->nDeleted = 0;
}

static LRESULT OnOwnerDraw(VLBINSTANCE *v, UINT msg, LPARAM lParam) {
  switch (msg) {
    case WM_DRAWITEM: AsFromControl<DRAWITEMSTRUCT>(v, lParam)->hwndItem = v->hwndSelf; break;
    case WM_DELETEITEM:
      // Text rows carry item data, for which the list box reports each
      // deleted row too; the parent hears of owner-drawn rows only.
      if (!(v->dwStyle & VLBS_OWNERDRAWFIXED)) return TRUE;
      AsFromControl<DELETEITEMSTRUCT>(v, lParam)->hwndItem = v->hwndSelf;
      // The list box sends this from inside its deletion, with its rows
      // half changed: a parent that changed them there (a scroll, a refill,
      // a resize) would pull them from under it.  So the parent hears of the
      // row when the deleting call has returned.
      if (v->nDeleting > 0) {
        KeepDeleted(v, reinterpret_cast<const DELETEITEMSTRUCT *>(lParam));
        return TRUE;
      }
      break;
    case WM_COMPAREITEM: AsFromControl<COMPAREITEMSTRUCT>(v, lParam)->hwndItem = v->hwndSelf; break;
    case WM_MEASUREITEM: {
      MEASUREITEMSTRUCT *m = AsFromControl<MEASUREITEMSTRUCT>(v, lParam);
      LRESULT r = SendMessageA(v->hwndParent, msg, v->idSelf, lParam);
      if (!Gone(v)) Layout(v, (int)m->itemHeight);
      return r;
    }
  }
  return SendMessageA(v->hwndParent, msg, v->idSelf, lParam);
}

// --------------------------------------------------------- control messages --

// False when the parent destroyed the control meanwhile.  A negative count
// is no count: the control takes it as a total that cannot be told, as a
// refusal, for INDEX keying without a known end would scroll far by asking
// every row between, and -1 is the mark of VALUE keying's unknown total.
static bool AskTotal(VLBINSTANCE *v) {
  if (AskParent(v, VLQ_TOTAL) && v->req.lIndex >= 0) {
    v->lTotal = v->req.lIndex;
  } else if (!Gone(v)) {
    v->lTotal = -1;
    v->wFlags |= VLF_BYVALUE;
  }
  return !Gone(v);
}

static bool DropAll(VLBINSTANCE *v) {
  if (!Notify(v, VLN_ALLDROPPED, 0)) return false;
  EmptyRows(v);
  v->nRows = 0;
  return true;
}

static LRESULT OnStart(VLBINSTANCE *v) {
  SetScrollRange(v->hwndList, SB_VERT, 0, 100, FALSE);
  // A 16-bit SetScrollRange with a non-empty range showed the bar; the
  // Win32 one need not, so show it here and let the thumb hide it again.
  if (!(v->dwStyle & VLBS_DISABLENOSCROLL)) ShowScrollBar(v->hwndList, SB_VERT, TRUE);
  if (!AskTotal(v)) return 0;
  if (v->dwStyle & VLBS_BYVALUE) v->wFlags |= VLF_BYVALUE;
  v->lSelection = -1;
  if (v->lTotal != 0 && v->nVisible != 0 && GoFirst(v)) return 0;
  if (Gone(v)) return 0;
  // A second start that shows no row (the list is empty now, its first row
  // is refused, or no row fits) keeps none of the rows of the first.
  if (SendMessageA(v->hwndList, LB_GETCOUNT, 0, 0) > 0) {
    if (!DropAll(v)) return 0;
    v->lTop = 0;
  }
  UpdateThumb(v);
  return 0;
}

static LRESULT OnReload(VLBINSTANCE *v) {
  if (!DropAll(v) || !AskTotal(v)) return 0;
  // Cleared before the refill, which would highlight the old selected row.
  v->lSelection = -1;
  if (v->lTotal != 0 && v->nVisible != 0)
    GoFirst(v);
  else
    UpdateThumb(v);
  return 0;
}

static LRESULT OnRefresh(VLBINSTANCE *v) {
  if (!AskTotal(v)) return -1;
  // A list that has shrunk below the selected row keeps its last row
  // selected, so that the selection names a row of the list.
  if (!ByValue(v) && v->lTotal >= 0 && v->lSelection >= v->lTotal) v->lSelection = v->lTotal - 1;
  if (v->lTotal == 0) {
    // The list is empty now, whichever the keying: no row stays on show.
    if (!DropAll(v)) return -1;
    v->lSelection = -1;
  }
  if (ByValue(v)) {
    // No row held, so no top row to refill from: show the list from its start.
    if (SendMessageA(v->hwndList, LB_GETCOUNT, 0, 0) <= 0) {
      GoFirst(v);
      return 1;
    }
    // The top row is gone (the list shrank below it): show its end.  A list
    // without a last row is empty now: no row stays on show.
    if (RefillAt(v, (LONG)RowData(v, 0), false)) return 1;
    if (Gone(v)) return -1;
    if (GoLast(v)) return 1;
    if (!Gone(v) && DropAll(v)) v->lSelection = -1;
    return -1;
  }
  bool shorter = v->lTotal <= v->nVisible;
  bool ok = shorter ? GoFirst(v) : RefillAtTop(v);
  if (Gone(v)) return -1;
  if (!ok) {
    // The refill was refused.  Rows the list no longer has do not stay on
    // show: when the held rows reach beyond its new end, they all go.
    LRESULT held = SendMessageA(v->hwndList, LB_GETCOUNT, 0, 0);
    if (held > 0 && (int64_t)v->lTop + held > v->lTotal) {
      if (!DropAll(v)) return -1;
      UpdateThumb(v);
    }
    // The top row is still in the list but was refused.  (A list that has
    // shrunk below it shows its end instead, or nothing when that is refused.)
    if (!shorter && v->lTop < v->lTotal) return -1;
  }
  return 1;
}

// After a client placed the selection on a row in view: note its key and
// let the focus back onto the rows.
static void SelectionPlaced(VLBINSTANCE *v) {
  SyncSelection(v);
  if (SelectedPosition(v) >= 0) UnparkFocus(v);
}

// Row of a key just refilled from: the top, unless fewer rows followed it
// than fit and the rows before it were filled in above.
static int RowAfterRefill(VLBINSTANCE *v, LONG key) {
  int r = RowOfKey(v, key);
  return r >= 0 ? r : 0;
}

static LRESULT SelectIndexKeyed(VLBINSTANCE *v, int mode, LONG key) {
  int r = RowOfKey(v, key);
  bool ok = false;
  switch (mode) {
    case -1: return 0;
    case VLQ_FIRSTROW:
      GoFirst(v);
      ok = SelectPositionChecked(v, 0);
      break;
    case VLQ_LASTROW:
      GoLast(v);
      ok = SelectPositionChecked(v, v->nRows - 1);
      break;
    case VLQ_ROWBEFORE:
      if (r > 0)
        ok = SelectPositionChecked(v, r - 1);
      else
        ok = StepUp(v) && SelectPositionChecked(v, 0);
      break;
    case VLQ_ROWAFTER:
      if (r >= 0 && r != v->nRows - 1)
        ok = SelectPositionChecked(v, r + 1);
      else
        ok = StepDown(v) && SelectPositionChecked(v, v->nVisible - 1);
      break;
    case VLQ_ROWAT:
      if (r >= 0)
        ok = SelectPositionChecked(v, r);
      else
        ok = RefillAt(v, key, true) && SelectPositionChecked(v, RowAfterRefill(v, key));
      break;
    default: return -1;
  }
  if (!ok) return -1;
  SelectionPlaced(v);
  return 0;
}

static void RepaintRowsNow(VLBINSTANCE *v) {
  InvalidateRect(v->hwndList, nullptr, TRUE);
  UpdateWindow(v->hwndList);
}

static LRESULT SelectValueKeyed(VLBINSTANCE *v, int mode, LONG key) {
  int r = RowOfKey(v, key);
  bool ok = false;
  switch (mode) {
    case -1: SelectPosition(v, -1); return 0;
    case VLQ_FIRSTROW:
      GoFirst(v);
      ok = SelectPositionChecked(v, 0);
      break;
    case VLQ_LASTROW:
      GoLast(v);
      ok = SelectPositionChecked(v, v->nRows - 1);
      break;
    case VLQ_ROWBEFORE:
      if (r < 0) {
        if (!RefillAt(v, key, true)) return -1;
        if (v->nRows < v->nVisible)
          GoLast(v);
        else
          RepaintRowsNow(v);
        r = RowOfKey(v, key);
      }
      if (r == 0)
        ok = StepUp(v) && SelectPositionChecked(v, 0);
      else
        ok = r > 0 && SelectPositionChecked(v, r - 1);
      break;
    case VLQ_ROWAFTER:
      if (r < 0) {
        if (!RefillAt(v, key, true)) return -1;
        RepaintRowsNow(v);
        r = RowOfKey(v, key);
      }
      if (r >= 0 && r == v->nRows - 1)
        ok = StepDown(v) && SelectPositionChecked(v, v->nRows - 1);
      else
        ok = r >= 0 && SelectPositionChecked(v, r + 1);
      break;
    case VLQ_ROWAT:
      if (r >= 0) {
        ok = SelectPositionChecked(v, r);
      } else {
        RedrawOff(v);
        ok = RefillAt(v, key, true);
        if (ok) {
          if (v->nRows < v->nVisible) GoLast(v);
          ok = SelectPositionChecked(v, RowOfKey(v, key));
          v->lSelection = key;
        }
        RedrawOn(v);
      }
      break;
    default: return -1;
  }
  if (!ok) return -1;
  SelectionPlaced(v);
  return 0;
}

static LRESULT OnSelectRow(VLBINSTANCE *v, WPARAM wParam, LPARAM lParam) {
  LONG key = (LONG)lParam;
  if (key == -1) {
    SelectPosition(v, -1);
    v->lSelection = -1;
    return -1;
  }
  int mode = (int)wParam;
  return ByValue(v) ? SelectValueKeyed(v, mode, key) : SelectIndexKeyed(v, mode, key);
}

static LRESULT OnKeyedQuery(VLBINSTANCE *v, UINT msg, VLBREQUEST *c) {
  if (!c) return -1;
  LONG key = ClientKey(v, c);
  int r = RowOfKey(v, key);
  if (r >= 0) {
    switch (msg) {
      case VLM_GETROWTEXT:
        // Without a buffer only the length is told, as for a row out of view.
        if (!c->lpszRowText) return SendMessageA(v->hwndList, LB_GETTEXTLEN, (WPARAM)r, 0);
        return SendMessageA(v->hwndList, LB_GETTEXT, (WPARAM)r, (LPARAM)c->lpszRowText);
      case VLM_GETROWTEXTLENGTH: return SendMessageA(v->hwndList, LB_GETTEXTLEN, (WPARAM)r, 0);
      case VLM_GETROWDATA: return SendMessageA(v->hwndList, LB_GETITEMDATA, (WPARAM)r, 0);
      case VLM_GETROWRECT:
        if (!c->lpszRowText) return -1;
        return SendMessageA(v->hwndList, LB_GETITEMRECT, (WPARAM)r, (LPARAM)c->lpszRowText);
      case VLM_SETROWDATA: return SendMessageA(v->hwndList, LB_SETITEMDATA, (WPARAM)r, (LPARAM)c->lIndex);
    }
    return -1;
  }
  if (msg == VLM_GETROWRECT || msg == VLM_SETROWDATA) return -1;
  v->req.dwRowData = (DWORD)key;
  v->req.lIndex = key;
  switch (msg) {
    case VLM_GETROWTEXT: {
      if (!AskParent(v, VLQ_ROWTEXT)) return -1;
      const char *text = v->req.lpszRowText ? v->req.lpszRowText : "";
      size_t n = lstrlenA(text);
      if (c->lpszRowText) lstrcpyA(c->lpszRowText, text);
      return (LRESULT)n;
    }
    case VLM_GETROWTEXTLENGTH:
      v->req.wCtlId = v->idSelf;
      return SendMessageA(v->hwndParent, VLQ_ROWTEXTLENGTH, 0, (LPARAM)&v->req);
    case VLM_GETROWDATA:
      if (!AskParent(v, VLQ_ROWDATA)) return -1;
      return (LRESULT)v->req.dwRowData;
  }
  return -1;
}

static LRESULT OnFind(VLBINSTANCE *v, UINT msg, const VLBREQUEST *c) {
  if (!c) return -1;
  v->req.dwRowData = c->dwRowData;
  v->req.lIndex = c->lIndex;
  v->req.lpSearchArg = c->lpSearchArg;
  v->req.lpszRowText = nullptr;
  if (!AskParent(v, msg == VLM_FINDROW ? VLQ_FINDMATCH : VLQ_FINDEXACT)) return -1;
  LONG found = ByValue(v) ? (LONG)v->req.dwRowData : v->req.lIndex;
  if (msg != VLM_FINDANDSELECT) return found;
  int r = RowOfKey(v, found);
  if (r >= 0) {
    SelectPosition(v, r);
  } else {
    if (!RefillAt(v, found, true)) return -1;
    SelectPosition(v, RowAfterRefill(v, found));
  }
  SelectionPlaced(v);
  return found;
}

static LRESULT OnScrollToRow(VLBINSTANCE *v, LONG key) {
  int r = RowOfKey(v, key);
  if (r > 0)
    ScrollDownBy(v, r - v->nVisible);
  else if (!RefillAt(v, key, true))
    return -1;
  return 1;
}

// Sets the rows' horizontal position: the list box moves its rows, the
// control the bar's thumb, which the list box created without the bar
// leaves alone.
static void SetHorizontalPos(VLBINSTANCE *v, int pos) {
  RECT rc;
  GetClientRect(v->hwndList, &rc);
  int last = v->xExtent - rc.right;
  if (pos > last) pos = last;
  if (pos < 0) pos = 0;
  if (pos > 0xFFFF) pos = 0xFFFF;
  v->xScroll = pos;
  CallRows(v, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, pos), 0);
  SetScrollPos(v->hwndList, SB_HORZ, pos, TRUE);
}

// WM_HSCROLL from the row window's bar: the new position as the list box
// computes it (a pixel per line, the width of the rows' window per page).
static LRESULT OnRowsHScroll(VLBINSTANCE *v, WPARAM wParam) {
  RECT rc;
  GetClientRect(v->hwndList, &rc);
  int page = rc.right > 0 ? rc.right : 1;
  int pos = v->xScroll;
  switch (LOWORD(wParam)) {
    case SB_LINELEFT: pos -= 1; break;
    case SB_LINERIGHT: pos += 1; break;
    case SB_PAGELEFT: pos -= page; break;
    case SB_PAGERIGHT: pos += page; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: pos = HIWORD(wParam); break;
    case SB_LEFT: pos = 0; break;
    case SB_RIGHT: pos = v->xExtent; break;
    default: return 0;
  }
  SetHorizontalPos(v, pos);
  return 0;
}

static LRESULT OnSetScrollWidth(VLBINSTANCE *v, WPARAM extent) {
  RECT client;
  GetClientRect(v->hwndList, &client);
  v->xExtent = extent > 0x7FFFFFFF ? 0x7FFFFFFF : (int)extent;
  int excess = v->xExtent - client.right;
  if (excess < 0) excess = 0;
  bool disableNoScroll = (v->dwStyle & VLBS_DISABLENOSCROLL) != 0;
  // The list box leaves a bar it was not created with to the control:
  // its range is the extent, its page the width of the rows.
  SCROLLINFO si = {};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE | SIF_PAGE | (disableNoScroll ? SIF_DISABLENOSCROLL : 0);
  si.nMin = 0;
  si.nMax = extent > 0 ? (int)extent - 1 : 0;
  si.nPage = (UINT)client.right;
  SetScrollInfo(v->hwndList, SB_HORZ, &si, FALSE);
  // The rows keep a sideways position only within their new width (it is
  // pulled back below), so they are scrolled sideways exactly when they are
  // wider than their window: then the bar is needed.
  if (excess > 0) {
    if (disableNoScroll) {
      EnableScrollBar(v->hwndList, SB_HORZ, ESB_ENABLE_BOTH);
    } else if (!v->fHScroll) {
      v->fHScroll = TRUE;
      ShowScrollBar(v->hwndList, SB_HORZ, TRUE);
      FitWindow(v);
    }
  } else {
    if (disableNoScroll) {
      EnableScrollBar(v->hwndList, SB_HORZ, ESB_DISABLE_BOTH);
    } else if (v->fHScroll) {
      v->fHScroll = FALSE;
      ShowScrollBar(v->hwndList, SB_HORZ, FALSE);
      FitWindow(v);
    }
  }
  LRESULT result = SendMessageA(v->hwndList, LB_SETHORIZONTALEXTENT, extent, 0);
  // Narrower rows pull the position back within them, in the list box too.
  SetHorizontalPos(v, v->xScroll);
  return result;
}

static LRESULT OnControlMessage(VLBINSTANCE *v, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!v->hwndList) return 0;
  auto *client = reinterpret_cast<VLBREQUEST *>(lParam);
  switch (msg) {
    case VLM_RELOAD: return OnReload(v);
    case VLM_SELECTROW: return OnSelectRow(v, wParam, lParam);
    case VLM_GETSELECTION: return v->lSelection;
    case VLM_GETROWTEXT:
    case VLM_GETROWTEXTLENGTH:
    case VLM_GETROWRECT:
    case VLM_GETROWDATA:
    case VLM_SETROWDATA: return OnKeyedQuery(v, msg, client);
    case VLM_GETTOTAL: return v->lTotal;
    case VLM_FINDANDSELECT:
    case VLM_FINDROW:
    case VLM_FINDROWEXACT: return OnFind(v, msg, client);
    case VLM_SETROWHEIGHT: return SendMessageA(v->hwndList, LB_SETITEMHEIGHT, 0, lParam);
    case VLM_GETROWHEIGHT: return SendMessageA(v->hwndList, LB_GETITEMHEIGHT, 0, 0);
    case VLM_START: return OnStart(v);
    case VLM_SETTABS: return SendMessageA(v->hwndList, LB_SETTABSTOPS, wParam, lParam);
    case VLM_GETFIRSTVISIBLE: return ByValue(v) ? (LRESULT)RowData(v, 0) : v->lTop;
    case VLM_SCROLLTOROW: return OnScrollToRow(v, (LONG)lParam);
    case VLM_GETSCROLLWIDTH: return SendMessageA(v->hwndList, LB_GETHORIZONTALEXTENT, 0, 0);
    case VLM_SETSCROLLWIDTH: return OnSetScrollWidth(v, wParam);
    case VLM_REFRESH: return OnRefresh(v);
    case VLM_GETVISIBLEROWS: return (LRESULT)v->nVisible;
    case VLM_SCROLLFORWARD: ScrollDownBy(v, (int)wParam); return 1;
    case VLM_SCROLLBACK: ScrollUpBy(v, (int)wParam); return 1;
  }
  // Any other message from WM_USER up is the row window's.
  return SendMessageA(v->hwndList, msg, wParam, lParam);
}

// ------------------------------------------------------ window procedures --

static LRESULT OnMessage(VLBINSTANCE *v, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

extern "C" LRESULT CALLBACK ROLLXBOXWNDPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  LONG_PTR word = GetWindowLongPtrA(hwnd, 0);
  if (word == VLB_DESTROYED && msg != WM_NCCREATE) return 0;
  if (msg == WM_NCCREATE) return OnNcCreate(hwnd, reinterpret_cast<const CREATESTRUCTA *>(lParam));
  VLBINSTANCE *v = RecordOf(hwnd);
  if (!v) {
    if (msg == WM_NCDESTROY) return OnNcDestroy(hwnd, nullptr, wParam, lParam);
    return msg >= WM_USER ? 0 : DefWindowProcA(hwnd, msg, wParam, lParam);
  }
  EnterCall(v);
  LRESULT result = OnMessage(v, hwnd, msg, wParam, lParam);
  LeaveCall(v, msg);
  return result;
}

// One handler per message of the control's window.
static LRESULT OnMessage(VLBINSTANCE *v, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE: return OnCreate(v, hwnd, reinterpret_cast<const CREATESTRUCTA *>(lParam));
    case WM_DESTROY: return OnDestroy(v, hwnd, wParam, lParam);
    case WM_NCDESTROY: return OnNcDestroy(hwnd, v, wParam, lParam);
    case WM_SIZE: return OnSize(v, lParam);
    case WM_SETFONT: return OnSetFont(v, wParam, lParam);
    case WM_GETFONT: return (LRESULT)v->hFont;
    case WM_VSCROLL: return v->hwndList ? OnVScroll(v, wParam) : 0;
    case WM_SYSTIMER: return v->hwndList ? OnAutoScrollTimer(v) : 0;
    case WM_TIMER:
      if (wParam == VLB_DRAGSCROLL_TIMER) return v->hwndList ? OnDragScrollTimer(v) : 0;
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_MOUSEWHEEL: return v->hwndList ? OnMouseWheel(v, wParam) : 0;
    case WM_COMMAND: return OnCommand(v, wParam);
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_COMPAREITEM: return OnOwnerDraw(v, msg, lParam);
    case WM_VKEYTOITEM: return OnVKeyToItem(v, wParam, lParam);
    case WM_CHARTOITEM: return OnCharToItem(v, wParam, lParam);
    case WM_KEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: return OnFrameInput(v, msg, wParam, lParam);
    case WM_SETFOCUS: return OnSetFocus(v);
    case WM_KILLFOCUS: return OnKillFocus(v, (HWND)wParam);
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_ENABLE: return OnEnable(v, wParam);
    case WM_SETREDRAW: return OnSetRedraw(v, wParam);
    case WM_PAINT: return OnPaint(v, hwnd);
    case WM_ERASEBKGND: return 1;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      // The row window's own default colours; the parent is not asked.
      if (v->hwndList && v->lpfnListProc) return CallRows(v, msg, wParam, lParam);
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
  if (msg >= WM_USER) return OnControlMessage(v, msg, wParam, lParam);
  // Win32 numbers the list box messages below WM_USER; they are the row
  // window's too.
  if (msg >= LB_ADDSTRING && msg <= LB_LAST_MESSAGE)
    return v->hwndList ? SendMessageA(v->hwndList, msg, wParam, lParam) : 0;
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// The Win32 list box created without a horizontal bar hides that bar
// whenever it updates its scroll bars, or, with LBS_DISABLENOSCROLL, sets
// its range to nothing, which leaves it without a thumb.  The control owns
// the bar: it is shown again while the control wants it, with the rows'
// width as its range, their window as its page and the control's position.
static void KeepHorizontalBar(VLBINSTANCE *v) {
  if (!v->hwndList || !v->fHScroll) return;
  if (!(GetWindowLongA(v->hwndList, GWL_STYLE) & WS_HSCROLL)) ShowScrollBar(v->hwndList, SB_HORZ, TRUE);
  // Without LBS_DISABLENOSCROLL the list box only hides the bar and keeps
  // its range; with it, the bar stays and the range must be put back.
  if (!(v->dwStyle & VLBS_DISABLENOSCROLL)) return;
  RECT rc;
  GetClientRect(v->hwndList, &rc);
  SCROLLINFO want = {};
  want.cbSize = sizeof want;
  want.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
  want.nMax = v->xExtent > 0 ? v->xExtent - 1 : 0;
  want.nPage = (UINT)rc.right;
  want.nPos = v->xScroll;
  SCROLLINFO now = {};
  now.cbSize = sizeof now;
  now.fMask = SIF_ALL;
  if (GetScrollInfo(v->hwndList, SB_HORZ, &now) && now.nMin == 0 && now.nMax == want.nMax &&
      now.nPage == want.nPage && now.nPos == want.nPos)
    return;
  SetScrollInfo(v->hwndList, SB_HORZ, &want, TRUE);
}

static LRESULT OnRowWindowMessage(VLBINSTANCE *v, HWND frame, WNDPROC next, HWND hwnd, UINT msg,
                                  WPARAM wParam, LPARAM lParam);

// The row window's messages pass here first; the frame's record is reached
// through the row window's parent.
extern "C" LRESULT CALLBACK LBSUBCLASSPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND frame = GetParent(hwnd);
  VLBINSTANCE *v = frame ? RecordOf(frame) : nullptr;
  WNDPROC next = v && v->lpfnListProc ? v->lpfnListProc : g_listBoxProc;
  if (!v)
    return next ? CallWindowProcA(next, hwnd, msg, wParam, lParam)
                : DefWindowProcA(hwnd, msg, wParam, lParam);
  EnterCall(v);
  EnterRows(v);
  LRESULT result = OnRowWindowMessage(v, frame, next, hwnd, msg, wParam, lParam);
  LeaveRows(v);
  LeaveCall(v, msg);
  return result;
}

static LRESULT OnRowWindowMessage(VLBINSTANCE *v, HWND frame, WNDPROC next, HWND hwnd, UINT msg,
                                  WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_VSCROLL:
    case WM_MOUSEWHEEL: return SendMessageA(frame, msg, wParam, lParam);
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED: StopDragScroll(v); break;
    case WM_HSCROLL:
      OnRowsHScroll(v, wParam);
      KeepHorizontalBar(v);
      return 0;
    case WM_SETFOCUS: v->wFlags |= VLF_HASFOCUS; break;
    case WM_KILLFOCUS:
      if ((HWND)wParam != frame) v->wFlags &= ~VLF_HASFOCUS;
      break;
  }
  if (!next) return DefWindowProcA(hwnd, msg, wParam, lParam);
  // Calls that delete rows; the parent hears of deleted owner-drawn rows
  // when the outermost of them has returned.
  bool deletes = msg == LB_DELETESTRING || msg == LB_RESETCONTENT || msg == WM_DESTROY || msg == WM_NCDESTROY;
  if (deletes) ++v->nDeleting;
  LRESULT result = CallWindowProcA(next, hwnd, msg, wParam, lParam);
  if (deletes) {
    // A row window that is gone takes no more messages from the control.
    if (msg == WM_NCDESTROY && v->hwndList == hwnd) v->hwndList = nullptr;
    if (--v->nDeleting == 0) TellDeleted(v);
  }
  if (Gone(v)) return result;
  // The list box takes the capture on a button press; from then on the
  // pointer's height decides whether the control scrolls.
  if (msg == WM_LBUTTONDOWN || msg == WM_MOUSEMOVE) TrackDrag(v, (short)HIWORD(lParam));
  KeepHorizontalBar(v);
  return result;
}
