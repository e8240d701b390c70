#include "db/table.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "db/expr.h"
#include "db/table_paths.h"

void SetError(EngineContext *ctx, int code) {
  if (!ctx) return;
  ctx->error_code = code;
  if (ctx->state) ctx->state->errorText.clear();
}

int64_t ParseLong(const char *p, size_t n) {
  size_t i = 0;
  while (i < n && (p[i] == ' ' || p[i] == '\0')) ++i;
  bool negative = false;
  if (i < n && (p[i] == '-' || p[i] == '+')) {
    negative = p[i] == '-';
    ++i;
  }
  int64_t v = 0;
  while (i < n && p[i] >= '0' && p[i] <= '9') {
    if (v < (int64_t(1) << 56)) v = v * 10 + (p[i] - '0');
    ++i;
  }
  return negative ? -v : v;
}

std::string FormatNumber(double value, int width, int decimals) {
  if (width <= 0) return std::string();
  if (decimals < 0) decimals = 0;
  if (!std::isfinite(value)) return std::string(width, kNumberOverflow);
  char buf[400];
  int n = std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, value);
  if (n < 0 || n > width) return std::string(width, kNumberOverflow);
  return std::string(buf, n);
}

bool PutMemoBlock(uint8_t *p, size_t width, uint32_t block) {
  std::memset(p, ' ', width);
  if (block == 0) return true;
  char digits[16];
  const int n = std::snprintf(digits, sizeof digits, "%u", block);
  if (n <= 0 || static_cast<size_t>(n) > width) return false;
  std::memcpy(p + width - n, digits, n);
  return true;
}

int64_t MemoBlockOf(const uint8_t *p, size_t n) {
  size_t b = 0, e = n;
  while (b < e && (p[b] == ' ' || p[b] == 0)) ++b;
  while (e > b && (p[e - 1] == ' ' || p[e - 1] == 0)) --e;
  if (b == e) return 0;
  int64_t v = 0;
  for (size_t i = b; i < e; ++i) {
    if (p[i] < '0' || p[i] > '9') return -1;
    v = v * 10 + (p[i] - '0');
    if (v > 0xFFFFFFFFll) return -1;
  }
  return v;
}

// What opening and creating share: the paths, and a replacement of the pair
// that a killed process left unfinished brought to an end first.
uint64_t NextChange() {
  static std::atomic<uint64_t> clock{0};
  return ++clock;
}

int TableImpl::Begin(const std::string &path) {
  generation = NextChange();
  dbfPath = WithDbfExtension(path);
  readOnly = ctx && ctx->readOnly;
  failure.clear();
  if (!RecoverPair(dbfPath, &failure)) return e4open;
  return e4ok;
}

int TableImpl::Open(const std::string &path) {
  int rc = Begin(path);
  if (rc != e4ok) return rc;
  if (!dbf.Open(dbfPath, readOnly)) {
    // A file we may not write is still worth reading.
    if (readOnly || !dbf.Open(dbfPath, true)) {
      failure = dbf.Problem();
      return e4open;
    }
    readOnly = true;
  }
  const uint64_t size = dbf.Size();
  uint8_t prefix[kDbfPrefix];
  if (!dbf.ReadExact(0, prefix, sizeof prefix)) return e4data;
  if (const char *kind = ForeignTableKind(prefix[0])) {
    failure = std::string(kind) + ", which Quipworks does not read";
    return e4data;
  }
  const uint16_t hl = GetLE16(prefix + 8);
  if (hl < kDbfPrefix || hl > size) return e4data;
  header.resize(hl);
  if (!dbf.ReadExact(0, header.data(), hl)) return e4read;
  rc = ParseDbfHeader(header.data(), header.size(), size, &layout);
  if (rc != e4ok) return rc;
  count = layout.count;
  onDisk = count;

  if (layout.memo != MemoKind::kNone) {
    dbtPath = MemoPathOf(dbfPath, ExtensionIsUpper(dbfPath));
    if (!FileExists(dbtPath)) {
      std::string other = MemoPathOf(dbfPath, !ExtensionIsUpper(dbfPath));
      if (FileExists(other)) dbtPath = other;
    }
    const std::string kind = NotAFile(dbtPath);
    if (!kind.empty()) {
      failure = dbtPath + " is " + kind + ", not a file";
      return e4memo;
    }
    if (memo.Open(dbtPath, readOnly, layout.memo) != e4ok) {
      if (readOnly || memo.Open(dbtPath, true, layout.memo) != e4ok) return e4memo;
      readOnly = true;
    }
  }
  if (!readOnly) {
    rc = HideUncountedRecords();
    if (rc != e4ok) return rc;
  }
  MakeFields();
  return e4ok;
}

