// Queries: a filter and a sort key over one table.  The filter is evaluated
// once per build, the matching record numbers are kept in key order (ties in
// record order), and moving along the rows costs constant time.
#include <algorithm>
#include <cstring>
#include <new>

#include "db/engine.h"
#include "db/expr.h"
#include "db/name_compare.h"
#include "db/sort_records.h"
#include "db/record_runs.h"
#include "db/stored_record.h"
#include "db/table.h"
#include "db/table_schema.h"

namespace {


}  // namespace

struct QueryImpl {
  QueryHandle handle{};
  TableImpl *table = nullptr;
  std::unique_ptr<Expr> filter, sort;
  std::string sortText;    // the key expression as given
  bool badFilter = false;  // the filter or the key was refused: no rows
  bool badSort = false;
  bool withDeleted = false;
  std::string message;  // why the last expression was refused
  bool built = false;
  uint64_t builtGeneration = 0;
  std::vector<uint32_t> rows;
  int64_t row = -1;       // -1: before the first row
  uint32_t examined = 0;  // records the last build looked at
};

void QueryDetachAll(TableImpl *impl) {
  EngineState *state = impl->ctx ? impl->ctx->state : nullptr;
  for (QueryImpl *q : impl->queries) {
    if (state) state->orphans.push_back(q);
    q->table = nullptr;
    q->handle.table = nullptr;
    q->built = false;
    q->rows.clear();
  }
  impl->queries.clear();
}

void QueryFreeOrphans(EngineState *state) {
  for (QueryImpl *q : state->orphans) delete q;
  state->orphans.clear();
}

