// Sorting records by a key without holding every key: each row keeps a few
// bytes of its key in the item that is sorted, and rows tied on them are put
// in order by the next bytes, run by run, the keys' bytes made again from
// the records in passes in record order.
#include "db/sort_records.h"

#include <algorithm>
#include <string_view>

#include "db/engine.h"
#include "db/record_runs.h"
#include "db/stored_record.h"
#include "db/table.h"

namespace {

// How many of the first n bytes of a and b are equal.
size_t CommonLength(const char *a, const char *b, size_t n) {
  size_t c = 0;
  for (; c + 8 <= n; c += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + c, 8);
    std::memcpy(&y, b + c, 8);
    if (x != y) break;
  }
  while (c < n && a[c] == b[c]) ++c;
  return c;
}

}  // namespace

bool KeyPlan::Make(const Expr &key, const std::vector<DbfField> &fields) {
  pieces_.clear();
  length_ = 0;
  std::vector<ExprKeyPiece> pieces;
  if (!key.KeyPieces(&pieces)) return false;
  for (ExprKeyPiece &p : pieces) {
    Piece piece;
    piece.kind = p.kind;
    piece.at = length_;
    if (p.kind != ExprKeyPiece::Kind::Text) {
      if (p.field < 0 || static_cast<size_t>(p.field) >= fields.size()) {
        pieces_.clear();
        length_ = 0;
        return false;
      }
      piece.fieldOffset = fields[p.field].offset;
      piece.fieldLength = fields[p.field].length;
    }
    switch (p.kind) {
      case ExprKeyPiece::Kind::Field:
      case ExprKeyPiece::Kind::Mapped: piece.width = static_cast<size_t>(piece.fieldLength); break;
      case ExprKeyPiece::Kind::Text: piece.width = p.text.size(); break;
      case ExprKeyPiece::Kind::Str: piece.width = static_cast<size_t>(p.width); break;
      case ExprKeyPiece::Kind::NumberKey: piece.width = 8; break;
    }
    piece.strWidth = p.width;
    piece.decimals = p.decimals;
    piece.map = p.map;
    piece.text = std::move(p.text);
    length_ += piece.width;
    if (piece.width > 0) pieces_.push_back(std::move(piece));
  }
  return true;
}

void KeyPlan::Start(const uint8_t *record) {
  record_ = record;
  for (Piece &p : pieces_) p.made = false;
}

// The bytes of a Str or NumberKey piece for the record, made once a record.
const std::string &KeyPlan::Made(Piece &p) {
  if (!p.made) {
    const std::string_view stored(reinterpret_cast<const char *>(record_) + p.fieldOffset,
                                  static_cast<size_t>(p.fieldLength));
    if (p.kind == ExprKeyPiece::Kind::Str) {
      ExprFormatFieldStr(stored, p.strWidth, p.decimals, &p.text);
    } else {
      unsigned char bytes[8];
      ExprEncodeNumberKey(ExprParseNumber(stored), bytes);
      p.text.assign(reinterpret_cast<const char *>(bytes), 8);
    }
    p.made = true;
  }
  return p.text;
}

void KeyPlan::Write(size_t from, size_t to, unsigned char *out) {
  for (Piece &p : pieces_) {
    const size_t end = p.at + p.width;
    if (end <= from) continue;
    if (p.at >= to) break;
    const size_t lo = std::max(from, p.at), hi = std::min(to, end);
    unsigned char *dst = out + (lo - from);
    const size_t skip = lo - p.at, n = hi - lo;
    const uint8_t *field = record_ + p.fieldOffset;
    switch (p.kind) {
      case ExprKeyPiece::Kind::Field: std::memcpy(dst, field + skip, n); break;
      case ExprKeyPiece::Kind::Mapped:
        for (size_t i = 0; i < n; ++i) dst[i] = p.map[field[skip + i]];
        break;
      case ExprKeyPiece::Kind::Text: std::memcpy(dst, p.text.data() + skip, n); break;
      case ExprKeyPiece::Kind::Str:
      case ExprKeyPiece::Kind::NumberKey: std::memcpy(dst, Made(p).data() + skip, n); break;
    }
  }
}