int TableImpl::HideUncountedRecords() {
  // A load killed before it counted its last records in the header leaves
  // them behind the counted ones: readers that trust the count (ours,
  // DBD::XBase) do not see them, dbfread, which reads up to an end-of-file
  // byte, does.  The first writing open puts that byte where the counted
  // records end, so that every reader sees the same records.
  const uint64_t end = layout.headerLength + uint64_t(count) * layout.recordLength;
  uint8_t next = kEndOfFile;
  if (dbf.Size() <= end || !dbf.ReadExact(end, &next, 1)) return e4ok;
  if (next == kEndOfFile) {
    endWritten = true;
    return e4ok;
  }
  if (!dbf.WriteAt(end, &kEndOfFile, 1)) {
    failure = dbf.Problem();
    return e4write;
  }
  endWritten = true;
  return e4ok;
}

int TableImpl::Create(const std::string &path, const FieldDescriptor *descriptors) {
  int rc = Begin(path);
  if (rc != e4ok) return rc;
  rc = LayoutFromDescriptors(descriptors, &layout);
  if (rc != e4ok) return rc;
  if (ctx && ctx->safety && FileExists(dbfPath)) return e4create;
  if (layout.memo != MemoKind::kNone) dbtPath = MemoPathOf(dbfPath, ExtensionIsUpper(dbfPath));
  if (!CheckPairNames(dbfPath, dbtPath, &failure)) return e4create;
  // A pair that cannot be replaced (a read-only file) is refused before
  // anything is written.
  for (const std::string *p : {&dbfPath, &dbtPath}) {
    RawFile probe;
    if (!p->empty() && FileExists(*p) && !probe.Open(*p, false)) return e4create;
  }
  // Both new files are written beside the old ones and take their places
  // together, so an old table stays whole until the new one is.
  const std::string newDbt = dbtPath.empty() ? std::string() : PairNewPath(dbtPath);
  if (!newDbt.empty()) {
    MemoFile fresh;
    rc = fresh.Create(newDbt, TableBaseName(dbfPath), MemoKind::kDbase4);
    if (rc != e4ok) failure = fresh.Problem();
    fresh.Close();
    if (rc != e4ok) {
      RemoveFile(newDbt);
      return rc;
    }
  }
  std::vector<uint8_t> head;
  rc = WriteNewDbf({}, 0, &head);
  if (rc != e4ok) {
    if (!newDbt.empty()) RemoveFile(newDbt);
    return rc;
  }
  rc = ReplaceTable(head, newDbt);
  if (rc != e4ok) return rc;
  count = 0;
  onDisk = 0;
  loaded = true;
  MakeFields();
  return e4ok;
}

// One handle per field of the layout, and a blank current record.
void TableImpl::MakeFields() {
  for (size_t i = 0; i < layout.fields.size(); ++i) {
    auto f = std::make_unique<FieldHandle>();
    f->table = this;
    f->index = static_cast<int>(i);
    f->def = layout.fields[i];
    fields.push_back(std::move(f));
  }
  cur.assign(layout.recordLength, ' ');
}

void TableImpl::CloseFiles() {
  dbf.Close();
  memo.Close();
}

