// A hostile client of rollx.dll for long runs by hand (built, not run by
// ctest):  rollx_soak [SECONDS [SEED]]
//
// Drives controls over parents of every kind with random steps (keys,
// clicks, double clicks, the wheel with any delta, the thumb, client
// messages with any n, resizes, fonts, length changes, restarts), checks
// after every step the rows on show, the selection and the requests the
// step cost, compares what is on screen with a full repaint, and in every
// third trial lets the parent destroy the control, or itself, in a random
// request or notification.  Prints what it ran and every broken rule, and
// exits non-zero when one broke.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/rollx/testparent.h"

namespace {

// A xorshift generator whose whole state is one 32-bit number, so the seed fixes the sequence of
// draws. State 0 would yield 0 for ever, which is why seed 0 becomes 1.
class Rng {
 public:
  explicit Rng(uint32_t seed) : s_(seed ? seed : 1) {}
  uint32_t Next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return s_;
  }
  // Gives 0 to n - 1, so Below(3) == 0 holds for about a third of the draws. With n of 0 or less
  // it returns 0 and draws nothing.
  int Below(int n) { return n <= 0 ? 0 : (int)(Next() % (uint32_t)n); }

 private:
  uint32_t s_;
};

// The list box procedure of the row windows, wrapped to see a row window
// destroyed while a call of its own procedure runs.
WNDPROC g_systemListProc;
// The depth counts the calls of WatchedListProc now running, over all row windows together. The
// other counter is read and reset at the end of Trial::Run.
int g_listDepth, g_destroyedInside;
LRESULT CALLBACK WatchedListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Tested before the depth goes up, so this call does not count itself: a depth above 0 means
  // that the window is being torn down from within an outer list box call.
  if (msg == WM_NCDESTROY && g_listDepth > 0) ++g_destroyedInside;
  ++g_listDepth;
  LRESULT r = CallWindowProcA(g_systemListProc, hwnd, msg, wParam, lParam);
  --g_listDepth;
  return r;
}

// Registers a LISTBOX class of this module's own that differs from the system one in its
// procedure. Clearing CS_GLOBALCLASS ties it to this module's instance handle. It has to run
// before the first control is created, because a window takes its procedure from the class at
// creation.
bool WatchListBoxes() {
  WNDCLASSA wc = {};
  if (!GetClassInfoA(nullptr, "LISTBOX", &wc)) return false;
  g_systemListProc = wc.lpfnWndProc;
  wc.lpfnWndProc = WatchedListProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.style &= ~CS_GLOBALCLASS;
  return RegisterClassA(&wc) != 0;
}

// Reads the index back out of a text made by TestParent::TextOf: "Row 12" gives 12, while "Row "
// and "Row 12x" give -1. A minus sign gets through, so the caller still has to test for a negative
// index.
int64_t IndexOfText(const std::string &text) {
  if (text.compare(0, 4, "Row ") != 0 || text.size() == 4) return -1;
  char *end = nullptr;
  long long i = std::strtoll(text.c_str() + 4, &end, 10);
  return *end == '\0' ? i : -1;
}

// Sums over the whole run: the trials share one Tally by reference, and its broken count decides
// the exit code.
struct Tally {
  long trials = 0, steps = 0, paintChecks = 0, destroyTrials = 0, destroyed = 0, broken = 0;
  int maxRequests = 0;
};

// One parent and one control with a random model and style, driven until the steps run out, the
// control is destroyed or a rule breaks. A broken rule ends the trial, so a trial reports at most
// one.
class Trial {
 public:
  Trial(Rng &rng, Tally &tally) : rng_(rng), tally_(tally), p_(PickTotal()) {
    cy_ = TestParent::SystemRowHeight();
    p_.byValue = rng_.Below(2) == 0;
    p_.refuseTotal = p_.byValue && rng_.Below(2) == 0;
    p_.refusePercent = rng_.Below(4) == 0 ? 10 : 0;
    p_.fickleSeed = rng_.Next();
    static const DWORD styles[] = {0,
                                   VLBS_NOTIFY,
                                   VLBS_OWNERDRAWFIXED | VLBS_NOTIFY,
                                   VLBS_OWNERDRAWFIXED | VLBS_HASSTRINGS,
                                   VLBS_NOINTEGRALHEIGHT | VLBS_NOTIFY,
                                   VLBS_DISABLENOSCROLL,
                                   VLBS_WANTKEYBOARDINPUT | VLBS_NOTIFY};
    style_ = styles[rng_.Below(7)] | (p_.byValue ? VLBS_BYVALUE : 0);
    // Only lists below 100 rows may change length, and half of those do. Check then accepts a
    // selection beyond the end, since the list may have shrunk under it.
    changesLength_ = p_.total < 100 && rng_.Below(2) == 0;
    char name[160];
    std::snprintf(name, sizeof name, "total %lld, %s%s, style 0x%lx%s", (long long)p_.total,
                  p_.byValue ? "value" : "index", p_.refuseTotal ? " unknown total" : "",
                  (unsigned long)style_, p_.refusePercent ? ", fickle" : "");
    name_ = name;
  }

