// The public table, field, memo and raw-file operations of engine.h.
#include "db/engine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

#include "db/name_compare.h"
#include "db/table.h"

namespace {

// Lets a public function test one pointer: a null handle and a handle without a table both come
// out as null.
TableImpl *Impl(TableHandle *t) {
  return t ? t->impl : nullptr;
}

// The state is made on first use, so any entry point may be the first to need it. The nothrow new
// turns a lack of memory into null, which callers must test; ctx itself must not be null.
EngineState *StateOf(EngineContext *ctx) {
  if (!ctx->state) ctx->state = new (std::nothrow) EngineState;
  return ctx->state;
}

// Takes the table out of the context's list without deleting it. Nothing happens when the table
// has no context, the context has no state, or the table is not in the list.
void Forget(TableImpl *impl) {
  if (!impl->ctx || !impl->ctx->state) return;
  auto &tables = impl->ctx->state->tables;
  tables.erase(std::remove(tables.begin(), tables.end(), impl), tables.end());
}

// Takes over impl: it is deleted here when there is no state, otherwise the list holds it until
// TableClose. The handle returned is a member of impl, so it dies with the table and must never be
// freed by itself.
TableHandle *Register(EngineContext *ctx, TableImpl *impl) {
  EngineState *state = StateOf(ctx);
  if (!state) {
    delete impl;
    SetError(ctx, e4memory);
    return nullptr;
  }
  state->tables.push_back(impl);
  impl->handle.code_base = ctx;
  impl->handle.rec_num = 0;
  impl->handle.impl = impl;
  SetError(ctx, e4ok);
  return &impl->handle;
}

// Records rc in the context and hands it on, with success turned into a plain 0 for the public
// functions.
int Result(EngineContext *ctx, int rc) {
  SetError(ctx, rc);
  return rc == e4ok ? 0 : rc;
}

// Result for an operation that writes or replaces the table's files, with
// the reason of a failure when the file layer gave one (a full disk, a
// folder in the way, memos that cannot be read).
int ReplacementResult(TableImpl *impl, int rc) {
  // The reason goes in after the code has been recorded, so it is the text that stays. It is
  // cleared after a success too, or an old reason could be shown for a later, unrelated failure.
  Result(impl->ctx, rc);
  if (rc != e4ok && !impl->failure.empty() && impl->ctx && impl->ctx->state)
    impl->ctx->state->errorText = impl->failure;
  impl->failure.clear();
  return rc == e4ok ? 0 : rc;
}

EngineContext *ContextOf(FieldHandle *f) {
  return f && f->table ? f->table->ctx : nullptr;
}

bool Writable(FieldHandle *f) {
  return f && f->table;
}

// Fills the whole field with spaces before copying, so nothing of a longer old value remains. In a
// field of 5, "ab" becomes "ab" and three spaces, and "abcdefg" is cut to "abcde". Only the record
// buffer changes; the changed flag leaves the writing to a later flush.
void StoreBytes(FieldHandle *f, const char *bytes, size_t n) {
  TableImpl *t = f->table;
  uint8_t *dst = t->cur.data() + f->def.offset;
  std::memset(dst, ' ', f->def.length);
  std::memcpy(dst, bytes, std::min<size_t>(n, f->def.length));
  t->changed = true;
}

void StoreNumber(FieldHandle *f, double value) {
  std::string text = FormatNumber(value, f->def.length, f->def.decimals);
  StoreBytes(f, text.data(), text.size());
}

}  // namespace

void QueryDetachAll(TableImpl *impl);       // query.cpp
void QueryFreeOrphans(EngineState *state);  // query.cpp

// Engine.

int EngineStart(EngineContext *ctx) {
  // May be called again on a running context: the error is cleared, but a state that exists is
  // kept along with its open tables.
  if (!ctx) return e4param;
  ctx->error_code = 0;
  return StateOf(ctx) ? 0 : Result(ctx, e4memory);
}

// Passing a null progress turns the reports off, because ProgressStops tests for it. The user
// pointer is handed back as given, so what it points to must live as long as the callback is set.
void EngineSetProgress(EngineContext *ctx, EngineProgress progress, void *user) {
  EngineState *state = ctx ? StateOf(ctx) : nullptr;
  if (!state) return;
  state->progress = progress;
  state->progressUser = user;
}