int TableImpl::EnsureLoaded() {
  if (loaded) return e4ok;
  const size_t bytes = size_t(count) * layout.recordLength;
  // A table that is only read is looked at in place; one that changes keeps
  // its records in memory, written through.
  if (readOnly && bytes > 0 && view.Map(dbfPath, layout.headerLength + uint64_t(bytes))) {
    loaded = true;
    return e4ok;
  }
  records.resize(bytes);
  if (!dbf.ReadExact(layout.headerLength, records.data(), bytes)) {
    records.clear();
    return e4read;
  }
  loaded = true;
  return e4ok;
}

void TableImpl::ResetFieldState() {
  for (auto &f : fields) {
    f->memoLoaded = false;
    f->memoPending = false;
    f->memoText.clear();
  }
}

int TableImpl::Go(uint32_t n) {
  int rc = Flush();
  if (rc != e4ok) return rc;
  rc = EnsureLoaded();
  if (rc != e4ok) return rc;
  if (n < 1 || n > count) return e4record;
  appending = false;
  std::memcpy(cur.data(), Record(n), layout.recordLength);
  recno = n;
  handle.rec_num = static_cast<int32_t>(n);
  changed = false;
  ResetFieldState();
  return e4ok;
}

int TableImpl::ReadMemo(const uint8_t *record, const DbfField &f, std::string *out) {
  out->clear();
  int64_t block = MemoBlockOf(record + f.offset, f.length);
  if (block == 0) return e4ok;
  if (block < 0 || !memo.IsOpen()) return e4memo;
  return memo.Read(static_cast<uint32_t>(block), out);
}

std::string &TableImpl::CurrentMemo(FieldHandle *f) {
  if (!f->memoLoaded && !f->memoPending) {
    int rc = ReadMemo(cur.data(), f->def, &f->memoText);
    if (rc != e4ok) SetError(ctx, rc);
    f->memoLoaded = true;
  }
  return f->memoText;
}

int TableImpl::WritePendingMemos() {
  // Every new text of the record goes to the memo file in one write.
  std::vector<FieldHandle *> pending;
  std::vector<const std::string *> texts;
  for (auto &f : fields) {
    if (f->def.type != 'M' || !f->memoPending) continue;
    pending.push_back(f.get());
    if (!f->memoText.empty()) texts.push_back(&f->memoText);
  }
  if (pending.empty()) return e4ok;
  std::vector<uint32_t> blocks(texts.size());
  if (!texts.empty()) {
    if (!memo.IsOpen()) return e4memo;
    int rc = memo.Append(texts, blocks.data());
    if (rc != e4ok) return rc;
  }
  size_t next = 0;
  for (FieldHandle *f : pending) {
    const uint32_t block = f->memoText.empty() ? 0 : blocks[next++];
    if (!PutMemoBlock(cur.data() + f->def.offset, f->def.length, block)) return e4memo;
  }
  for (FieldHandle *f : pending) {
    f->memoPending = false;
    f->memoLoaded = true;
  }
  return e4ok;
}

int TableImpl::WriteHeaderCount(uint32_t n) {
  if (!headerDated && header[kProductionIndexFlag] != 0) {
    // The flags that tell dBASE to trust a production index are cleared with
    // the first change.
    std::vector<uint8_t> cleared = header;
    ClearIndexFlags(&cleared, layout.fields.size());
    if (!dbf.WriteAt(0, cleared.data(), cleared.size())) return e4write;
    header.swap(cleared);
  }
  uint8_t bytes[7];
  TodayBytes(bytes);
  PutLE32(bytes + 3, n);
  if (!dbf.WriteAt(1, bytes, sizeof bytes)) return e4write;
  std::memcpy(header.data() + 1, bytes, sizeof bytes);
  headerDated = true;
  return e4ok;
}

NumericIndex *TableImpl::IndexOf(int fieldIndex) {
  auto it = indexes.find(fieldIndex);
  if (it != indexes.end()) return it->second.get();
  if (EnsureLoaded() != e4ok) return nullptr;
  const DbfField &f = layout.fields[fieldIndex];
  auto index = std::make_unique<NumericIndex>();
  index->values.resize(count);
  for (uint32_t n = 1; n <= count; ++n) {
    double v =
        ExprParseNumber(std::string_view(reinterpret_cast<const char *>(Record(n)) + f.offset, f.length));
    index->values[n - 1] = v;
    index->byValue[v].push_back(n);
  }
  NumericIndex *raw = index.get();
  indexes[fieldIndex] = std::move(index);
  return raw;
}

