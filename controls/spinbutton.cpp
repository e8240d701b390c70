// The spin button window.
#include "controls/spinbutton.h"

#include <windowsx.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "controls/spinlogic.h"

namespace {

// One per control, reached from its window word.
struct SpinButtonRecord {
  // Follows the mouse while the button is held, so it can be 0 with `held` still true: the pointer
  // has slid off the arrows and the timer runs on without stepping.
  int16_t pressed = 0;  // +1 up/right arrow held, -1 down/left, 0 none
  uint16_t horizontal = 0;
  int16_t cellWidth = 0;
  int16_t cellHeight = 0;
  uint16_t interval = 0;     // repeat interval, ms
  uint16_t buddyId = 0;      // dialog item of the buddy edit, 0 none
  HWND buddy = nullptr;      // found on the first step
  HBITMAP bitmap = nullptr;  // owned
  bool held = false;         // mouse captured and timer running
};

void (*g_beepHook)(UINT) = nullptr;

void Beep(UINT type) {
  if (g_beepHook)
    g_beepHook(type);
  else
    MessageBeep(type);
}

SpinButtonRecord *RecordOf(HWND hwnd) {
  return reinterpret_cast<SpinButtonRecord *>(GetWindowLongPtrA(hwnd, 0));
}

RGBQUAD ToQuad(COLORREF colour) {
  RGBQUAD q;
  q.rgbRed = GetRValue(colour);
  q.rgbGreen = GetGValue(colour);
  q.rgbBlue = GetBValue(colour);
  q.rgbReserved = 0;
  return q;
}

// The "SpinButton" bitmap of the instance with colour-table entries 0, 7, 8
// and 15 replaced by the system's window-text, button-shadow, button-face
// and button-highlight colours. Every size in the resource is checked
// against the resource's length before use; 0 for a missing or bad one.
HBITMAP LoadSpinBitmap(HINSTANCE instance) {
  HRSRC res = FindResourceA(instance, SPINBUTTON_BITMAP, reinterpret_cast<LPCSTR>(RT_BITMAP));
  if (!res) return nullptr;
  const DWORD size = SizeofResource(instance, res);
  HGLOBAL handle = LoadResource(instance, res);
  const BYTE *data = handle ? static_cast<const BYTE *>(LockResource(handle)) : nullptr;
  if (!data || size < sizeof(BITMAPINFOHEADER)) return nullptr;

  std::vector<BYTE> copy(data, data + size);  // the resource itself is read-only
  BITMAPINFOHEADER *info = reinterpret_cast<BITMAPINFOHEADER *>(copy.data());
  // Only uncompressed palette bitmaps of 1 to 8 bits pass, since the colour replacement below
  // needs a table and the size sums hold only for unpacked rows.
  if (info->biSize < sizeof(BITMAPINFOHEADER) || info->biSize > size || info->biPlanes != 1 ||
      info->biCompression != BI_RGB || info->biBitCount == 0 || info->biBitCount > 8)
    return nullptr;
  const LONG width = info->biWidth;
  const LONG height = info->biHeight < 0 ? -info->biHeight : info->biHeight;
  // The 4096 limits keep the products below within 32 bits: at 8 bits a row is at most 4096 bytes
  // and the image 16 MB.
  if (width <= 0 || width > 4096 || height <= 0 || height > 4096) return nullptr;
  const DWORD maxColours = 1u << info->biBitCount;
  const DWORD colours = info->biClrUsed ? info->biClrUsed : maxColours;
  if (colours > maxColours) return nullptr;
  const DWORD tableEnd = info->biSize + colours * sizeof(RGBQUAD);
  // Rows are padded to whole 4-byte units: 50 pixels at 4 bits are 200 bits, (200 + 31) / 32 = 7
  // units, 28 bytes.
  const DWORD stride = ((static_cast<DWORD>(width) * info->biBitCount + 31) / 32) * 4;
  const DWORD imageSize = stride * static_cast<DWORD>(height);
  // Testing the table first keeps the subtraction from wrapping below zero.
  if (tableEnd > size || imageSize > size - tableEnd) return nullptr;

  RGBQUAD *table = reinterpret_cast<RGBQUAD *>(copy.data() + info->biSize);
  const struct {
    DWORD entry;
    int sysColour;
  } replace[] = {{0, COLOR_WINDOWTEXT}, {7, COLOR_BTNSHADOW}, {8, COLOR_BTNFACE}, {15, COLOR_BTNHIGHLIGHT}};
  // Entries past the end of a shorter table are skipped: with 2 colours only entry 0 changes.
  for (const auto &r : replace)
    if (r.entry < colours) table[r.entry] = ToQuad(GetSysColor(r.sysColour));

  HDC dc = GetDC(nullptr);
  // The pixels are copied into a bitmap matched to the screen, so `copy` may go when the function
  // returns. The system colours are those of this moment; a later change of them does not reach
  // the bitmap.
  HBITMAP bitmap = CreateDIBitmap(dc, info, CBM_INIT, copy.data() + tableEnd,
                                  reinterpret_cast<BITMAPINFO *>(info), DIB_RGB_COLORS);
  ReleaseDC(nullptr, dc);
  return bitmap;
}

// The signed coordinate macros matter: with the mouse captured, positions left of or above the
// window arrive negative and must give 0, not a large positive value.
int HitTest(HWND hwnd, const SpinButtonRecord &rec, LPARAM lParam) {
  RECT client;
  GetClientRect(hwnd, &client);
  return SpinHitTest(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), client.right, client.bottom,
                     rec.horizontal != 0);
}