  void Run(int steps, bool destroy) {
    ++tally_.trials;
    if (!p_.CreateControl(WS_VSCROLL | style_, 2 + rng_.Below(12))) return Broke("not created");
    list_ = p_.List();
    p_.Start();
    log_ = "start";
    if (destroy) {
      ++tally_.destroyTrials;
      static const UINT where[] = {VLQ_ROWAFTER,   VLQ_ROWBEFORE, VLQ_ROWAT,        VLQ_LASTROW,
                                   VLQ_FIRSTROW,   VLQ_TOTAL,     VLQ_ROWATPERCENT, VLN_ROWDROPPED,
                                   VLN_ALLDROPPED, WM_COMMAND,    WM_DRAWITEM,      WM_DELETEITEM,
                                   WM_VKEYTOITEM};
      // Armed after VLM_START has returned, so creation and the first filling run undisturbed. The
      // destruction comes in a later step, or not at all if the chosen message never arrives.
      p_.destroyOn = where[rng_.Below(13)];
      p_.destroyItself = rng_.Below(2) == 0;
      log_ += ", destroy in " + std::to_string(p_.destroyOn) + (p_.destroyItself ? " (itself)" : "");
    }
    for (int i = 0; i < steps && !p_.destroyed; ++i) {
      // Now and then two steps at once, without a repaint between, as
      // quick input comes.
      bool quick = rng_.Below(3) == 0;
      for (int k = 0; k < (quick ? 2 : 1) && !p_.destroyed; ++k) {
        // Marks the end of the event record before the step, so that Check judges just the
        // requests this step caused.
        size_t mark = p_.Mark();
        Step();
        ++tally_.steps;
        // The window handles are dead once the control is gone, so Check must not query them.
        if (p_.destroyed) break;
        if (!Check(mark)) return;
      }
      if (p_.destroyed) break;
      if (rng_.Below(4) == 0 && !ComparePaint()) return;
    }
    if (p_.destroyed) {
      ++tally_.destroyed;
      if (!p_.FreedMemoryIntact()) return Broke("wrote into its freed record");
      if (IsWindow(list_)) return Broke("row window outlived the control");
      // The count was taken when DestroyWindow had returned: notifications sent during the
      // teardown are allowed, anything recorded later is not.
      if (p_.events.size() != p_.eventsAtDestruction) return Broke("spoke to its parent after it was gone");
    }
    if (g_destroyedInside) {
      // Reset before reporting, or the next trial would be blamed for the same event.
      g_destroyedInside = 0;
      return Broke("row window destroyed inside its own procedure");
    }
  }

 private:
  // Ranges from the empty list to the largest positive LONG. The last row of the longest list has
  // index 2147483646 and data 4294967293, which still fits a DWORD.
  int64_t PickTotal() {
    static const int64_t totals[] = {0, 1, 2, 9, 10, 11, 40, 1000, 100000, 2147483647};
    return totals[rng_.Below(10)];
  }

  void Broke(const std::string &what) {
    ++tally_.broken;
    std::printf("BROKEN (%s): %s\n  steps: %s\n", name_.c_str(), what.c_str(), log_.c_str());
    // Flushed at once, so the report is not lost if a later step crashes the program.
    std::fflush(stdout);
  }