size_t KeyPlan::Common(size_t from, const unsigned char *other, size_t n) {
  const size_t to = std::min(length_, from + n);
  size_t same = 0;
  unsigned char bytes[64];
  for (Piece &p : pieces_) {
    const size_t end = p.at + p.width;
    if (end <= from) continue;
    if (p.at >= to) break;
    const size_t lo = std::max(from, p.at), hi = std::min(to, end);
    const unsigned char *theirs = other + (lo - from);
    size_t c = 0;
    switch (p.kind) {
      case ExprKeyPiece::Kind::Field:
        c = CommonLength(reinterpret_cast<const char *>(record_ + p.fieldOffset + (lo - p.at)),
                         reinterpret_cast<const char *>(theirs), hi - lo);
        break;
      case ExprKeyPiece::Kind::Mapped:
        // A block at a time through the case table.
        while (c < hi - lo) {
          const size_t k = std::min(sizeof bytes, hi - lo - c);
          Write(lo + c, lo + c + k, bytes);
          const size_t same = CommonLength(reinterpret_cast<const char *>(bytes),
                                           reinterpret_cast<const char *>(theirs + c), k);
          c += same;
          if (same < k) break;
        }
        break;
      case ExprKeyPiece::Kind::Text:
        c = CommonLength(p.text.data() + (lo - p.at), reinterpret_cast<const char *>(theirs), hi - lo);
        break;
      case ExprKeyPiece::Kind::Str:
      case ExprKeyPiece::Kind::NumberKey:
        c = CommonLength(Made(p).data() + (lo - p.at), reinterpret_cast<const char *>(theirs), hi - lo);
        break;
    }
    same += c;
    if (c < hi - lo) break;
  }
  return same;
}

bool KeyPlan::StartsWithField(size_t *offset, size_t *width, const unsigned char **map) const {
  if (pieces_.empty() || pieces_[0].at != 0) return false;
  const Piece &p = pieces_[0];
  if (p.kind != ExprKeyPiece::Kind::Field && p.kind != ExprKeyPiece::Kind::Mapped) return false;
  *offset = static_cast<size_t>(p.fieldOffset);
  *width = p.width;
  *map = p.kind == ExprKeyPiece::Kind::Mapped ? p.map : nullptr;
  return true;
}

namespace {

// The bytes of the keys, from a plan where the key has one, else from the
// evaluator (the whole key built, the bytes asked for cut from it).
class KeyBytes {
 public:
  KeyBytes(TableImpl &t, Expr &key) : rec_(t), key_(key) {
    planned_ = plan_.Make(key, t.layout.fields);
    if (planned_) buf_.resize(plan_.Length() + 1);
  }
  // Bytes from .. to - 1 of the key of record, fewer where the key ends
  // first; the whole key's length in *total.
  std::string_view Get(const uint8_t *record, size_t from, size_t to, size_t *total) {
    if (planned_) {
      const size_t length = plan_.Length();
      *total = length;
      to = std::min(to, length);
      if (from >= to) return {};
      plan_.Start(record);
      plan_.Write(from, to, buf_.data());
      return std::string_view(reinterpret_cast<const char *>(buf_.data()), to - from);
    }
    rec_.Set(record);
    key_.BuildKey(rec_, &text_);
    *total = text_.size();
    to = std::min(to, text_.size());
    if (from >= to) return {};
    return std::string_view(text_).substr(from, to - from);
  }
  // Where the key of record first differs from the key other whose bytes
  // from offset on are given (its end, or other's, counts as a difference),
  // in *at; the key's bytes from there, up to count of them; its length in
  // *total.
  std::string_view Diverge(const uint8_t *record, size_t offset, std::string_view other, size_t count,
                           size_t *at, size_t *total) {
    if (planned_) {
      const size_t length = plan_.Length();
      const size_t n = std::min(other.size(), length > offset ? length - offset : 0);
      plan_.Start(record);
      *at = offset + plan_.Common(offset, reinterpret_cast<const unsigned char *>(other.data()), n);
      *total = length;
      const size_t to = std::min(*at + count, length);
      if (*at >= to) return {};
      plan_.Write(*at, to, buf_.data());
      return std::string_view(reinterpret_cast<const char *>(buf_.data()), to - *at);
    }
    std::string_view mine = Get(record, offset, size_t(-1), total);
    const size_t c = CommonLength(mine.data(), other.data(), std::min(mine.size(), other.size()));
    *at = offset + c;
    return mine.substr(c, count);
  }