void Repaint(HWND hwnd) {
  InvalidateRect(hwnd, nullptr, FALSE);
}

// Finds the buddy edit on the first step; a missing item or one that is not
// an edit control leaves the control without a buddy for good.
void FindBuddy(HWND hwnd, SpinButtonRecord *rec) {
  if (rec->buddyId == 0 || rec->buddy) return;
  HWND item = GetDlgItem(GetParent(hwnd), rec->buddyId);
  if (!item) {
    rec->buddyId = 0;
    return;
  }
  char cls[65] = "";
  GetClassNameA(item, cls, sizeof cls);
  if (lstrcmpiA(cls, "Edit") != 0) {
    rec->buddyId = 0;
    return;
  }
  rec->buddy = item;
}

// One step in the direction of the held arrow, called by OnButtonDown for the first and by OnTimer
// for the repeats. It reads the buddy's text and selection, lets SpinApply work out the change and
// writes that back; without a buddy the parent is told instead.
void Step(HWND hwnd, SpinButtonRecord *rec) {
  // Kept in a local because the messages sent below run other code, which may end the press and
  // clear the field.
  const int step = rec->pressed;
  FindBuddy(hwnd, rec);
  if (rec->buddy && !IsWindow(rec->buddy)) {
    rec->buddy = nullptr;
    rec->buddyId = 0;
  }
  if (!rec->buddy) {
    SendMessageA(GetParent(hwnd), WM_USER, reinterpret_cast<WPARAM>(hwnd),
                 static_cast<LPARAM>(static_cast<LONG>(step)));
    return;
  }
  HWND buddy = rec->buddy;
  // Longer text would be cut off by the buffer and written back short, so it is left alone,
  // without a beep.
  if (SendMessageA(buddy, WM_GETTEXTLENGTH, 0, 0) > kSpinMaxText) return;
  char text[kSpinMaxText + 1] = "";
  SendMessageA(buddy, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
  DWORD selStart = 0, selEnd = 0;
  SendMessageA(buddy, EM_GETSEL, reinterpret_cast<WPARAM>(&selStart), reinterpret_cast<LPARAM>(&selEnd));

  SpinEdit edit = SpinApply(text, static_cast<int>(selStart), static_cast<int>(selEnd), step);
  if (!edit.valid) {
    Beep(0);
    return;
  }
  // With a selection only that part changes: in "a12b" with "12" selected, the up arrow gives
  // "a13b".
  if (edit.replaceSel)
    SendMessageA(buddy, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(edit.text.c_str()));
  else
    SendMessageA(buddy, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(edit.text.c_str()));
  SendMessageA(buddy, EM_SETSEL, edit.selStart, edit.selEnd);
}

// Ends a press: timer off, no arrow pressed.
void EndPress(HWND hwnd, SpinButtonRecord *rec) {
  // OnButtonUp gets here twice, through WM_CAPTURECHANGED and directly; the second call finds
  // `held` false and returns.
  if (!rec->held) return;
  rec->held = false;
  KillTimer(hwnd, SPINBUTTON_TIMER);
  rec->pressed = 0;
  Repaint(hwnd);
}

// ---- Message handlers -----------------------------------------------------------

LRESULT OnCreate(HWND hwnd, const CREATESTRUCTA *cs) {
  SpinButtonRecord *rec = new (std::nothrow) SpinButtonRecord();
  // Returning -1 from WM_CREATE makes the window's creation fail. The window word is still 0 then,
  // so a WM_DESTROY that follows finds no record to free a second time.
  if (!rec) return -1;
  rec->bitmap = LoadSpinBitmap(cs->hInstance);
  if (!rec->bitmap) {
    delete rec;
    return -1;
  }
  const unsigned style = static_cast<unsigned>(cs->style);
  rec->interval = static_cast<uint16_t>(SpinInterval(style));
  rec->horizontal = SpinIsHorizontal(style) ? 1 : 0;
  BITMAP bm;
  std::memset(&bm, 0, sizeof bm);
  GetObjectA(rec->bitmap, sizeof bm, &bm);
  // The bitmap is a grid of four columns and two rows: 64 by 30 pixels give cells of 16 by 15, and
  // a vertical control of 16 by 30.
  rec->cellWidth = static_cast<int16_t>(bm.bmWidth / 4);
  rec->cellHeight = static_cast<int16_t>(bm.bmHeight / 2);
  SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(rec));

  const int w = rec->horizontal ? 2 * rec->cellWidth : rec->cellWidth;
  const int h = rec->horizontal ? rec->cellHeight : 2 * rec->cellHeight;
  SetWindowPos(hwnd, nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);

  char text[32] = "";
  // The text is already there: WM_NCCREATE came before the record existed and so went to
  // DefWindowProc, which stored it.
  GetWindowTextA(hwnd, text, sizeof text);
  if (text[0]) rec->buddyId = SpinBuddyId(text);
  return 0;
}

