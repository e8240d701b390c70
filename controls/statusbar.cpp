// The status bar window, its operations and the hook on its parent.
#include "controls/statusbar.h"

#include <cstring>
#include <new>
#include <string>

#include "controls/statuslayout.h"

// Previous window procedures are stored as a low and a high 16-bit word, one property each, so the
// code builds only where a procedure address has 32 bits.
static_assert(sizeof(WNDPROC) == 4, "the hook keeps a window procedure in two 16-bit words");

namespace {

// One per bar, reached from the bar's window word.
struct StatusBarRecord {
  HFONT font = nullptr;  // owned
  StatusLayout layout;
};

// The pair of the bar's hook, one for the whole program.
HookAtomPair g_hookAtoms = {0, 0};

// A property value holds one word of the previous window procedure in its low
// 16 bits; bit 16 is always set so a stored 0 word still reads as present.
const ULONG_PTR kWordPresent = 0x10000;

StatusBarRecord *RecordOf(HWND bar) {
  return reinterpret_cast<StatusBarRecord *>(GetWindowLongPtrA(bar, 0));
}

// The way from a parent window to its bar, used by the operations below and by the WM_SIZE hook.
// `barOut` is set as soon as a bar is found, even when its record is null, so callers go by the
// return value.
StatusBarRecord *ParentRecord(HWND parent, HWND *barOut = nullptr) {
  HWND bar = StatusBarFind(parent);
  if (!bar) return nullptr;
  if (barOut) *barOut = bar;
  return RecordOf(bar);
}

RECT ToRect(const PaneBox &box) {
  RECT r = {box.left, box.top, box.right, box.bottom};
  return r;
}

// The rectangle covering a pane's frame, both edges included.
RECT PaneArea(const StatusLayout &layout, int index) {
  PaneBox box = PaneFrame(layout, index);
  // RECT ends are exclusive while PaneBox edges are part of the frame: a right edge at 50 needs 51
  // here, or its line would not be repainted.
  RECT r = {box.left, box.top, box.right + 1, box.bottom + 1};
  return r;
}

void PlaceBar(HWND parent, HWND bar, int height) {
  RECT client;
  GetClientRect(parent, &client);
  SetWindowPos(bar, nullptr, 0, client.bottom - height, client.right, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

int TextExtent(HFONT font, const char *text) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size = {0, 0};
  GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return size.cx;
}

bool RegisterBarClass(HINSTANCE instance) {
  WNDCLASSA wc;
  if (GetClassInfoA(instance, STATUSBAR_CLASS, &wc)) return true;
  std::memset(&wc, 0, sizeof wc);
  wc.style = 0;
  wc.lpfnWndProc = STATUSBARWNDPROC;
  wc.cbWndExtra = sizeof(LONG_PTR);
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = STATUSBAR_CLASS;
  return RegisterClassA(&wc) != 0;
}

bool HasProp(HWND hwnd, ATOM atom) {
  // An atom of 0 marks an empty pair and counts as no property.
  return atom != 0 && GetPropA(hwnd, MAKEINTATOM(atom)) != nullptr;
}

WORD PropWord(HWND hwnd, ATOM atom) {
  // Drops the marker bit: a stored 0x1ABCD gives 0xABCD.
  return LOWORD(reinterpret_cast<ULONG_PTR>(GetPropA(hwnd, MAKEINTATOM(atom))));
}

// ---- Painting ---------------------------------------------------------------

void FillLine(HDC dc, HBRUSH brush, int left, int top, int right, int bottom) {
  RECT r = {left, top, right, bottom};
  FillRect(dc, &r, brush);
}

// Sunken frame: shadow along the left and top edges, highlight along the
// right and bottom edges (corners included).
void DrawPaneFrame(HDC dc, const PaneBox &box, HBRUSH shadow, HBRUSH highlight) {
  // The shadow lines stop short of the bottom-left and top-right corners, which belong to the
  // highlight.
  FillLine(dc, shadow, box.left, box.top, box.left + 1, box.bottom);
  FillLine(dc, shadow, box.left, box.top, box.right, box.top + 1);
  FillLine(dc, highlight, box.right, box.top, box.right + 1, box.bottom + 1);
  FillLine(dc, highlight, box.left, box.bottom, box.right + 1, box.bottom + 1);
}

// The bar shows texts as they are: an ampersand in a path (C:\R&D\JOKES.DBF)
// is a character, not a mnemonic prefix.
const UINT kNoMnemonics = DT_NOPREFIX;

void PaintBar(HWND bar, const StatusBarRecord &rec, HDC dc) {
  RECT client;
  GetClientRect(bar, &client);
  // Two lines set the bar off from the window above it: one in the DC's current pen on row 0, a
  // white one on row 1.
  MoveToEx(dc, 0, 0, nullptr);
  LineTo(dc, client.right, 0);
  PatBlt(dc, 0, 1, client.right, 1, WHITENESS);

  HGDIOBJ oldFont = SelectObject(dc, rec.font);
  int oldMode = SetBkMode(dc, TRANSPARENT);
  const StatusLayout &layout = rec.layout;
  // In simple mode the panes are skipped, though still in the layout; the one text gets a box
  // worked out from the parent's width.
  if (layout.simple) {
    RECT parentClient;
    GetClientRect(GetParent(bar), &parentClient);
    RECT r = ToRect(SimpleTextBox(layout, parentClient.right));
    DrawTextA(dc, layout.simpleText.c_str(), -1, &r, DT_EXPANDTABS | DT_VCENTER | kNoMnemonics);
  } else {
    HBRUSH shadow = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
    HBRUSH highlight = CreateSolidBrush(GetSysColor(COLOR_BTNHIGHLIGHT));
    for (int i = 0; i < layout.count; ++i) {
      DrawPaneFrame(dc, PaneFrame(layout, i), shadow, highlight);
      if (!layout.texts[i].empty()) {
        RECT r = ToRect(PaneTextBox(layout, i));
        DrawTextA(dc, layout.texts[i].c_str(), -1, &r, layout.aligns[i] | DT_VCENTER | kNoMnemonics);
      }
    }
    DeleteObject(shadow);
    DeleteObject(highlight);
  }
  SetBkMode(dc, oldMode);
  SelectObject(dc, oldFont);
}

// ---- Message handlers ---------------------------------------------------------

LRESULT OnCreate(HWND bar, const CREATESTRUCTA *cs) {
  StatusBarRecord *rec = new (std::nothrow) StatusBarRecord();
  // Returning -1 makes the creation of the window fail; the window word is still 0, so OnDestroy
  // then has nothing to do.
  if (!rec) return -1;
  rec->font = StatusBarMakeFont();
  if (!rec->font) {
    delete rec;
    return -1;
  }
  TEXTMETRICA tm;
  std::memset(&tm, 0, sizeof tm);
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, rec->font);
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  // The layout is set up from the font's height, so the metrics come first, and PlaceBar below
  // needs the height the layout then holds.
  StatusLayoutInit(&rec->layout, GetSystemMetrics(SM_CXFRAME), tm.tmHeight);
  SetWindowLongPtrA(bar, 0, reinterpret_cast<LONG_PTR>(rec));

  HWND parent = cs->hwndParent;
  PlaceBar(parent, bar, rec->layout.height);
  // StatusBarFind goes through this property and RecordOf through the window word, so both must be
  // set before the StatusBarAddPane call at the end.
  SetPropA(parent, STATUSBAR_PROP, bar);
  HookAtomPair pair = HookParent(parent, SUBCLASSPARENTWNDPROC, STATUSBAR_HOOKNAME);
  // A failed hook leaves the earlier pair in place, which other bars may still need. The bar is
  // created all the same, but this call has then not made it follow the parent's size.
  if (HookAtomsValid(pair)) g_hookAtoms = pair;

  const char *text = static_cast<const char *>(cs->lpCreateParams);
  if (text && *text) StatusBarAddPane(parent, text, -1, -1);
  return 0;
}

void OnDestroy(HWND bar) {
  StatusBarRecord *rec = RecordOf(bar);
  if (!rec) return;
  HWND parent = GetParent(bar);
  if (rec->font) DeleteObject(rec->font);
  if (parent) {
    if (GetPropA(parent, STATUSBAR_PROP) == bar) RemovePropA(parent, STATUSBAR_PROP);
    // When the parent is being destroyed, its own WM_DESTROY came first and CallHookedProc has
    // already unhooked it, so this call finds no properties and returns. When the bar goes alone,
    // this puts the parent's procedure back.
    UnhookParent(parent, g_hookAtoms);
  }
  SetWindowLongPtrA(bar, 0, 0);
  delete rec;
}

// Draws the bar into a DC it is given (WM_PRINTCLIENT: PrintWindow and
// the like), the same as WM_PAINT does on screen.
void OnPrintClient(HWND bar, HDC dc, LPARAM flags) {
  StatusBarRecord *rec = RecordOf(bar);
  if (!rec) return;
  // On screen BeginPaint has the class brush erase the background; here nothing has done so, and
  // the caller asks for it by flag.
  if (flags & PRF_ERASEBKGND) {
    RECT client;
    GetClientRect(bar, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  }
  PaintBar(bar, *rec, dc);
}

void OnPaint(HWND bar) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(bar, &ps);
  if (StatusBarRecord *rec = RecordOf(bar)) PaintBar(bar, *rec, dc);
  EndPaint(bar, &ps);
}

}  // namespace

