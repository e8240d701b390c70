// The per-control record of the Rollx list control and the operations the
// window procedure, the row filling and the input modules share.
#ifndef ROLLX_VLBINST_H
#define ROLLX_VLBINST_H

#include <windows.h>

#include "dlgrollx.h"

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

// Child id of the row window.
#define VLB_ROWWINDOW_ID 100

struct VLBINSTANCE {
  HWND hwndSelf;
  WORD idSelf;
  HINSTANCE hinstOwner;
  HWND hwndParent;
  HWND hwndList;
  WNDPROC lpfnListProc;
  int cyRow;
  int nVisible;
  DWORD dwStyle;
  HFONT hFont;
  LONG lTop;
  int nRows;
  LONG lTotal;
  VLBREQUEST req;
  WORD wFlags;
  LONG lSelection;
  int nRedraw;
  BOOL fHScroll;
  int wheelDelta;  // mouse wheel movement not yet turned into rows
};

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

// Asking the parent (vlbrows.cpp): writes wCtlId, sends, true when answered.
bool AskParent(VLBINSTANCE *v, UINT request);

// Row window primitives (vlbrows.cpp).
void EmptyRows(VLBINSTANCE *v);
int SelectedPosition(VLBINSTANCE *v);          // -1 when none
void SelectPosition(VLBINSTANCE *v, int pos);  // -1 removes the selection
bool SelectPositionChecked(VLBINSTANCE *v, int pos);
DWORD RowData(VLBINSTANCE *v, int pos);
LONG KeyAt(VLBINSTANCE *v, int pos);

// The filling and scrolling operations (vlbrows.cpp).
void GoFirst(VLBINSTANCE *v);
void GoLast(VLBINSTANCE *v);
bool RefillAt(VLBINSTANCE *v, LONG key, bool newPosition);
bool RefillAtPercent(VLBINSTANCE *v, LONG p);
bool StepDown(VLBINSTANCE *v);
bool StepUp(VLBINSTANCE *v);
bool ScrollDownBy(VLBINSTANCE *v, int n);
bool ScrollUpBy(VLBINSTANCE *v, int n);
void FitWindow(VLBINSTANCE *v);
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
LRESULT OnMouseWheel(VLBINSTANCE *v, WPARAM wParam);

#endif