  // Picks a key near the start, near the end, anywhere, or at the very edge: for 10 rows the last
  // case gives index 9, 10 or 11, two of them outside the list. An empty list counts as one row
  // here, which keeps the remainder below from dividing by zero.
  LONG RandomKey() {
    int64_t span = p_.total > 0 ? p_.total : 1;
    int64_t i;
    switch (rng_.Below(4)) {
      case 0: i = rng_.Below(12); break;
      case 1: i = span - 1 - rng_.Below(12); break;
      case 2: i = (int64_t)(((uint64_t)rng_.Next() << 16 ^ rng_.Next()) % (uint64_t)span); break;
      default: i = span + rng_.Below(3) - 1; break;
    }
    if (i < 0) i = 0;
    return p_.byValue ? (LONG)TestParent::DataOf(i) : (LONG)i;
  }

  // Two draws in five give an ordinary 0 to 59; the others give the largest int, 0 down to -29, or
  // any non-negative int.
  int RandomN() {
    switch (rng_.Below(5)) {
      case 0: return 0x7FFFFFFF;
      case 1: return -(int)rng_.Below(30);
      case 2: return (int)(rng_.Next() & 0x7FFFFFFF);
      default: return rng_.Below(60);
    }
  }

  void Log(const char *what, long long a = 0) {
    log_ += ", ";
    log_ += what;
    log_ += " " + std::to_string(a);
    // Keeps the newest 4000 characters, so a long trial loses its oldest steps from the log first.
    if (log_.size() > 4000) log_.erase(0, log_.size() - 4000);
  }