namespace {

QueryImpl *Impl(QueryHandle *q) {
  return q ? q->impl : nullptr;
}

int Result(QueryImpl *q, int rc) {
  SetError(q->handle.code_base, rc);
  return rc == e4ok ? 0 : rc;
}

// Record numbers whose filter is true, in record order.  Deleted records are
// left out.
int Candidates(QueryImpl *q, std::vector<uint32_t> *out) {
  TableImpl &t = *q->table;
  out->clear();
  q->examined = 0;
  StoredRecord rec(t);
  int fieldIndex = -1;
  double value = 0;
  if (q->filter && q->filter->MatchesFieldEqualsNumber(&fieldIndex, &value)) {
    NumericIndex *index = t.IndexOf(fieldIndex);
    if (!index) {
      const int trouble = t.ReadTrouble();
      return trouble != e4ok ? trouble : e4memory;
    }
    std::vector<uint32_t> matches;
    index->Find(value, &matches);
    for (uint32_t n : matches) {
      ++q->examined;
      if (q->withDeleted || t.Record(n)[0] != kDeletedFlag) out->push_back(n);
    }
    return e4ok;
  }
  out->reserve(t.count);
  if (!q->filter && q->withDeleted) {
    // Every record is a row; none needs to be read.
    for (uint32_t n = 1; n <= t.count; ++n) out->push_back(n);
    q->examined = t.count;
    return e4ok;
  }
  // The records are looked at a run at a time, as they lie in the file.
  // With a sort to follow, the pass is reported as the first half.
  const uint32_t total = q->sort ? t.count * 2 : t.count;
  const size_t rl = t.layout.recordLength;
  for (uint32_t n = 1; n <= t.count;) {
    uint32_t k = t.count - n + 1;
    const uint8_t *run = t.StoredRun(n, &k);
    if (!run) {
      k = 1;
      run = t.Record(n);
    }
    for (uint32_t i = 0; i < k; ++i, ++n) {
      if (ProgressStops(t.ctx, n, n, total)) return e4stopped;
      ++q->examined;
      const uint8_t *r = run + i * rl;
#if defined(__GNUC__)
      // A record is a cache line or more apart from the last: asking ahead
      // keeps the memory busy while this one is looked at.
      if (i + 8 < k) __builtin_prefetch(r + 8 * rl);
#endif
      if (r[0] == kDeletedFlag && !q->withDeleted) continue;
      if (q->filter) {
        rec.Set(r);
        if (!q->filter->IsTrue(rec)) continue;
      }
      out->push_back(n);
    }
  }
  return e4ok;
}

// memcmp's order of two byte strings, a shorter one first when it is the
// other's beginning.  Eight bytes at a time: keys of the program's sorts
// share long runs of title padding, and the C runtime's memcmp of a 32-bit
// Windows program goes a byte at a time.
int CompareKeys(std::string_view a, std::string_view b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const uint64_t x = BigEndianWord(reinterpret_cast<const unsigned char *>(a.data() + i));
    const uint64_t y = BigEndianWord(reinterpret_cast<const unsigned char *>(b.data() + i));
    if (x != y) return x < y ? -1 : 1;
  }
  for (; i < n; ++i) {
    const unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Sorts items by less, a strict total order, for the cost of one look at
// each when they are already in order (jokes are mostly stored in the order
// of their numbers) and little more when a few are out of place (a joke
// renumbered, or added out of turn): those that break the order are taken
// aside, sorted, and merged back.  Many out of place: a plain sort.
template <typename Item, typename Less>
void SortMostlySorted(std::vector<Item> *items, Less less) {
  std::vector<Item> &v = *items;
  const size_t n = v.size();
  // An item stays when it is not before the last one that stayed nor after
  // the next one: a single item far too late or far too early is taken
  // aside rather than everything after it.
  const auto stays = [&](size_t i, size_t lastKept, bool anyKept) {
    return (!anyKept || !less(v[i], v[lastKept])) && (i + 1 == n || !less(v[i + 1], v[i]));
  };
  size_t aside = 0, lastKept = 0;
  bool anyKept = false;
  for (size_t i = 0; i < n; ++i) {
    if (stays(i, lastKept, anyKept)) {
      lastKept = i;
      anyKept = true;
    } else if (++aside > n / 8) {
      std::sort(v.begin(), v.end(), less);
      return;
    }
  }
  if (aside == 0) return;
  // The same choices again, now moving the items: the kept ones to the
  // front, in order, the others into out.
  std::vector<Item> out;
  out.reserve(aside);
  size_t kept = 0;
  anyKept = false;
  lastKept = 0;
  for (size_t i = 0; i < n; ++i) {
    if (stays(i, lastKept, anyKept)) {
      // Moved down over items already looked at: v[i] and what follows it
      // are untouched, and the last kept item is looked up where it now
      // lies, so every choice is the first pass's.
      if (kept != i) v[kept] = v[i];
      lastKept = kept++;
      anyKept = true;
    } else {
      out.push_back(v[i]);
    }
  }
  std::sort(out.begin(), out.end(), less);
  // Merged from the back into the room the taken items left.
  size_t a = kept, b = out.size(), to = n;
  while (b > 0) {
    if (a > 0 && less(out[b - 1], v[a - 1]))
      v[--to] = v[--a];
    else
      v[--to] = out[--b];
  }
}

// SortRows for a numeric key: each row's key is the 8 bytes of its
// number, so the rows sort on one word each, and a numeric field alone
// ("NUMB") is read straight from its bytes.
int SortByNumber(TableImpl &t, Expr &sortKey, std::vector<uint32_t> *recs) {
  std::vector<uint32_t> &found = *recs;
  struct Item {
    uint64_t word;
    uint32_t index;
  };
  std::vector<Item> items(found.size());
  const int field = sortKey.NumericField();
  const DbfField *f = field >= 0 ? &t.layout.fields[static_cast<size_t>(field)] : nullptr;
  StoredRecord rec(t);
  const uint32_t count = t.count;
  const bool whole = EachRecord(t, found, [](size_t) { return true; }, [&](size_t i, const uint8_t *r) {
    const uint32_t tick = static_cast<uint32_t>(i) + 1;
    if (ProgressStops(t.ctx, tick, count + static_cast<uint32_t>(uint64_t(tick) * count / found.size()),
                      count * 2))
      return false;
    double value;
    if (f) {
      value = ExprParseNumber(std::string_view(reinterpret_cast<const char *>(r) + f->offset, f->length));
    } else {
      rec.Set(r);
      value = sortKey.Number(rec);
    }
    unsigned char bytes[8];
    ExprEncodeNumberKey(value, bytes);
    items[i] = {BigEndianWord(bytes), static_cast<uint32_t>(i)};
    return true;
  });
  if (!whole) return e4stopped;
  SortMostlySorted(&items, [](const Item &a, const Item &b) {
    return a.word != b.word ? a.word < b.word : a.index < b.index;
  });
  std::vector<uint32_t> sorted(found.size());
  for (size_t i = 0; i < items.size(); ++i) sorted[i] = found[items[i].index];
  found.swap(sorted);
  return e4ok;
}

// Puts record numbers in the order of key, ties in record order (recs
// comes in record order): a numeric key on one word a row, any other by
// SortRecords (db/sort_records.h).  e4stopped when the context's progress
// function stopped it.
int SortRows(TableImpl &t, Expr &sortKey, std::vector<uint32_t> *recs) {
  if (recs->size() < 2) return e4ok;
  if (sortKey.ResultType() == ExprType::Number) return SortByNumber(t, sortKey, recs);
  return SortRecords(t, sortKey, recs);
}

}  // namespace

// Every record not deleted, in the order of one sort key, as the last build
// with that key and no filter made it; later builds with the key, with or
// without a filter, take their rows from it instead of sorting again.
struct OrderEntry {
  std::string key;              // the key expression as given
  std::vector<uint32_t> order;  // record numbers in key order, ties in record order
  // The table generation the order stands for once the records in pending
  // are put back in their places.
  uint64_t generation = 0;
  std::vector<uint32_t> pending;  // records changed or appended since
  uint64_t lastUse = 0;
};

struct OrderCache {
  std::vector<OrderEntry> entries;
  uint64_t useClock = 0;
};

namespace {

// Orders kept per table (each a record number per record: 4 MB at a
// million jokes), and the changes noted before an order is rather built
// again than mended.
constexpr size_t kKeptOrders = 3;
constexpr size_t kMendLimit = 256;

// The kept order for key, mended to the table as it is now; null when there
// is none or it cannot be mended.
OrderEntry *KeptOrder(TableImpl &t, const std::string &keyText, Expr &sortKey) {
  if (!t.orders) return nullptr;
  auto &entries = t.orders->entries;
  auto it =
      std::find_if(entries.begin(), entries.end(), [&](const OrderEntry &e) { return e.key == keyText; });
  if (it == entries.end()) return nullptr;
  if (it->generation != t.generation) {  // changed in a way that was not noted
    entries.erase(it);
    return nullptr;
  }
  OrderEntry &e = *it;
  e.lastUse = ++t.orders->useClock;
  if (e.pending.empty()) return &e;
  std::vector<uint32_t> changed(e.pending);
  std::sort(changed.begin(), changed.end());
  changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
  e.pending.clear();
  e.order.erase(
      std::remove_if(e.order.begin(), e.order.end(),
                     [&](uint32_t n) { return std::binary_search(changed.begin(), changed.end(), n); }),
      e.order.end());
  StoredRecord rec(t), probe(t);
  std::string key, other;
  for (uint32_t n : changed) {
    if (n < 1 || n > t.count || t.Record(n)[0] == kDeletedFlag) continue;
    rec.Set(t.Record(n));
    sortKey.BuildKey(rec, &key);
    auto at = std::lower_bound(e.order.begin(), e.order.end(), n, [&](uint32_t m, uint32_t) {
      probe.Set(t.Record(m));
      sortKey.BuildKey(probe, &other);
      int c = CompareKeys(other, key);
      if (c != 0) return c < 0;
      return m < n;
    });
    e.order.insert(at, n);
  }
  return &e;
}

OrderEntry *KeepOrder(TableImpl &t, const std::string &keyText, std::vector<uint32_t> order) {
  if (!t.orders) t.orders = std::make_shared<OrderCache>();
  auto &entries = t.orders->entries;
  entries.erase(
      std::remove_if(entries.begin(), entries.end(),
                     [&](const OrderEntry &e) { return e.key == keyText || e.generation != t.generation; }),
      entries.end());
  if (entries.size() >= kKeptOrders) {
    auto oldest =
        std::min_element(entries.begin(), entries.end(),
                         [](const OrderEntry &a, const OrderEntry &b) { return a.lastUse < b.lastUse; });
    entries.erase(oldest);
  }
  OrderEntry e;
  e.key = keyText;
  e.order = std::move(order);
  e.generation = t.generation;
  e.lastUse = ++t.orders->useClock;
  entries.push_back(std::move(e));
  return &entries.back();
}

// A key written FRONT + REST, where FRONT is a text of one width for every
// record (STR(TYPE, 4, 0)): its order is REST's order put in FRONT's order
// by a stable sort, ties keeping REST's order.  Splits at the first + outside
// parentheses and quotes; false when the text has none.
bool SplitFront(const std::string &text, std::string *front, std::string *rest) {
  int depth = 0;
  char quote = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      --depth;
    } else if (c == '+' && depth == 0) {
      // Trimmed, so REST names the order of the same key written alone.
      const auto trim = [](std::string part) {
        const size_t from = part.find_first_not_of(" \t\r\n");
        if (from == std::string::npos) return std::string();
        return part.substr(from, part.find_last_not_of(" \t\r\n") - from + 1);
      };
      *front = trim(text.substr(0, i));
      *rest = trim(text.substr(i + 1));
      return !front->empty() && !rest->empty();
    }
  }
  return false;
}