// The cheap test of tick comes first, so a loop can call this for every row and reach the callback
// once in kProgressStep ticks, tick 0 included. A nonzero answer from the callback means stop;
// without a callback the work goes on.
bool ProgressStops(EngineContext *ctx, uint32_t tick, uint32_t done, uint32_t total) {
  if (tick % kProgressStep != 0 || !ctx || !ctx->state || !ctx->state->progress) return false;
  return ctx->state->progress(ctx->state->progressUser, done, total) != 0;
}

int EngineStartFinish(EngineContext *ctx) {
  if (!ctx) return e4param;
  ctx->error_code = 0;
  return 0;
}

// Closes what is still open, so every table handle of this context is invalid afterwards. The
// context itself is not freed and can be started again, since StateOf makes a new state when there
// is none.
int EngineShutdown(EngineContext *ctx) {
  if (!ctx) return e4param;
  int rc = 0;
  if (ctx->state) {
    // Each close takes its table out of the list.
    while (!ctx->state->tables.empty()) {
      // A failed close does not stop the loop, because TableClose removes its table whatever the
      // outcome. The first error is the one kept for the caller.
      int r = TableClose(&ctx->state->tables.back()->handle);
      if (r != 0 && rc == 0) rc = r;
    }
    // Has to run after the tables are closed, which detaches their queries, and before the state
    // it works on is deleted.
    QueryFreeOrphans(ctx->state);
    delete ctx->state;
    ctx->state = nullptr;
  }
  ctx->error_code = rc;
  return rc;
}

void EngineCleanup() {}

void EngineClearError(EngineContext *ctx) {
  if (ctx) ctx->error_code = 0;
}

// The pointer leads into the state's own string, so it holds until that text changes or the engine
// shuts down. While no error is set the answer is empty, even if the string still has an older
// text.
const char *EngineErrorText(EngineContext *ctx) {
  if (!ctx || !ctx->state || ctx->error_code == e4ok) return "";
  return ctx->state->errorText.c_str();
}

// Tables.

namespace {

// What opening and creating a table share: the checks of the arguments, a
// new table, and its registration with the context, or the reason it failed.
template <typename Setup>
TableHandle *NewTable(EngineContext *ctx, const char *path, Setup setup) {
  // With no context there is nowhere to record an error, so null is the whole answer.
  if (!ctx) return nullptr;
  if (!path || !*path) {
    SetError(ctx, e4param);
    return nullptr;
  }
  return GuardedValue<TableHandle *>(ctx, nullptr, [&]() -> TableHandle * {
    EngineState *state = StateOf(ctx);
    if (!state) {
      SetError(ctx, e4memory);
      return nullptr;
    }
    state->tables.reserve(state->tables.size() + 1);  // Register cannot fail then
    // The pointer owns the table until Register takes it, so a failed setup leaves nothing behind
    // and the table never enters the context's list.
    std::unique_ptr<TableImpl> impl(new TableImpl);
    impl->ctx = ctx;
    int rc = setup(impl.get());
    if (rc != e4ok) {
      SetError(ctx, rc);
      // The reason must be copied here: impl, which holds it, is destroyed by the return that
      // follows.
      if (ctx->state) ctx->state->errorText = impl->failure;
      return nullptr;
    }
    return Register(ctx, impl.release());
  });
}

}  // namespace

TableHandle *TableOpen(EngineContext *ctx, const char *path) {
  return NewTable(ctx, path, [&](TableImpl *impl) { return impl->Open(path); });
}

TableHandle *TableCreate(EngineContext *ctx, const char *path, const FieldDescriptor *fields,
                         const void * /*index*/) {
  return NewTable(ctx, path, [&](TableImpl *impl) { return impl->Create(path, fields); });
}