  // Makes one random step. r is a percentage, so the gaps between the limits are the weights: keys
  // take 20 of 100, starting again takes 2. Each branch logs before it sends, so the log already
  // names a step that fails halfway.
  void Step() {
    static const UINT keys[] = {VK_DOWN, VK_UP, VK_NEXT, VK_PRIOR, VK_HOME, VK_END};
    static const int scrolls[] = {SB_LINEDOWN, SB_LINEUP, SB_PAGEDOWN, SB_PAGEUP, SB_TOP, SB_BOTTOM};
    static const int modes[] = {VLQ_FIRSTROW, VLQ_LASTROW, VLQ_ROWBEFORE, VLQ_ROWAFTER, VLQ_ROWAT};
    int r = rng_.Below(100);
    {
      if (r < 20) {
        UINT vk = keys[rng_.Below(6)];
        Log("key", vk);
        SendMessageA(list_, WM_KEYDOWN, vk, 0);
      } else if (r < 32) {
        int code = scrolls[rng_.Below(6)];
        Log("scroll", code);
        p_.Scroll(code);
      } else if (r < 40) {
        int pos = rng_.Below(101);
        Log("thumb", pos);
        p_.Scroll(SB_THUMBPOSITION, pos);
      } else if (r < 48) {
        // A third of the draws turn the wheel by the extreme 32767 either way, the rest by -4 to 4
        // whole notches, 0 among them.
        int delta = rng_.Below(3) == 0 ? (rng_.Below(2) ? 32767 : -32767) : (rng_.Below(9) - 4) * WHEEL_DELTA;
        Log("wheel", delta);
        p_.Send(WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)(short)delta), 0);
      } else if (r < 56) {
        int mode = modes[rng_.Below(5)];
        LONG key = RandomKey();
        Log("select", mode);
        Log("key", key);
        p_.Send(VLM_SELECTROW, (WPARAM)mode, key);
      } else if (r < 60) {
        LONG key = RandomKey();
        Log("scroll to", key);
        p_.Send(VLM_SCROLLTOROW, 0, key);
      } else if (r < 67) {
        int n = RandomN();
        bool forward = rng_.Below(2) == 0;
        Log(forward ? "forward" : "back", n);
        p_.Send(forward ? VLM_SCROLLFORWARD : VLM_SCROLLBACK, (WPARAM)n);
      } else if (r < 74) {
        // Measured in system font rows whatever font is set, so a click can also land below the
        // last row.
        int y = rng_.Below(12 * cy_);
        bool dbl = rng_.Below(3) == 0;
        Log(dbl ? "double click" : "click", y);
        // The order in which Windows delivers a double click: its second press comes as
        // WM_LBUTTONDBLCLK. A single click sends the first two messages, and the loop ends early
        // if one of them destroys the control.
        UINT seq[] = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP};
        for (int m = 0; m < (dbl ? 4 : 2) && !p_.destroyed; ++m)
          SendMessageA(list_, seq[m], seq[m] == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(5, y));
      } else if (r < 78) {
        Log("char", 'R');
        SendMessageA(list_, WM_CHAR, 'R', 0);
      } else if (r < 83) {
        // May be 0 or less than one row, so Check has to cope with no visible rows.
        int h = rng_.Below(14 * cy_);
        Log("height", h);
        SetWindowPos(p_.control, nullptr, 0, 0, 202, h, SWP_NOMOVE | SWP_NOZORDER);
      } else if (r < 86) {
        // Created once and kept for the whole run, because controls of later trials use them too.
        // Slot 0 stays null, which WM_SETFONT takes as the system font.
        static HFONT fonts[3];
        int f = rng_.Below(3);
        if (!fonts[1])
          fonts[1] = CreateFontA(-30, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
        if (!fonts[2])
          fonts[2] = CreateFontA(-9, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
        Log("font", f);
        p_.Send(WM_SETFONT, (WPARAM)fonts[f], TRUE);
      } else if (r < 89) {
        Log("reload");
        p_.Send(VLM_RELOAD);
      } else if (r < 93) {
        // The model changes just before the message that tells the control to look again, so the
        // two disagree for no longer than that.
        if (changesLength_) p_.total = rng_.Below(60);
        Log("refresh at length", p_.total);
        p_.Send(VLM_REFRESH);
      } else if (r < 95) {
        if (changesLength_) p_.total = rng_.Below(60);
        Log("start again at length", p_.total);
        p_.Send(VLM_START);
      } else {
        Log("repaint");
        RedrawWindow(p_.control, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
      }
    }
  }

  // Tests the control after one step; mark is the size of the event record before it. Must not be
  // called once the control is destroyed. Reports the first broken rule and returns false.
  bool Check(size_t mark) {
    char o[256];
    int visible = (int)p_.Send(VLM_GETVISIBLEROWS);
    int requests = p_.RowRequests(mark);
    if (requests > tally_.maxRequests) tally_.maxRequests = requests;
    // Two messages per step at most, each a few windows of requests.
    int bound = 6 * (visible > 0 ? visible : 1) + 4;
    // With 5 visible rows the limit is 6 * 5 + 4 = 34 requests; with none it is 10.
    if (requests > bound) {
      std::snprintf(o, sizeof o, "one step asked %d rows, %d fit", requests, visible);
      Broke(o);
      return false;
    }
    for (size_t k = mark; k < p_.events.size(); ++k) {
      const Event &e = p_.events[k];
      if (e.msg != VLQ_ROWAFTER && e.msg != VLQ_ROWBEFORE) continue;
      // Uses the copy of the request taken before the parent answered it, so this is the row the
      // control started from and not the neighbour it received.
      int64_t i = p_.byValue ? p_.IndexOfData(e.req.dwRowData) : (int64_t)e.req.lIndex;
      if (i < 0 || i >= p_.total) {
        Broke("asked for the neighbour of a row outside the list");
        return false;
      }
    }
    int rows = p_.RowCount();
    if (rows < 0 || rows > visible) {
      std::snprintf(o, sizeof o, "%d rows held, %d fit", rows, visible);
      Broke(o);
      return false;
    }
    // Owner-drawn rows without strings carry only their data values.
    bool textRows = !(style_ & VLBS_OWNERDRAWFIXED) || (style_ & VLBS_HASSTRINGS);
    int64_t first = -1;
    for (int pos = 0; pos < rows; ++pos) {
      DWORD data = (DWORD)SendMessageA(list_, LB_GETITEMDATA, pos, 0);
      int64_t i = textRows ? IndexOfText(p_.RowText(pos)) : p_.IndexOfData(data);
      // The rows must be consecutive and agree with their data: if the top row is 5, position 2
      // has to hold row 7 with data 15.
      if (i < 0 || i >= p_.total || data != TestParent::DataOf(i) || (pos > 0 && i != first + pos)) {
        std::snprintf(o, sizeof o, "row %d shows \"%s\" with data %lu", pos, p_.RowText(pos).c_str(),
                      (unsigned long)data);
        Broke(o);
        return false;
      }
      if (pos == 0) first = i;
    }
    if (!p_.byValue && rows > 0 && p_.Top() != first) {
      Broke("VLM_GETFIRSTVISIBLE is not the top row");
      return false;
    }
    if (p_.byValue && rows > 0 && (DWORD)p_.Top() != TestParent::DataOf(first)) {
      Broke("VLM_GETFIRSTVISIBLE is not the top row's data");
      return false;
    }
    LONG sel = p_.Selection();
    int listSel = p_.ListSelection();
    // In data mode -1 cannot be mistaken for a row: it would be the data of index 2147483647, one
    // past the end of the longest list.
    int64_t selIndex = sel == -1 ? -1 : p_.byValue ? p_.IndexOfData((DWORD)sel) : (int64_t)sel;
    if (sel != -1 && (selIndex < 0 || selIndex >= p_.total) && !changesLength_) {
      std::snprintf(o, sizeof o, "selection %ld is not a row of the list", (long)sel);
      Broke(o);
      return false;
    }
    // Turns the selection into a list box position: with 8 rows from row 20 on, selected row 23
    // belongs at position 3. Outside the view it is -1, which is also what LB_GETCURSEL returns
    // for no selection.
    int inView = sel != -1 && first >= 0 && selIndex >= first && selIndex < first + rows
                     ? (int)(selIndex - first)
                     : -1;
    if (listSel != inView) {
      std::snprintf(o, sizeof o, "selection %ld (in view at %d) highlighted at %d", (long)sel, inView,
                    listSel);
      Broke(o);
      return false;
    }
    return true;
  }

  // What is on screen equals the rows painted afresh (the outer lines of
  // each row, where the list box inverts its focus rectangle, left out).
  bool ComparePaint() {
    ++tally_.paintChecks;
    // Pending painting is finished first, so that the first picture shows what the control drew by
    // itself. Painting can send WM_DRAWITEM, in which the parent may destroy the control, hence
    // the test after each repaint.
    UpdateWindow(p_.control);
    UpdateWindow(list_);
    if (p_.destroyed) return true;
    Pixels shown = ClientPixels(list_);
    RedrawWindow(list_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    if (p_.destroyed) return true;
    Pixels fresh = ClientPixels(list_);
    int cy = (int)SendMessageA(list_, LB_GETITEMHEIGHT, 0, 0);
    // Rows of 2 pixels or less have no inner lines to compare, and pictures of different size
    // cannot be compared point by point.
    if (cy <= 2 || shown.width != fresh.width || shown.height != fresh.height) return true;
    for (int y = 0; y < shown.height; ++y) {
      int inRow = y % cy;
      if (inRow == 0 || inRow == cy - 1) continue;
      for (int x = 1; x + 1 < shown.width; ++x)
        if (shown.At(x, y) != fresh.At(x, y)) {
          char o[128];
          std::snprintf(o, sizeof o, "screen differs from a full repaint in row %d", y / cy);
          Broke(o);
          return false;
        }
    }
    return true;
  }

  // Must stay declared before p_: members are initialised in this order, and p_ gets its length
  // from PickTotal, which draws from rng_.
  Rng &rng_;
  Tally &tally_;
  TestParent p_;
  HWND list_ = nullptr;
  DWORD style_ = 0;
  bool changesLength_ = false;
  int cy_ = 0;
  std::string name_, log_;
};

}  // namespace