int OrderFor(TableImpl &t, const std::string &keyText, Expr &sortKey, int depth,
             const std::vector<uint32_t> **out);

// The order for keyText made from a kept (or built) order of its REST, or
// null (nothing done) when the key is not of that form or FRONT's width
// varies.
int DerivedOrder(TableImpl &t, const std::string &keyText, int depth, std::vector<uint32_t> *out,
                 bool *done) {
  *done = false;
  std::string frontText, restText;
  if (depth > 0 || !SplitFront(keyText, &frontText, &restText)) return e4ok;
  TableSchema schema(t);
  int error = 0;
  std::unique_ptr<Expr> front = Expr::Compile(frontText, schema, &error);
  std::unique_ptr<Expr> rest = front ? Expr::Compile(restText, schema, &error) : nullptr;
  if (!front || !rest || front->ResultType() != ExprType::Char || rest->ResultType() != ExprType::Char)
    return e4ok;
  // FRONT's bytes as a number that compares as they do (at most 8 of
  // them), for every record, made in record order, a run of records at a
  // time: the records are read through a few mapped views, which a walk in
  // REST's order would map again and again.  Made before REST's order, so
  // that a FRONT that does not qualify (TITL, wider than 8) costs one record
  // rather than a sort.
  //
  // FRONT mostly takes a few values (the joke types): each record gets the
  // number of its value among those met (ids), and the rows are dealt into
  // one bucket per value, keeping REST's order in each.  A FRONT that reads
  // fields of at most 8 bytes in all is worked out once per distinct bytes.
  // Past 255 values the values themselves are kept and sorted instead.
  constexpr size_t kMaxIds = 255;
  std::vector<int> frontFields;
  std::vector<std::pair<size_t, size_t>> ranges;  // offset, length of each field FRONT reads
  size_t rawBytes = 0;
  if (front->FieldsRead(&frontFields))
    for (int i : frontFields) {
      const DbfField &f = t.layout.fields[static_cast<size_t>(i)];
      ranges.emplace_back(f.offset, f.length);
      rawBytes += f.length;
    }
  const bool byBytes = !frontFields.empty() && rawBytes <= 8;
  struct Slot {
    uint64_t raw = 0;
    int id = -1;
  };
  std::vector<Slot> cache(1024);
  std::vector<uint64_t> distinct;  // FRONT's values in the order met; index: id
  std::vector<uint8_t> ids(size_t(t.count) + 1, 0);
  std::vector<uint64_t> fronts;  // past kMaxIds values: every record's value
  StoredRecord rec(t);
  std::string key;
  size_t width = std::string::npos;
  const size_t rl = t.layout.recordLength;
  const auto valueOf = [&](const uint8_t *r, uint64_t *value) {
    rec.Set(r);
    front->BuildKey(rec, &key);
    if (width == std::string::npos) width = key.size();
    if (key.size() != width || width > 8) return false;
    unsigned char bytes[8] = {};
    std::memcpy(bytes, key.data(), key.size());
    *value = BigEndianWord(bytes);
    return true;
  };
  for (uint32_t n = 1; n <= t.count;) {
    uint32_t k = t.count - n + 1;
    const uint8_t *run = t.StoredRun(n, &k);
    if (!run) {
      k = 1;
      run = t.Record(n);
    }
    for (uint32_t i = 0; i < k; ++i, ++n) {
      const uint8_t *r = run + size_t(i) * rl;
      if (r[0] == kDeletedFlag) continue;
      if (!fronts.empty()) {
        if (!valueOf(r, &fronts[n])) return e4ok;
        continue;
      }
      uint64_t raw = 0, value = 0;
      bool known = false;
      if (byBytes) {
        unsigned char bytes[8] = {};
        size_t at = 0;
        for (const auto &range : ranges) {
          std::memcpy(bytes + at, r + range.first, range.second);
          at += range.second;
        }
        std::memcpy(&raw, bytes, 8);
      } else {
        if (!valueOf(r, &value)) return e4ok;
        raw = value;
        known = true;
      }
      Slot &slot = cache[(raw * 0x9E3779B97F4A7C15ull) >> 54];
      if (slot.id < 0 || slot.raw != raw) {
        if (!known && !valueOf(r, &value)) return e4ok;
        const auto found = std::find(distinct.begin(), distinct.end(), value);
        if (found == distinct.end() && distinct.size() == kMaxIds) {
          // Too many values for buckets: every record's value from here
          // on, and those before it from their ids.
          fronts.assign(size_t(t.count) + 1, 0);
          for (uint32_t m = 1; m < n; ++m) fronts[m] = distinct[ids[m]];
          std::vector<uint8_t>().swap(ids);
          fronts[n] = value;
          continue;
        }
        slot.raw = raw;
        slot.id = static_cast<int>(found - distinct.begin());
        if (found == distinct.end()) distinct.push_back(value);
      }
      ids[n] = static_cast<uint8_t>(slot.id);
    }
  }
  const std::vector<uint32_t> *restOrder = nullptr;
  int rc = OrderFor(t, restText, *rest, depth + 1, &restOrder);
  if (rc != e4ok || !restOrder) return rc;
  out->resize(restOrder->size());
  if (fronts.empty()) {
    // Each value's place among the values, and where its bucket starts.
    std::vector<size_t> rank(distinct.size());
    for (size_t i = 0; i < rank.size(); ++i) rank[i] = i;
    std::sort(rank.begin(), rank.end(), [&](size_t a, size_t b) { return distinct[a] < distinct[b]; });
    std::vector<size_t> start(distinct.size() + 1, 0);
    for (uint32_t n : *restOrder) ++start[ids[n] + 1];
    std::vector<size_t> at(distinct.size(), 0);
    size_t sum = 0;
    for (size_t b : rank) {
      at[b] = sum;
      sum += start[b + 1];
    }
    for (uint32_t n : *restOrder) (*out)[at[ids[n]]++] = n;
    *done = true;
    return e4ok;
  }
  struct Item {
    uint64_t front;
    uint32_t record;
  };
  std::vector<Item> items(restOrder->size());
  for (size_t i = 0; i < restOrder->size(); ++i) items[i] = {fronts[(*restOrder)[i]], (*restOrder)[i]};
  std::vector<uint64_t>().swap(fronts);
  std::stable_sort(items.begin(), items.end(),
                   [](const Item &a, const Item &b) { return a.front < b.front; });
  for (size_t i = 0; i < items.size(); ++i) (*out)[i] = items[i].record;
  *done = true;
  return e4ok;
}