void OnDestroy(HWND hwnd) {
  SpinButtonRecord *rec = RecordOf(hwnd);
  if (!rec) return;
  if (rec->held) KillTimer(hwnd, SPINBUTTON_TIMER);
  DeleteObject(rec->bitmap);
  // Cleared before the delete, so that messages still to come, such as WM_NCDESTROY, go to
  // DefWindowProc rather than to a freed record.
  SetWindowLongPtrA(hwnd, 0, 0);
  delete rec;
}

// Copies the two halves from the bitmap's cells: at rest or pressed.
void PaintSpin(HDC dc, const SpinButtonRecord &rec) {
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, rec.bitmap);
  const int cw = rec.cellWidth, ch = rec.cellHeight;
  // Left and right use columns 2 and 3, with the pressed pictures in the second row; up and down
  // use column 0 at rest and column 1 pressed, one row for each arrow.
  if (rec.horizontal) {
    BitBlt(dc, cw, 0, cw, ch, mem, 3 * cw, rec.pressed == 1 ? ch : 0, SRCCOPY);
    BitBlt(dc, 0, 0, cw, ch, mem, 2 * cw, rec.pressed == -1 ? ch : 0, SRCCOPY);
  } else {
    BitBlt(dc, 0, 0, cw, ch, mem, rec.pressed == 1 ? cw : 0, 0, SRCCOPY);
    BitBlt(dc, 0, ch, cw, ch, mem, rec.pressed == -1 ? cw : 0, ch, SRCCOPY);
  }
  SelectObject(mem, old);
  DeleteDC(mem);
}