// ---- Window procedures ----------------------------------------------------------

LRESULT CALLBACK STATUSBARWNDPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE: return OnCreate(hwnd, reinterpret_cast<const CREATESTRUCTA *>(lParam));
    case WM_DESTROY: OnDestroy(hwnd); return 0;
    case WM_PAINT: OnPaint(hwnd); return 0;
    case WM_PRINTCLIENT: OnPrintClient(hwnd, reinterpret_cast<HDC>(wParam), lParam); return 0;
    default: return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

LRESULT CALLBACK SUBCLASSPARENTWNDPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_SIZE) {
    HWND bar = nullptr;
    // The bar moves first, so the parent's own WM_SIZE handling already finds it in its new place.
    if (StatusBarRecord *rec = ParentRecord(hwnd, &bar)) PlaceBar(hwnd, bar, rec->layout.height);
  }
  return CallHookedProc(hwnd, msg, wParam, lParam, g_hookAtoms);
}

// ---- Bar operations ---------------------------------------------------------------

HFONT StatusBarMakeFont(void) {
  // Size and face can be set in the [Desktop] section of win.ini. An entry that is not a number
  // reads as 0 and becomes 8 below.
  int points = static_cast<int>(GetProfileIntA("Desktop", "StatusBarFaceHeight", 8));
  if (points < 1 || points > 72) points = 8;  // a size no screen font has: the default
  char face[50];
  GetProfileStringA("Desktop", "StatusBarFaceName", "MS Sans Serif", face, sizeof face);
  HDC dc = GetDC(nullptr);
  const int logPixelsY = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  return CreateFontA(StatusFontHeight(logPixelsY, points), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                     ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     VARIABLE_PITCH | FF_SWISS, face);
}