// Every record not deleted in the order of keyText: kept, derived from the
// order of its REST, or sorted; kept for later in each case.
int OrderFor(TableImpl &t, const std::string &keyText, Expr &sortKey, int depth,
             const std::vector<uint32_t> **out) {
  *out = nullptr;
  if (OrderEntry *kept = KeptOrder(t, keyText, sortKey)) {
    *out = &kept->order;
    return e4ok;
  }
  std::vector<uint32_t> order;
  bool derived = false;
  int rc = DerivedOrder(t, keyText, depth, &order, &derived);
  if (rc != e4ok) return rc;
  if (!derived) {
    order.reserve(t.count);
    const size_t rl = t.layout.recordLength;
    for (uint32_t n = 1; n <= t.count;) {
      uint32_t k = t.count - n + 1;
      const uint8_t *run = t.StoredRun(n, &k);
      if (!run) {
        k = 1;
        run = t.Record(n);
      }
      for (uint32_t i = 0; i < k; ++i, ++n)
        if (run[size_t(i) * rl] != kDeletedFlag) order.push_back(n);
    }
    rc = SortRows(t, sortKey, &order);
    if (rc != e4ok) return rc;
  }
  *out = &KeepOrder(t, keyText, std::move(order))->order;
  return e4ok;
}

int Build(QueryImpl *q) {
  if (!q->table) return e4param;
  TableImpl &t = *q->table;
  if (q->built && q->builtGeneration == t.generation) return e4ok;
  // A rebuild keeps the query on the record it stood on, when that record
  // still belongs to the result, so a skip after it goes on from there.
  uint32_t standing = 0;
  if (q->row >= 0 && q->row < static_cast<int64_t>(q->rows.size()))
    standing = q->rows[static_cast<size_t>(q->row)];
  q->rows.clear();
  q->row = -1;
  q->built = false;
  if (q->badFilter || q->badSort) {
    q->built = true;
    q->builtGeneration = t.generation;
    return e4ok;
  }
  int rc = t.WriteBulk();  // memos of held records are read from the file
  if (rc != e4ok) return rc;
  std::vector<uint32_t> found;
  rc = Candidates(q, &found);
  if (rc != e4ok) return rc;
  if (q->sort && found.size() > 1) {
    // Without a filter the whole order is made (and kept); with one, a kept
    // or derivable order is filtered, and otherwise only the rows found are
    // sorted, which for a narrow search is far less work.
    const std::vector<uint32_t> *order = nullptr;
    if (!q->withDeleted) {
      if (!q->filter) {
        rc = OrderFor(t, q->sortText, *q->sort, 0, &order);
        if (rc != e4ok) return rc;
      } else if (OrderEntry *kept = KeptOrder(t, q->sortText, *q->sort)) {
        order = &kept->order;
      }
    }
    if (order && order->size() == found.size()) {
      q->rows = *order;  // no filter left anything out
    } else if (order) {
      std::vector<uint8_t> in(size_t(t.count) + 1, 0);
      for (uint32_t n : found) in[n] = 1;
      q->rows.reserve(found.size());
      for (uint32_t n : *order)
        if (in[n]) q->rows.push_back(n);
    } else {
      rc = SortRows(t, *q->sort, &found);
      if (rc != e4ok) return rc;
      q->rows.swap(found);
    }
  } else {
    q->rows.swap(found);
  }
  rc = t.ReadTrouble();
  if (rc != e4ok) {
    q->rows.clear();
    return rc;
  }
  q->built = true;
  q->builtGeneration = t.generation;
  if (standing != 0) {
    auto at = std::find(q->rows.begin(), q->rows.end(), standing);
    if (at != q->rows.end()) q->row = at - q->rows.begin();
  }
  return e4ok;
}