void OnPaint(HWND hwnd, const SpinButtonRecord &rec) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  PaintSpin(dc, rec);
  EndPaint(hwnd, &ps);
}

void OnButtonDown(HWND hwnd, SpinButtonRecord *rec, LPARAM lParam) {
  // Capture keeps the mouse messages coming when the pointer leaves the window, so the release is
  // seen wherever it happens.
  SetCapture(hwnd);
  rec->pressed = static_cast<int16_t>(HitTest(hwnd, *rec, lParam));
  Repaint(hwnd);
  SetTimer(hwnd, SPINBUTTON_TIMER, rec->interval, nullptr);
  rec->held = true;
  if (rec->pressed != 0) Step(hwnd, rec);
}

void OnMouseMove(HWND hwnd, SpinButtonRecord *rec, LPARAM lParam) {
  if (!rec->held || GetCapture() != hwnd) return;
  const int hit = HitTest(hwnd, *rec, lParam);
  if (hit != rec->pressed) {
    rec->pressed = static_cast<int16_t>(hit);
    Repaint(hwnd);
  }
}

void OnTimer(HWND hwnd, SpinButtonRecord *rec, WPARAM id) {
  if (id == SPINBUTTON_TIMER && rec->held && rec->pressed != 0) Step(hwnd, rec);
}

void OnButtonUp(HWND hwnd, SpinButtonRecord *rec) {
  if (GetCapture() != hwnd) return;
  // Releasing the capture sends WM_CAPTURECHANGED, which ends the press.
  ReleaseCapture();
  EndPress(hwnd, rec);
}

}  // namespace

LRESULT CALLBACK SPINBUTTONWNDPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CREATE) return OnCreate(hwnd, reinterpret_cast<const CREATESTRUCTA *>(lParam));
  SpinButtonRecord *rec = RecordOf(hwnd);
  if (!rec) return DefWindowProcA(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_DESTROY: OnDestroy(hwnd); return 0;
    case WM_PAINT: OnPaint(hwnd, *rec); return 0;
    case WM_PRINTCLIENT:
      // Drawing into a DC it is given (PrintWindow and the like).
      PaintSpin(reinterpret_cast<HDC>(wParam), *rec);
      return 0;
    case WM_LBUTTONDOWN:
    // The class asks for double clicks, so the second of two quick clicks arrives as this message
    // and must step as well.
    case WM_LBUTTONDBLCLK: OnButtonDown(hwnd, rec, lParam); return 0;
    case WM_MOUSEMOVE: OnMouseMove(hwnd, rec, lParam); return 0;
    case WM_TIMER: OnTimer(hwnd, rec, wParam); return 0;
    case WM_LBUTTONUP: OnButtonUp(hwnd, rec); return 0;
    case WM_CAPTURECHANGED:
      // Capture taken away while an arrow is held (a window popping up,
      // the user switching away): stop repeating.
      EndPress(hwnd, rec);
      return 0;
    default: return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

int SpinButtonRegister(HINSTANCE hInstance) {
  WNDCLASSA wc;
  if (GetClassInfoA(hInstance, SPINBUTTON_CLASS, &wc)) return 1;
  std::memset(&wc, 0, sizeof wc);
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = SPINBUTTONWNDPROC;
  // Room for the record pointer, which RecordOf reads at offset 0; Windows starts it at zero.
  wc.cbWndExtra = sizeof(LONG_PTR);
  wc.hInstance = hInstance;
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.hbrBackground = nullptr;
  wc.lpszClassName = SPINBUTTON_CLASS;
  return RegisterClassA(&wc) != 0 ? 1 : 0;
}

SpinButtonBeepHook SpinButtonSetBeepHook(SpinButtonBeepHook hook) {
  SpinButtonBeepHook previous = g_beepHook;
  g_beepHook = hook;
  return previous;
}
