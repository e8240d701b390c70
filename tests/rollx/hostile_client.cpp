// A second hostile client of rollx.dll, for long runs by hand (built, not
// run by ctest):  rollx_hostile_client [SECONDS [SEED [TRIAL]]]
//
// Each trial is seeded by SEED + its number, so one trial is re-run alone
// with the TRIAL argument.  Its parent has a row model of any length, up to
// 0x7FFFFFFF rows, whose data values are the index XORed with a mask (so
// that a row may have the data value -1 or 0), and is hostile by turns:
//   - the list changes length between two requests of one message;
//   - it answers inconsistently: a wrong row, a refusal code other than 1,
//     no text, a long text, a wrong index, a negative or huge total, a
//     WM_MEASUREITEM height of 0 or 200, odd WM_VKEYTOITEM answers;
//   - it re-enters the control, sending it control messages, fonts and sizes
//     from inside a request or notification;
//   - it destroys the control, or itself, inside the n-th request or
//     notification of any kind.
// The driver sends control messages with hostile parameters and posts input
// in bursts (keys, wheel turns, thumb drags, clicks) that run before any
// paint.  After every message it checks the requests that message cost
// (each nested message counted on its own), the rows held against the rows
// that fit and, with an honest parent, the rows and the selection against
// the model; now and then it compares the screen with a full repaint.
// Prints every broken rule with the trial's seed and steps; exits non-zero
// when one broke or the program crashed.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "rollx/dlgrollx.h"
#include "tests/rollx/testparent.h"

namespace {

// Random source for a whole trial. The run depends on nothing but the seed, so the same seed draws
// the same numbers in the same order. Adding, removing or reordering a draw anywhere changes what
// an old seed does from that point on.
class Rng {
 public:
  // The odd multiplier sends neighbouring seeds, such as those of trials 7 and 8, to distant
  // states. The first four outputs are thrown away to mix them further.
  explicit Rng(uint32_t seed) : s_(seed * 2654435761u + 0x9E3779B9u) {
    // Zero is a fixed point of the shifts and XORs in Next(): from there it would return 0 for
    // ever.
    if (!s_) s_ = 1;
    for (int i = 0; i < 4; ++i) Next();
  }
  uint32_t Next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return s_;
  }
  // Gives 0 to n - 1. An n of zero or less gives 0 without using up a draw and without dividing by
  // zero.
  int Below(int n) { return n <= 0 ? 0 : (int)(Next() % (uint32_t)n); }
  bool Chance(int percent) { return Below(100) < percent; }

 private:
  uint32_t s_;
};

// Totals over the whole run. They outlive the single Trial objects and are printed at the end of
// main; a non-zero broken count becomes the exit code.
struct Tally {
  long trials = 0, messages = 0, nested = 0, bursts = 0, posted = 0, paintChecks = 0, destroyTrials = 0,
       destroyed = 0, broken = 0, modelChecks = 0;
  int maxRequests = 0;
  std::string maxRequestsWhat;
};
Tally g_tally;

// What the program was doing, printed when it crashes.
std::string g_trialName, g_log;

// Last-chance handler that turns a crash into a report that can be replayed: the trial's name
// carries its seed, and g_log holds the latest steps.
LONG WINAPI OnCrash(EXCEPTION_POINTERS *e) {
  HMODULE module = nullptr;
  char file[MAX_PATH] = "?";
  // Looks up the module that holds the faulting address, without taking a reference on it. If no
  // module holds it, file stays "?" and module stays null, so the printed offset is the whole
  // address.
  if (GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          (LPCSTR)e->ExceptionRecord->ExceptionAddress, &module))
    GetModuleFileNameA(module, file, sizeof file);
  std::printf("CRASH (%s): exception 0x%08lx at %p (%s+0x%lx)\n  steps: %s\n", g_trialName.c_str(),
              (unsigned long)e->ExceptionRecord->ExceptionCode, e->ExceptionRecord->ExceptionAddress, file,
              (unsigned long)((char *)e->ExceptionRecord->ExceptionAddress - (char *)module), g_log.c_str());
  std::fflush(stdout);
  // Ends the process here, so the return below is not reached. Code 3 tells a crash from a broken
  // rule (1) and from a missing library (2).
  ExitProcess(3);
  return EXCEPTION_EXECUTE_HANDLER;
}

// A range test, so it relies on the VLQ_ codes lying between these two ends, with no other message
// numbered among them.
bool IsRequest(UINT m) {
  return m >= VLQ_FINDMATCH && m <= VLQ_ROWATPERCENT;
}

// Filled in by main before the first trial and shared by the trials. Entry 0 stays null, so
// WM_SETFONT is also sent without a font.
HFONT g_fonts[4];

class Trial;
// Lets the plain window procedure find the current trial. It is set only while main is inside Run,
// which is why ParentProc must cope with null.
Trial *g_trial;

// One trial, playing both sides: the driver half sends messages to the control, and the parent
// half answers what the control asks while handling them. Both run on one thread and draw from one
// Rng, so driver and parent decisions interleave in a repeatable order.
class Trial {
 public:
  Trial(uint32_t seed) : rng_(seed), seed_(seed) {}

  void Run(int steps);