// Flushes an edited current record so the build sees it, then builds.
int Prepare(QueryImpl *q) {
  if (!q->table) return e4param;
  int rc = q->table->Flush();
  if (rc != e4ok) return rc;
  return Build(q);
}

int MoveTo(QueryImpl *q, int64_t row) {
  if (row < 0 || row >= static_cast<int64_t>(q->rows.size())) return 1;
  int rc = q->table->Go(q->rows[static_cast<size_t>(row)]);
  if (rc != e4ok) return rc;
  q->row = row;
  return e4ok;
}

int Compile(QueryImpl *q, const char *text, bool isFilter, std::unique_ptr<Expr> *out) {
  out->reset();
  q->built = false;
  q->message.clear();
  if (!text) text = "";
  std::string_view s(text);
  if (s.find_first_not_of(" \t\r\n") == std::string_view::npos) return e4ok;
  TableSchema schema(*q->table);
  int error = 0;
  *out = isFilter ? Expr::CompileFilter(s, schema, &error, &q->message)
                  : Expr::Compile(s, schema, &error, &q->message);
  if (!*out) {
    if (q->message.empty()) q->message = "malformed expression";
    return error < 0 ? error : e4expr;
  }
  q->message.clear();
  return e4ok;
}

}  // namespace

QueryHandle *QueryCreate(TableHandle *t) {
  if (!t || !t->impl) return nullptr;
  return GuardedValue<QueryHandle *>(t->code_base, nullptr, [&] {
    std::unique_ptr<QueryImpl> q(new QueryImpl);
    q->table = t->impl;
    q->handle.code_base = t->code_base;
    q->handle.table = t;
    q->handle.impl = q.get();
    // Room for every query to become an orphan when its table closes, so
    // that closing never needs memory.
    if (EngineState *state = t->code_base ? t->code_base->state : nullptr) {
      size_t live = 1;
      for (TableImpl *other : state->tables) live += other->queries.size();
      state->orphans.reserve(state->orphans.size() + live);
    }
    t->impl->queries.push_back(q.get());
    SetError(t->code_base, e4ok);
    return &q.release()->handle;
  });
}

