/*
 * Plays the parent window of a Rollx control and computes each row from its index, so a list of
 * any length takes no storage. Messages arrive in WndProc, which finds the object through the
 * window's user data, lets Handle record and answer them, and only then destroys the control or
 * calls the re-entry hook. Requests for rows pass on to OnRequest, which turns the key into an
 * index and has Supply write the row. The counting methods read the shared event record from a
 * given mark onward. CreateControl has to come before Start and Send, which need the control's
 * handle.
 */
#include "tests/rollx/testparent.h"

#include "rollx/vlbinst.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

HMODULE RollxLibrary() {
  // Loaded on the first call; a failure is remembered as null and not tried again.
  static HMODULE lib = LoadLibraryA("rollx.dll");
  return lib;
}

static const char *ParentClass() {
  // The static initialiser registers the class once, however many parents are made. The class
  // starts with DefWindowProcA, and the constructor of TestParent puts in the real procedure per
  // window.
  static ATOM atom = [] {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
    wc.hbrBackground = CreateSolidBrush(RGB(0, 128, 0));
    wc.lpszClassName = "RollxTestParent";
    return RegisterClassA(&wc);
  }();
  (void)atom;
  return "RollxTestParent";
}

// One visible top-level window holds the test parents for the whole run:
// hiding or destroying a visible top-level window under Wine waits for the
// X server for about two seconds, a child window does not.
HWND Host() {
  static HWND host = [] {
    HWND h = CreateWindowExA(0, ParentClass(), "Rollx tests", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                             640, 560, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    SetForegroundWindow(h);
    return h;
  }();
  return host;
}

// The object pointer is stored before the procedure is replaced, so WndProc finds it from its
// first message on. Messages sent while the window is being created go to DefWindowProcA and are
// not recorded.
TestParent::TestParent(int64_t n) : total(n) {
  RollxLibrary();
  hwnd = CreateWindowExA(0, ParentClass(), "Rollx test", WS_CHILD | WS_VISIBLE, 0, 0, 640, 560, Host(),
                         nullptr, GetModuleHandleA(nullptr), nullptr);
  SetWindowLongPtrA(hwnd, GWLP_USERDATA, (LONG_PTR)this);
  SetWindowLongPtrA(hwnd, GWLP_WNDPROC, (LONG_PTR)WndProc);
}

TestParent::~TestParent() {
  // The handle is not cleared when the parent destroys itself, so IsWindow has to tell whether
  // there is anything left to destroy.
  if (hwnd && IsWindow(hwnd)) DestroyWindow(hwnd);
  for (auto *d : decoys_) delete d;
}

static const unsigned char kDecoyByte = 0xA5;

// Destroys the window and then takes four blocks of each size from half to twice the record's, in
// steps of 4: a record of 100 bytes would give 50, 54 and so on to 198, 152 blocks in all. The
// flag is set first, so that messages sent during the teardown cannot start a second destruction
// in WndProc.
void TestParent::DestroyControlAndReuseItsMemory() {
  destroyed = true;
  // Still being created (WM_MEASUREITEM), the control is not known by its handle yet.
  if (destroyItself) {
    DestroyWindow(hwnd);
  } else {
    DestroyWindow(control ? control : FindWindowExA(hwnd, nullptr, "Rollx", nullptr));
  }
  eventsAtDestruction = events.size();
  // The heap hands a block just freed to the next request of its size (or
  // of its size class): take blocks of sizes around the record's.
  for (size_t size = sizeof(VLBINSTANCE) / 2; size <= sizeof(VLBINSTANCE) * 2; size += 4)
    for (int i = 0; i < 4; ++i) decoys_.push_back(new std::vector<unsigned char>(size, kDecoyByte));
}

// Returns true as well when nothing was destroyed, since there are no blocks to look at then.
bool TestParent::FreedMemoryIntact() const {
  for (const auto *d : decoys_)
    for (unsigned char b : *d)
      if (b != kDecoyByte) return false;
  return true;
}

// Measures the system font on the screen's device context, so it works before any control exists.
// The old font is selected back before the context is released.
int TestParent::SystemRowHeight() {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
  TEXTMETRICA tm;
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return tm.tmHeight;
}

HWND TestParent::CreateControl(DWORD style, int rows, int clientHeight, int clientWidth) {
  int cy = SystemRowHeight();
  int h = clientHeight ? clientHeight : rows * cy;
  int b = GetSystemMetrics(SM_CYBORDER);
  // Stays null until CreateWindowExA returns, although the control already sends messages to this
  // parent by then. The border is added on both sides so that the client area comes out at exactly
  // the height asked for.
  control =
      CreateWindowExA(0, "Rollx", "", WS_CHILD | WS_VISIBLE | WS_BORDER | style, 20, 20, clientWidth + 2 * b,
                      h + 2 * b, hwnd, (HMENU)160, GetModuleHandleA(nullptr), nullptr);
  return control;
}

void TestParent::Start() {
  Send(VLM_START);
}

// The inverse of DataOf: 15 gives row 7. Even values belong to no row and give -1, as do rows past
// the current end.
int64_t TestParent::IndexOfData(DWORD d) const {
  if ((d & 1) == 0) return -1;
  int64_t i = (int64_t)(d - 1) / 2;
  return i < total ? i : -1;
}

int64_t TestParent::KeyIndex(const VLBREQUEST *req) const {
  return byValue ? IndexOfData(req->dwRowData) : (int64_t)req->lIndex;
}

// Writes the answer into the control's record. The text lives in a member so that the pointer
// outlasts this call; the next Supply replaces it.
void TestParent::Supply(VLBREQUEST *req, int64_t i) {
  req->wAnswer = 0;
  req->lIndex = (LONG)i;
  req->dwRowData = DataOf(i);
  text_ = TextOf(i);
  req->lpszRowText = &text_[0];
}

// Each case sets the row to supply and whether to supply it; the code after the switch writes the
// answer. The event copies the request first, because Supply overwrites the same record.
LRESULT TestParent::OnRequest(UINT msg, VLBREQUEST *req) {
  Event e = {msg, 0, (LPARAM)req, *req, false};
  int64_t i = -1;
  bool ok = false;
  LRESULT result = 0;
  switch (msg) {
    case VLQ_TOTAL:
      ok = !refuseTotal;
      if (ok) req->lIndex = lieTotal ? toldTotal : (LONG)total;
      break;
    case VLQ_FIRSTROW:
      ok = total > 0 && !refuseFirst;
      i = 0;
      break;
    case VLQ_LASTROW:
      ok = total > 0;
      i = total - 1;
      break;
    case VLQ_ROWAFTER:
      i = KeyIndex(req);
      ok = i >= 0 && i + 1 < total;
      // Clears itself as it refuses, so the same request succeeds when the control asks again.
      if (ok && i == refuseAfterOnce) {
        refuseAfterOnce = -1;
        ok = false;
      }
      i += 1;
      break;
    case VLQ_ROWBEFORE:
      i = KeyIndex(req);
      ok = i >= 1 && i < total;
      i -= 1;
      break;
    case VLQ_ROWAT:
    case VLQ_ROWDATA:
    case VLQ_ROWTEXT:
      i = KeyIndex(req);
      ok = i >= 0 && i < total;
      break;
    case VLQ_ROWATPERCENT:
      // Multiplied in 64 bits, as the product can exceed 32. Of 40 rows, 25 percent is row 10; 100
      // percent gives 40, which is past the end and refused.
      i = (int64_t)req->lIndex * total / 100;
      ok = total > 0 && i >= 0 && i < total;
      break;
    // The length goes back as the message result, not in the record, with -1 for an unknown row.
    // Returning here also skips the random refusals.
    case VLQ_ROWTEXTLENGTH:
      i = KeyIndex(req);
      e.answered = i >= 0 && i < total;
      events.push_back(e);
      return e.answered ? (LRESULT)TextOf(i).size() : -1;
    case VLQ_FINDMATCH:
    case VLQ_FINDEXACT: {
      const char *arg = (const char *)(UINT_PTR)req->lpSearchArg;
      if (arg && std::strncmp(arg, "Row ", 4) == 0) {
        i = std::atoll(arg + 4);
        ok = i >= 0 && i < total;
      }
      break;
    }
  }
  // Draws a number from 0 to 99 for requests that would have been answered; with 10 percent, 0 to
  // 9 refuse. The upper bits are used because the low bits of such a generator repeat quickly.
  if (ok && refusePercent > 0 && msg != VLQ_TOTAL && msg != VLQ_FINDMATCH && msg != VLQ_FINDEXACT) {
    fickleSeed = fickleSeed * 1103515245u + 12345u;
    if ((int)((fickleSeed >> 16) % 100) < refusePercent) ok = false;
  }
  // The total is already in lIndex, where Supply would overwrite it with a row index. In wAnswer 0
  // stands for answered and 1 for refused.
  if (ok && msg != VLQ_TOTAL)
    Supply(req, i);
  else if (ok)
    req->wAnswer = 0;
  else
    req->wAnswer = 1;
  e.answered = ok;
  events.push_back(e);
  return result;
}

LRESULT CALLBACK TestParent::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto *self = (TestParent *)GetWindowLongPtrA(hwnd, GWLP_USERDATA);
  if (!self) return DefWindowProcA(hwnd, msg, wParam, lParam);
  LRESULT result = self->Handle(msg, wParam, lParam);
  // Comes after Handle, so the control receives a complete answer and then returns into code whose
  // window is gone.
  if (msg == self->destroyOn && !self->destroyed &&
      (msg != WM_COMMAND || self->destroyOnCode < 0 || HIWORD(wParam) == self->destroyOnCode))
    self->DestroyControlAndReuseItsMemory();
  if (self->reenter && !self->destroyed && msg != WM_CTLCOLORLISTBOX &&
      ((msg >= VLQ_FINDMATCH && msg <= VLQ_ROWATPERCENT) || msg == VLN_ROWDROPPED || msg == VLN_ALLDROPPED ||
       msg == WM_COMMAND || msg == WM_DRAWITEM || msg == WM_DELETEITEM || msg == WM_MEASUREITEM)) {
    ++self->reentryDepth;
    self->reenter(*self, msg);
    --self->reentryDepth;
  }
  return result;
}