  // The parent's window procedure.
  LRESULT Parent(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

 private:
  // ---- model
  DWORD DataOf(int64_t i) const { return (DWORD)i ^ mask_; }
  // XOR undoes itself, so the mask that made the data value gives the index back: with mask
  // 0x80000000, row 5 has 0x80000005, which returns 5. Widening from unsigned keeps large values
  // positive, so they fail the length test and give -1.
  int64_t IndexOf(DWORD d) const {
    uint32_t i = d ^ mask_;
    return (int64_t)i < total_ ? (int64_t)i : -1;
  }
  // The text follows from the index alone, so CheckState can work out what a row must show without
  // storing any rows.
  std::string TextOf(int64_t i) const { return "R" + std::to_string(i); }
  // Turns the key in a request into a model index under either keying. The result may be -1 or lie
  // outside the list, so callers test the range.
  int64_t KeyIndex(const VLBREQUEST *r) const {
    return byValue_ ? IndexOf(r->dwRowData) : (int64_t)r->lIndex;
  }
  // Only an honest trial can be compared with the model. Refusing to tell the total does not count
  // as hostility, so trials with unknownTotal_ are still checked in full.
  bool Honest() const { return !lies_ && !changes_ && !reenters_ && !destroys_; }

  LRESULT Request(UINT msg, VLBREQUEST *r);
  void Supply(VLBREQUEST *r, int64_t i);
  void Hostile(UINT msg, WPARAM wParam);
  void Destroy();

  // ---- driver
  LRESULT SendCounted(HWND to, UINT msg, WPARAM w, LPARAM l, const char *what);
  void BeginCount(const char *what);
  void EndCount();
  void Step();
  void ControlMessage();
  void PostBurst();
  void DispatchPosted();
  bool CheckState();
  bool ComparePaint();
  LONG RandomKey();
  int32_t HostileNumber();
  void Broke(const std::string &what);
  // Drops the oldest text beyond 6000 characters, so a report ends with the steps closest to the
  // fault.
  void Log(const std::string &s) {
    g_log += s;
    g_log += "; ";
    if (g_log.size() > 6000) g_log.erase(0, g_log.size() - 6000);
  }

  Rng rng_;
  uint32_t seed_;
  HWND parent_ = nullptr, control_ = nullptr, list_ = nullptr;
  DWORD style_ = 0;
  // Kept in 64 bits so that an index one past a list of 0x7FFFFFFF rows, or a percentage of it,
  // can be computed without overflow.
  int64_t total_ = 0;
  DWORD mask_ = 0;
  bool byValue_ = false, unknownTotal_ = false;
  bool lies_ = false, changes_ = false, reenters_ = false, destroys_ = false;
  bool quiet_ = false;  // no hostility while the driver checks
  // Once set it stays set for the trial, and turns off only the comparison of the highlight with
  // the selection; the other model checks go on.
  bool modeMinusOne_ = false;
  int depth_ = 0;  // control messages the parent is inside
  // events_ counts requests and notifications seen while not quiet. The destruction happens when
  // it equals destroyAt_, counting from 1, so -1 is never reached.
  long events_ = 0, destroyAt_ = -1;
  // destroyed_ is set before DestroyWindow is called and destroyReturned_ after it. Messages
  // between the two belong to the destruction and are allowed; those after the second are counted
  // as faults.
  bool destroyItself_ = false, destroyed_ = false, destroyReturned_ = false, broken_ = false;
  long eventsAfterDestroy_ = 0;
  // Storage behind the text pointer handed to the control. The next Supply or long text overwrites
  // it, so an answer's text lasts only until then.
  std::string text_;
  // Requests per message, innermost last.
  struct Count {
    int requests;
    // The most rows seen in view at any moment of the message. The control may change size or font
    // meanwhile, and the allowance must follow the largest view.
    int maxVisible;
    // Only the pointer is kept, so it must outlive the message; the callers pass string literals.
    const char *what;
  };
  std::vector<Count> counts_;
  // Non-zero once a message has passed the hard limit. It keeps the fault from being reported
  // again and silences the ordinary bound for the rest of the trial.
  int runaway_ = 0;
};

LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (g_trial) return g_trial->Parent(hwnd, msg, wParam, lParam);
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

const char *ParentClass() {
  // The static initializer registers the class on the first call only, since a second registration
  // under the same name would fail.
  static bool registered = [] {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = ParentProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
    wc.hbrBackground = (HBRUSH)GetStockObject(GRAY_BRUSH);
    wc.lpszClassName = "RollxHostileParent";
    return RegisterClassA(&wc) != 0;
  }();
  (void)registered;
  return "RollxHostileParent";
}

// ------------------------------------------------------------- parent --

void Trial::Supply(VLBREQUEST *r, int64_t i) {
  // Fills in a complete, consistent answer. With mask 0x80000000, row 7 gets index 7, data
  // 0x80000007 and text "R7". The index is not checked, since a lying parent also passes rows
  // beyond the end.
  r->wAnswer = 0;
  r->lIndex = (LONG)i;
  r->dwRowData = DataOf(i);
  text_ = TextOf(i);
  r->lpszRowText = &text_[0];
}

// Answers one request from the model, then may spoil the answer. A wAnswer of 0 means answered and
// anything else refused. The request is first charged to the innermost message being counted, so a
// nested message does not add to the cost of the one around it.
LRESULT Trial::Request(UINT msg, VLBREQUEST *r) {
  if (!counts_.empty()) {
    Count &c = counts_.back();
    ++c.requests;
    // The view is measured again at each request because it can change in the middle of a message.
    // While the control is being created control_ is still null, and the view counts as 0.
    int vis = control_ && IsWindow(control_) ? (int)SendMessageA(control_, VLM_GETVISIBLEROWS, 0, 0) : 0;
    if (vis > c.maxVisible) c.maxVisible = vis;
    // A message that asks without end: refuse everything from here so the
    // run goes on, and say so.
    if (c.requests > 50000) {
      // Reports the first time only; later requests of such a message are refused without another
      // line of output.
      if (!runaway_++) Broke(std::string("runaway: more than 50000 requests in ") + c.what);
      r->wAnswer = 1;
      return 0;
    }
  }
  // The length changes before the answer is worked out, so this answer already describes the new
  // list while the control may still hold rows of the old one.
  if (changes_ && !quiet_ && rng_.Chance(8)) {
    static const int64_t lengths[] = {0, 1, 3, 10, 50, 1000, 0x7FFFFFFF};
    total_ = rng_.Chance(50) ? lengths[rng_.Below(7)] : rng_.Below(40);
    Log("length " + std::to_string(total_));
  }
  int64_t i = -1;
  bool ok = false;
  // Must be read before Supply runs, because Supply overwrites the key fields of the request.
  const int64_t named = KeyIndex(r);  // the row the control went on from
  switch (msg) {
    // Returns before the general lies below, which deal with rows; a false total is told here
    // instead.
    case VLQ_TOTAL:
      if (unknownTotal_) {
        r->wAnswer = 1;
        return 0;
      }
      r->wAnswer = 0;
      r->lIndex = (LONG)total_;
      if (lies_ && !quiet_ && rng_.Chance(15)) {
        static const LONG totals[] = {-1, -2, -5, (LONG)0x80000000, 0x7FFFFFFF, 0};
        r->lIndex = totals[rng_.Below(6)];
        Log("told total " + std::to_string(r->lIndex));
      }
      return 0;
    case VLQ_FIRSTROW:
      ok = total_ > 0;
      i = 0;
      break;
    case VLQ_LASTROW:
      ok = total_ > 0;
      i = total_ - 1;
      break;
    case VLQ_ROWAFTER:
      // An unknown key gives -1, and adding 1 makes it 0. Requiring at least 1 refuses it, where a
      // test for 0 would answer with the first row. In a list of 10, the row after 9 is 10 and is
      // refused too.
      i = KeyIndex(r) + 1;
      ok = i >= 1 && i < total_;
      break;
    case VLQ_ROWBEFORE:
      i = KeyIndex(r);
      // Under index keying a key one past the end is accepted: in a list of 10, key 10 gives row
      // 9, while key 0 has nothing before it and is refused.
      ok = i >= 1 && i < total_ + 1 && i - 1 < total_;
      i -= 1;
      break;
    case VLQ_ROWAT:
    case VLQ_ROWDATA:
    case VLQ_ROWTEXT:
      i = KeyIndex(r);
      ok = i >= 0 && i < total_;
      break;
    case VLQ_ROWATPERCENT:
      // The product is taken in 64 bits. In a list of 40, 50 percent gives row 20; 100 percent
      // gives 40, which is outside the list and is refused.
      i = (int64_t)r->lIndex * total_ / 100;
      ok = total_ > 0 && i >= 0 && i < total_;
      break;
    // This request is answered by the return value, with -1 for no such row, so it leaves wAnswer
    // alone and skips the lies below.
    case VLQ_ROWTEXTLENGTH: i = KeyIndex(r); return i >= 0 && i < total_ ? (LRESULT)TextOf(i).size() : -1;
    case VLQ_FINDMATCH:
    case VLQ_FINDEXACT:
      // The search argument is used as a plain number, the index of the row to find. Read as
      // unsigned, -1 becomes 4294967295, which is past the end of any list here.
      i = (int64_t)(uint32_t)r->lpSearchArg;
      ok = i < total_;
      break;
    default: r->wAnswer = 1; return 0;
  }
  if (ok)
    Supply(r, i);
  else
    r->wAnswer = 1;
  // Works on the finished answer, so a lie can spoil a good answer or, in the cases that call
  // Supply, turn a refusal into one.
  if (lies_ && !quiet_ && rng_.Chance(12)) {
    switch (rng_.Below(7)) {
      case 0:  // a refusal code other than 1
        // Gives 2 to 65535, which fits the WORD and never collides with 0 for answered or 1 for
        // the usual refusal.
        r->wAnswer = (WORD)(2 + rng_.Below(0xFFFE));
        Log("refused with " + std::to_string(r->wAnswer));
        break;
      case 1:  // some other row of the list, or one beyond it
        // An empty list is left out because the remainder below would divide by zero.
        if (total_ > 0) {
          int64_t j = rng_.Below(3) == 0 ? total_ + rng_.Below(5) : (int64_t)(rng_.Next() % (uint32_t)total_);
          Supply(r, j);
          Log("answered row " + std::to_string(j));
        }
        break;
      case 2:  // no text
        if (r->wAnswer == 0) r->lpszRowText = nullptr;
        Log("no text");
        break;
      case 3:  // a long text
        if (r->wAnswer == 0) {
          text_.assign(3000 + rng_.Below(3000), 'W');
          r->lpszRowText = &text_[0];
          Log("long text");
        }
        break;
      case 4:  // a wrong index with the right data
        if (r->wAnswer == 0) {
          r->lIndex = (LONG)rng_.Next();
          Log("index " + std::to_string(r->lIndex));
        }
        break;
      case 5:  // the answer left as the control set it, wAnswer untouched
        Log("left req alone");
        break;
      case 6:  // answered, but the same row again
        // A control that steps through the list by asking for the next row makes no progress when
        // it gets the same row back, so this tries whether its loops still end.
        if (named >= 0 && named < total_) {
          Log("same row " + std::to_string(named));
          Supply(r, named);
        }
        break;
    }
  }
  return 0;
}

void Trial::Destroy() {
  // DestroyWindow sends messages to the parent before it returns. With the flag already set,
  // Hostile ignores them and cannot destroy or re-enter a second time.
  destroyed_ = true;
  Log(destroyItself_ ? "parent destroys itself" : "parent destroys control");
  DestroyWindow(destroyItself_ ? parent_ : control_);
  // From here on the control should be silent: Parent counts whatever still arrives from it.
  destroyReturned_ = true;
}

// Hostility shown inside a request or notification.
void Trial::Hostile(UINT msg, WPARAM wParam) {
  // Events in quiet spells are not counted, so the checks do not shift the moment of destruction.
  if (quiet_ || destroyed_) return;
  ++events_;
  if (destroys_ && events_ == destroyAt_) {
    Log("in msg " + std::to_string(msg) + " code " + std::to_string(HIWORD(wParam)));
    Destroy();
    return;
  }
  // At most two levels of re-entry. Without the limit, each nested message could bring requests
  // that nest again, with no bound on the stack.
  if (reenters_ && depth_ < 2 && rng_.Chance(6)) {
    ++depth_;
    ++g_tally.nested;
    Log("re-enter in " + std::to_string(msg) + " {");
    switch (rng_.Below(6)) {
      case 0:
      case 1:
      case 2: ControlMessage(); break;
      case 3: {
        int f = rng_.Below(4);
        Log("font " + std::to_string(f));
        SendCounted(control_, WM_SETFONT, (WPARAM)g_fonts[f], TRUE, "WM_SETFONT");
        break;
      }
      case 4: {
        int h = rng_.Below(400);
        Log("height " + std::to_string(h));
        // SetWindowPos sends its messages to the control itself and does not go through
        // SendCounted, so the counting is put around it by hand.
        BeginCount("resize");
        SetWindowPos(control_, nullptr, 0, 0, 180 + rng_.Below(100), h, SWP_NOMOVE | SWP_NOZORDER);
        EndCount();
        break;
      }
      case 5: {
        int code = rng_.Below(9);
        Log("vscroll " + std::to_string(code));
        SendCounted(control_, WM_VSCROLL, MAKEWPARAM(code, rng_.Below(120)), 0, "WM_VSCROLL");
        break;
      }
    }
    // Closes the brace opened in the log above, so that the steps taken inside the parent can be
    // told from the driver's own.
    Log("}");
    --depth_;
  }
}

LRESULT Trial::Parent(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // During the parent's own creation parent_ is still null, so its first messages go to the
  // default procedure and do not touch the trial.
  if (hwnd != parent_) return DefWindowProcA(hwnd, msg, wParam, lParam);
  bool fromControl = IsRequest(msg) || msg == VLN_ROWDROPPED || msg == VLN_ALLDROPPED || msg == WM_COMMAND ||
                     msg == WM_DRAWITEM || msg == WM_DELETEITEM || msg == WM_MEASUREITEM ||
                     msg == WM_VKEYTOITEM || msg == WM_CHARTOITEM || msg == WM_COMPAREITEM;
  // Judged on arrival, before the message is handled, so one that arrives while DestroyWindow is
  // still running is not counted.
  if (fromControl && destroyReturned_) ++eventsAfterDestroy_;
  LRESULT result = 0;
  if (IsRequest(msg)) {
    result = Request(msg, (VLBREQUEST *)lParam);
  } else {
    switch (msg) {
      case WM_DRAWITEM: {
        const auto *d = (const DRAWITEMSTRUCT *)lParam;
        // An itemID of -1 means a list box with no rows, where there is no item data to draw.
        if (d->itemID != (UINT)-1) {
          bool sel = (d->itemState & ODS_SELECTED) != 0;
          SetBkColor(d->hDC, sel ? RGB(0, 0, 160) : RGB(255, 255, 224));
          SetTextColor(d->hDC, sel ? RGB(255, 255, 255) : RGB(0, 0, 0));
          char buf[32];
          std::snprintf(buf, sizeof buf, "#%lu", (unsigned long)d->itemData);
          // ETO_OPAQUE fills the whole row rectangle, so nothing of an earlier row shows through
          // and a repaint gives the same pixels again.
          ExtTextOutA(d->hDC, d->rcItem.left + 2, d->rcItem.top, ETO_OPAQUE | ETO_CLIPPED, &d->rcItem, buf,
                      (UINT)std::strlen(buf), nullptr);
        }
        result = TRUE;
        break;
      }
      case WM_MEASUREITEM: {
        auto *m = (MEASUREITEMSTRUCT *)lParam;
        if (lies_ && rng_.Chance(50)) {
          static const UINT heights[] = {0, 1, 200, 13};
          m->itemHeight = heights[rng_.Below(4)];
        }
        result = TRUE;
        break;
      }
      case WM_VKEYTOITEM:
        // -1 leaves the key to the list box's own handling; an honest parent gives no other
        // answer.
        result = -1;
        if (lies_ && rng_.Chance(20)) {
          static const LRESULT answers[] = {-2, 0, 3, 1000, -7};
          result = answers[rng_.Below(5)];
        }
        break;
      case WM_CHARTOITEM: result = lies_ && rng_.Chance(30) ? rng_.Below(30) - 2 : -1; break;
      case WM_DELETEITEM: result = TRUE; break;
      case VLN_ROWDROPPED:
      case VLN_ALLDROPPED:
      case WM_COMMAND: break;
      default: return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
  }
  // Runs after the answer is ready but before it is returned. The control therefore gets an answer
  // that was worked out before the nested messages or the destruction took place. Messages given
  // to the default procedure have already returned and do not get here.
  if (fromControl) Hostile(msg, wParam);
  return result;
}

// ------------------------------------------------------------- driver --

void Trial::BeginCount(const char *what) {
  // Pushes a fresh count, which stays the innermost until the matching EndCount. The two must be
  // called in pairs, also when the window is destroyed in between.
  counts_.push_back(
      {0, control_ && IsWindow(control_) ? (int)SendMessageA(control_, VLM_GETVISIBLEROWS, 0, 0) : 0, what});
}

// Closes the innermost count and holds it against the allowance for one message.
void Trial::EndCount() {
  Count c = counts_.back();
  // Popped before the early return below, so the stack stays balanced when the message destroyed
  // the control.
  counts_.pop_back();
  ++g_tally.messages;
  if (destroyed_) return;
  int vis = IsWindow(control_) ? (int)SendMessageA(control_, VLM_GETVISIBLEROWS, 0, 0) : 0;
  if (vis > c.maxVisible) c.maxVisible = vis;
  if (c.requests > g_tally.maxRequests) {
    g_tally.maxRequests = c.requests;
    g_tally.maxRequestsWhat = std::string(c.what) + " with " + std::to_string(c.maxVisible) + " rows in view";
  }
  // A message costs a few windows of requests at most: a refill and a page,
  // or a page with a window's refusals, and the total.
  int bound = 6 * (c.maxVisible > 0 ? c.maxVisible : 1) + 10;
  // With 10 rows in view a message may ask 70 requests; with none the factor is taken as 1 and it
  // may ask 16. The view is the largest seen, so a message that shrinks the control is not blamed
  // for rows that fitted earlier.
  if (c.requests > bound && !runaway_) {
    char o[160];
    std::snprintf(o, sizeof o, "%s asked %d requests, %d rows fit at most", c.what, c.requests, c.maxVisible);
    Broke(o);
  }
}

// Sends one message with a count of its own. It may be called from inside another counted message,
// as Hostile does.
LRESULT Trial::SendCounted(HWND to, UINT msg, WPARAM w, LPARAM l, const char *what) {
  BeginCount(what);
  LRESULT r = SendMessageA(to, msg, w, l);
  EndCount();
  return r;
}

// Extremes of a 32-bit number, -1, zero, small negatives and random bits. Two draws in eight reach
// the default and give an ordinary 0 to 49, so plain values are mixed in.
int32_t Trial::HostileNumber() {
  switch (rng_.Below(8)) {
    case 0: return 0x7FFFFFFF;
    case 1: return (int32_t)0x80000000;
    case 2: return -1;
    case 3: return -(int32_t)rng_.Below(40);
    case 4: return (int32_t)rng_.Next();
    case 5: return 0;
    default: return rng_.Below(50);
  }
}

LONG Trial::RandomKey() {
  // An empty list counts as one row, so that the remainder below does not divide by zero.
  int64_t span = total_ > 0 ? total_ : 1;
  int64_t i;
  // Aims at the places where paging goes wrong. For a list of 10 the draws give 0 to 11 near the
  // start, 9 down to -2 near the end (negatives become 0), any row, or 10 to 12 past the end. The
  // raw hostile number is returned without the mask, so under value keying it may name no row.
  switch (rng_.Below(5)) {
    case 0: i = rng_.Below(12); break;
    case 1: i = span - 1 - rng_.Below(12); break;
    case 2: i = (int64_t)(rng_.Next() % (uint32_t)span); break;
    case 3: return HostileNumber();
    default: i = span + rng_.Below(3); break;
  }
  if (i < 0) i = 0;
  return byValue_ ? (LONG)DataOf(i) : (LONG)i;
}

// One control message with hostile parameters.
void Trial::ControlMessage() {
  // Static, so the addresses stay valid after the call. Nested calls share both, which does no
  // harm here because nobody reads what the control writes into them.
  static char buffer[70000];
  static RECT rect;
  VLBREQUEST c = {};
  LONG key = RandomKey();
  // The same key goes into both fields, so one request serves either keying.
  c.dwRowData = (DWORD)key;
  c.lIndex = key;
  c.lpSearchArg = (DWORD)(rng_.Chance(50) ? (uint32_t)rng_.Below(50) : (uint32_t)HostileNumber());
  // Twenty equal chances: 0 to 18 have their own case, and 19 falls to the mouse click at the end.
  int which = rng_.Below(20);
  char name[64];
  switch (which) {
    case 0:
      Log("reload");
      SendCounted(control_, VLM_RELOAD, 0, 0, "VLM_RELOAD");
      break;
    case 1:
    case 2: {
      // Includes values that are not one of the named positions, so that unknown modes are tried
      // as well.
      static const int modes[] = {-1, VLQ_FIRSTROW, VLQ_ROWBEFORE, VLQ_ROWAFTER, VLQ_LASTROW, VLQ_ROWAT, 0,
                                  77};
      int mode = modes[rng_.Below(8)];
      LONG k = rng_.Chance(10) ? -1 : key;
      // Mode -1 in VALUE keying takes the highlight off and keeps the
      // selected key, as documented: the highlight no longer follows it.
      if (mode == -1 && byValue_) modeMinusOne_ = true;
      std::snprintf(name, sizeof name, "select %d %ld", mode, (long)k);
      Log(name);
      SendCounted(control_, VLM_SELECTROW, (WPARAM)mode, k, "VLM_SELECTROW");
      break;
    }
    case 3:
      c.lpszRowText = rng_.Chance(20) ? nullptr : buffer;
      Log("get text " + std::to_string(key));
      SendCounted(control_, VLM_GETROWTEXT, 0, (LPARAM)&c, "VLM_GETROWTEXT");
      break;
    case 4:
      Log("get text length " + std::to_string(key));
      // Now and then the request pointer itself is null, not just a field inside it.
      SendCounted(control_, VLM_GETROWTEXTLENGTH, 0, rng_.Chance(10) ? 0 : (LPARAM)&c,
                  "VLM_GETROWTEXTLENGTH");
      break;
    case 5: {
      static const UINT finds[] = {VLM_FINDANDSELECT, VLM_FINDROW, VLM_FINDROWEXACT};
      UINT f = finds[rng_.Below(3)];
      Log("find " + std::to_string(f) + " arg " + std::to_string(c.lpSearchArg));
      SendCounted(control_, f, 0, rng_.Chance(10) ? 0 : (LPARAM)&c, "VLM_FIND*");
      break;
    }
    case 6:
      // For this message the text field carries the address of a RECT instead of a character
      // buffer.
      c.lpszRowText = rng_.Chance(20) ? nullptr : (LPSTR)&rect;
      Log("get rect " + std::to_string(key));
      SendCounted(control_, VLM_GETROWRECT, 0, (LPARAM)&c, "VLM_GETROWRECT");
      break;
    case 7: {
      // The new data value is read from lIndex, which in INDEX keying is
      // the key too: an honest client changes no row's data.
      bool set = rng_.Chance(50) && (!Honest() || byValue_);
      if (Honest()) c.lIndex = (LONG)c.dwRowData;
      Log(std::string(set ? "set data " : "get data ") + std::to_string(key));
      SendCounted(control_, set ? VLM_SETROWDATA : VLM_GETROWDATA, 0, (LPARAM)&c, "VLM_GET/SETROWDATA");
      break;
    }
    case 8: {
      int64_t t = total_;
      // The length changes before the message goes out, so the control hears of the new list at
      // once by being started again.
      if (changes_ && rng_.Chance(50)) total_ = rng_.Below(60);
      Log("start at length " + std::to_string(total_) + " (was " + std::to_string(t) + ")");
      SendCounted(control_, VLM_START, 0, 0, "VLM_START");
      break;
    }
    case 9: {
      LONG k = rng_.Chance(50) ? key : HostileNumber();
      Log("scroll to " + std::to_string(k));
      SendCounted(control_, VLM_SCROLLTOROW, 0, k, "VLM_SCROLLTOROW");
      break;
    }
    case 10:
    case 11: {
      int32_t n = HostileNumber();
      bool fwd = rng_.Chance(50);
      Log(std::string(fwd ? "forward " : "back ") + std::to_string(n));
      SendCounted(control_, fwd ? VLM_SCROLLFORWARD : VLM_SCROLLBACK, (WPARAM)n, 0, "VLM_SCROLLFORWARD/BACK");
      break;
    }
    case 12: {
      int64_t t = total_;
      // Honest trials change the list's length here as well. This is fair because the refresh that
      // follows announces it, and CheckState can then compare the control with the new length.
      if (changes_ || rng_.Chance(30)) total_ = rng_.Chance(20) ? 0 : rng_.Below(60);
      if (rng_.Chance(5)) total_ = 0x7FFFFFFF;
      Log("refresh at length " + std::to_string(total_) + " (was " + std::to_string(t) + ")");
      SendCounted(control_, VLM_REFRESH, 0, 0, "VLM_REFRESH");
      break;
    }
    case 13: {
      int32_t w = HostileNumber();
      Log("scroll width " + std::to_string(w));
      SendCounted(control_, VLM_SETSCROLLWIDTH, (WPARAM)w, 0, "VLM_SETSCROLLWIDTH");
      break;
    }
    case 14: {
      // Gives 0 to 9, one more than the last defined scroll code, SB_ENDSCROLL (8).
      int code = rng_.Below(10);
      int pos = rng_.Chance(70) ? rng_.Below(101) : rng_.Below(65536);
      Log("vscroll " + std::to_string(code) + " at " + std::to_string(pos));
      SendCounted(control_, WM_VSCROLL, MAKEWPARAM(code, pos), 0, "WM_VSCROLL");
      break;
    }
    case 15: {
      // Either an end of the signed 16-bit range or -320 to 320 in steps of 40, a third of a
      // notch, so that turns smaller than a notch have to be handled too.
      int d = rng_.Chance(30) ? (rng_.Chance(50) ? 32767 : -32768) : (rng_.Below(17) - 8) * 40;
      Log("wheel " + std::to_string(d));
      SendCounted(control_, WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)(short)d), 0, "WM_MOUSEWHEEL");
      break;
    }
    case 16: {
      static const UINT keys[] = {VK_DOWN, VK_UP, VK_NEXT, VK_PRIOR, VK_HOME, VK_END, VK_LEFT, 'R'};
      UINT vk = keys[rng_.Below(8)];
      Log("key " + std::to_string(vk));
      // Keys go to the row window, which would have the focus, and not to the control around it.
      SendCounted(list_, WM_KEYDOWN, vk, 0, "WM_KEYDOWN");
      break;
    }
    case 17: {
      int f = rng_.Below(4);
      Log("font " + std::to_string(f));
      SendCounted(control_, WM_SETFONT, (WPARAM)g_fonts[f], TRUE, "WM_SETFONT");
      break;
    }
    case 18: {
      // One time in ten the height is 0 to 2 pixels, too little for any row.
      int h = rng_.Chance(10) ? rng_.Below(3) : rng_.Below(360);
      Log("height " + std::to_string(h));
      BeginCount("resize");
      SetWindowPos(control_, nullptr, 0, 0, 100 + rng_.Below(200), h, SWP_NOMOVE | SWP_NOZORDER);
      EndCount();
      break;
    }
    default: {
      int y = rng_.Below(400);
      bool dbl = rng_.Chance(40);
      Log(std::string(dbl ? "double click " : "click ") + std::to_string(y));
      BeginCount("click");
      UINT seq[] = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP};
      // A single click uses the first two entries, a double click all four. The flag is tested
      // before each one because the previous message may have destroyed the window. The whole
      // sequence is counted as one message.
      for (int m = 0; m < (dbl ? 4 : 2) && !destroyed_; ++m)
        SendMessageA(list_, seq[m], seq[m] == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(5, y));
      EndCount();
      break;
    }
  }
}