HWND StatusBarCreate(HINSTANCE hInstance, HWND hParent, const char *firstText) {
  if (!hParent || !IsWindow(hParent)) return nullptr;
  // One bar for a parent: asking again returns the existing one and ignores the new text.
  if (HWND existing = StatusBarFind(hParent)) return existing;
  if (!RegisterBarClass(hInstance)) return nullptr;
  // Created with no size, since OnCreate places the bar; the text travels as the creation
  // parameter and becomes the first pane.
  return CreateWindowExA(0, STATUSBAR_CLASS, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, hParent, nullptr,
                         hInstance, const_cast<char *>(firstText));
}

HWND StatusBarFind(HWND hParent) {
  if (!hParent || !IsWindow(hParent)) return nullptr;
  HWND bar = static_cast<HWND>(GetPropA(hParent, STATUSBAR_PROP));
  if (!bar || !IsWindow(bar)) return nullptr;
  return bar;
}

int StatusBarAddPane(HWND hParent, const char *text, int width, int position) {
  HWND bar = nullptr;
  StatusBarRecord *rec = ParentRecord(hParent, &bar);
  if (!rec || rec->layout.count >= STATUSBAR_MAXPANES) return 0;
  // A negative width means fit to the text. Measuring takes the bar's font, so the width is
  // settled here before the layout sees it. With no text the negative value is passed on as it is.
  if (width < 0 && text && *text) width = PaneWidthForText(rec->layout, TextExtent(rec->font, text));
  if (!LayoutAddPane(&rec->layout, text, width, position)) return 0;
  InvalidateRect(bar, nullptr, TRUE);
  return 1;
}

