// The per-control record of the Rollx list control and the operations the
// window procedure, the row filling and the input modules share.
#ifndef ROLLX_VLBINST_H
#define ROLLX_VLBINST_H

#include <windows.h>

#include "rollx/dlgrollx.h"

// State bits of VLBINSTANCE::wFlags.
enum : WORD {
  VLF_TEXTROWS = 0x0001,     // rows carry their text in the row window
  VLF_BYVALUE = 0x0002,      // VALUE keying
  VLF_FOCUSPARKED = 0x0008,  // focus kept on the frame, selected row out of view
  VLF_HASFOCUS = 0x0010,     // focus is on the frame or the row window
};

// Window word 0 holds the record's address; after destruction it holds
// this value, and every later message is answered 0.
#define VLB_DESTROYED ((LONG_PTR)-1)

// The control's timer that scrolls while the mouse is held above or below
// the rows, and its period.
#define VLB_DRAGSCROLL_TIMER 1
#define VLB_DRAGSCROLL_MS 50

// Child id of the row window.
#define VLB_ROWWINDOW_ID 100

// One record per control, allocated at WM_NCCREATE and reached from window
// word 0.
struct VLBINSTANCE {
  HWND hwndSelf;         // the control's own window (the frame)
  WORD idSelf;           // control id from creation: wParam of every notification, wCtlId of every request
  HINSTANCE hinstOwner;  // instance handle from creation; owner of the row window
  HWND hwndParent;       // parent from creation; receives every request and notification
  HWND hwndList;         // the row window, an inner list box; null until created
  WNDPROC lpfnListProc;  // the row window's own procedure, called by the subclass procedure
  int cyRow;             // height of one row in pixels
  int nVisible;          // whole rows that fit in the row window
  DWORD dwStyle;         // creation style as given, with the scroll-bar bits taken off the frame
  HFONT hFont;           // font set with WM_SETFONT; null for the system font
  LONG lTop;             // INDEX keying: index of the top row.  VALUE keying: a nominal place for
                         // the thumb when the total is known, the first answer's data value when not
  int nRows;             // rows the row window holds now, never more than nVisible after an operation
  LONG lTotal;           // rows in the list: -2 = not asked yet (before VLM_START), -1 = the parent
                         // cannot tell (VALUE keying), else the parent's count
  VLBREQUEST req;        // the record handed to the parent with every request; holds its last answer
  WORD wFlags;           // VLF_ state bits above
  LONG lSelection;       // key of the selected row, -1 = none; kept while the row is out of view
  int nRedraw;           // redraw nesting counter, starts at 1; the row window draws while it is above 0
  BOOL fHScroll;         // the row window's horizontal scroll bar is shown
  int xExtent;           // width of the rows in pixels, from VLM_SETSCROLLWIDTH
  int xScroll;           // pixels the rows are scrolled to the left (the horizontal thumb)
  int wheelDelta;        // mouse wheel movement not yet turned into rows
  BOOL fDragScroll;      // the auto-scroll timer runs: the row window holds the mouse capture and the
                         // pointer is above or below its rows
  int yDrag;             // the pointer's last height in the row window while it holds the capture
  int nCalls;            // calls into the control running now, nested (window and subclass procedures)
  BOOL fGone;            // the control is destroyed; the record lives on until the outermost call
                         // returns, and every operation stops at its next step
  int nListCalls;        // calls of the row window's procedure running now, nested
  BOOL fCreatingList;    // the row window is being created (its procedure runs, not yet subclassed)
  HWND hwndOrphan;       // the row window, taken out of the destroyed frame while its procedure ran;
                         // destroyed when the outermost of those calls returns
  int nDeleting;         // calls of the row window's procedure running now that delete rows
  DELETEITEMSTRUCT *pDeleted;  // owner-drawn rows deleted meanwhile, told to the parent after them
  int nDeleted, cDeleted;      // rows in pDeleted, and its room
};

// True once the control has been destroyed, perhaps by its parent from
// inside a request or notification; the caller must stop there.
inline bool Gone(const VLBINSTANCE *v) {
  return v->fGone != FALSE;
}