void TableImpl::IndexUpdate(uint32_t n, const uint8_t *oldRecord, const uint8_t *newRecord) {
  for (auto &entry : indexes) {
    const DbfField &f = layout.fields[entry.first];
    NumericIndex &index = *entry.second;
    double v =
        ExprParseNumber(std::string_view(reinterpret_cast<const char *>(newRecord) + f.offset, f.length));
    if (!oldRecord) {  // appended: the highest record number so far
      index.values.push_back(v);
      index.byValue[v].push_back(n);
      continue;
    }
    double old = index.values[n - 1];
    if (old == v) continue;
    std::vector<uint32_t> &from = index.byValue[old];
    auto it = std::lower_bound(from.begin(), from.end(), n);
    if (it != from.end() && *it == n) from.erase(it);
    if (from.empty()) index.byValue.erase(old);
    std::vector<uint32_t> &to = index.byValue[v];
    to.insert(std::lower_bound(to.begin(), to.end(), n), n);
    index.values[n - 1] = v;
  }
}

int TableImpl::Flush() {
  int rc = FlushRecord();
  if (rc != e4ok) return rc;
  return WriteBulk();
}

int TableImpl::SetBulk(bool on) {
  int rc = WriteBulk();
  bulk = on && !readOnly;
  memo.Gather(bulk);
  return rc;
}

int TableImpl::WriteBulk() {
  if (onDisk >= count) return e4ok;
  // What the memo file held before this batch: memos whose records do not
  // reach the table are cut off again, not left to grow the file.
  const uint64_t memoSize = memo.IsOpen() ? memo.Size() : 0;
  int rc = memo.IsOpen() ? memo.WriteGathered() : e4ok;
  if (rc != e4ok) failure = memo.Problem();
  const uint64_t pos = layout.headerLength + uint64_t(onDisk) * layout.recordLength;
  const uint8_t eof = kEndOfFile;
  if (rc == e4ok) {
    const size_t from = size_t(onDisk) * layout.recordLength, to = size_t(count) * layout.recordLength;
    std::vector<uint8_t> bytes(to - from + 1);
    std::memcpy(bytes.data(), records.data() + from, to - from);
    bytes.back() = kEndOfFile;
    rc = WriteBehindEnd(pos, bytes);
    if (rc == e4ok) rc = WriteHeaderCount(count);
    if (rc != e4ok) failure = dbf.Problem();
  }
  if (rc != e4ok) {
    dbf.WriteAt(pos, &eof, 1);
    if (memo.IsOpen()) memo.Rewind(memoSize);
    DropBulk();
    return rc;
  }
  onDisk = count;
  return e4ok;
}

int TableImpl::WriteBehindEnd(uint64_t pos, const std::vector<uint8_t> &bytes) {
  // Until the last step the end-of-file byte stays where the new records
  // start, so a reader that reads up to it (dbfread, which ignores the
  // header's count) sees none of them; and one write cut short (a full
  // disk, the process killed in the middle of it) leaves only bytes behind
  // that byte.  The first byte, the first new record's flag, then puts the
  // records, all of them whole, in front of the end.
  if (!endWritten && !dbf.WriteAt(pos, &kEndOfFile, 1)) return e4write;
  endWritten = true;
  if (!dbf.WriteAt(pos + 1, bytes.data() + 1, bytes.size() - 1)) return e4write;
  return dbf.WriteAt(pos, bytes.data(), 1) ? e4ok : e4write;
}

void TableImpl::DropBulk() {
  memo.DropGathered();
  count = onDisk;
  records.resize(size_t(count) * layout.recordLength);
  indexes.clear();
  generation = NextChange();
  if (recno > count) {
    recno = 0;
    handle.rec_num = 0;
    changed = false;
    ResetFieldState();
  }
}

