// Queries: a filter and a sort key over one table.  The filter is evaluated
// once per build, the matching record numbers are kept in key order (ties in
// record order), and moving along the rows costs constant time.
#include <algorithm>
#include <cstring>
#include <new>

#include "db/engine.h"
#include "db/expr.h"
#include "db/name_compare.h"
#include "db/table.h"

namespace {

class TableSchema : public ExprSchema {
 public:
  explicit TableSchema(const TableImpl &t) : t_(t) {}
  int FieldIndex(std::string_view name) const override {
    for (size_t i = 0; i < t_.layout.fields.size(); ++i)
      if (SameNameNoCase(t_.layout.fields[i].name, name)) return static_cast<int>(i);
    return -1;
  }
  ExprFieldKind FieldKind(int index) const override {
    switch (t_.layout.fields[index].type) {
      case 'N':
      case 'F': return ExprFieldKind::Number;
      case 'M': return ExprFieldKind::Memo;
      case 'D': return ExprFieldKind::Date;
      case 'L': return ExprFieldKind::Logical;
      default: return ExprFieldKind::Char;
    }
  }
  int FieldWidth(int index) const override { return t_.layout.fields[index].length; }
  int FieldDecimals(int index) const override { return t_.layout.fields[index].decimals; }
  const CaseMap &Cases() const override {
    if (t_.cases) return *t_.cases;
    const CodePage *page =
        CodePageOfDriver(t_.header.size() > kLanguageDriver ? t_.header[kLanguageDriver] : 0);
    return CaseMapOf(page ? page : &Windows1252());
  }

 private:
  const TableImpl &t_;
};

// One stored record as the expression evaluator reads it.
class StoredRecord : public ExprRecord {
 public:
  explicit StoredRecord(TableImpl &t) : t_(t), memos_(t.layout.fields.size()) {}
  void Set(const uint8_t *record) { rec_ = record; }
  std::string_view FieldBytes(int index) override {
    const DbfField &f = t_.layout.fields[index];
    return std::string_view(reinterpret_cast<const char *>(rec_) + f.offset, f.length);
  }
  std::string_view FieldMemo(int index) override {
    std::string &text = memos_[index];
    // An unreadable memo reads as empty text; the table stays usable.
    t_.ReadMemo(rec_, t_.layout.fields[index], &text);
    return text;
  }

 private:
  TableImpl &t_;
  const uint8_t *rec_ = nullptr;
  std::vector<std::string> memos_;
};

}  // namespace

struct QueryImpl {
  QueryHandle handle{};
  TableImpl *table = nullptr;
  std::unique_ptr<Expr> filter, sort;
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
    auto it = index->byValue.find(value);
    if (it != index->byValue.end())
      for (uint32_t n : it->second) {
        ++q->examined;
        if (q->withDeleted || t.Record(n)[0] != kDeletedFlag) out->push_back(n);
      }
    return e4ok;
  }
  out->reserve(t.count);
  for (uint32_t n = 1; n <= t.count; ++n) {
    ++q->examined;
    const uint8_t *r = t.Record(n);
    if (r[0] == kDeletedFlag && !q->withDeleted) continue;
    if (q->filter) {
      rec.Set(r);
      if (!q->filter->IsTrue(rec)) continue;
    }
    out->push_back(n);
  }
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
  {
    rc = Candidates(q, &found);
    if (rc != e4ok) return rc;
    if (q->sort && found.size() > 1) {
      // Every row keeps the first kPrefix bytes of its key (zeros past its
      // end) and the key's length; a key longer than that is built again
      // from its record only where two prefixes are equal.  A sort so holds
      // kPrefix bytes a row rather than the whole key, which for TITL +
      // STR(NUMB, 10, 0) is 264.  The position breaks ties, so records with
      // equal keys stay in record order.
      constexpr size_t kPrefix = 32;
      StoredRecord rec(t);
      std::string key;
      std::vector<unsigned char> prefixes(found.size() * kPrefix);
      std::vector<uint32_t> lengths(found.size());
      for (size_t i = 0; i < found.size(); ++i) {
        rec.Set(t.Record(found[i]));
        q->sort->BuildKey(rec, &key);
        lengths[i] = static_cast<uint32_t>(key.size());
        std::memcpy(&prefixes[i * kPrefix], key.data(), key.size() < kPrefix ? key.size() : kPrefix);
      }
      // First by prefix, a key that ends inside it before the longer ones
      // that share it; rows whose keys both go on past equal prefixes stay
      // in record order here and are put in order run by run below.
      const auto pastPrefix = [&](uint32_t i) { return lengths[i] > kPrefix; };
      std::vector<uint32_t> order(found.size());
      for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
      std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        int c = std::memcmp(&prefixes[a * kPrefix], &prefixes[b * kPrefix], kPrefix);
        if (c != 0) return c < 0;
        const uint32_t la = pastPrefix(a) ? kPrefix + 1 : lengths[a];
        const uint32_t lb = pastPrefix(b) ? kPrefix + 1 : lengths[b];
        if (la != lb) return la < lb;
        return a < b;
      });
      // A run of rows with equal prefixes and longer keys: their whole keys
      // are built, a run at a time (at most kRunBytes of keys at once; a
      // longer run builds two keys per comparison instead).
      constexpr size_t kRunBytes = size_t(16) << 20;
      std::vector<std::string> runKeys;
      std::string other;
      for (size_t begin = 0; begin < order.size();) {
        size_t end = begin + 1;
        if (pastPrefix(order[begin]))
          while (end < order.size() && pastPrefix(order[end]) &&
                 std::memcmp(&prefixes[order[begin] * kPrefix], &prefixes[order[end] * kPrefix], kPrefix) ==
                     0)
            ++end;
        if (end - begin > 1) {
          size_t bytes = 0;
          for (size_t k = begin; k < end; ++k) bytes += lengths[order[k]];
          if (bytes <= kRunBytes) {
            runKeys.assign(end - begin, std::string());
            std::vector<uint32_t> slots(end - begin);
            for (size_t k = begin; k < end; ++k) {
              rec.Set(t.Record(found[order[k]]));
              q->sort->BuildKey(rec, &runKeys[k - begin]);
              slots[k - begin] = static_cast<uint32_t>(k - begin);
            }
            std::vector<uint32_t> rows(order.begin() + begin, order.begin() + end);
            std::sort(slots.begin(), slots.end(), [&](uint32_t a, uint32_t b) {
              int c = runKeys[a].compare(runKeys[b]);
              if (c != 0) return c < 0;
              return rows[a] < rows[b];
            });
            for (size_t k = begin; k < end; ++k) order[k] = rows[slots[k - begin]];
          } else {
            std::sort(order.begin() + begin, order.begin() + end, [&](uint32_t a, uint32_t b) {
              rec.Set(t.Record(found[a]));
              q->sort->BuildKey(rec, &key);
              rec.Set(t.Record(found[b]));
              q->sort->BuildKey(rec, &other);
              int c = key.compare(other);
              if (c != 0) return c < 0;
              return a < b;
            });
          }
        }
        begin = end;
      }
      q->rows.resize(found.size());
      for (size_t i = 0; i < order.size(); ++i) q->rows[i] = found[order[i]];
    } else {
      q->rows.swap(found);
    }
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
