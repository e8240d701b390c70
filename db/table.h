// Internal state of an open table, its fields and its numeric indexes.
// The public operations in engine.h are thin wrappers over TableImpl.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "db/codepage.h"
#include "db/dbf_header.h"
#include "db/dbf_io.h"
#include "db/engine.h"
#include "db/memo_file.h"
#include "db/pair_replace.h"

struct TableImpl;
class NewDbf;

struct FieldHandle {
  TableImpl *table = nullptr;
  int index = 0;
  DbfField def;
  std::string text;  // what FieldString last returned
  // Memo fields: the text of the current record, read on first use, and a
  // text assigned but not yet written.
  bool memoLoaded = false;
  std::string memoText;
  bool memoPending = false;
};

// Record numbers of every record by the value of one numeric field, kept up
// to date on every write so a lookup of "FIELD = n" costs a binary search.
// Twelve bytes a record in two arrays (a hash of lists took some fifty, and
// a million allocations to build and to free): the values by record, and
// the records 1 .. sorted.size() in the order of their values, ties in
// record order.  Records appended after those are looked at one by one
// until there are enough of them to merge in.  The values are those of
// fields of a few digits, never NaN.
struct NumericIndex {
  std::vector<double> values;    // by record number - 1
  std::vector<uint32_t> sorted;  // records 1 .. sorted.size(), by value

  // Made for values (by record number - 1).
  void Build(std::vector<double> values);
  // The records whose value is v, in record order.
  void Find(double v, std::vector<uint32_t> *out) const;
  // Record values.size() + 1 appended with value v.
  void Append(double v);
  // Record n (1 .. values.size()) now has value v.
  void Change(uint32_t n, double v);
  // After a pack: record n is now renumbered[n] (0: removed), the records
  // keeping their order; kept records are left.
  void Renumber(const std::vector<uint32_t> &renumbered, uint32_t kept);

 private:
  void MergeAppended();
};

struct QueryImpl;

// The sort orders built over a table, kept for the next query with the
// same key (query.cpp).
struct OrderCache;

struct EngineState {
  std::vector<TableImpl *> tables;
  std::vector<QueryImpl *> orphans;   // queries whose table was closed
  std::string errorText;              // see EngineErrorText
  EngineProgress progress = nullptr;  // see EngineSetProgress
  void *progressUser = nullptr;
};

struct TableImpl {
  EngineContext *ctx = nullptr;
  TableHandle handle{};
  std::string dbfPath, dbtPath;
  RawFile dbf;
  MemoFile memo;
  DbfLayout layout;
  std::vector<uint8_t> header;  // the header bytes as read or written
  // The letter cases of the text for UPPER and LOWER (TableSetCodePage);
  // null: those of the code page byte 29 names.
  const CaseMap *cases = nullptr;
  bool readOnly = false;
  // The table's own replacements (pack, memo compression) push nothing to
  // the disk (TableSetScratch).
  bool scratch = false;
  // Asked, once, before the first write of a table that is read-only (see
  // TableSetWriteHook); it may make the table writable.
  TableWriteHook writeHook = nullptr;
  void *writeHookUser = nullptr;
  // Asked before each replacement of the table's own files (TableSetReplaceHook).
  TableReplaceHook replaceHook = nullptr;
  void *replaceHookUser = nullptr;
  // Whether the table may be written now: asks the write hook first.
  bool Writable();
  std::string failure;  // why the last open or create failed, when known

  // Records are read through views of the .dbf (dbfWindows) and never held
  // in memory whole: only records rewritten since the table was opened
  // (edited, looked up by record number) and records bulk appending has not
  // written yet (held) are.  The part of the file the views show is settled:
  // the engine writes nothing below its end but the records it keeps in
  // edited.
  FileWindows dbfWindows;
  std::unordered_map<uint32_t, size_t> editedAt;  // record number -> offset in edited
  std::vector<uint8_t> edited;
  std::vector<uint8_t> held;     // records onDisk + 1 .. count
  std::vector<uint8_t> missing;  // what a record that cannot be read reads as
  bool readFailed = false;
  uint32_t count = 0;
  // Bulk appending: records from onDisk + 1 to count, and their memos, are
  // held in memory until WriteBulk.
  bool bulk = false;
  uint32_t onDisk = 0;
  // The table as bulk appending found it, for BulkUndo.
  struct BulkStart {
    uint32_t count = 0;
    std::vector<uint8_t> header;
    uint64_t dbfSize = 0, memoSize = 0;
    uint8_t memoHead[4] = {0, 0, 0, 0};
  } bulkStart;