 private:
  StoredRecord rec_;
  Expr &key_;
  KeyPlan plan_;
  bool planned_ = false;
  std::vector<unsigned char> buf_;
  std::string text_;
};


// Where, among rows whose keys share their first bytes, a row's key stands
// against the first key met of them (their guide): rows are ordered by it
// first.  A key that leaves the guide at byte d with a smaller byte (or ends
// there) comes before every key that follows the guide further, one that
// leaves it with a greater byte after them; keys equal to the guide stand
// between.  Keys below the guide so go by rising d, keys above it by falling
// d.
constexpr uint32_t kNoGuide = 0;  // no guide: the rows go by their bytes alone
constexpr uint32_t kLongest = uint32_t(1) << 30;  // guides are shorter than this
constexpr uint32_t kEqual = uint32_t(1) << 31;
uint32_t BelowAt(size_t d) {
  return static_cast<uint32_t>(d);
}
uint32_t AboveAt(size_t d) {
  return ~static_cast<uint32_t>(d);
}
// Where the next bytes of a row's item begin in its key; shared is what
// every key beside it shares.
size_t NextFrom(uint32_t standing, size_t shared) {
  if (standing == kNoGuide || standing == kEqual) return shared;
  return standing < kEqual ? standing : ~standing;
}

constexpr size_t kHead = 16, kNext = 16;

// A row in the sort: the first kHead bytes of its key and how many of them
// there are, where its key stands against the guide of the rows sharing
// them (or sharing more, in later rounds), kNext bytes of its key from
// where it leaves the guide and how many are left from there (kNext + 1
// for any more), and its position in the rows.  Bytes past a key's end are
// zeros; words are big-endian.
struct Item {
  uint64_t head[2];
  uint64_t next[2];
  uint32_t standing;
  uint32_t index;
  uint8_t headLength;
  uint8_t nextLength;
};

void SetWords(uint64_t *words, std::string_view bytes) {
  const unsigned char *from = reinterpret_cast<const unsigned char *>(bytes.data());
  unsigned char padded[16];
  if (bytes.size() < 16) {
    std::memset(padded, 0, 16);
    if (!bytes.empty()) std::memcpy(padded, bytes.data(), bytes.size());
    from = padded;
  }
  words[0] = BigEndianWord(from);
  words[1] = BigEndianWord(from + 8);
}

void SetNext(Item *item, uint32_t standing, std::string_view bytes, size_t left) {
  SetWords(item->next, standing == kEqual ? std::string_view() : bytes.substr(0, kNext));
  item->standing = standing;
  item->nextLength = left > kNext ? uint8_t(kNext + 1) : static_cast<uint8_t>(left);
}

bool ItemBefore(const Item &x, const Item &y) {
  if (x.head[0] != y.head[0]) return x.head[0] < y.head[0];
  if (x.head[1] != y.head[1]) return x.head[1] < y.head[1];
  if (x.headLength != y.headLength) return x.headLength < y.headLength;
  if (x.standing != y.standing) return x.standing < y.standing;
  if (x.next[0] != y.next[0]) return x.next[0] < y.next[0];
  if (x.next[1] != y.next[1]) return x.next[1] < y.next[1];
  if (x.nextLength != y.nextLength) return x.nextLength < y.nextLength;
  return x.index < y.index;
}

// Both keys go on past equal bytes.
bool Tied(const Item &x, const Item &y) {
  return x.nextLength > kNext && y.nextLength > kNext && x.head[0] == y.head[0] && x.head[1] == y.head[1] &&
         x.headLength == y.headLength && x.standing == y.standing && x.next[0] == y.next[0] &&
         x.next[1] == y.next[1];
}

// Rows whose items are tied: they share the first offset bytes of their
// keys.
struct Run {
  size_t begin, end;  // positions in the items
  size_t offset;
};

// The runs of begin .. end - 1, sorted, whose rows shared the first bytes
// up to shared.
void FindRuns(const std::vector<Item> &items, size_t begin, size_t end, size_t shared, std::vector<Run> *out) {
  for (size_t k = begin; k < end;) {
    size_t e = k + 1;
    while (e < end && Tied(items[k], items[e])) ++e;
    if (e - k > 1) out->push_back({k, e, NextFrom(items[k].standing, shared) + kNext});
    k = e;
  }
}

// The guides of the rows that share one beginning, their bytes after it
// kept one after another, up to a budget.  Once it is spent, rows met later
// go without one, kNext bytes a round.
struct Guides {
  explicit Guides(size_t budget) : budget(budget) {}
  size_t budget;
  std::vector<char> bytes;
  bool spent = false;
  // Keeps a guide's bytes; false when the budget is spent.
  bool Add(std::string_view guide, size_t total, size_t *at) {
    if (spent || bytes.size() + guide.size() > budget || total >= kLongest) {
      spent = true;
      return false;
    }
    *at = bytes.size();
    bytes.insert(bytes.end(), guide.begin(), guide.end());
    return true;
  }
  std::string_view At(size_t at, size_t length) const { return std::string_view(bytes.data() + at, length); }
};

// The guides of the first round, by the first kHead bytes of the keys.
class HeadGuides {
 public:
  struct Entry {
    uint64_t head[2];
    uint32_t at, length;  // of the guide's bytes
    bool used;
  };
  explicit HeadGuides(size_t most) : most_(most) {}
  // The entry of head, or a new one (used false) to fill; null when head
  // has none and the table is full.
  Entry *Find(const uint64_t *head) {
    if (slots_.empty()) slots_.resize(size_t(1) << 12);
    for (;;) {
      const size_t mask = slots_.size() - 1;
      size_t h = static_cast<size_t>(((head[0] * 0x9E3779B97F4A7C15ULL) ^ (head[1] * 0xC2B2AE3D27D4EB4FULL)) >> 20);
      for (;; h = (h + 1) & mask) {
        Entry &e = slots_[h & mask];
        if (!e.used) {
          if (used_ >= most_) return nullptr;
          if (used_ * 2 < slots_.size()) return &e;
          break;  // grow first
        }
        if (e.head[0] == head[0] && e.head[1] == head[1]) return &e;
      }
      std::vector<Entry> old(slots_.size() * 2);
      old.swap(slots_);
      used_ = 0;
      for (const Entry &e : old)
        if (e.used) *Find(e.head) = e, ++used_;
    }
  }
  void Used() { ++used_; }