// Input posted in a burst, all of it handled before any paint.
void Trial::PostBurst() {
  ++g_tally.bursts;
  int n = 2 + rng_.Below(10);
  Log("burst of " + std::to_string(n) + " {");
  for (int k = 0; k < n; ++k) {
    // Counts inputs, not messages: a thumb drag posts five messages but is one input.
    ++g_tally.posted;
    switch (rng_.Below(6)) {
      case 0:
      case 1: {
        static const UINT keys[] = {VK_DOWN, VK_UP, VK_NEXT, VK_PRIOR, VK_HOME, VK_END};
        UINT vk = keys[rng_.Below(6)];
        Log("key " + std::to_string(vk));
        PostMessageA(list_, WM_KEYDOWN, vk, 0);
        break;
      }
      case 2: {
        // Either the largest turn a message can carry or -4 to 4 whole notches. The sign is then
        // flipped at random, and -32767 still fits the 16-bit field.
        int d = rng_.Chance(20) ? 32767 : (rng_.Below(9) - 4) * WHEEL_DELTA;
        if (rng_.Chance(50)) d = -d;
        Log("wheel " + std::to_string(d));
        PostMessageA(rng_.Chance(50) ? list_ : control_, WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)(short)d), 0);
        break;
      }
      case 3: {
        // A thumb drag: track positions, then the release.
        int p = rng_.Below(101);
        Log("thumb drag to " + std::to_string(p));
        for (int t = 0; t < 3; ++t)
          PostMessageA(list_, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, rng_.Below(101)), 0);
        // The release position is drawn apart from the tracked ones, so the thumb may end far from
        // where the last track message put it.
        PostMessageA(list_, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, p), 0);
        PostMessageA(list_, WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
        break;
      }
      case 4: {
        static const int codes[] = {SB_LINEUP, SB_LINEDOWN, SB_PAGEUP, SB_PAGEDOWN, SB_TOP, SB_BOTTOM};
        int code = codes[rng_.Below(6)];
        Log("vscroll " + std::to_string(code));
        PostMessageA(list_, WM_VSCROLL, MAKEWPARAM(code, 0), 0);
        break;
      }
      default: {
        int y = rng_.Below(300);
        Log("click " + std::to_string(y));
        PostMessageA(list_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, y));
        PostMessageA(list_, WM_LBUTTONUP, 0, MAKELPARAM(5, y));
        break;
      }
    }
  }
  Log("}");
  // Emptied before returning, so that no posted input is left over for the next step or for the
  // checks after this one.
  DispatchPosted();
}