static int QuerySetFilterBody(QueryHandle *h, const char *expression) {
  QueryImpl *q = Impl(h);
  if (!q) return e4param;
  if (!q->table) return Result(q, e4param);
  int rc = Compile(q, expression, true, &q->filter);
  q->badFilter = rc != e4ok;
  return Result(q, rc);
}

static int QuerySetSortBody(QueryHandle *h, const char *keyExpression) {
  QueryImpl *q = Impl(h);
  if (!q) return e4param;
  if (!q->table) return Result(q, e4param);
  int rc = Compile(q, keyExpression, false, &q->sort);
  q->badSort = rc != e4ok;
  q->sortText = keyExpression ? keyExpression : "";
  return Result(q, rc);
}

static int QueryFirstBody(QueryHandle *h) {
  QueryImpl *q = Impl(h);
  if (!q) return e4param;
  int rc = Prepare(q);
  if (rc != e4ok) return Result(q, rc);
  rc = MoveTo(q, 0);
  SetError(h->code_base, rc < 0 ? rc : 0);
  return rc;
}

static int QuerySkipBody(QueryHandle *h, int32_t n) {
  QueryImpl *q = Impl(h);
  if (!q) return e4param;
  if (!q->table) return Result(q, e4param);
  // A walk continues over the rows it started on; only a fresh start
  // (QueryFirst, QueryGoRow) picks up later changes of the table.
  if (!q->built) {
    int rc = Prepare(q);
    if (rc != e4ok) return Result(q, rc);
  }
  int rc = MoveTo(q, q->row + n);
  SetError(h->code_base, rc < 0 ? rc : 0);
  return rc;
}

