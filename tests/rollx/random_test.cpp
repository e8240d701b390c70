// The Rollx control driven by seeded random sequences of client messages,
// keys, clicks, scrolls and resizes, over parents of every kind: INDEX and
// VALUE keying, known and unknown totals, empty to 2^31 - 1 rows, parents
// that refuse rows at random and lists that change length.  After every
// step the rows on show, the selection and the requests asked are checked
// against the parent's model.  A failure names the set-up, the seed and the
// steps that led to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/rollx/testparent.h"

namespace {

struct Setup {
  const char *name;
  int64_t total;
  bool byValue;        // VLBS_BYVALUE and a parent that finds neighbours from data values
  bool unknownTotal;   // VLQ_TOTAL is refused
  int refusePercent;   // row requests refused at random
  bool changesLength;  // the list grows and shrinks between steps, told by a refresh
  DWORD style;
};

const Setup kSetups[] = {
    {"index 1000", 1000, false, false, 0, false, 0},
    {"index empty", 0, false, false, 0, false, 0},
    {"index one row", 1, false, false, 0, false, 0},
    {"index two rows", 2, false, false, 0, false, VLBS_DISABLENOSCROLL},
    {"index longest", 2147483647, false, false, 0, false, 0},
    {"index changing length", 40, false, false, 0, true, VLBS_NOINTEGRALHEIGHT},
    {"index fickle", 500, false, false, 15, false, 0},
    {"value 1000", 1000, true, false, 0, false, 0},
    {"value unknown total", 300, true, true, 0, false, 0},
    {"value unknown total fickle", 300, true, true, 15, false, VLBS_NOINTEGRALHEIGHT},
    {"value changing length", 40, true, false, 0, true, 0},
    {"value owner-drawn", 120, true, false, 0, false, VLBS_OWNERDRAWFIXED | VLBS_HASSTRINGS},
    {"value one row", 1, true, false, 0, false, 0},
};

class Rng {
 public:
  explicit Rng(uint32_t seed) : s_(seed ? seed : 1) {}
  uint32_t Next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return s_;
  }
  int Below(int n) { return n <= 0 ? 0 : (int)(Next() % (uint32_t)n); }

 private:
  uint32_t s_;
};

// Index of the row a text "Row i" shows, -1 for any other text.
int64_t IndexOfText(const std::string &text) {
  if (text.compare(0, 4, "Row ") != 0 || text.size() == 4) return -1;
  char *end = nullptr;
  long long i = std::strtoll(text.c_str() + 4, &end, 10);
  return *end == '\0' ? i : -1;
}

class Session {
 public:
  Session(const Setup &s, uint32_t seed) : s_(s), rng_(seed), p_(s.total) {
    p_.byValue = s.byValue;
    p_.refuseTotal = s.unknownTotal;
    p_.refusePercent = s.refusePercent;
    p_.fickleSeed = seed;
    cy_ = TestParent::SystemRowHeight();
  }

  // Runs steps random steps; false at the first broken rule, told in why.
  bool Go(int steps) {
    if (!p_.CreateControl(WS_VSCROLL | s_.style | (s_.byValue ? VLBS_BYVALUE : 0), 8))
      return Fail("not created");
    size_t mark = p_.Mark();
    p_.Start();
    log_ << "start";
    if (!Check(mark)) return false;
    for (int i = 0; i < steps; ++i) {
      mark = p_.Mark();
      Step();
      if (!Check(mark)) return false;
    }
    return true;
  }

  // Lets the parent destroy the control in the next message of the given
  // number, then drives the control on; nothing may touch it afterwards.
  bool DestroyDuring(UINT msg, int steps) {
    p_.destroyOn = msg;
    for (int i = 0; i < steps && !p_.destroyed; ++i) Step();
    if (!p_.destroyed) return true;  // not asked for that one in these steps
    if (!p_.FreedMemoryIntact()) return Fail("wrote into its freed record");
    if (p_.events.size() != p_.eventsAtDestruction) return Fail("spoke to its parent after its destruction");
    for (int i = 0; i < 5; ++i) Step();
    if (p_.events.size() != p_.eventsAtDestruction) return Fail("answered a message after its destruction");
    return true;
  }

  std::string why;

 private:
  bool Fail(const std::string &what) {
    std::ostringstream o;
    o << s_.name << ": " << what << "\n  steps: " << log_.str();
    why = o.str();
    return false;
  }