 private:
  size_t most_;
  std::vector<Entry> slots_;
  size_t used_ = 0;
};

}  // namespace

namespace {

// A ranked sort, for a key that begins with a text field (a title) and
// whose other pieces take at most 16 bytes (TITL + STR(NUMB, 10, 0)): the
// field's distinct values are gathered in one pass and put in order once,
// and every row sorts on its value's rank and the rest of its key, a few
// words an item.  Titles repeat (a joke series, "Untitled"), so there are
// far fewer values than rows.  False, with nothing done, when the key is
// not of that form or the values take more than limits.rankBytes; *rc is
// the result otherwise.
bool SortByRank(TableImpl &t, const Expr &sortKey, std::vector<uint32_t> *recs, const SortLimits &limits,
                int *rc) {
  std::vector<uint32_t> &found = *recs;
  KeyPlan plan;
  size_t offset = 0, width = 0;
  const unsigned char *map = nullptr;
  if (limits.rankBytes == 0 || !plan.Make(sortKey, t.layout.fields) ||
      !plan.StartsWithField(&offset, &width, &map) || width == 0)
    return false;
  const size_t rest = plan.Length() - width;
  if (rest > 16) return false;
  struct Row {
    uint64_t rest[2];  // the key's bytes after the field, big-endian, zeros past its end
    uint32_t value;    // the field's value: its number, then its rank
    uint32_t index;
  };
  std::vector<Row> rows;
  rows.reserve(found.size());
  // The distinct values without the blanks that pad them (a title takes a
  // few dozen of a field's 254 bytes), one after another.
  std::vector<unsigned char> values;
  struct Value {
    uint32_t at, length;
  };
  std::vector<Value> distinct;
  std::vector<uint32_t> slots(size_t(1) << 12, 0);  // value number + 1, by hash
  std::vector<unsigned char> mapped(width);
  const uint32_t count = t.count;
  // Four bytes a step, in 32-bit arithmetic: a 32-bit program would pay
  // three multiplications for each 64-bit one.
  const auto hashOf = [](const unsigned char *v, size_t n) {
    uint32_t h = 0x811C9DC5u ^ static_cast<uint32_t>(n);
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
      uint32_t w;
      std::memcpy(&w, v + i, 4);
      h = (h ^ w) * 0x9E3779B1u;
      h ^= h >> 15;
    }
    for (; i < n; ++i) h = (h ^ v[i]) * 0x01000193u;
    h ^= h >> 13;
    return h * 0x85EBCA6Bu;
  };
  // The length of v without its trailing blanks.
  const auto trimmed = [width](const unsigned char *v) {
    size_t n = width;
    uint64_t w;
    while (n >= 8 && (std::memcpy(&w, v + n - 8, 8), w == 0x2020202020202020ULL)) n -= 8;
    while (n > 0 && v[n - 1] == ' ') --n;
    return n;
  };
  const auto same = [&](uint32_t s, const unsigned char *v, size_t n) {
    const Value &d = distinct[s - 1];
    return d.length == n && std::memcmp(values.data() + d.at, v, n) == 0;
  };
  // A case table that leaves the blank a blank and makes no other byte one
  // keeps the padding where it was.
  bool blankAlone = map && map[static_cast<unsigned char>(' ')] == ' ';
  for (int b = 0; map && b < 256; ++b) blankAlone = blankAlone && (b == ' ' || map[b] != ' ');
  bool tooMany = false;
  const bool whole = EachRecord(
      t, found, [](size_t) { return true; },
      [&](size_t i, const uint8_t *r) {
        const uint32_t tick = static_cast<uint32_t>(i) + 1;
        if (ProgressStops(t.ctx, tick, count + static_cast<uint32_t>(uint64_t(tick) * count / found.size()),
                          count * 2))
          return false;
        const unsigned char *v = r + offset;
        size_t n;
        if (!map) {
          n = trimmed(v);
        } else if (blankAlone) {
          // Only the bytes before the padding go through the table.
          n = trimmed(v);
          for (size_t k = 0; k < n; ++k) mapped[k] = map[v[k]];
          v = mapped.data();
        } else {
          for (size_t k = 0; k < width; ++k) mapped[k] = map[v[k]];
          v = mapped.data();
          n = trimmed(v);
        }
        size_t h = static_cast<size_t>(hashOf(v, n)) & (slots.size() - 1);
        while (slots[h] != 0 && !same(slots[h], v, n)) h = (h + 1) & (slots.size() - 1);
        uint32_t number;
        if (slots[h] != 0) {
          number = slots[h] - 1;
        } else {
          // Each value costs its bytes and its place in the tables.
          if (values.size() + n + (distinct.size() + 1) * 16 > limits.rankBytes) {
            tooMany = true;
            return false;
          }
          number = static_cast<uint32_t>(distinct.size());
          distinct.push_back({static_cast<uint32_t>(values.size()), static_cast<uint32_t>(n)});
          values.insert(values.end(), v, v + n);
          slots[h] = number + 1;
          if (distinct.size() * 2 > slots.size()) {
            // Grown, every value placed again.
            std::vector<uint32_t> bigger(slots.size() * 2, 0);
            for (uint32_t s : slots) {
              if (s == 0) continue;
              const Value &d = distinct[s - 1];
              size_t g = static_cast<size_t>(hashOf(values.data() + d.at, d.length)) & (bigger.size() - 1);
              while (bigger[g] != 0) g = (g + 1) & (bigger.size() - 1);
              bigger[g] = s;
            }
            slots.swap(bigger);
          }
        }
        unsigned char tail[16] = {};
        if (rest > 0) {
          plan.Start(r);
          plan.Write(width, width + rest, tail);
        }
        rows.push_back({{BigEndianWord(tail), BigEndianWord(tail + 8)}, number, static_cast<uint32_t>(i)});
        return true;
      });
  if (tooMany) return false;
  if (!whole) {
    *rc = e4stopped;
    return true;
  }
  std::vector<uint32_t>().swap(slots);
  // The values in the order of their bytes as the field holds them, blanks
  // and all: where one is the other's beginning, the blanks that pad the
  // shorter stand against the rest of the longer.
  const size_t used = distinct.size();
  const auto less = [&](uint32_t a, uint32_t b) {
    const Value &x = distinct[a], &y = distinct[b];
    const size_t n = std::min(x.length, y.length);
    const int c = std::memcmp(values.data() + x.at, values.data() + y.at, n);
    if (c != 0) return c < 0;
    if (x.length == y.length) return false;
    // The longer goes on with a byte that is no blank somewhere.
    const bool xLonger = x.length > y.length;
    const Value &longer = xLonger ? x : y;
    for (size_t k = n; k < longer.length; ++k) {
      const unsigned char byte = values[longer.at + k];
      if (byte != ' ') return (byte < ' ') == xLonger;
    }
    return false;
  };
  std::vector<uint32_t> byBytes(used);
  for (size_t k = 0; k < used; ++k) byBytes[k] = static_cast<uint32_t>(k);
  std::sort(byBytes.begin(), byBytes.end(), less);
  std::vector<uint32_t> rank(used);
  for (size_t k = 0; k < used; ++k) rank[byBytes[k]] = static_cast<uint32_t>(k);
  std::vector<unsigned char>().swap(values);
  // Dealt out by rank, rows keeping their order within a rank, then each
  // rank's rows put in the order of the rest of their keys (a number that
  // grows with the record mostly is already).
  std::vector<uint32_t> start(used + 1, 0);
  for (const Row &row : rows) ++start[rank[row.value] + 1];
  for (size_t k = 0; k < used; ++k) start[k + 1] += start[k];
  std::vector<Row> dealt(rows.size());
  {
    std::vector<uint32_t> next(start.begin(), start.end() - 1);
    for (const Row &row : rows) dealt[next[rank[row.value]]++] = row;
  }
  std::vector<Row>().swap(rows);
  const auto before = [](const Row &a, const Row &b) {
    if (a.rest[0] != b.rest[0]) return a.rest[0] < b.rest[0];
    if (a.rest[1] != b.rest[1]) return a.rest[1] < b.rest[1];
    return a.index < b.index;
  };
  for (size_t k = 0; k < used; ++k) {
    const auto first = dealt.begin() + start[k], last = dealt.begin() + start[k + 1];
    if (last - first < 2 || rest == 0) continue;
    bool inOrder = true;
    for (auto it = first + 1; it != last && inOrder; ++it) inOrder = !before(*it, *(it - 1));
    if (!inOrder) std::sort(first, last, before);
  }
  std::vector<uint32_t> sorted(found.size());
  for (size_t i = 0; i < dealt.size(); ++i) sorted[i] = found[dealt[i].index];
  found.swap(sorted);
  *rc = e4ok;
  return true;
}

}  // namespace