int StatusBarRemovePane(HWND hParent, int index) {
  HWND bar = nullptr;
  StatusBarRecord *rec = ParentRecord(hParent, &bar);
  if (!rec || !LayoutRemovePane(&rec->layout, index)) return 0;
  InvalidateRect(bar, nullptr, TRUE);
  return 1;
}

int StatusBarSetPaneText(HWND hParent, const char *text, int index) {
  HWND bar = nullptr;
  StatusBarRecord *rec = ParentRecord(hParent, &bar);
  if (!rec || !LayoutSetPaneText(&rec->layout, text, index)) return 0;
  RECT r = PaneArea(rec->layout, index);
  InvalidateRect(bar, &r, TRUE);
  return 1;
}

int StatusBarGetPaneText(HWND hParent, int index, char *buffer, int maxChars) {
  StatusBarRecord *rec = ParentRecord(hParent);
  if (!rec) {
    // The buffer is emptied even with no bar, and also when maxChars is 0, so it must have room
    // for the NUL.
    if (buffer && maxChars >= 0) buffer[0] = '\0';
    return 0;
  }
  return LayoutGetPaneText(rec->layout, index, buffer, maxChars);
}

int StatusBarSetPaneAlign(HWND hParent, int index, int alignment) {
  HWND bar = nullptr;
  StatusBarRecord *rec = ParentRecord(hParent, &bar);
  if (!rec) return -1;
  int previous = LayoutSetPaneAlign(&rec->layout, index, alignment);
  // DT_LEFT is 0 and so a valid earlier alignment; only a negative result means failure.
  if (previous >= 0) {
    RECT r = PaneArea(rec->layout, index);
    InvalidateRect(bar, &r, TRUE);
  }
  return previous;
}

int StatusBarGetPaneAlign(HWND hParent, int index) {
  StatusBarRecord *rec = ParentRecord(hParent);
  return rec ? LayoutGetPaneAlign(rec->layout, index) : -1;
}

int StatusBarPaneCount(HWND hParent) {
  StatusBarRecord *rec = ParentRecord(hParent);
  return rec ? rec->layout.count : -1;
}

int StatusBarHeight(HWND hParent) {
  StatusBarRecord *rec = ParentRecord(hParent);
  return rec ? rec->layout.height : -1;
}

int StatusBarSetSimpleText(HWND hParent, const char *text) {
  HWND bar = nullptr;
  StatusBarRecord *rec = ParentRecord(hParent, &bar);
  if (!rec) return 0;
  LayoutSetSimpleText(&rec->layout, text);
  InvalidateRect(bar, nullptr, TRUE);
  return 1;
}

// The edges are the frame's own, inclusive: right and bottom lie on its last column and row, not
// one past them as in PaneArea.
int StatusBarGetPaneRect(HWND hParent, int index, RECT *rect) {
  StatusBarRecord *rec = ParentRecord(hParent);
  if (!rec || !rect || !PaneIndexValid(rec->layout, index)) return 0;
  *rect = ToRect(PaneFrame(rec->layout, index));
  return 1;
}

// ---- Parent hook --------------------------------------------------------------------