  std::vector<uint8_t> cur;  // the current record being read or edited
  bool changed = false;
  bool appending = false;
  uint32_t recno = 0;        // 0: none (or appending)
  bool headerDated = false;  // today's date written in this session
  // The end-of-file byte is known to follow the records written (it was
  // written in this session; a table of another tool may lack it).
  bool endWritten = false;

  // Moved on by every change of the data, and set when the table is opened
  // or created, from one clock for every table of the process: no two
  // tables, nor two opens of one file, share a value.
  uint64_t generation = 0;
  std::vector<std::unique_ptr<FieldHandle>> fields;
  std::unordered_map<int, std::unique_ptr<NumericIndex>> indexes;
  std::vector<QueryImpl *> queries;
  // Every record in key order, for the last few sort keys used; a change of
  // a record is noted and mended at the next build, any other change of the
  // table (a pack, a rewrite) makes them stale.
  std::shared_ptr<OrderCache> orders;

  // Opening and creating.  Return 0 or a negative EngineError.
  int Open(const std::string &path);
  int Create(const std::string &path, const FieldDescriptor *descriptors);
  void CloseFiles();

  // Record n (1 .. count) as stored, valid until the next call of Record or
  // a change of the table.  A record that cannot be read reads as zeros and
  // ReadTrouble tells why.
  const uint8_t *Record(uint32_t n) {
    const size_t rl = layout.recordLength;
    if (n > onDisk) return held.data() + size_t(n - onDisk - 1) * rl;
    if (!editedAt.empty()) {
      auto it = editedAt.find(n);
      if (it != editedAt.end()) return edited.data() + it->second;
    }
    const uint8_t *p = dbfWindows.At(layout.headerLength + uint64_t(n - 1) * rl, rl, Settled());
    return p ? p : Missing();
  }
  uint64_t Settled() const { return layout.headerLength + uint64_t(onDisk) * layout.recordLength; }
  // Records first .. first + *n - 1 as stored, side by side, for a pass
  // over many: *n is cut to those that lie in one view (at least one).
  // Null when they cannot be had so (records held or edited in memory, a
  // read that failed): the caller then asks Record for each.  Valid until
  // the next call of Record or StoredRun.
  const uint8_t *StoredRun(uint32_t first, uint32_t *n) {
    const size_t rl = layout.recordLength;
    if (first < 1 || first > onDisk || !editedAt.empty() || *n == 0) return nullptr;
    uint32_t k = std::min<uint32_t>(*n, onDisk - first + 1);
    k = std::max<uint32_t>(1, std::min<uint32_t>(k, static_cast<uint32_t>(FileWindows::kReach / rl)));
    const uint8_t *p = dbfWindows.At(layout.headerLength + uint64_t(first - 1) * rl, k * rl, Settled());
    if (p) *n = k;
    return p;
  }
  // e4changed when another program cut the .dbf or the .dbt shorter while
  // it was read (the engine's error text then names the file), e4read when
  // a record could not be read; else 0.
  int ReadTrouble();

  // Moving.  Go flushes a changed current record first.
  int Go(uint32_t n);
  // Writes the edited current record, and what bulk appending holds.
  int Flush();
  int AppendStart(bool copyMemos);
  // Writes the records and memos bulk appending holds: memos, records with
  // the end-of-file byte, then the header's count.  On failure they are
  // dropped and the files are as they were before them.
  int WriteBulk();
  int SetBulk(bool on);
  int BulkUndo();
  int Append();
  void Blank();
  int Pack();
  int CompressMemo();
  // Goes on with the pair of path, a copy of the table's own files made by
  // the caller, in their place, opened for writing (TableMoveToCopy).
  int MoveToCopy(const std::string &path);
  // TableMoveFiles.
  int MoveFiles(TableFileMove move, void *user, const std::string &path, bool openReadOnly);
  // Writes the table, with its memo file compressed, to the new files dbfOut
  // and dbtOut, leaving its own files as they are.  Both are complete (not
  // yet pushed to the disk) on e4ok, removed otherwise.
  int WriteCompressed(const std::string &dbfOut, const std::string &dbtOut);
  // WriteCompressed for a dBASE IV memo file: the blocks of the memos in
  // use are copied as they stand, in long runs, a few megabytes a read.
  int CopyMemoRuns(NewDbf *out, RawFile *dbtOut);
  // How many memo references of the records (those not marked deleted
  // only, when keptOnly) cannot be read; first names the first of them.
  // With live, the same pass adds up the blocks the memos of every record
  // (marked ones too) take, as MemoBlocksOf does.
  uint32_t UnreadableMemos(bool keptOnly, std::string *first, uint64_t *live = nullptr);
  int MemoWastePercent(int *percent);
  // Blocks of the memo file no record refers to; -1 until first asked (or
  // worked out by the check before a pack, which reads the same headers).
  int64_t wasteBlocks = -1;
  // wasteBlocks from the blocks the records' memos take.
  void SetWasteFromLive(uint64_t live);
  bool memoOwed = false;  // see TableMemoOwed
  // The memo blocks record refers to.
  int64_t MemoBlocksOf(const uint8_t *record);