int TableImpl::FlushRecord() {
  if (!changed) return e4ok;
  if (appending) return e4ok;  // an append is written by Append only
  if (recno == 0 || recno > count) {
    // Stores made while no record was current have nowhere to go.
    changed = false;
    ResetFieldState();
    return e4ok;
  }
  if (readOnly) return e4write;
  int rc = EnsureLoaded();
  if (rc != e4ok) return rc;
  rc = WritePendingMemos();
  // While bulk appending, the record's new memos are written before it is.
  if (rc == e4ok && bulk && recno <= onDisk) rc = memo.WriteGathered();
  if (rc != e4ok) return rc;
  const uint64_t pos = layout.headerLength + uint64_t(recno - 1) * layout.recordLength;
  // A record bulk appending still holds is written with the others.
  const bool held = recno > onDisk;
  if (!held && !dbf.WriteAt(pos, cur.data(), cur.size())) return e4write;
  uint8_t *stored = records.data() + size_t(recno - 1) * layout.recordLength;
  IndexUpdate(recno, stored, cur.data());
  std::memcpy(stored, cur.data(), cur.size());
  changed = false;
  generation = NextChange();
  if (!headerDated && !held) return WriteHeaderCount(onDisk);
  return e4ok;
}

int TableImpl::AppendStart(bool copyMemos) {
  int rc = FlushRecord();
  if (rc != e4ok) return rc;
  if (readOnly) return e4write;
  rc = EnsureLoaded();
  if (rc != e4ok) return rc;
  // The new record starts as a copy of the current one; memo references are
  // never shared, so memos are either copied as text or left empty.
  for (auto &f : fields) {
    if (f->def.type != 'M') continue;
    if (copyMemos) {
      CurrentMemo(f.get());
    } else {
      f->memoText.clear();
    }
    f->memoPending = true;
  }
  appending = true;
  changed = true;
  recno = 0;
  handle.rec_num = 0;
  return e4ok;
}

void TableImpl::Blank() {
  std::memset(cur.data() + 1, ' ', cur.size() - 1);
  for (auto &f : fields) {
    if (f->def.type != 'M') continue;
    f->memoText.clear();
    f->memoPending = true;
  }
  changed = true;
}

int TableImpl::Append() {
  if (!appending) return e4record;
  if (readOnly) return e4write;
  int rc = EnsureLoaded();
  if (rc != e4ok) return rc;
  // Room for the record is had before anything is written, growing by half
  // again each time so that appending costs constant time on average; the
  // insertion after the writes then cannot fail.
  if (records.capacity() < records.size() + cur.size())
    records.reserve(std::max(records.size() + cur.size(), records.capacity() + records.capacity() / 2));
  std::vector<uint8_t> bytes(cur.size() + 1);
  rc = WritePendingMemos();
  if (rc != e4ok) return rc;
  if (bulk) {
    records.insert(records.end(), cur.begin(), cur.end());
    ++count;
    IndexUpdate(count, nullptr, cur.data());
    appending = false;
    changed = false;
    recno = count;
    handle.rec_num = static_cast<int32_t>(count);
    generation = NextChange();
    // About a megabyte goes out at a time.
    if (size_t(count - onDisk) * layout.recordLength >= (1u << 20)) return WriteBulk();
    return e4ok;
  }
  const uint64_t pos = layout.headerLength + uint64_t(count) * layout.recordLength;
  std::memcpy(bytes.data(), cur.data(), cur.size());
  bytes.back() = kEndOfFile;
  // A record that reached the file only in part, or that the header does not
  // count, is hidden again behind the end-of-file byte, so a reader that
  // looks for that byte rather than trusting the count sees no such record.
  const uint8_t eof = kEndOfFile;
  if (WriteBehindEnd(pos, bytes) != e4ok) {
    dbf.WriteAt(pos, &eof, 1);
    return e4write;
  }
  rc = WriteHeaderCount(count + 1);
  if (rc != e4ok) {
    dbf.WriteAt(pos, &eof, 1);
    return rc;
  }
  onDisk = ++count;
  records.insert(records.end(), cur.begin(), cur.end());
  IndexUpdate(count, nullptr, cur.data());
  appending = false;
  changed = false;
  recno = count;
  handle.rec_num = static_cast<int32_t>(count);
  generation = NextChange();
  return rc;
}