// Dispatches the posted messages one by one, each counted on its own,
// leaving the paints for later.
void Trial::DispatchPosted() {
  MSG m;
  // The filter takes posted messages and leaves WM_PAINT waiting, so several scrolls may run over
  // areas not yet painted. The loop also takes up messages posted during the dispatch. It stops
  // once the control is gone; Run drains the rest.
  while (!destroyed_ && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE | PM_QS_POSTMESSAGE)) {
    BeginCount("posted input");
    DispatchMessageA(&m);
    EndCount();
  }
}

void SavePixels(const Pixels &p, const std::string &name);

// Reports a fault and sets broken_, which ends the trial's loop, since later steps would only
// repeat damage already done. Output is flushed at once so that it survives a crash soon after.
void Trial::Broke(const std::string &what) {
  broken_ = true;
  ++g_tally.broken;
  std::printf("BROKEN (%s): %s\n  steps: %s\n", g_trialName.c_str(), what.c_str(), g_log.c_str());
  std::fflush(stdout);
}

// Checks the control at rest, between steps. The limit on rows held applies to any trial; the
// comparison with the model runs only for an honest parent, because otherwise the rows have no
// right answer.
bool Trial::CheckState() {
  if (destroyed_) return true;
  // Set before the first message, as these questions may themselves bring requests, which must be
  // answered truthfully.
  quiet_ = true;
  char o[200];
  int visible = (int)SendMessageA(control_, VLM_GETVISIBLEROWS, 0, 0);
  int rows = (int)SendMessageA(list_, LB_GETCOUNT, 0, 0);
  bool ok = true;
  if (rows > visible && visible >= 0) {
    std::snprintf(o, sizeof o, "%d rows held, %d fit", rows, visible);
    Broke(o);
    ok = false;
  }
  if (ok && Honest()) {
    ++g_tally.modelChecks;
    // An owner-drawn list without VLBS_HASSTRINGS holds no text, so its rows are checked by data
    // value alone.
    bool textRows = !(style_ & VLBS_OWNERDRAWFIXED) || (style_ & VLBS_HASSTRINGS);
    int64_t first = -1;
    for (int pos = 0; pos < rows && ok; ++pos) {
      DWORD data = (DWORD)SendMessageA(list_, LB_GETITEMDATA, pos, 0);
      int64_t i = IndexOf(data);
      std::string want = i >= 0 ? TextOf(i) : "";
      char buf[256] = "";
      // The length is asked first because LB_GETTEXT writes without a limit; anything under 250
      // fits the buffer. A longer text leaves buf empty and so shows up as a mismatch.
      if (textRows && SendMessageA(list_, LB_GETTEXTLEN, pos, 0) < 250)
        SendMessageA(list_, LB_GETTEXT, pos, (LPARAM)buf);
      // Each row must exist in the model, show its text, and follow the row above without a gap or
      // repeat: with row 3 on top, position 2 must hold row 5.
      if (i < 0 || (textRows && want != buf) || (pos > 0 && i != first + pos)) {
        std::snprintf(o, sizeof o, "row %d holds \"%s\" data %lu (index %lld, top %lld)", pos, buf,
                      (unsigned long)data, (long long)i, (long long)first);
        Broke(o);
        ok = false;
      }
      // Set after the test, since the top row has no row above it to be measured against.
      if (pos == 0) first = i;
    }
    if (ok && rows > 0) {
      LONG top = (LONG)SendMessageA(control_, VLM_GETFIRSTVISIBLE, 0, 0);
      LONG want = byValue_ ? (LONG)DataOf(first) : (LONG)first;
      if (top != want) {
        std::snprintf(o, sizeof o, "VLM_GETFIRSTVISIBLE %ld, top row %ld", (long)top, (long)want);
        Broke(o);
        ok = false;
      }
    }
    if (ok) {
      LONG sel = (LONG)SendMessageA(control_, VLM_GETSELECTION, 0, 0);
      int listSel = (int)SendMessageA(list_, LB_GETCURSEL, 0, 0);
      int64_t si = sel == -1 ? -1 : byValue_ ? IndexOf((DWORD)sel) : (int64_t)sel;
      // The position where the highlight should be, or -1 if the selected row is scrolled out of
      // view. With rows 3 to 12 shown and row 5 selected, the list box must have its selection at
      // 2.
      int inView = sel != -1 && first >= 0 && si >= first && si < first + rows ? (int)(si - first) : -1;
      if (sel != -1 && (si < 0 || si >= total_)) {
        std::snprintf(o, sizeof o, "selection %ld names no row of a list of %lld", (long)sel,
                      (long long)total_);
        Broke(o);
        ok = false;
      } else if (listSel != inView && !modeMinusOne_ && !(byValue_ && mask_ == 0xFFFFFFFF && first == 0)) {
        // (A row whose data value is -1 cannot be told from no selection.)
        std::snprintf(o, sizeof o, "selection %ld (in view at %d) highlighted at %d", (long)sel, inView,
                      listSel);
        Broke(o);
        ok = false;
      }
    }
  }
  // Each path after quiet_ was set comes through here; a return added above would leave the parent
  // harmless for the rest of the trial.
  quiet_ = false;
  return ok;
}