  LONG RandomKey() {
    int64_t span = p_.total > 0 ? p_.total : 1;
    int64_t i;
    switch (rng_.Below(4)) {
      case 0: i = rng_.Below(12); break;
      case 1: i = span - 1 - rng_.Below(12); break;
      case 2: i = (int64_t)(((uint64_t)rng_.Next() << 16 ^ rng_.Next()) % (uint64_t)span); break;
      default: i = span + rng_.Below(3) - 1; break;  // around the end, and past it
    }
    if (i < 0) i = 0;
    return s_.byValue ? (LONG)TestParent::DataOf(i) : (LONG)i;
  }

  void Step() {
    static const UINT keys[] = {VK_DOWN, VK_UP, VK_NEXT, VK_PRIOR, VK_HOME, VK_END};
    static const int scrolls[] = {SB_LINEDOWN, SB_LINEUP, SB_PAGEDOWN, SB_PAGEUP, SB_TOP, SB_BOTTOM};
    static const int modes[] = {VLQ_FIRSTROW, VLQ_LASTROW, VLQ_ROWBEFORE, VLQ_ROWAFTER, VLQ_ROWAT};
    HWND list = p_.List();
    int r = rng_.Below(100);
    if (r < 25) {
      UINT vk = keys[rng_.Below(6)];
      log_ << ", key " << vk;
      if (!p_.destroyed) SendMessageA(list, WM_KEYDOWN, vk, 0);
    } else if (r < 38) {
      int code = scrolls[rng_.Below(6)];
      log_ << ", scroll " << code;
      p_.Scroll(code);
    } else if (r < 46) {
      int pos = rng_.Below(101);
      log_ << ", thumb " << pos;
      p_.Scroll(SB_THUMBPOSITION, pos);
    } else if (r < 52) {
      int notches = rng_.Below(7) - 3;
      log_ << ", wheel " << notches;
      p_.Send(WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)(short)(notches * WHEEL_DELTA)), 0);
    } else if (r < 62) {
      int mode = modes[rng_.Below(5)];
      LONG key = RandomKey();
      log_ << ", select " << mode << " " << key;
      p_.Send(VLM_SELECTROW, (WPARAM)mode, key);
    } else if (r < 67) {
      LONG key = RandomKey();
      log_ << ", scroll to " << key;
      p_.Send(VLM_SCROLLTOROW, 0, key);
    } else if (r < 72) {
      int n = rng_.Below(4) == 0 ? 0x7FFFFFF0 : rng_.Below(30);
      bool forward = rng_.Below(2) == 0;
      log_ << (forward ? ", forward " : ", back ") << n;
      p_.Send(forward ? VLM_SCROLLFORWARD : VLM_SCROLLBACK, (WPARAM)n);
    } else if (r < 77) {
      int y = rng_.Below(10 * cy_);
      log_ << ", click " << y;
      if (!p_.destroyed) SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, y));
      if (!p_.destroyed) SendMessageA(list, WM_LBUTTONUP, 0, MAKELPARAM(5, y));
    } else if (r < 82) {
      int h = rng_.Below(14 * cy_);
      log_ << ", height " << h;
      SetWindowPos(p_.control, nullptr, 0, 0, 202, h, SWP_NOMOVE | SWP_NOZORDER);
    } else if (r < 86) {
      int64_t i = p_.total > 0 ? rng_.Below((int)std::min<int64_t>(p_.total, 1 << 30)) : 0;
      std::string text = TestParent::TextOf(i);
      VLBREQUEST q = {};
      q.lpSearchArg = (DWORD)(UINT_PTR)text.c_str();
      log_ << ", find " << i;
      p_.Send(VLM_FINDANDSELECT, 0, (LPARAM)&q);
    } else if (r < 89) {
      log_ << ", reload";
      p_.Send(VLM_RELOAD);
    } else if (r < 93 && s_.changesLength) {
      p_.total = rng_.Below(60);
      log_ << ", length " << p_.total << " and refresh";
      p_.Send(VLM_REFRESH);
    } else if (r < 93) {
      log_ << ", refresh";
      p_.Send(VLM_REFRESH);
    } else {
      log_ << ", repaint";
      if (!p_.destroyed)
        RedrawWindow(p_.control, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    }
  }

  bool Check(size_t mark) {
    std::ostringstream o;
    // The requests: every row named as a neighbour or asked for by key is
    // one of the list's rows.
    for (size_t k = mark; k < p_.events.size(); ++k) {
      const Event &e = p_.events[k];
      bool keyed = e.msg == VLQ_ROWAFTER || e.msg == VLQ_ROWBEFORE;
      if (!keyed) continue;
      int64_t i = s_.byValue ? p_.IndexOfData(e.req.dwRowData) : (int64_t)e.req.lIndex;
      if (i < 0 || i >= p_.total) {
        o << "asked for the neighbour of a row outside the list (message " << e.msg << ", index "
          << e.req.lIndex << ", data " << e.req.dwRowData << ")";
        return Fail(o.str());
      }
    }
    int visible = (int)p_.Send(VLM_GETVISIBLEROWS);
    int rows = p_.RowCount();
    if (rows < 0 || rows > visible) {
      o << rows << " rows held, " << visible << " fit";
      return Fail(o.str());
    }
    // The rows on show are consecutive rows of the list, each with its data.
    int64_t first = -1;
    for (int pos = 0; pos < rows; ++pos) {
      int64_t i = IndexOfText(p_.RowText(pos));
      DWORD data = (DWORD)SendMessageA(p_.List(), LB_GETITEMDATA, pos, 0);
      if (i < 0 || i >= p_.total || data != TestParent::DataOf(i)) {
        o << "row " << pos << " shows \"" << p_.RowText(pos) << "\" with data " << data;
        return Fail(o.str());
      }
      if (pos == 0) first = i;
      if (i != first + pos) {
        o << "row " << pos << " shows \"" << p_.RowText(pos) << "\" below row " << first;
        return Fail(o.str());
      }
    }
    if (!s_.byValue && rows > 0 && p_.Top() != first) {
      o << "top row " << p_.Top() << " while row " << first << " is on top";
      return Fail(o.str());
    }
    // A parent that answers every row keeps a known-length window full.
    if (!s_.byValue && s_.refusePercent == 0 && visible > 0) {
      int64_t want = std::min<int64_t>(visible, p_.total);
      if (rows != want) {
        o << rows << " rows held where " << want << " fit and exist";
        return Fail(o.str());
      }
    }
    // The selection is a row of the list, highlighted exactly when in view.
    LONG sel = p_.Selection();
    int listSel = p_.ListSelection();
    int64_t selIndex = sel == -1 ? -1 : s_.byValue ? p_.IndexOfData((DWORD)sel) : (int64_t)sel;
    if (sel != -1 && (selIndex < 0 || selIndex >= p_.total) && !s_.changesLength) {
      o << "selection " << sel << " is not a row of the list";
      return Fail(o.str());
    }
    int inView = sel != -1 && first >= 0 && selIndex >= first && selIndex < first + rows
                     ? (int)(selIndex - first)
                     : -1;
    if (listSel != inView) {
      o << "selection " << sel << " (in view at " << inView << ") highlighted at " << listSel;
      return Fail(o.str());
    }
    return true;
  }

  const Setup &s_;
  Rng rng_;
  TestParent p_;
  int cy_ = 0;
  std::ostringstream log_;
};