// Writes the table's header with newCount records, recordBytes and the
// end-of-file byte as the new .dbf beside the table.
int TableImpl::WriteNewDbf(const std::vector<uint8_t> &recordBytes, uint32_t newCount,
                           std::vector<uint8_t> *head) {
  *head = header.empty() ? BuildDbfHeader(layout, 0) : header;
  // The rewritten table has no production index either (see WriteHeaderCount).
  ClearIndexFlags(head, layout.fields.size());
  uint8_t date[3];
  TodayBytes(date);
  std::memcpy(head->data() + 1, date, 3);
  PutLE32(head->data() + 4, newCount);
  const std::string path = PairNewPath(dbfPath);
  std::vector<uint8_t> all;
  all.reserve(head->size() + recordBytes.size() + 1);
  all.insert(all.end(), head->begin(), head->end());
  all.insert(all.end(), recordBytes.begin(), recordBytes.end());
  all.push_back(kEndOfFile);
  RawFile out;
  if (!out.Create(path)) {
    failure = out.Problem();
    return e4create;
  }
  const bool written = out.WriteAt(0, all.data(), all.size());
  if (!written) failure = out.Problem();
  out.Close();
  if (!written) {
    RemoveFile(path);
    return e4write;
  }
  return e4ok;
}

// Puts the new .dbf written by WriteNewDbf, with the new memo file newDbt
// when given, in the table's place and opens the result.  The table reads as
// the old one or the new one whatever happens (see pair_replace.h).
int TableImpl::ReplaceTable(const std::vector<uint8_t> &head, const std::string &newDbt) {
  const MemoKind kind = memo.IsOpen() ? memo.Kind() : layout.memo;
  dbf.Close();
  if (!newDbt.empty()) memo.Close();
  const bool replaced =
      ReplacePair(dbfPath, PairNewPath(dbfPath), newDbt.empty() ? std::string() : dbtPath, newDbt, &failure);
  if (!replaced && FileExists(PairMarkerPath(dbfPath))) {
    // The new pair is the table now, but not yet wholly under its names:
    // this handle reads and writes nothing more, and the next open of the
    // table finishes the renames.
    CloseFiles();
    return e4write;
  }
  bool reopened = dbf.Open(dbfPath, false);
  if (!newDbt.empty()) reopened = memo.Open(dbtPath, false, kind) == e4ok && reopened;
  if (!replaced) return e4write;
  if (!reopened) return e4open;
  header = head;
  headerDated = true;
  endWritten = true;
  return e4ok;
}

uint32_t TableImpl::UnreadableMemos(bool keptOnly, std::string *first) {
  uint32_t bad = 0;
  for (uint32_t n = 1; n <= count; ++n) {
    const uint8_t *r = Record(n);
    if (keptOnly && r[0] == kDeletedFlag) continue;
    for (const DbfField &f : layout.fields) {
      if (f.type != 'M') continue;
      const int64_t block = MemoBlockOf(r + f.offset, f.length);
      if (block == 0) continue;
      if (block > 0 && memo.IsOpen() && memo.Check(static_cast<uint32_t>(block)) == e4ok) continue;
      if (bad++ == 0 && first) *first = f.name + std::string(" of record ") + std::to_string(n);
    }
  }
  return bad;
}

int TableImpl::CheckBeforeReplacing(bool keptOnly) {
  // Every name the replacement uses is looked at before the first write, so
  // that a folder or FIFO in the way is named and nothing has changed.
  if (!CheckPairNames(dbfPath, layout.memo == MemoKind::kNone ? std::string() : dbtPath, &failure))
    return e4create;
  if (layout.memo == MemoKind::kNone) return e4ok;
  // A memo that cannot be read now would be lost for good by a rewrite
  // that drops it, even when its damage (a wrong block size in the memo
  // file's header, say) could be mended later.
  std::string first;
  const uint32_t bad = UnreadableMemos(keptOnly, &first);
  if (bad == 0) return e4ok;
  failure = std::to_string(bad) + (bad == 1 ? " memo" : " memos") + " could not be read (first: " + first +
            "); nothing was changed, so that no memo is lost";
  return e4memo;
}