// The table is gone after this call even when the last write failed, so the return code is the
// caller's one notice of lost changes, and the handle must not be used again. Writing comes first
// because it needs the open files; the queries are detached while the table they refer to still
// exists.
int TableClose(TableHandle *t) {
  TableImpl *impl = Impl(t);
  if (!impl) return e4param;
  EngineContext *ctx = impl->ctx;
  int rc = Guarded(ctx, [&] { return impl->appending ? impl->WriteBulk() : impl->Flush(); });
  // Copied because impl is deleted before the error is reported; ctx is kept in a local for the
  // same reason.
  const std::string why = impl->failure;
  QueryDetachAll(impl);
  impl->CloseFiles();
  Forget(impl);
  delete impl;
  Result(ctx, rc);
  if (rc != e4ok && ctx && ctx->state) ctx->state->errorText = why;
  return rc == e4ok ? 0 : rc;
}

int TableFieldCount(TableHandle *t) {
  TableImpl *impl = Impl(t);
  return impl ? static_cast<int>(impl->fields.size()) : 0;
}

int32_t TableRecordWidth(TableHandle *t) {
  TableImpl *impl = Impl(t);
  return impl ? impl->layout.recordLength : 0;
}

int32_t TableRecordCount(TableHandle *t) {
  TableImpl *impl = Impl(t);
  return impl ? static_cast<int32_t>(impl->count) : 0;
}

int TableGoFirst(TableHandle *t) {
  TableImpl *impl = Impl(t);
  if (!impl) return e4param;
  return Guarded(impl->ctx, [&] {
    // An empty table has no first record, which is answered with 1 rather than an error. Pending
    // changes are still flushed, and a failure of that flush is returned instead of the 1.
    if (impl->count == 0) {
      int rc = impl->Flush();
      SetError(impl->ctx, rc);
      return rc == e4ok ? 1 : rc;
    }
    return Result(impl->ctx, impl->Go(1));
  });
}

int TableSkip(TableHandle *t, int32_t n) {
  TableImpl *impl = Impl(t);
  if (!impl) return e4param;
  return Guarded(impl->ctx, [&] {
    // Added in 64 bits so a large n cannot wrap: record 5 plus 2147483647 gives 2147483652, which
    // the range test then turns away. In a table of 10 records, skipping 2 from record 9 gives 11
    // and returns 1, as does any skip while no record is current.
    int64_t target = int64_t(impl->recno) + n;
    if (impl->recno == 0 || target < 1 || target > int64_t(impl->count)) {
      int rc = impl->Flush();
      SetError(impl->ctx, rc);
      return rc == e4ok ? 1 : rc;
    }
    return Result(impl->ctx, impl->Go(static_cast<uint32_t>(target)));
  });
}

int TableGo(TableHandle *t, int32_t recno) {
  TableImpl *impl = Impl(t);
  if (!impl) return e4param;
  // Tested before the cast to unsigned, where -1 would become 4294967295.
  if (recno < 1) return Result(impl->ctx, e4record);
  return Guarded(impl->ctx, [&] { return Result(impl->ctx, impl->Go(static_cast<uint32_t>(recno))); });
}

int TableAppendStart(TableHandle *t, int useMemoEntries) {
  TableImpl *impl = Impl(t);
  if (!impl) return e4param;
  return Guarded(impl->ctx, [&] { return Result(impl->ctx, impl->AppendStart(useMemoEntries != 0)); });
}

void TableBlank(TableHandle *t) {
  TableImpl *impl = Impl(t);
  if (impl) impl->Blank();
}

void TableRecall(TableHandle *t) {
  TableImpl *impl = Impl(t);
  // The first byte of the record buffer is its deletion mark. A record that is already live is
  // left alone, so it is not marked changed and written for nothing.
  if (!impl || impl->cur[0] == kLiveFlag) return;
  impl->cur[0] = kLiveFlag;
  impl->changed = true;
}

int TableAppend(TableHandle *t) {
  TableImpl *impl = Impl(t);
  if (!impl) return e4param;
  return Guarded(impl->ctx, [&] { return ReplacementResult(impl, impl->Append()); });
}

int TableBulkAppend(TableHandle *t, int on) {
  TableImpl *impl = Impl(t);
  if (!impl) return e4param;
  return Guarded(impl->ctx, [&] { return ReplacementResult(impl, impl->SetBulk(on != 0)); });
}

int TableBulkUndo(TableHandle *t) {
  TableImpl *impl = Impl(t);
  if (!impl) return e4param;
  return Guarded(impl->ctx, [&] { return Result(impl->ctx, impl->BulkUndo()); });
}