inline bool ByValue(const VLBINSTANCE *v) {
  return (v->wFlags & VLF_BYVALUE) != 0;
}

// Library-wide state (rollx.cpp).
extern HINSTANCE g_hinstLibrary;
void AddColourTableRef();
void ReleaseColourTableRef();
struct ColourTable {
  COLORREF highlight, face, shadow, frame;
};
const ColourTable &Colours();

// Window and subclass procedures (vlbwnd.cpp).
extern "C" LRESULT CALLBACK ROLLXBOXWNDPROC(HWND, UINT, WPARAM, LPARAM);
extern "C" LRESULT CALLBACK LBSUBCLASSPROC(HWND, UINT, WPARAM, LPARAM);

// Asking the parent (vlbrows.cpp): writes wCtlId, sends, true when answered
// and the control is still there.
bool AskParent(VLBINSTANCE *v, UINT request);
// Tells the parent (VLN_ROWDROPPED, VLN_ALLDROPPED); false when the parent
// destroyed the control meanwhile.
bool Notify(VLBINSTANCE *v, UINT code, LONG key);

// Row window primitives (vlbrows.cpp).
void EmptyRows(VLBINSTANCE *v);
int SelectedPosition(VLBINSTANCE *v);          // -1 when none
void SelectPosition(VLBINSTANCE *v, int pos);  // -1 removes the selection
bool SelectPositionChecked(VLBINSTANCE *v, int pos);
DWORD RowData(VLBINSTANCE *v, int pos);
LONG KeyAt(VLBINSTANCE *v, int pos);

// The filling and scrolling operations (vlbrows.cpp).
bool GoFirst(VLBINSTANCE *v);  // false when the parent refused the first row
bool GoLast(VLBINSTANCE *v);   // false when the parent refused the last row
bool RefillAt(VLBINSTANCE *v, LONG key, bool newPosition);
bool RefillAtTop(VLBINSTANCE *v);
bool RefillAtPercent(VLBINSTANCE *v, LONG p);
bool StepDown(VLBINSTANCE *v);
bool StepUp(VLBINSTANCE *v);
bool ScrollDownBy(VLBINSTANCE *v, int n);
bool ScrollUpBy(VLBINSTANCE *v, int n);
void FitWindow(VLBINSTANCE *v);
void TrimToFit(VLBINSTANCE *v);
void UpdateThumb(VLBINSTANCE *v);
void SyncSelection(VLBINSTANCE *v);
int RowOfKey(VLBINSTANCE *v, LONG key);
bool MatchesSelection(VLBINSTANCE *v);
void RedrawOff(VLBINSTANCE *v);
void RedrawOn(VLBINSTANCE *v);
void ParkFocus(VLBINSTANCE *v);
void UnparkFocus(VLBINSTANCE *v);
LRESULT OnVScroll(VLBINSTANCE *v, WPARAM wParam);

// Input, focus and painting (vlbinput.cpp).
LRESULT OnVKeyToItem(VLBINSTANCE *v, WPARAM wParam, LPARAM lParam);
LRESULT OnCharToItem(VLBINSTANCE *v, WPARAM wParam, LPARAM lParam);
LRESULT OnFrameInput(VLBINSTANCE *v, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT OnSetFocus(VLBINSTANCE *v);
LRESULT OnKillFocus(VLBINSTANCE *v, HWND hwndNew);
LRESULT OnEnable(VLBINSTANCE *v, WPARAM wParam);
LRESULT OnSetRedraw(VLBINSTANCE *v, WPARAM wParam);
LRESULT OnPaint(VLBINSTANCE *v, HWND hwnd);
LRESULT OnAutoScrollTimer(VLBINSTANCE *v);
void TrackDrag(VLBINSTANCE *v, int y);
void StopDragScroll(VLBINSTANCE *v);
LRESULT OnDragScrollTimer(VLBINSTANCE *v);
LRESULT OnMouseWheel(VLBINSTANCE *v, WPARAM wParam);

#endif