int SortRecords(TableImpl &t, Expr &sortKey, std::vector<uint32_t> *recs, const SortLimits &limits) {
  std::vector<uint32_t> &found = *recs;
  if (found.size() < 2) return e4ok;
  int ranked = e4ok;
  if (SortByRank(t, sortKey, recs, limits, &ranked)) return ranked;
  KeyBytes keys(t, sortKey);
  std::vector<Item> items;
  items.reserve(found.size());  // filled in order, never zeroed first
  const uint32_t count = t.count;
  size_t total = 0;
  // The first round, one pass in record order: every row keeps its key's
  // first kHead bytes, and the rows that share them are ordered against
  // the first of them met, so that keys sharing far more than that (equal
  // titles and their blanks) are mostly put in order by the one sort.
  Guides guides(limits.guideBytes);
  {
    HeadGuides heads(limits.heads);
    const bool whole = EachRecord(
        t, found, [](size_t) { return true; },
        [&](size_t i, const uint8_t *r) {
          const uint32_t tick = static_cast<uint32_t>(i) + 1;
          if (ProgressStops(t.ctx, tick,
                            count + static_cast<uint32_t>(uint64_t(tick) * count / found.size()), count * 2))
            return false;
          items.emplace_back();
          Item &item = items.back();
          item.index = static_cast<uint32_t>(i);
          std::string_view bytes = keys.Get(r, 0, kHead + kNext, &total);
          SetWords(item.head, bytes.substr(0, kHead));
          item.headLength = static_cast<uint8_t>(std::min(total, kHead));
          if (total <= kHead) {  // all of it in the head: equal to any key with that head
            SetNext(&item, kEqual, {}, 0);
            return true;
          }
          // A head with a guide keeps it when the budget is spent later.
          HeadGuides::Entry *e = heads.Find(item.head);
          if (e && e->used) {
            size_t d = 0;
            bytes = keys.Diverge(r, kHead, guides.At(e->at, e->length), kNext, &d, &total);
            const size_t left = total > d ? total - d : 0;
            uint32_t standing;
            if (d == kHead + e->length)
              standing = left == 0 ? kEqual : AboveAt(d);
            else if (left == 0)
              standing = BelowAt(d);
            else
              standing = static_cast<unsigned char>(bytes[0]) <
                                 static_cast<unsigned char>(guides.bytes[e->at + (d - kHead)])
                             ? BelowAt(d)
                             : AboveAt(d);
            SetNext(&item, standing, bytes, left);
            return true;
          }
          size_t at = 0;
          if (e) {
            std::string_view guide = keys.Get(r, kHead, size_t(-1), &total);
            if (guides.Add(guide, total, &at)) {
              e->head[0] = item.head[0];
              e->head[1] = item.head[1];
              e->at = static_cast<uint32_t>(at);
              e->length = static_cast<uint32_t>(guide.size());
              e->used = true;
              heads.Used();
              SetNext(&item, kEqual, {}, 0);
              return true;
            }
          } else {
            guides.spent = true;  // the table is full: no more guides
          }
          bytes = keys.Get(r, kHead, kHead + kNext, &total);
          SetNext(&item, kNoGuide, bytes, total - kHead);
          return true;
        });
    if (!whole) return e4stopped;
  }
  // Keys already in record order (a number that grows with the record) need
  // no sort.
  bool inOrder = true;
  for (size_t i = 1; i < items.size() && inOrder; ++i) inOrder = !ItemBefore(items[i], items[i - 1]);
  if (!inOrder) std::sort(items.begin(), items.end(), ItemBefore);
  // Rows still tied form runs, put in order round by round.  A round reads
  // the records of the runs once, in record order (they lie in a few mapped
  // views of the file, which a walk in key order would map again and
  // again): the first key met of a run is its guide, and every other row
  // keeps where its key leaves the guide and the next kNext bytes from
  // there.
  std::vector<Run> runs, next;
  FindRuns(items, 0, items.size(), kHead, &runs);
  std::vector<int32_t> runOf;
  std::vector<uint32_t> at;  // position in the items of each row
  constexpr size_t kNotMet = size_t(-1), kNone = size_t(-2);
  std::vector<size_t> guideAt, guideLength;
  while (!runs.empty()) {
    if (runOf.empty()) {
      runOf.assign(found.size(), -1);
      at.resize(found.size());
    }
    for (size_t r = 0; r < runs.size(); ++r)
      for (size_t k = runs[r].begin; k < runs[r].end; ++k) {
        runOf[items[k].index] = static_cast<int32_t>(r);
        at[items[k].index] = static_cast<uint32_t>(k);
      }
    guides.bytes.clear();
    guides.spent = false;
    guideAt.assign(runs.size(), kNotMet);
    guideLength.assign(runs.size(), 0);
    EachRecord(
        t, found, [&](size_t i) { return runOf[i] >= 0; },
        [&](size_t i, const uint8_t *r) {
          const size_t run = static_cast<size_t>(runOf[i]), offset = runs[run].offset;
          Item &item = items[at[i]];
          if (guideAt[run] == kNotMet) {
            std::string_view guide = keys.Get(r, offset, size_t(-1), &total);
            size_t g = 0;
            // Once the budget is spent, no later run gets a guide either.
            if (guides.Add(guide, total, &g)) {
              guideAt[run] = g;
              guideLength[run] = guide.size();
              SetNext(&item, kEqual, {}, 0);
              return true;
            }
            guideAt[run] = kNone;
          }
          if (guideAt[run] == kNone) {
            std::string_view bytes = keys.Get(r, offset, offset + kNext, &total);
            SetNext(&item, kNoGuide, bytes, total > offset ? total - offset : 0);
            return true;
          }
          const std::string_view guide = guides.At(guideAt[run], guideLength[run]);
          size_t d = 0;
          std::string_view bytes = keys.Diverge(r, offset, guide, kNext, &d, &total);
          const size_t left = total > d ? total - d : 0;
          uint32_t standing;
          if (d == offset + guide.size())
            standing = left == 0 ? kEqual : AboveAt(d);  // the guide ends first
          else if (left == 0)
            standing = BelowAt(d);  // this key ends first
          else
            standing = static_cast<unsigned char>(bytes[0]) < static_cast<unsigned char>(guide[d - offset])
                           ? BelowAt(d)
                           : AboveAt(d);
          SetNext(&item, standing, bytes, left);
          return true;
        });
    next.clear();
    for (size_t r = 0; r < runs.size(); ++r) {
      const Run &run = runs[r];
      std::sort(items.begin() + run.begin, items.begin() + run.end, ItemBefore);
      for (size_t k = run.begin; k < run.end; ++k) runOf[items[k].index] = -1;
      FindRuns(items, run.begin, run.end, run.offset, &next);
    }
    runs.swap(next);
  }
  std::vector<uint32_t> sorted(found.size());
  for (size_t i = 0; i < sorted.size(); ++i) sorted[i] = found[items[i].index];
  found.swap(sorted);
  return e4ok;
}