int TableFlush(TableHandle *t) {
  TableImpl *impl = Impl(t);
  if (!impl) return e4param;
  return Guarded(impl->ctx, [&] { return ReplacementResult(impl, impl->Flush()); });
}

int TableRevert(TableHandle *t) {
  TableImpl *impl = Impl(t);
  if (!impl) return e4param;
  // Both flags have to be cleared before Go is called. This throws away the edits and an append
  // that was begun; with no stored record to return to, the call simply succeeds.
  impl->changed = false;
  impl->appending = false;
  // Nothing changed is flushed now, so Go only reads the stored record.
  if (impl->recno == 0 || impl->recno > impl->count) return Result(impl->ctx, e4ok);
  return Result(impl->ctx, impl->Go(impl->recno));
}

void TableDelete(TableHandle *t) {
  TableImpl *impl = Impl(t);
  // Without a current record there is nothing to mark, except while a new one is being appended.
  // The mark is made in the buffer and reaches the file with the next flush.
  if (!impl || (impl->recno == 0 && !impl->appending) || impl->cur[0] == kDeletedFlag) return;
  impl->cur[0] = kDeletedFlag;
  impl->changed = true;
}

int TableDeleted(TableHandle *t) {
  TableImpl *impl = Impl(t);
  // Looks at the buffer, so a mark set or removed but not yet written already counts.
  return impl && impl->cur[0] == kDeletedFlag ? 1 : 0;
}

int TablePack(TableHandle *t) {
  TableImpl *impl = Impl(t);
  if (!impl) return e4param;
  return Guarded(impl->ctx, [&] { return ReplacementResult(impl, impl->Pack()); });
}

int TableMoveToCopy(TableHandle *t, const char *path) {
  TableImpl *impl = Impl(t);
  if (!impl || !path || !*path) return e4param;
  return Guarded(impl->ctx, [&] {
    // A record edited but not written stays edited, and is written to the
    // copy by the write that follows.
    if (!impl->readOnly) {
      const int rc = impl->Flush();
      if (rc != e4ok) return Result(impl->ctx, rc);
    }
    return ReplacementResult(impl, impl->MoveToCopy(path));
  });
}

int TableMoveFiles(TableHandle *t, TableFileMove move, void *user, const char *path, int readOnly) {
  TableImpl *impl = Impl(t);
  if (!impl || !move || !path || !*path) return e4param;
  return Guarded(impl->ctx, [&] {
    // The pending record is written before the files are handed over, and a failed write ends the
    // operation before anything is moved. A read-only table skips this step.
    if (!impl->readOnly) {
      const int rc = impl->Flush();
      if (rc != e4ok) return ReplacementResult(impl, rc);
    }
    return ReplacementResult(impl, impl->MoveFiles(move, user, path, readOnly != 0));
  });
}

void TableSetReplaceHook(TableHandle *t, TableReplaceHook hook, void *user) {
  TableImpl *impl = Impl(t);
  if (!impl) return;
  // The hook stays set until the next call here or until the table is closed, so user must remain
  // valid that long.
  impl->replaceHook = hook;
  impl->replaceHookUser = user;
}

void TableSetWriteHook(TableHandle *t, TableWriteHook hook, void *user) {
  TableImpl *impl = Impl(t);
  if (!impl) return;
  impl->writeHook = hook;
  impl->writeHookUser = user;
}