// Exits with 2 when the library or the list box class cannot be set up, 1 when a rule broke and 0
// otherwise. The seed is printed so that a run can be repeated with the same draws.
int main(int argc, char **argv) {
  int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
  uint32_t seed = argc > 2 ? (uint32_t)std::strtoul(argv[2], nullptr, 10) : GetTickCount();
  if (!RollxLibrary()) {
    std::printf("rollx.dll not found\n");
    return 2;
  }
  if (!WatchListBoxes()) {
    std::printf("could not wrap the list box class\n");
    return 2;
  }
  std::printf("seed %lu, %d s\n", (unsigned long)seed, seconds);
  Rng rng(seed);
  Tally tally;
  DWORD end = GetTickCount() + (DWORD)seconds * 1000;
  // The signed difference keeps working when the tick count wraps round to 0. The time is looked
  // at between trials only, so the last trial may run past the end.
  while ((int)(end - GetTickCount()) > 0) {
    bool destroy = rng.Below(3) == 0;
    Trial t(rng, tally);
    t.Run(destroy ? 60 : 150, destroy);
    // Delivers posted messages while the trial and its parent window still exist.
    PumpMessages(1);
  }
  std::printf(
      "%ld trials, %ld steps, %ld paint comparisons, %ld trials with a destroying parent (%ld destroyed), "
      "at most %d row requests in one step; %ld broken\n",
      tally.trials, tally.steps, tally.paintChecks, tally.destroyTrials, tally.destroyed, tally.maxRequests,
      tally.broken);
  return tally.broken ? 1 : 0;
}