// Writes a 32-bit bitmap for looking at a paint fault. It gives up silently if the file cannot be
// opened, and the fault itself has been printed by then.
void SavePixels(const Pixels &p, const std::string &name) {
  CreateDirectoryA("screenshots", nullptr);
  FILE *f = std::fopen(("screenshots\\" + name).c_str(), "wb");
  if (!f) return;
  BITMAPFILEHEADER fh = {};
  BITMAPINFOHEADER ih = {};
  ih.biSize = sizeof ih;
  ih.biWidth = p.width;
  // A negative height marks the rows as stored from the top down, so the pixels can be written in
  // the order they are held. At four bytes a pixel the rows need no padding.
  ih.biHeight = -p.height;
  ih.biPlanes = 1;
  ih.biBitCount = 32;
  ih.biCompression = BI_RGB;
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof fh + sizeof ih;
  fh.bfSize = fh.bfOffBits + (DWORD)(p.data.size() * 4);
  std::fwrite(&fh, sizeof fh, 1, f);
  std::fwrite(&ih, sizeof ih, 1, f);
  std::fwrite(p.data.data(), 4, p.data.size(), f);
  std::fclose(f);
}

// The screen, copied with BitBlt from the screen's device context, against
// the row window painted afresh.
bool Trial::ComparePaint() {
  // Finds pixels that step-by-step painting left wrong, by taking one picture before and one after
  // a forced full repaint.
  if (destroyed_) return true;
  quiet_ = true;
  ++g_tally.paintChecks;
  // Pending paints are carried out first; without this, areas merely waiting for their paint would
  // count as faults.
  UpdateWindow(control_);
  UpdateWindow(list_);
  Pixels shown = ClientPixels(list_);
  RedrawWindow(list_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  Pixels fresh = ClientPixels(list_);
  quiet_ = false;
  // Pictures of different size, or an empty one, cannot be compared and are passed over as no
  // fault.
  if (shown.width != fresh.width || shown.height != fresh.height || shown.data.empty()) return true;
  int cy = (int)SendMessageA(list_, LB_GETITEMHEIGHT, 0, 0);
  long differ = 0, onEdges = 0;
  int firstY = -1;
  for (int y = 0; y < shown.height; ++y)
    for (int x = 0; x < shown.width; ++x)
      if (shown.At(x, y) != fresh.At(x, y)) {
        // The list box's focus rectangle (dotted, drawn by XOR on a row's
        // outline) is not a row's content.
        int inRow = cy > 0 ? y % cy : 1;
        bool edge = x == 0 || x == shown.width - 1 || inRow == 0 || inRow == cy - 1;
        if (edge) {
          ++onEdges;
          continue;
        }
        if (firstY < 0) firstY = y;
        ++differ;
      }
  if (differ > 0) {
    char o[160];
    std::snprintf(o, sizeof o,
                  "screen differs from a full repaint: %ld pixels, first at y %d (row %d), %ld on outlines",
                  differ, firstY, cy > 0 ? firstY / cy : -1, onEdges);
    Broke(o);
    // The seed in the name ties the pictures to the trial; running the same seed again overwrites
    // them.
    SavePixels(shown, "hostile_" + std::to_string(seed_) + "_shown.bmp");
    SavePixels(fresh, "hostile_" + std::to_string(seed_) + "_fresh.bmp");
    return false;
  }
  return true;
}

// One random step: 60 in 100 a control message, 25 a burst of input, 7 a message with a repaint
// pending, 8 a message with redrawing off.
void Trial::Step() {
  int r = rng_.Below(100);
  if (r < 60) {
    ControlMessage();
  } else if (r < 85) {
    PostBurst();
  } else if (r < 92) {
    // A pending repaint, then a step.
    Log("invalidate");
    // Leaves the row window marked for painting while the next message runs, so a scroll has to
    // deal with stale pixels.
    InvalidateRect(list_, nullptr, rng_.Chance(50));
    ControlMessage();
  } else {
    Log("redraw off/on");
    SendMessageA(control_, WM_SETREDRAW, FALSE, 0);
    ControlMessage();
    // Turned on again whatever the message did, unless the control is gone; otherwise the later
    // paint comparisons would look at a window that does not draw.
    if (!destroyed_) SendMessageA(control_, WM_SETREDRAW, TRUE, 0);
  }
}

// Runs one trial from setting up to tearing down. The settings are the first draws from the seed,
// and after each step the state is checked, so a fault is reported right behind the step that
// showed it.
void Trial::Run(int steps) {
  ++g_tally.trials;
  static const DWORD styles[] = {0,
                                 VLBS_NOTIFY,
                                 VLBS_OWNERDRAWFIXED | VLBS_NOTIFY,
                                 VLBS_OWNERDRAWFIXED | VLBS_HASSTRINGS | VLBS_NOTIFY,
                                 VLBS_NOINTEGRALHEIGHT | VLBS_NOTIFY,
                                 VLBS_DISABLENOSCROLL | VLBS_NOTIFY,
                                 VLBS_WANTKEYBOARDINPUT | VLBS_NOTIFY,
                                 VLBS_SUNKEN | VLBS_NOTIFY | VLBS_WANTKEYBOARDINPUT};
  static const int64_t totals[] = {0, 1, 2, 7, 10, 11, 40, 1000, 100000, 0x7FFFFFFF};
  static const DWORD masks[] = {0, 0xFFFFFFFF, 0x80000000, 0x12345678};
  total_ = totals[rng_.Below(10)];
  mask_ = masks[rng_.Below(4)];
  byValue_ = rng_.Chance(50);
  // The total is withheld only under value keying.
  unknownTotal_ = byValue_ && rng_.Chance(50);
  style_ = styles[rng_.Below(8)] | (byValue_ ? VLBS_BYVALUE : 0) | (rng_.Chance(30) ? WS_HSCROLL : 0);
  int kind = rng_.Below(6);  // 0 honest, then one hostility each, 5 all at once
  lies_ = kind == 1 || kind == 5;
  changes_ = kind == 2 || kind == 5;
  reenters_ = kind == 3 || kind == 5;
  destroys_ = kind == 4 || (kind == 5 && rng_.Chance(50));
  destroyItself_ = rng_.Chance(50);
  // Half of these trials strike within the first 20 events, which covers creation and start, the
  // others anywhere up to the 400th. A trial may end before its number comes up, so fewer may be
  // destroyed than were set to be.
  destroyAt_ = destroys_ ? 1 + rng_.Below(rng_.Chance(50) ? 20 : 400) : -1;
  if (destroys_) ++g_tally.destroyTrials;
  char name[200];
  std::snprintf(name, sizeof name, "seed %lu: total %lld mask %08lx %s%s style 0x%lx%s%s%s%s",
                (unsigned long)seed_, (long long)total_, (unsigned long)mask_, byValue_ ? "value" : "index",
                unknownTotal_ ? " unknown" : "", (unsigned long)style_, lies_ ? " lies" : "",
                changes_ ? " changes" : "", reenters_ ? " re-enters" : "",
                destroys_ ? (destroyItself_ ? " destroys itself" : " destroys control") : "");
  g_trialName = name;
  g_log.clear();
  // The trial under way, for a run that hangs.
  std::fprintf(stderr, "%s\n", name);
  std::fflush(stderr);

  parent_ = CreateWindowExA(0, ParentClass(), "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 620, 540,
                            Host(), nullptr, GetModuleHandleA(nullptr), nullptr);
  int cy = TestParent::SystemRowHeight();
  BeginCount("create");
  // Room for 2 to 15 rows plus a random part of a row, so that heights that are not a whole number
  // of rows are met too. Requests sent during creation find control_ still null.
  control_ = CreateWindowExA(0, "Rollx", "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | style_, 20, 20,
                             202, (2 + rng_.Below(14)) * cy + 2 + rng_.Below(cy), parent_, (HMENU)160,
                             GetModuleHandleA(nullptr), nullptr);
  EndCount();
  // A failed creation is a fault only if the parent did not itself destroy something meanwhile.
  if (!control_) {
    if (!destroyed_) Broke("not created");
    if (IsWindow(parent_)) DestroyWindow(parent_);
    return;
  }
  list_ = GetDlgItem(control_, 100);
  Log("start");
  SendCounted(control_, VLM_START, 0, 0, "VLM_START");
  CheckState();
  for (int i = 0; i < steps && !destroyed_ && !broken_; ++i) {
    Step();
    if (destroyed_) break;
    if (!CheckState()) break;
    // About one step in five is compared on screen, as this forces paints that would otherwise
    // stay pending into the next steps.
    if (rng_.Chance(20) && !ComparePaint()) break;
  }
  if (destroyed_) {
    ++g_tally.destroyed;
    // What the control sends while it is destroyed (its WM_DELETEITEMs) is
    // counted from the moment it goes; whatever comes after the destruction
    // returned is a fault.
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    // The handles are kept after the destruction just for these tests.
    if (IsWindow(list_)) Broke("row window outlived its control");
    if (IsWindow(control_)) Broke("control outlived its destruction");
    if (eventsAfterDestroy_)
      Broke(std::to_string(eventsAfterDestroy_) + " messages to the parent after the control was gone");
  }
  // Taking the windows down sends notifications again; quiet keeps the parent from re-entering or
  // destroying in answer to them.
  quiet_ = true;
  if (IsWindow(parent_)) DestroyWindow(parent_);
  // Empties the queue while g_trial still points here, so that nothing posted in this trial
  // reaches the next.
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

}  // namespace

int main(int argc, char **argv) {
  int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
  // Without a seed the tick count is used. It is printed below, so that a run started this way can
  // be repeated.
  uint32_t seed = argc > 2 ? (uint32_t)std::strtoul(argv[2], nullptr, 10) : GetTickCount();
  long only = argc > 3 ? std::atol(argv[3]) : -1;
  // Installed before the library is loaded, so that a crash while loading is reported as well.
  SetUnhandledExceptionFilter(OnCrash);
  if (!RollxLibrary()) {
    std::printf("rollx.dll not found\n");
    return 2;
  }
  g_fonts[0] = nullptr;
  g_fonts[1] = CreateFontA(-30, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
  g_fonts[2] = CreateFontA(-9, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
  g_fonts[3] = CreateFontA(-2, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
  std::printf("seed %lu, %d s\n", (unsigned long)seed, seconds);
  std::fflush(stdout);
  DWORD end = GetTickCount() + (DWORD)seconds * 1000;
  // With a TRIAL argument the loop runs exactly once. Otherwise it goes on until the time is up,
  // looked at only between trials, so the last one may run over. Taking the signed difference
  // keeps the test right when the tick count wraps round to 0.
  for (long t = only >= 0 ? only : 0; only >= 0 ? t == only : (int)(end - GetTickCount()) > 0; ++t) {
    // With SEED 100, trial 7 runs on seed 107, which is the number shown in its name.
    Trial trial(seed + (uint32_t)t);
    g_trial = &trial;
    trial.Run(120);
    // Cleared before the object goes out of scope, so that a late message does not reach a dead
    // trial.
    g_trial = nullptr;
  }
  std::printf(
      "%ld trials, %ld messages counted (%ld sent from inside the parent), %ld bursts of %ld posted inputs, "
      "%ld model checks, %ld paint comparisons, %ld destroying trials (%ld destroyed); at most %d requests "
      "in one message (%s); %ld broken\n",
      g_tally.trials, g_tally.messages, g_tally.nested, g_tally.bursts, g_tally.posted, g_tally.modelChecks,
      g_tally.paintChecks, g_tally.destroyTrials, g_tally.destroyed, g_tally.maxRequests,
      g_tally.maxRequestsWhat.c_str(), g_tally.broken);
  return g_tally.broken ? 1 : 0;
}