// Returns 1 with the range of the field's values over the records not deleted. Returns 0, leaving
// both outputs untouched, when the field belongs to another table, no live record exists or
// something could not be read.
int TableNumberRange(TableHandle *t, FieldHandle *f, int32_t *lowest, int32_t *highest) {
  TableImpl *impl = Impl(t);
  if (!impl || !f || f->table != impl || !lowest || !highest) return 0;
  return GuardedValue<int>(impl->ctx, 0, [&] {
    if (impl->Flush() != e4ok) return 0;
    NumericIndex *index = impl->IndexOf(f->index);
    // Asked here because the index may rest on a failed read, and again after the scan, since
    // looking at the deletion marks reads records too.
    if (!index || impl->ReadTrouble() != e4ok) return 0;
    const auto clamp = [](double v) {
      // Both tests are negated so that NaN, for which every comparison is false, ends here instead
      // of reaching the cast, which is undefined for NaN and for values out of range. A value of
      // 3e9 gives 2147483647.
      if (!(v > -2147483648.0)) return std::numeric_limits<int32_t>::min();
      if (!(v < 2147483647.0)) return std::numeric_limits<int32_t>::max();
      return static_cast<int32_t>(v);
    };
    const auto live = [&](uint32_t n) { return impl->Record(n)[0] != kDeletedFlag; };
    bool any = false;
    double lo = 0, hi = 0;
    const auto take = [&](uint32_t n) {
      // Record numbers start at 1 and the values at 0, hence the shift.
      const double v = index->values[n - 1];
      if (!any || v < lo) lo = v;
      if (!any || v > hi) hi = v;
      any = true;
    };
    // The sorted records from either end up to the first that is not
    // deleted, and the records appended since the index was last sorted.
    const std::vector<uint32_t> &sorted = index->sorted;
    // The order makes the first live record from the front the lowest and the first from the back
    // the highest, so few records are read unless many at an end are deleted. With values 5, 2, 9,
    // 7, sorted records 2, 1, 3 and record 2 deleted, the front gives 5, the back gives 9, and
    // record 4 is looked at below.
    for (auto it = sorted.begin(); it != sorted.end(); ++it)
      if (live(*it)) {
        take(*it);
        break;
      }
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it)
      if (live(*it)) {
        take(*it);
        break;
      }
    // The sorted list covers records 1 to its own size, so the later ones start right after it.
    // They are in no order, and each live one has to be compared.
    for (size_t n = sorted.size() + 1; n <= index->values.size(); ++n)
      if (live(static_cast<uint32_t>(n))) take(static_cast<uint32_t>(n));
    if (impl->ReadTrouble() != e4ok || !any) return 0;
    *lowest = clamp(lo);
    *highest = clamp(hi);
    return 1;
  });
}

int TableWritable(TableHandle *t) {
  TableImpl *impl = Impl(t);
  return impl && !impl->readOnly ? 1 : 0;
}

int TableCompressMemo(TableHandle *t) {
  TableImpl *impl = Impl(t);
  if (!impl) return e4param;
  return Guarded(impl->ctx, [&] { return ReplacementResult(impl, impl->CompressMemo()); });
}

int TableWriteCompressed(TableHandle *t, const char *dbfPath, const char *dbtPath) {
  TableImpl *impl = Impl(t);
  if (!impl || !dbfPath || !dbtPath || !*dbfPath || !*dbtPath) return e4param;
  return Guarded(impl->ctx, [&] { return ReplacementResult(impl, impl->WriteCompressed(dbfPath, dbtPath)); });
}

int32_t TableUnreadableMemos(TableHandle *t) {
  TableImpl *impl = Impl(t);
  if (!impl) return 0;
  return GuardedValue<int32_t>(impl->ctx, 0, [&]() -> int32_t {
    if (impl->Flush() != e4ok) return 0;
    const uint32_t bad = impl->UnreadableMemos(true, nullptr);
    // A read failure makes the count meaningless, so it gives 0, as a failed flush does. A 0 alone
    // therefore does not prove that every memo can be read.
    return impl->ReadTrouble() == e4ok ? static_cast<int32_t>(bad) : 0;
  });
}

int TableMemoWastePercent(TableHandle *t) {
  TableImpl *impl = Impl(t);
  if (!impl) return -1;
  // -1 stands for failure because 0 is a valid percentage; the reason is left in the context.
  return GuardedValue<int>(impl->ctx, -1, [&] {
    int percent = 0;
    const int rc = impl->MemoWastePercent(&percent);
    Result(impl->ctx, rc);
    return rc == e4ok ? percent : -1;
  });
}

int TableMemoOwed(TableHandle *t) {
  TableImpl *impl = Impl(t);
  return impl && impl->memoOwed ? 1 : 0;
}

int TableSetScratch(TableHandle *t, int on) {
  TableImpl *impl = Impl(t);
  if (!impl) return e4param;
  impl->scratch = on != 0;
  return e4ok;
}