int TableImpl::Pack() {
  if (appending) {
    appending = false;
    changed = false;
  }
  int rc = Flush();
  if (rc != e4ok) return rc;
  if (readOnly) return e4write;
  rc = EnsureLoaded();
  if (rc != e4ok) return rc;
  // The memos of the records kept are checked too: the memo compression
  // that follows a pack would otherwise stop after the records were
  // already replaced.
  rc = CheckBeforeReplacing(true);
  if (rc != e4ok) return rc;
  const size_t rl = layout.recordLength;
  std::vector<uint8_t> kept;
  kept.reserve(records.size());
  uint32_t keptCount = 0;
  for (uint32_t n = 1; n <= count; ++n) {
    const uint8_t *r = Record(n);
    if (r[0] == kDeletedFlag) continue;
    kept.insert(kept.end(), r, r + rl);
    ++keptCount;
  }
  std::vector<uint8_t> head;
  rc = WriteNewDbf(kept, keptCount, &head);
  if (rc == e4ok) rc = ReplaceTable(head, std::string());
  if (rc != e4ok) return rc;
  records.swap(kept);
  count = keptCount;
  onDisk = count;
  layout.count = count;
  indexes.clear();
  generation = NextChange();
  recno = 0;
  handle.rec_num = 0;
  std::fill(cur.begin(), cur.end(), ' ');
  ResetFieldState();
  if (count > 0) Go(1);
  return e4ok;
}

int TableImpl::CompressMemo() {
  if (appending) {
    appending = false;
    changed = false;
  }
  int rc = Flush();
  if (rc != e4ok) return rc;
  if (layout.memo == MemoKind::kNone || !memo.IsOpen()) return e4ok;
  if (readOnly) return e4write;
  rc = EnsureLoaded();
  if (rc != e4ok) return rc;
  rc = CheckBeforeReplacing(false);
  if (rc != e4ok) return rc;

  // Every memo still referred to is copied, in record order, into a fresh
  // memo file of the same kind; the records get the new block numbers.
  const std::string newDbt = PairNewPath(dbtPath);
  std::vector<uint8_t> newRecords(records);
  MemoFile fresh;
  rc = fresh.Create(newDbt, TableBaseName(dbfPath), memo.Kind());
  if (rc != e4ok) failure = fresh.Problem();
  fresh.Gather(true);  // written a megabyte at a time
  std::string text;
  for (uint32_t n = 1; n <= count && rc == e4ok; ++n) {
    uint8_t *r = newRecords.data() + size_t(n - 1) * layout.recordLength;
    for (const DbfField &f : layout.fields) {
      if (f.type != 'M') continue;
      // Every reference was found readable above; one that fails now fails
      // the compression.
      rc = ReadMemo(r, f, &text);
      if (rc != e4ok) break;
      uint32_t block = 0;
      if (!text.empty()) rc = fresh.Append(text, &block);
      if (rc == e4ok && !PutMemoBlock(r + f.offset, f.length, block)) rc = e4memo;
      if (rc == e4ok && fresh.GatheredBytes() >= (1u << 20)) rc = fresh.WriteGathered();
      if (rc != e4ok) break;
    }
  }
  if (rc == e4ok) rc = fresh.WriteGathered();
  if (rc == e4write) failure = fresh.Problem();
  fresh.Close();
  std::vector<uint8_t> head;
  if (rc == e4ok) rc = WriteNewDbf(newRecords, count, &head);
  if (rc != e4ok) {
    RemoveFile(newDbt);
    return rc;
  }
  rc = ReplaceTable(head, newDbt);
  if (rc != e4ok) return rc;
  records.swap(newRecords);
  generation = NextChange();
  if (recno >= 1 && recno <= count) {
    std::memcpy(cur.data(), Record(recno), layout.recordLength);
    ResetFieldState();
  }
  return e4ok;
}