HookAtomPair HookAtoms(const char *name) {
  // The two property names are the hook's name and its reverse: "Hook" also gives "kooH". Global
  // atoms are counted, so a pair returned here has to be given back with GlobalDeleteAtom, which
  // UnhookParent does.
  HookAtomPair pair = {0, 0};
  if (!name) return pair;
  const size_t len = std::strlen(name);
  if (len < 1 || len > 40) return pair;
  std::string reversed(name, len);
  for (size_t i = 0; i < len / 2; ++i) std::swap(reversed[i], reversed[len - 1 - i]);
  if (reversed == name) return pair;  // one atom cannot name two properties
  ATOM rev = GlobalAddAtomA(reversed.c_str());
  ATOM fwd = GlobalAddAtomA(name);
  if (!rev || !fwd) {
    if (rev) GlobalDeleteAtom(rev);
    if (fwd) GlobalDeleteAtom(fwd);
    return pair;
  }
  pair.reversed = rev;
  pair.name = fwd;
  return pair;
}

HookAtomPair HookParent(HWND hwnd, WNDPROC newProc, const char *name) {
  HookAtomPair none = {0, 0};
  if (!hwnd || !IsWindow(hwnd) || !newProc) return none;
  HookAtomPair pair = HookAtoms(name);
  if (!HookAtomsValid(pair)) return none;
  // Already hooked under this name. Hooking again would save the hook procedure itself as the
  // previous one, and CallHookedProc would then call it without end. Deleting the atoms only
  // undoes the count HookAtoms added.
  if (HasProp(hwnd, pair.reversed) || HasProp(hwnd, pair.name)) {
    GlobalDeleteAtom(pair.reversed);
    GlobalDeleteAtom(pair.name);
    return none;
  }
  // Split between the two properties: 0x00401A30 is stored as 0x11A30 and 0x10040.
  const ULONG_PTR previous = static_cast<ULONG_PTR>(GetWindowLongPtrA(hwnd, GWLP_WNDPROC));
  // The properties come first, so the new procedure finds them at once.
  SetPropA(hwnd, MAKEINTATOM(pair.reversed), reinterpret_cast<HANDLE>(LOWORD(previous) | kWordPresent));
  SetPropA(hwnd, MAKEINTATOM(pair.name), reinterpret_cast<HANDLE>(HIWORD(previous) | kWordPresent));
  SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(newProc));
  return pair;
}

void UnhookParent(HWND hwnd, HookAtomPair pair) {
  if (!hwnd || !IsWindow(hwnd)) return;
  const bool hasLow = HasProp(hwnd, pair.reversed);
  const bool hasHigh = HasProp(hwnd, pair.name);
  if (!hasLow && !hasHigh) return;
  // The old procedure is put back only when both halves are there; a single word is no address,
  // but its property is still removed.
  if (hasLow && hasHigh) {
    const ULONG_PTR previous = MAKELONG(PropWord(hwnd, pair.reversed), PropWord(hwnd, pair.name));
    SetWindowLongPtrA(hwnd, GWLP_WNDPROC, static_cast<LONG_PTR>(previous));
  }
  RemovePropA(hwnd, MAKEINTATOM(pair.reversed));
  RemovePropA(hwnd, MAKEINTATOM(pair.name));
  GlobalDeleteAtom(pair.reversed);
  GlobalDeleteAtom(pair.name);
}

LRESULT CallHookedProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, HookAtomPair pair) {
  const bool hasLow = HasProp(hwnd, pair.reversed);
  const bool hasHigh = HasProp(hwnd, pair.name);
  if (!hasLow || !hasHigh) {
    // Without both words the previous procedure is unknown.
    if (msg == WM_DESTROY && (hasLow || hasHigh)) UnhookParent(hwnd, pair);
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
  // Read before UnhookParent removes the words, so that the previous procedure still gets its
  // WM_DESTROY.
  const ULONG_PTR previous = MAKELONG(PropWord(hwnd, pair.reversed), PropWord(hwnd, pair.name));
  if (msg == WM_DESTROY) UnhookParent(hwnd, pair);
  return CallWindowProcA(reinterpret_cast<WNDPROC>(previous), hwnd, msg, wParam, lParam);
}

// Gives {0, 0} until a first bar has hooked its parent; the pair is not cleared when a bar goes.
HookAtomPair StatusBarHookAtoms(void) {
  return g_hookAtoms;
}