int TableVersion(TableHandle *t) {
  TableImpl *impl = Impl(t);
  return impl ? impl->header[0] : 0;
}

int TableLanguageDriver(TableHandle *t) {
  TableImpl *impl = Impl(t);
  return impl ? impl->header[kLanguageDriver] : 0;
}

int TableSetCodePage(TableHandle *t, int codePage) {
  TableImpl *impl = Impl(t);
  if (!impl) return e4param;
  // The table keeps a pointer to the map, not a copy, so the map must outlive the table.
  impl->cases = &CaseMapOf(CodePageByNumber(codePage));
  return e4ok;
}

int TableLastUpdate(TableHandle *t, int *year, int *month, int *day) {
  TableImpl *impl = Impl(t);
  if (!impl || !year || !month || !day) return e4param;
  // The year byte is split at 80: 99 gives 1999 and 80 gives 1980, while 24 and 124 both give
  // 2024.
  const int yy = impl->header[1], mm = impl->header[2], dd = impl->header[3];
  // Two conventions meet here: years since 1900, and years modulo 100.
  *year = yy < 80 ? 2000 + yy : 1900 + yy;
  *month = mm;
  *day = dd;
  // The outputs are already filled when the date is refused. The test covers the ranges alone, so
  // a 31 February passes.
  return mm >= 1 && mm <= 12 && dd >= 1 && dd <= 31 ? 0 : e4data;
}

uint64_t TableChangeCount(TableHandle *t) {
  TableImpl *impl = Impl(t);
  return impl ? impl->generation : 0;
}

int TableDamaged(TableHandle *t) {
  TableImpl *impl = Impl(t);
  return impl && impl->layout.damaged ? 1 : 0;
}

// Fields.

FieldHandle *TableFieldByName(TableHandle *t, const char *name) {
  TableImpl *impl = Impl(t);
  if (!impl || !name) return nullptr;
  // The first match wins if two fields share a name. The handle returned belongs to the table and
  // ends with it.
  for (auto &f : impl->fields)
    if (SameNameNoCase(f->def.name, name)) return f.get();
  SetError(impl->ctx, e4field);
  return nullptr;
}

FieldHandle *TableFieldByIndex(TableHandle *t, int index) {
  TableImpl *impl = Impl(t);
  // Indexes start at 0. Unlike a lookup by name, a bad index records no error, so a caller can
  // walk the fields until null comes back.
  if (!impl || index < 0 || index >= static_cast<int>(impl->fields.size())) return nullptr;
  return impl->fields[index].get();
}

const char *FieldName(FieldHandle *f) {
  return f ? f->def.name.c_str() : "";
}
char FieldType(FieldHandle *f) {
  return f ? f->def.type : 0;
}
int FieldLength(FieldHandle *f) {
  return f ? f->def.length : 0;
}
int FieldDecimals(FieldHandle *f) {
  return f ? f->def.decimals : 0;
}