LRESULT TestParent::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
  TestParent *self = this;
  // Relies on the request numbers lying together between these two; WndProc tests the same range,
  // so a request added outside it needs both changed.
  if (msg >= VLQ_FINDMATCH && msg <= VLQ_ROWATPERCENT) return self->OnRequest(msg, (VLBREQUEST *)lParam);
  switch (msg) {
    case VLN_ROWDROPPED:
    case VLN_ALLDROPPED:
    case WM_COMMAND:
    case WM_CHARTOITEM:
    case WM_DRAWITEM:
    case WM_DELETEITEM:
      // For the owner-draw messages lParam is a pointer that is valid only while the message runs,
      // so the record may be compared by it later but not read through it.
      self->events.push_back({msg, wParam, lParam, {}, false});
      if (msg == WM_DRAWITEM) {
        const auto *d = (const DRAWITEMSTRUCT *)lParam;
        RECT clip, both;
        if (GetClipBox(d->hDC, &clip) != NULLREGION && IntersectRect(&both, &clip, &d->rcItem))
          ++self->rowsDrawnInClip;
      }
      if (msg == WM_DRAWITEM || msg == WM_DELETEITEM) return TRUE;
      // -1 asks the list box to do its default action for the key.
      if (msg == WM_CHARTOITEM) return -1;
      return 0;
    case WM_MEASUREITEM: {
      self->events.push_back({msg, wParam, lParam, {}, false});
      auto *m = (MEASUREITEMSTRUCT *)lParam;
      // Zero leaves the height that the sender filled in.
      if (self->measureHeight) m->itemHeight = self->measureHeight;
      return TRUE;
    }
    case WM_VKEYTOITEM: self->events.push_back({msg, wParam, lParam, {}, false}); return self->vkeyAnswer;
    case WM_CTLCOLORLISTBOX: self->events.push_back({msg, wParam, lParam, {}, false}); break;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Leaves out the total, texts, data and searches: only requests that move to a row count towards
// the limits that tests set.
int TestParent::RowRequests(size_t from) const {
  int n = 0;
  for (size_t k = from; k < events.size(); ++k) {
    UINT m = events[k].msg;
    if (m == VLQ_FIRSTROW || m == VLQ_LASTROW || m == VLQ_ROWBEFORE || m == VLQ_ROWAFTER || m == VLQ_ROWAT ||
        m == VLQ_ROWATPERCENT)
      ++n;
  }
  return n;
}

int TestParent::AnsweredRowRequests(size_t from) const {
  int n = 0;
  for (size_t k = from; k < events.size(); ++k) {
    UINT m = events[k].msg;
    if ((m == VLQ_FIRSTROW || m == VLQ_LASTROW || m == VLQ_ROWBEFORE || m == VLQ_ROWAFTER || m == VLQ_ROWAT ||
         m == VLQ_ROWATPERCENT) &&
        events[k].answered)
      ++n;
  }
  return n;
}

int TestParent::Count(UINT msg, size_t from) const {
  int n = 0;
  for (size_t k = from; k < events.size(); ++k)
    if (events[k].msg == msg) ++n;
  return n;
}

std::vector<LONG> TestParent::Dropped(size_t from) const {
  std::vector<LONG> keys;
  for (size_t k = from; k < events.size(); ++k)
    if (events[k].msg == VLN_ROWDROPPED) keys.push_back((LONG)events[k].lParam);
  return keys;
}

// The buffer starts empty, so a failed LB_GETTEXT gives an empty string. The message takes no
// buffer size; the longest model text is far below 256 characters.
std::string TestParent::RowText(int pos) const {
  char buf[256] = "";
  SendMessageA(List(), LB_GETTEXT, pos, (LPARAM)buf);
  return buf;
}

// Sleeps 5 ms between rounds, so even PumpMessages(1) takes about that long. With 0 it may return
// without delivering anything.
void PumpMessages(int ms) {
  DWORD end = GetTickCount() + ms;
  MSG m;
  while ((int)(end - GetTickCount()) > 0) {
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
    Sleep(5);
  }
}

void SaveScreenshot(HWND hwnd, const std::string &name) {
  RECT r;
  GetWindowRect(hwnd, &r);
  HDC dc = GetWindowDC(hwnd);
  Pixels p = CopyPixels(dc, 0, 0, r.right - r.left, r.bottom - r.top);
  ReleaseDC(hwnd, dc);
  // An empty copy leaves no file and no folder behind. CreateDirectoryA may fail because the
  // folder exists, which does no harm.
  if (p.data.empty()) return;
  CreateDirectoryA("screenshots", nullptr);
  SaveBitmap(p, "screenshots\\" + name + ".bmp");
}