const uint32_t kSeeds[] = {1, 3, 17};
const int kSteps = 200;

}  // namespace

class RandomSteps : public ::testing::TestWithParam<Setup> {};

TEST_P(RandomSteps, KeepRowsSelectionAndRequestsWithinTheList) {
  for (uint32_t seed : kSeeds) {
    Session run(GetParam(), seed);
    EXPECT_TRUE(run.Go(kSteps)) << "seed " << seed << ": " << run.why;
  }
}

// The parent destroys the control in the middle of a random sequence, in
// whichever request or notification comes next of a kind.
TEST_P(RandomSteps, SurviveTheParentDestroyingTheControlMidway) {
  const UINT messages[] = {VLQ_ROWAFTER, VLQ_ROWBEFORE,  VLQ_ROWAT,     VLQ_LASTROW,
                           VLQ_TOTAL,    VLN_ROWDROPPED, VLN_ALLDROPPED};
  uint32_t seed = 7;
  for (UINT msg : messages) {
    Session run(GetParam(), seed++);
    ASSERT_TRUE(run.Go(30)) << run.why;
    EXPECT_TRUE(run.DestroyDuring(msg, 200)) << "message " << msg << ": " << run.why;
  }
}

INSTANTIATE_TEST_SUITE_P(Rollx, RandomSteps, ::testing::ValuesIn(kSetups),
                         [](const ::testing::TestParamInfo<Setup> &info) {
                           std::string name;
                           for (const char *q = info.param.name; *q; ++q)
                             name += std::isalnum((unsigned char)*q) ? *q : '_';
                           return name;
                         });