int QuerySetFilter(QueryHandle *h, const char *expression) {
  return Guarded(h ? h->code_base : nullptr, [&] { return QuerySetFilterBody(h, expression); });
}

int QuerySetSort(QueryHandle *h, const char *keyExpression) {
  return Guarded(h ? h->code_base : nullptr, [&] { return QuerySetSortBody(h, keyExpression); });
}

int QueryFirst(QueryHandle *h) {
  return Guarded(h ? h->code_base : nullptr, [&] { return QueryFirstBody(h); });
}

int QuerySkip(QueryHandle *h, int32_t n) {
  return Guarded(h ? h->code_base : nullptr, [&] { return QuerySkipBody(h, n); });
}

int QueryRelease(QueryHandle *h) {
  QueryImpl *q = Impl(h);
  if (!q) return e4param;
  q->rows.clear();
  q->rows.shrink_to_fit();
  q->built = false;
  q->row = -1;
  return Result(q, e4ok);
}

int QueryFree(QueryHandle *h, int closeTable) {
  QueryImpl *q = Impl(h);
  if (!q) return e4param;
  EngineContext *ctx = h->code_base;
  TableImpl *t = q->table;
  int rc = e4ok;
  if (t) {
    t->queries.erase(std::remove(t->queries.begin(), t->queries.end(), q), t->queries.end());
    if (closeTable) rc = TableClose(&t->handle);
  } else if (ctx && ctx->state) {
    auto &orphans = ctx->state->orphans;
    orphans.erase(std::remove(orphans.begin(), orphans.end(), q), orphans.end());
  }
  delete q;
  SetError(ctx, rc);
  return rc == e4ok ? 0 : rc;
}