  // Memo access by the stored reference of a record.
  int ReadMemo(const uint8_t *record, const DbfField &f, std::string *out);
  std::string &CurrentMemo(FieldHandle *f);

  NumericIndex *IndexOf(int fieldIndex);

 private:
  int Begin(const std::string &path);
  // Refuses a replacement (with failure set) that would meet memos it
  // cannot read or a name of the pair that is no file, before it writes.
  int CheckBeforeReplacing(bool keptOnly);
  // Hides bytes after the counted records behind an end-of-file byte.
  int HideUncountedRecords();
  void MakeFields();
  int OpenMemo(bool *readOnlyAfter);
  int FlushRecord();
  void DropBulk();
  int WriteHeaderCount(uint32_t n);  // with today's date
  // Writes bytes (records, then the end-of-file byte) at pos, where the
  // end-of-file byte stands, so that no reader sees part of them.
  int WriteBehindEnd(uint64_t pos, const std::vector<uint8_t> &bytes);
  int WritePendingMemos();
  void ResetFieldState();
  void IndexUpdate(uint32_t n, const uint8_t *oldRecord, const uint8_t *newRecord);
  const uint8_t *Missing();
  void KeepRecord(uint32_t n, const uint8_t *record);
  void ForgetRecords();
  std::vector<uint8_t> NewHeader(uint32_t newCount) const;
  int ReplaceTable(const std::vector<uint8_t> &head, const std::string &newDbt);
};

// Text helpers shared by the field operations.
// Parses the leading number of an N, F or C field's bytes (blanks ignored).
int64_t ParseLong(const char *p, size_t n);
// Right-aligned number text of exactly width bytes; '*' fill when it does
// not fit.
std::string FormatNumber(double value, int width, int decimals);
// The block number a memo field's bytes refer to: 0 for none, -1 when the
// bytes are not a number.
int64_t MemoBlockOf(const uint8_t *p, size_t n);
// Writes block right-aligned into a memo field's width bytes at p (blanks
// for block 0); false when the number does not fit.
bool PutMemoBlock(uint8_t *p, size_t width, uint32_t block);

void SetError(EngineContext *ctx, int code);

// Reports done of total to the context's progress function, when it has
// one and tick (the records a pass has looked at) is a multiple of
// kProgressStep; true when that asks to stop.
constexpr uint32_t kProgressStep = 4096;
bool ProgressStops(EngineContext *ctx, uint32_t tick, uint32_t done, uint32_t total);

// The next value of the clock behind TableImpl::generation.
uint64_t NextChange();
// The value the next NextChange will give.
uint64_t UpcomingChange();

// Notes that record n of the table was changed or appended (called before
// the table's generation moves on for that change).
void OrdersNoteChange(TableImpl *t, uint32_t n);
// After a rewrite of the table that moved its generation on from `before`:
// record n is now record renumbered[n] (0: removed), or, with renumbered
// empty, every record kept its number and its key.  Kept orders that stood
// for `before` follow.
void OrdersRenumber(TableImpl *t, uint64_t before, const std::vector<uint32_t> &renumbered);

// Out of memory is met in one place, the engine's public operations: a
// failure to get memory ends the operation there with e4memory, and no
// exception leaves the engine.
template <typename Body>
int Guarded(EngineContext *ctx, Body body) {
  try {
    return body();
  } catch (const std::bad_alloc &) {
    SetError(ctx, e4memory);
    return e4memory;
  }
}

template <typename T, typename Body>
T GuardedValue(EngineContext *ctx, T onMemory, Body body) {
  try {
    return body();
  } catch (const std::bad_alloc &) {
    SetError(ctx, e4memory);
    return onMemory;
  }
}

// Records the last build of a query looked at (diagnostics and tests: a
// lookup through a numeric index looks only at the matching records).
uint32_t QueryRecordsExamined(QueryHandle *q);