int32_t FieldLong(FieldHandle *f) {
  if (!f) return 0;
  // Reads the record buffer, so a value assigned but not yet written is seen. Fields lie side by
  // side with no terminator, which is why the length is passed along.
  const char *p = reinterpret_cast<const char *>(f->table->cur.data()) + f->def.offset;
  int64_t v = ParseLong(p, f->def.length);
  // A wide field can hold more than 32 bits; such a value is held at the nearest limit instead of
  // wrapping, so 9999999999 reads as 2147483647.
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

int FieldInt(FieldHandle *f) {
  return static_cast<int>(FieldLong(f));
}

const char *FieldString(FieldHandle *f) {
  if (!f) return "";
  return GuardedValue<const char *>(ContextOf(f), "", [&] {
    const char *p = reinterpret_cast<const char *>(f->table->cur.data()) + f->def.offset;
    // The copy supplies the terminator the record lacks and keeps the padding spaces. It lives in
    // the field, so the pointer is good until the next FieldString on the same field.
    f->text.assign(p, f->def.length);
    return f->text.c_str();
  });
}

static void AssignLong(FieldHandle *f, int32_t value) {
  if (!Writable(f)) return;
  if (f->def.type == 'M') {
    char buf[16];
    // The cast matches %ld whatever type int32_t is. The longest text, -2147483648, takes 11
    // characters and a terminator, so 16 bytes are enough.
    std::snprintf(buf, sizeof buf, "%ld", static_cast<long>(value));
    MemoAssign(f, buf);
    return;
  }
  if (f->def.type == 'N' || f->def.type == 'F') {
    StoreNumber(f, value);
    return;
  }
  char buf[16];
  int n = std::snprintf(buf, sizeof buf, "%ld", static_cast<long>(value));
  // Character fields take the digits from the left, padded by StoreBytes; the remaining types get
  // the number laid out by FormatNumber without decimals.
  if (f->def.type == 'C') {
    StoreBytes(f, buf, n);
  } else {
    std::string text = FormatNumber(value, f->def.length, 0);
    StoreBytes(f, text.data(), text.size());
  }
}

void FieldAssignLong(FieldHandle *f, int32_t value) {
  // The 0 is there because the guard wants a value; it is dropped, and the function itself reports
  // nothing to its caller.
  GuardedValue<int>(ContextOf(f), 0, [&] {
    AssignLong(f, value);
    return 0;
  });
}

void FieldAssignInt(FieldHandle *f, int value) {
  FieldAssignLong(f, value);
}

static void AssignString(FieldHandle *f, const char *value) {
  if (!Writable(f)) return;
  if (!value) value = "";
  if (f->def.type == 'M') {
    MemoAssign(f, value);
    return;
  }
  if (f->def.type == 'N' || f->def.type == 'F') {
    // Numbers are stored right-aligned; text too wide is shown as overflow
    // rather than cut, so a wrong value is never stored silently.
    std::string s(value);
    // Only spaces are trimmed, and the text is not checked to be a number. In a field of 5, " 42 "
    // is stored as three spaces and 42, "123456" as five overflow marks, and an empty or blank
    // text as five spaces.
    size_t b = s.find_first_not_of(' ');
    size_t e = s.find_last_not_of(' ');
    s = b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
    const size_t w = f->def.length;
    if (s.size() > w)
      s.assign(w, kNumberOverflow);
    else
      s.insert(0, w - s.size(), ' ');
    StoreBytes(f, s.data(), s.size());
    return;
  }
  StoreBytes(f, value, std::strlen(value));
}

void FieldAssignString(FieldHandle *f, const char *value) {
  GuardedValue<int>(ContextOf(f), 0, [&] {
    AssignString(f, value);
    return 0;
  });
}

// Memo fields.

uint32_t MemoLength(FieldHandle *f) {
  if (!f) return 0;
  // For other field types the length is the full width, padding included, which matches the text
  // MemoString returns for them.
  if (f->def.type != 'M') return static_cast<uint32_t>(f->def.length);
  return GuardedValue<uint32_t>(ContextOf(f), 0,
                                [&] { return static_cast<uint32_t>(f->table->CurrentMemo(f).size()); });
}

const char *MemoString(FieldHandle *f) {
  if (!f) return "";
  if (f->def.type != 'M') return FieldString(f);
  // A memo may hold zero bytes, so its end is to be taken from MemoLength and not from the
  // terminator.
  return GuardedValue<const char *>(ContextOf(f), "", [&] { return f->table->CurrentMemo(f).c_str(); });
}

const char *MemoData(FieldHandle *f) {
  return MemoString(f);
}

int MemoAssign(FieldHandle *f, const char *text) {
  if (!text) text = "";
  // The length is taken up to the first zero byte; data that may contain zero bytes goes to
  // MemoAssignBytes directly.
  return MemoAssignBytes(f, text, static_cast<uint32_t>(std::strlen(text)));
}

int MemoAssignBytes(FieldHandle *f, const char *data, uint32_t length) {
  // A null pointer is accepted with length 0 and means an empty text.
  if (!Writable(f) || (!data && length)) return e4param;
  TableImpl *t = f->table;
  return Guarded(t->ctx, [&] {
    // Copied at once, so the caller may free or reuse its buffer as soon as the call returns.
    const std::string text(data ? data : "", length);
    if (f->def.type != 'M') {
      FieldAssignString(f, text.c_str());
      return Result(t->ctx, e4ok);
    }
    // This limit and the check after it come before any field state is touched, so a refused text
    // leaves the old memo in place.
    if (text.size() > MemoFile::kMaxMemo) return Result(t->ctx, e4param);
    // A dBASE III memo ends at its first 0x1A, so a text holding one would
    // come back cut: it is refused whole instead.
    if (t->layout.memo == MemoKind::kDbase3 &&
        text.find(static_cast<char>(kEndOfFile)) != std::string::npos) {
      Result(t->ctx, e4value);
      if (t->ctx && t->ctx->state)
        t->ctx->state->errorText =
            "the text holds the byte 0x1A, which would end it in this dBASE III memo file";
      return static_cast<int>(e4value);
    }
    // Nothing is written yet: the text waits in the field, marked pending, and the changed flag
    // makes the record due for the next flush.
    f->memoText = text;
    f->memoPending = true;
    f->memoLoaded = true;
    t->changed = true;
    return Result(t->ctx, e4ok);
  });
}

// Raw files.

int FileOpen(FileBlock *b, EngineContext *ctx, const char *path, int readOnly) {
  if (!b) return e4param;
  // The block is set up before anything can fail, so after a failed open fp is null, FileRead
  // gives 0 and FileClose gives e4param.
  b->code_base = ctx;
  b->error = 0;
  b->fp = nullptr;
  if (!path || !*path) return Result(ctx, e4param);
  // Through the engine's file layer: a folder, FIFO or device is refused
  // without waiting on it.
  std::unique_ptr<RawFile> file(new RawFile);
  if (!file->Open(path, readOnly != 0)) {
    Result(ctx, e4open);
    if (ctx && ctx->state) ctx->state->errorText = file->Problem();
    return e4open;
  }
  // From here the block owns the file, and FileClose has to be called to delete it.
  b->fp = file.release();
  return Result(ctx, e4ok);
}

int FileCreate(FileBlock *b, EngineContext *ctx, const char *path, int safety) {
  if (!b) return e4param;
  b->code_base = ctx;
  b->error = 0;
  b->fp = nullptr;
  if (!path || !*path) return Result(ctx, e4param);
  // With safety set, an existing file is an error and stays untouched; without it, Create replaces
  // a plain file of that name.
  if (safety && FileExists(path)) return Result(ctx, e4create);
  // Made as a new file, never written through what the name held: a link
  // planted there is not followed to another file.
  std::unique_ptr<RawFile> file(new RawFile);
  if (!file->Create(path)) {
    Result(ctx, e4create);
    if (ctx && ctx->state) ctx->state->errorText = file->Problem();
    return e4create;
  }
  b->fp = file.release();
  return Result(ctx, e4ok);
}

uint32_t FileRead(FileBlock *b, int32_t position, void *buffer, uint32_t count) {
  // A 0 means bad arguments as well as a position past the end, and no error is recorded for
  // either. Fewer bytes than asked for is a normal answer near the end of the file.
  if (!b || !b->fp || !buffer || position < 0) return 0;
  return static_cast<uint32_t>(
      static_cast<RawFile *>(b->fp)->ReadAt(static_cast<uint64_t>(position), buffer, count));
}

int FileWrite(FileBlock *b, int32_t position, const void *buffer, uint32_t count) {
  if (!b || !b->fp || (!buffer && count) || position < 0) return e4param;
  RawFile *file = static_cast<RawFile *>(b->fp);
  if (!file->WriteAt(static_cast<uint64_t>(position), buffer, count)) {
    // Kept in the block until it is opened or created again: a later good write resets the
    // context's error but not this one, so a caller can make many writes and check once.
    b->error = e4write;
    Result(b->code_base, e4write);
    if (b->code_base && b->code_base->state) b->code_base->state->errorText = file->Problem();
    return e4write;
  }
  return Result(b->code_base, e4ok);
}

int FileClose(FileBlock *b) {
  if (!b || !b->fp) return e4param;
  RawFile *file = static_cast<RawFile *>(b->fp);
  file->Close();
  delete file;
  // Clearing the pointer makes a second close return e4param instead of deleting the file twice.
  b->fp = nullptr;
  return Result(b->code_base, e4ok);
}