int32_t QueryCount(QueryHandle *h) {
  QueryImpl *q = Impl(h);
  if (!q || !q->table) return 0;
  int rc = Guarded(h->code_base, [&] { return Build(q); });
  if (rc != e4ok) {
    SetError(h->code_base, rc);
    return 0;
  }
  return static_cast<int32_t>(q->rows.size());
}

int32_t QueryRowRecord(QueryHandle *h, int32_t row) {
  QueryImpl *q = Impl(h);
  if (!q || !q->table) return 0;
  int rc = Guarded(h->code_base, [&] { return Build(q); });
  if (rc != e4ok) {
    SetError(h->code_base, rc);
    return 0;
  }
  if (row < 0 || row >= static_cast<int64_t>(q->rows.size())) return 0;
  return static_cast<int32_t>(q->rows[static_cast<size_t>(row)]);
}

static int QueryGoRowBody(QueryHandle *h, int32_t row) {
  QueryImpl *q = Impl(h);
  if (!q) return e4param;
  int rc = Prepare(q);
  if (rc != e4ok) return Result(q, rc);
  rc = MoveTo(q, row);
  SetError(h->code_base, rc < 0 ? rc : 0);
  return rc;
}

int QueryGoRow(QueryHandle *h, int32_t row) {
  return Guarded(h ? h->code_base : nullptr, [&] { return QueryGoRowBody(h, row); });
}

int QueryIncludeDeleted(QueryHandle *h, int include) {
  QueryImpl *q = Impl(h);
  if (!q) return e4param;
  q->withDeleted = include != 0;
  q->built = false;
  return Result(q, e4ok);
}

const char *QueryErrorText(QueryHandle *h) {
  QueryImpl *q = Impl(h);
  return q ? q->message.c_str() : "";
}

uint32_t QueryRecordsExamined(QueryHandle *h) {
  QueryImpl *q = Impl(h);
  return q ? q->examined : 0;
}

void OrdersNoteChange(TableImpl *t, uint32_t n) {
  if (!t->orders) return;
  auto &entries = t->orders->entries;
  // An order that is current, or was mended by notes up to now, takes the
  // change as a note for the generation the change is about to give the
  // table; any other is stale, and so is one with too many notes.
  entries.erase(std::remove_if(entries.begin(), entries.end(),
                               [&](const OrderEntry &e) {
                                 return e.generation != t->generation || e.pending.size() >= kMendLimit;
                               }),
                entries.end());
  const uint64_t next = UpcomingChange();
  for (OrderEntry &e : entries) {
    e.pending.push_back(n);
    e.generation = next;
  }
}

void OrdersRenumber(TableImpl *t, uint64_t before, const std::vector<uint32_t> &renumbered) {
  if (!t->orders) return;
  auto &entries = t->orders->entries;
  entries.erase(std::remove_if(entries.begin(), entries.end(),
                               [&](const OrderEntry &e) { return e.generation != before; }),
                entries.end());
  for (OrderEntry &e : entries) {
    e.generation = t->generation;
    if (renumbered.empty()) continue;
    // The numbering keeps the records' order, so the order and its ties
    // stay; removed records (all of them marked, so noted) drop out.
    const auto map = [&](std::vector<uint32_t> *v) {
      size_t to = 0;
      for (uint32_t n : *v)
        if (n < renumbered.size() && renumbered[n] != 0) (*v)[to++] = renumbered[n];
      v->resize(to);
    };
    map(&e.order);
    map(&e.pending);
  }
}
