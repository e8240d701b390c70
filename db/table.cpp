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
  // The text of a file changed under the engine was set where it was found
  // (ReadTrouble) and names the file.
  if (ctx->state && code != e4changed) ctx->state->errorText.clear();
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

// A new .dbf written beside the table: the records go out a few megabytes
// at a time, then the end-of-file byte, and last the header with its count.
// Nothing names the file until the replacement's marker does, so a kill
// while it is written leaves a stray file the next open removes.
class NewDbf {
 public:
  static const size_t kPiece = size_t(4) << 20;
  bool Start(const std::string &path, size_t headerLength) {
    path_ = path;
    pos_ = headerLength;
    return file_.Create(path);
  }
  bool Add(const uint8_t *record, size_t n) {
    buf_.insert(buf_.end(), record, record + n);
    return buf_.size() < kPiece || Put();
  }
  bool Finish(const std::vector<uint8_t> &head) {
    buf_.push_back(kEndOfFile);
    const bool ok = Put() && file_.WriteAt(0, head.data(), head.size());
    file_.Close();
    return ok;
  }
  void Abandon() {
    file_.Close();
    RemoveFile(path_);
  }
  // Why the create or a write failed, when known.
  const std::string &Problem() const { return file_.Problem(); }

 private:
  bool Put() {
    const bool ok = buf_.empty() || file_.WriteAt(pos_, buf_.data(), buf_.size());
    pos_ += buf_.size();
    buf_.clear();
    return ok;
  }
  RawFile file_;
  std::string path_;
  uint64_t pos_ = 0;
  std::vector<uint8_t> buf_;
};

// What opening and creating share: the paths, and a replacement of the pair
// that a killed process left unfinished brought to an end first.
namespace {
std::atomic<uint64_t> changeClock{0};
}  // namespace

uint64_t NextChange() {
  return ++changeClock;
}

uint64_t UpcomingChange() {
  return changeClock.load() + 1;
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
  dbfWindows.Attach(&dbf, dbfPath);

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
    // A file that is no memo file is read (its memos are then unreadable),
    // never written: nothing it holds is lost.
    if (!readOnly) {
      const std::string fault = memo.WriteFault();
      if (!fault.empty()) {
        memo.Close();
        failure = dbtPath + " " + fault + "; it was left as it is";
        return e4memo;
      }
    }
  }
  if (!readOnly) {
    rc = HideUncountedRecords();
    if (rc != e4ok) return rc;
  }
  MakeFields();
  return e4ok;
}

bool TableImpl::Writable() {
  if (readOnly && writeHook) {
    // Asked once: a hook that could not make the table writable is not
    // asked again by every later write.
    const TableWriteHook hook = writeHook;
    writeHook = nullptr;
    hook(&handle, writeHookUser);
  }
  return !readOnly;
}

int TableImpl::MoveToCopy(const std::string &path) {
  const std::string copyDbf = WithDbfExtension(path);
  const std::string copyDbt =
      layout.memo == MemoKind::kNone ? std::string() : MemoPathOf(copyDbf, ExtensionIsUpper(copyDbf));
  // The copy is looked at before the table lets go of its own files: both
  // must be there, writable, and as long as the files they copy.
  {
    RawFile probe;
    if (!probe.Open(copyDbf, false)) {
      failure = probe.Problem().empty() ? copyDbf + " cannot be opened for writing" : probe.Problem();
      return e4open;
    }
    if (probe.Size() != dbf.Size()) {
      failure = copyDbf + " is not a whole copy of " + dbfPath;
      return e4data;
    }
  }
  if (!copyDbt.empty()) {
    MemoFile probe;
    if (probe.Open(copyDbt, false, layout.memo) != e4ok) {
      failure = copyDbt + " cannot be opened for writing";
      return e4open;
    }
    if (!memo.IsOpen() || probe.Size() != memo.Size()) {
      failure = copyDbt + " is not a whole copy of " + dbtPath;
      return e4data;
    }
    const std::string fault = probe.WriteFault();
    if (!fault.empty()) {
      failure = copyDbt + " " + fault + "; it was left as it is";
      return e4memo;
    }
  }
  // The records and memos read so far are the copy's too: the views are
  // made again over the copy, and nothing else changes.
  const MemoKind kind = memo.IsOpen() ? memo.Kind() : layout.memo;
  CloseFiles();
  const bool opened = dbf.Open(copyDbf, false) && (copyDbt.empty() || memo.Open(copyDbt, false, kind) == e4ok);
  if (!opened) {
    // The table goes on reading its own files, as before.
    CloseFiles();
    dbf.Open(dbfPath, true);
    if (!copyDbt.empty()) memo.Open(dbtPath, true, kind);
    dbfWindows.Attach(&dbf, dbfPath);
    failure = copyDbf + " cannot be opened for writing";
    return e4open;
  }
  dbfPath = copyDbf;
  if (!copyDbt.empty()) dbtPath = copyDbt;
  dbfWindows.Attach(&dbf, dbfPath);
  readOnly = false;
  return HideUncountedRecords();
}

int TableImpl::MoveFiles(TableFileMove move, void *user, const std::string &path, bool openReadOnly) {
  const std::string newDbf = WithDbfExtension(path);
  const std::string newDbt =
      layout.memo == MemoKind::kNone ? std::string() : MemoPathOf(newDbf, ExtensionIsUpper(newDbf));
  const uint64_t dbfSize = dbf.Size(), dbtSize = memo.IsOpen() ? memo.Size() : 0;
  const bool hadMemo = memo.IsOpen();
  const MemoKind kind = memo.IsOpen() ? memo.Kind() : layout.memo;
  const bool wasReadOnly = readOnly;
  auto open = [&](const std::string &d, const std::string &t, bool ro) {
    const bool ok = dbf.Open(d, ro) && (!hadMemo || memo.Open(t, ro, kind) == e4ok);
    if (!ok) CloseFiles();
    else dbfWindows.Attach(&dbf, d);
    return ok;
  };
  // Nothing of the table holds its files open while move runs: a file open
  // here cannot be renamed on Windows.
  CloseFiles();
  if (move(user) != 0) {
    // Nothing moved: the table goes on with its own files.
    open(dbfPath, dbtPath, wasReadOnly);
    failure = "the files of " + dbfPath + " were not moved";
    return e4write;
  }
  if (!open(newDbf, newDbt, openReadOnly) || dbf.Size() != dbfSize || (hadMemo && memo.Size() != dbtSize)) {
    CloseFiles();
    failure = newDbf + " could not be opened once the files were moved";
    return e4open;
  }
  dbfPath = newDbf;
  if (hadMemo) dbtPath = newDbt;
  readOnly = openReadOnly;
  return readOnly ? e4ok : HideUncountedRecords();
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
  dbfWindows.Drop();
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
  if (rc == e4ok && ctx) layout.language = static_cast<uint8_t>(ctx->languageDriver);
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
  const std::vector<uint8_t> head = NewHeader(0);
  NewDbf out;
  rc = out.Start(PairNewPath(dbfPath), head.size()) ? (out.Finish(head) ? e4ok : e4write) : e4create;
  if (rc != e4ok) {
    failure = out.Problem();
    out.Abandon();
    if (!newDbt.empty()) RemoveFile(newDbt);
    return rc;
  }
  rc = ReplaceTable(head, newDbt);
  if (rc != e4ok) return rc;
  count = 0;
  onDisk = 0;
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
  dbfWindows.Drop();
  dbf.Close();
  memo.Close();
}

const uint8_t *TableImpl::Missing() {
  readFailed = true;
  if (missing.size() != layout.recordLength) missing.assign(layout.recordLength, 0);
  return missing.data();
}

int TableImpl::ReadTrouble() {
  const std::string *changed = nullptr;
  if (dbfWindows.Changed())
    changed = &dbfPath;
  else if (memo.IsOpen() && memo.Changed())
    changed = &dbtPath;
  if (changed) {
    readFailed = false;
    if (ctx && ctx->state) ctx->state->errorText = *changed + " changed by another program while being read";
    return e4changed;
  }
  if (readFailed) {
    readFailed = false;
    return e4read;
  }
  return e4ok;
}

// Past this many bytes of rewritten records the views are made again
// instead: a view made after the writes shows them.
static const size_t kEditedLimit = size_t(4) << 20;

void TableImpl::KeepRecord(uint32_t n, const uint8_t *record) {
  const size_t rl = layout.recordLength;
  if (n > onDisk) {
    std::memcpy(held.data() + size_t(n - onDisk - 1) * rl, record, rl);
    return;
  }
  auto it = editedAt.find(n);
  if (it != editedAt.end()) {
    std::memcpy(edited.data() + it->second, record, rl);
    return;
  }
  if (edited.size() + rl > kEditedLimit) {
    dbfWindows.Drop();
    editedAt.clear();
    edited.clear();
    return;
  }
  // FlushRecord made room for both before it wrote the record.
  edited.insert(edited.end(), record, record + rl);
  editedAt.emplace(n, edited.size() - rl);
}

void TableImpl::ForgetRecords() {
  editedAt.clear();
  std::vector<uint8_t>().swap(edited);
  std::vector<uint8_t>().swap(held);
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
  if (n < 1 || n > count) return e4record;
  appending = false;
  std::memcpy(cur.data(), Record(n), layout.recordLength);
  rc = ReadTrouble();
  if (rc != e4ok) {
    // The record read is not the stored one: nothing stands current.
    std::fill(cur.begin(), cur.end(), ' ');
    recno = 0;
    handle.rec_num = 0;
    changed = false;
    ResetFieldState();
    return rc;
  }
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
    if (rc == e4changed) ReadTrouble();  // names the file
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

void NumericIndex::Build(std::vector<double> v) {
  values = std::move(v);
  sorted.resize(values.size());
  for (size_t i = 0; i < sorted.size(); ++i) sorted[i] = static_cast<uint32_t>(i + 1);
  const auto byValue = [this](uint32_t a, uint32_t b) { return values[a - 1] < values[b - 1]; };
  // Jokes are mostly stored in the order of their numbers: then there is
  // nothing to sort.
  if (!std::is_sorted(sorted.begin(), sorted.end(), byValue))
    std::stable_sort(sorted.begin(), sorted.end(), byValue);
}

void NumericIndex::Find(double v, std::vector<uint32_t> *out) const {
  auto at = std::lower_bound(sorted.begin(), sorted.end(), v,
                             [this](uint32_t n, double x) { return values[n - 1] < x; });
  for (; at != sorted.end() && values[*at - 1] == v; ++at) out->push_back(*at);
  for (size_t n = sorted.size() + 1; n <= values.size(); ++n)
    if (values[n - 1] == v) out->push_back(static_cast<uint32_t>(n));
}

void NumericIndex::Append(double v) {
  values.push_back(v);
  // Merged once the records looked at one by one are an eighth of the
  // sorted ones: each merge costs the length of the table, and there are
  // few of them however many records are appended.
  const size_t appended = values.size() - sorted.size();
  if (appended > std::max<size_t>(4096, sorted.size() / 8)) MergeAppended();
}

void NumericIndex::MergeAppended() {
  const auto byValue = [this](uint32_t a, uint32_t b) { return values[a - 1] < values[b - 1]; };
  const size_t before = sorted.size();
  for (size_t n = before + 1; n <= values.size(); ++n) sorted.push_back(static_cast<uint32_t>(n));
  // Stable, and the appended records come after all the others: ties stay
  // in record order.
  std::stable_sort(sorted.begin() + static_cast<std::ptrdiff_t>(before), sorted.end(), byValue);
  std::inplace_merge(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(before), sorted.end(), byValue);
}

void NumericIndex::Change(uint32_t n, double v) {
  const double old = values[n - 1];
  if (old == v) return;
  if (n > sorted.size()) {
    values[n - 1] = v;
    return;
  }
  // Records in sorted are ordered by (value, record number).
  const auto before = [](uint32_t a, double va, uint32_t b, double vb) {
    return va < vb || (!(vb < va) && a < b);
  };
  auto from = std::lower_bound(sorted.begin(), sorted.end(), n, [&](uint32_t m, uint32_t key) {
    return before(m, values[m - 1], key, old);
  });
  if (from != sorted.end() && *from == n) sorted.erase(from);
  values[n - 1] = v;
  auto to = std::lower_bound(sorted.begin(), sorted.end(), n, [&](uint32_t m, uint32_t key) {
    return before(m, values[m - 1], key, v);
  });
  sorted.insert(to, n);
}

void NumericIndex::Renumber(const std::vector<uint32_t> &renumbered, uint32_t kept) {
  size_t to = 0;
  for (uint32_t n : sorted)
    if (n < renumbered.size() && renumbered[n] != 0) sorted[to++] = renumbered[n];
  sorted.resize(to);
  to = 0;
  for (size_t n = 1; n < renumbered.size() && n <= values.size(); ++n)
    if (renumbered[n] != 0) values[to++] = values[n - 1];
  values.resize(kept);
}

NumericIndex *TableImpl::IndexOf(int fieldIndex) {
  auto it = indexes.find(fieldIndex);
  if (it != indexes.end()) return it->second.get();
  const DbfField &f = layout.fields[fieldIndex];
  std::vector<double> values(count);
  for (uint32_t n = 1; n <= count;) {
    uint32_t k = count - n + 1;
    const uint8_t *run = StoredRun(n, &k);
    if (!run) {
      k = 1;
      run = Record(n);
    }
    for (uint32_t i = 0; i < k; ++i, ++n)
      values[n - 1] = ExprParseNumber(
          std::string_view(reinterpret_cast<const char *>(run) + size_t(i) * layout.recordLength + f.offset, f.length));
  }
  if (dbfWindows.Changed()) return nullptr;  // the caller asks ReadTrouble why
  auto index = std::make_unique<NumericIndex>();
  index->Build(std::move(values));
  NumericIndex *raw = index.get();
  indexes[fieldIndex] = std::move(index);
  return raw;
}

void TableImpl::IndexUpdate(uint32_t n, const uint8_t *oldRecord, const uint8_t *newRecord) {
  if (orders) OrdersNoteChange(this, n);
  for (auto &entry : indexes) {
    const DbfField &f = layout.fields[entry.first];
    NumericIndex &index = *entry.second;
    double v =
        ExprParseNumber(std::string_view(reinterpret_cast<const char *>(newRecord) + f.offset, f.length));
    if (!oldRecord)  // appended: the highest record number so far
      index.Append(v);
    else
      index.Change(n, v);
  }
}

int TableImpl::Flush() {
  int rc = FlushRecord();
  if (rc != e4ok) return rc;
  return WriteBulk();
}

int TableImpl::SetBulk(bool on) {
  int rc = WriteBulk();
  if (on && !bulk && rc == e4ok && Writable()) {
    bulkStart.count = onDisk;
    bulkStart.header = header;
    bulkStart.dbfSize = dbf.Size();
    bulkStart.memoSize = memo.IsOpen() ? memo.Size() : 0;
    if (memo.IsOpen() && !memo.Head(bulkStart.memoHead)) rc = e4read;
  }
  bulk = on && !readOnly;
  memo.Gather(bulk);
  return rc;
}

int TableImpl::WriteBulk() {
  if (onDisk >= count) return e4ok;
  // What the memo file held before this batch: memos whose records do not
  // reach the table are cut off again, not left to grow the file (a full
  // disk would otherwise be filled with memos nothing refers to).
  uint8_t memoHead[4] = {0, 0, 0, 0};
  const uint64_t memoSize = memo.IsOpen() ? memo.Size() : 0;
  const bool memoKnown = memo.IsOpen() && memo.Head(memoHead);
  int rc = memo.IsOpen() ? memo.WriteGathered() : e4ok;
  if (rc != e4ok) failure = memo.Problem();
  const uint64_t pos = layout.headerLength + uint64_t(onDisk) * layout.recordLength;
  const uint8_t eof = kEndOfFile;
  if (rc == e4ok) {
    std::vector<uint8_t> bytes(held.size() + 1);
    std::memcpy(bytes.data(), held.data(), held.size());
    bytes.back() = kEndOfFile;
    rc = WriteBehindEnd(pos, bytes);
    if (rc == e4ok) rc = WriteHeaderCount(count);
    if (rc != e4ok) failure = dbf.Problem();
  }
  if (rc != e4ok) {
    dbf.WriteAt(pos, &eof, 1);
    if (memoKnown) memo.TakeBack(memoSize, memoHead);
    DropBulk();
    return rc;
  }
  onDisk = count;
  held.clear();
  return e4ok;
}

int TableImpl::BulkUndo() {
  if (!bulk) return e4param;
  appending = false;
  changed = false;
  wasteBlocks = -1;  // counted again when next asked
  DropBulk();
  const BulkStart &b = bulkStart;
  if (onDisk > b.count) {
    // The old header (its count) first, which our engine and XBase go by;
    // then the end-of-file byte after the old records, which dbfread goes
    // by; then the file is cut back.  A kill between the steps leaves a
    // whole table: the old one to every reader that has seen its step.
    const uint8_t eof = kEndOfFile;
    dbfWindows.Drop();
    if (!dbf.WriteAt(0, b.header.data(), b.header.size()) ||
        !dbf.WriteAt(layout.headerLength + uint64_t(b.count) * layout.recordLength, &eof, 1))
      return e4write;
    header = b.header;
    headerDated = false;
    endWritten = false;
    onDisk = count = b.count;
    if (dbf.Size() > b.dbfSize && !dbf.Truncate(b.dbfSize)) return e4write;
  }
  if (memo.IsOpen()) {
    const int rc = memo.TakeBack(b.memoSize, b.memoHead);
    if (rc != e4ok) return rc;
  }
  ForgetRecords();
  indexes.clear();
  generation = NextChange();
  recno = 0;
  handle.rec_num = 0;
  std::fill(cur.begin(), cur.end(), ' ');
  ResetFieldState();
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
  held.clear();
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
  if (!Writable()) return e4write;
  // The memos the record's new texts replace become unused once it is
  // written.
  int64_t replaced = 0;
  if (wasteBlocks >= 0 && recno <= onDisk && memo.IsOpen()) {
    const uint8_t *stored = Record(recno);
    for (auto &f : fields) {
      if (f->def.type != 'M' || !f->memoPending) continue;
      const int64_t block = MemoBlockOf(stored + f->def.offset, f->def.length);
      if (block > 0) replaced += memo.BlocksOf(static_cast<uint32_t>(block));
    }
  }
  int rc = WritePendingMemos();
  // While bulk appending, the record's new memos are written before it is.
  if (rc == e4ok && bulk && recno <= onDisk) rc = memo.WriteGathered();
  if (rc != e4ok) return rc;
  const uint64_t pos = layout.headerLength + uint64_t(recno - 1) * layout.recordLength;
  // A record bulk appending still holds is written with the others.
  const bool held = recno > onDisk;
  // Room to keep the rewritten record is had before it is written, so that
  // keeping it cannot fail afterwards.
  if (!held && editedAt.find(recno) == editedAt.end()) {
    const size_t need = edited.size() + layout.recordLength;
    if (edited.capacity() < need) edited.reserve(std::max(need, edited.capacity() * 2));
    editedAt.reserve(editedAt.size() + 1);
  }
  if (!held && !dbf.WriteAt(pos, cur.data(), cur.size())) return e4write;
  IndexUpdate(recno, Record(recno), cur.data());
  KeepRecord(recno, cur.data());
  if (wasteBlocks >= 0) wasteBlocks += replaced;
  changed = false;
  generation = NextChange();
  if (!headerDated && !held) return WriteHeaderCount(onDisk);
  return e4ok;
}

int TableImpl::AppendStart(bool copyMemos) {
  int rc = FlushRecord();
  if (rc != e4ok) return rc;
  if (!Writable()) return e4write;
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
  if (!Writable()) return e4write;
  std::vector<uint8_t> bytes(cur.size() + 1);
  int rc = WritePendingMemos();
  if (rc != e4ok) return rc;
  if (bulk) {
    held.insert(held.end(), cur.begin(), cur.end());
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
  IndexUpdate(count, nullptr, cur.data());
  appending = false;
  changed = false;
  recno = count;
  handle.rec_num = static_cast<int32_t>(count);
  generation = NextChange();
  return rc;
}

// The header of a rewritten table of newCount records, dated today.
std::vector<uint8_t> TableImpl::NewHeader(uint32_t newCount) const {
  std::vector<uint8_t> head = header.empty() ? BuildDbfHeader(layout, 0) : header;
  // The rewritten table has no production index either (see WriteHeaderCount).
  ClearIndexFlags(&head, layout.fields.size());
  uint8_t date[3];
  TodayBytes(date);
  std::memcpy(head.data() + 1, date, 3);
  PutLE32(head.data() + 4, newCount);
  return head;
}

// Puts the new .dbf (a NewDbf at PairNewPath(dbfPath)), with the new memo file newDbt
// when given, in the table's place and opens the result.  The table reads as
// the old one or the new one whatever happens (see pair_replace.h).
int TableImpl::ReplaceTable(const std::vector<uint8_t> &head, const std::string &newDbt) {
  // Whoever else holds the files open lets go of them first: a file held
  // open cannot be renamed over.
  if (replaceHook) replaceHook(&handle, replaceHookUser);
  const MemoKind kind = memo.IsOpen() ? memo.Kind() : layout.memo;
  // No view may hold the old files open while they are replaced.
  dbfWindows.Drop();
  memo.DropViews();
  dbf.Close();
  if (!newDbt.empty()) memo.Close();
  const bool replaced =
      ReplacePair(dbfPath, PairNewPath(dbfPath), newDbt.empty() ? std::string() : dbtPath, newDbt, &failure,
                  scratch ? Durability::kScratch : Durability::kDurable);
  if (!replaced && FileExists(PairMarkerPath(dbfPath))) {
    // The new pair is the table now, but not yet wholly under its names:
    // this handle reads and writes nothing more, and the next open of the
    // table finishes the renames.
    CloseFiles();
    return e4write;
  }
  bool reopened = dbf.Open(dbfPath, false);
  dbfWindows.Attach(&dbf, dbfPath);
  if (!newDbt.empty()) reopened = memo.Open(dbtPath, false, kind) == e4ok && reopened;
  if (!replaced) return e4write;
  if (!reopened) return e4open;
  header = head;
  headerDated = true;
  endWritten = true;
  return e4ok;
}

uint32_t TableImpl::UnreadableMemos(bool keptOnly, std::string *first, uint64_t *live) {
  uint32_t bad = 0;
  for (uint32_t n = 1; n <= count; ++n) {
    const uint8_t *r = Record(n);
    const bool skipped = keptOnly && r[0] == kDeletedFlag;
    if (skipped && !live) continue;
    for (const DbfField &f : layout.fields) {
      if (f.type != 'M') continue;
      const int64_t block = MemoBlockOf(r + f.offset, f.length);
      if (block == 0) continue;
      // The header just checked lies in the window just read: its length
      // costs nothing more.
      if (live && block > 0) *live += memo.BlocksOf(static_cast<uint32_t>(block));
      if (skipped) continue;
      if (block > 0 && memo.IsOpen() && memo.Check(static_cast<uint32_t>(block)) == e4ok) continue;
      if (bad++ == 0 && first) *first = f.name + std::string(" of record ") + std::to_string(n);
    }
  }
  return bad;
}

void TableImpl::SetWasteFromLive(uint64_t live) {
  const uint64_t blocks = memo.Size() / memo.BlockSize();
  // The header takes the first block.
  wasteBlocks = blocks > live + 1 ? int64_t(blocks - live - 1) : 0;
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
  // The pass reads every memo's header: the memo file's unused share, when
  // not yet known, is worked out on the way.
  const bool countWaste = wasteBlocks < 0 && memo.IsOpen() && memo.Kind() == MemoKind::kDbase4;
  uint64_t live = 0;
  const uint32_t bad = UnreadableMemos(keptOnly, &first, countWaste ? &live : nullptr);
  const int trouble = ReadTrouble();
  if (trouble != e4ok) return trouble;
  if (countWaste) SetWasteFromLive(live);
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
  if (!Writable()) return e4write;
  // The memos of the records kept are checked too: the memo compression
  // that follows a pack would otherwise stop after the records were
  // already replaced.
  rc = CheckBeforeReplacing(true);
  if (rc != e4ok) return rc;
  // The kept records stream from the views of the table into the new .dbf,
  // a few megabytes a write.
  const size_t rl = layout.recordLength;
  NewDbf out;
  if (!out.Start(PairNewPath(dbfPath), layout.headerLength)) {
    failure = out.Problem();
    out.Abandon();
    return e4create;
  }
  uint32_t keptCount = 0;
  int64_t packedWaste = 0;
  bool packedMemos = false;
  // A working copy's pack blanks the memos of the records it removes, so
  // that a Save that leaves its memo file uncompressed takes no text of a
  // deleted joke along: where each starts and how many bytes it takes.
  struct Gone {
    uint32_t block, bytes;
    bool shared;  // a kept record's memo overlaps it: it stays as it is
  };
  std::vector<Gone> gone;
  const bool blank = scratch && memo.IsOpen() && memo.Kind() == MemoKind::kDbase4;
  // Each record's number after the pack (0: removed), for the kept sort
  // orders to follow the pack rather than be built again.
  const uint64_t before = generation;
  const bool follow = orders || !indexes.empty();
  std::vector<uint32_t> renumbered(follow ? size_t(count) + 1 : 0, 0);
  for (uint32_t n = 1; n <= count && rc == e4ok; ++n) {
    const uint8_t *r = Record(n);
    if (follow && r[0] != kDeletedFlag) renumbered[n] = keptCount + 1;
    if (r[0] == kDeletedFlag) {
      // Its memos stay in the memo file, unused, until it is compressed.
      for (const DbfField &f : layout.fields) {
        if (f.type != 'M') continue;
        const int64_t block = MemoBlockOf(r + f.offset, f.length);
        if (block != 0) packedMemos = true;
        if (blank && block > 0)
          if (const uint32_t bytes = memo.BytesOf(static_cast<uint32_t>(block)))
            gone.push_back({static_cast<uint32_t>(block), bytes, false});
      }
      if (wasteBlocks >= 0 && memo.IsOpen()) {
        std::vector<uint8_t> gone(r, r + rl);
        packedWaste += MemoBlocksOf(gone.data());
      }
      continue;
    }
    if (!out.Add(r, rl)) rc = e4write;
    ++keptCount;
  }
  if (rc == e4ok) rc = ReadTrouble();
  const std::vector<uint8_t> head = NewHeader(keptCount);
  if (rc == e4ok && !out.Finish(head)) rc = e4write;
  if (rc != e4ok) {
    if (rc == e4write) failure = out.Problem();
    out.Abandon();
    return rc;
  }
  // Bytes a kept record's memo takes are never blanked, even where a
  // damaged memo file lets two memos overlap: a removed memo that a kept one
  // starts inside, or that starts inside a kept one, stays as it is.
  if (!gone.empty()) {
    std::sort(gone.begin(), gone.end(), [](const Gone &a, const Gone &b) { return a.block < b.block; });
    const uint64_t bs = memo.BlockSize();
    for (uint32_t n = 1; n <= count; ++n) {
      const uint8_t *r = Record(n);
      if (r[0] == kDeletedFlag) continue;
      for (const DbfField &f : layout.fields) {
        if (f.type != 'M') continue;
        const int64_t block = MemoBlockOf(r + f.offset, f.length);
        if (block <= 0) continue;
        const uint64_t from = uint64_t(block) * bs;
        auto after = std::upper_bound(gone.begin(), gone.end(), uint64_t(block),
                                      [](uint64_t b, const Gone &g) { return b < g.block; });
        if (after != gone.begin()) {
          Gone &before = *(after - 1);
          if (from < uint64_t(before.block) * bs + before.bytes) before.shared = true;
        }
        // Only a removed memo close behind it can lie inside it: the longest
        // memo is a few megabytes, so the kept one's length is read only then.
        if (after == gone.end() || uint64_t(after->block) * bs - from > MemoFile::kMaxMemo + 2 * bs) continue;
        const uint64_t to = from + memo.BytesOf(static_cast<uint32_t>(block));
        for (auto g = after; g != gone.end() && uint64_t(g->block) * bs < to; ++g) g->shared = true;
      }
    }
  }
  rc = ReplaceTable(head, std::string());
  if (rc != e4ok) return rc;
  // Only once no record of the table refers to them.
  for (const Gone &g : gone)
    if (!g.shared) memo.Blank(g.block, g.bytes);
  if (!gone.empty()) memo.DropViews();
  if (wasteBlocks >= 0) wasteBlocks += packedWaste;
  if (packedMemos) memoOwed = true;
  ForgetRecords();
  count = keptCount;
  onDisk = count;
  layout.count = count;
  // The numeric indexes follow the new numbers rather than being dropped:
  // at a million records, freeing one and building it again for the next
  // lookup costs a second.
  for (auto &entry : indexes) entry.second->Renumber(renumbered, count);
  generation = NextChange();
  if (orders) OrdersRenumber(this, before, renumbered);
  recno = 0;
  handle.rec_num = 0;
  std::fill(cur.begin(), cur.end(), ' ');
  ResetFieldState();
  if (count > 0) Go(1);
  return e4ok;
}

int64_t TableImpl::MemoBlocksOf(const uint8_t *record) {
  int64_t blocks = 0;
  for (const DbfField &f : layout.fields) {
    if (f.type != 'M') continue;
    const int64_t block = MemoBlockOf(record + f.offset, f.length);
    if (block > 0) blocks += memo.BlocksOf(static_cast<uint32_t>(block));
  }
  return blocks;
}

int TableImpl::MemoWastePercent(int *percent) {
  *percent = 0;
  int rc = Flush();
  if (rc != e4ok) return rc;
  if (layout.memo == MemoKind::kNone || !memo.IsOpen()) return e4ok;
  if (memo.Kind() != MemoKind::kDbase4) {
    *percent = 100;
    return e4ok;
  }
  const uint64_t blocks = memo.Size() / memo.BlockSize();
  if (wasteBlocks < 0) {
    uint64_t live = 0;
    for (uint32_t n = 1; n <= count; ++n) live += MemoBlocksOf(Record(n));
    rc = ReadTrouble();
    if (rc != e4ok) return rc;
    SetWasteFromLive(live);
  }
  *percent = blocks > 1 ? static_cast<int>(std::min<uint64_t>(100, uint64_t(wasteBlocks) * 100 / (blocks - 1))) : 0;
  return e4ok;
}

// Every memo still referred to goes, in record order, into a fresh memo
// file of the same kind, and every record, with its new block numbers, into
// a new .dbf: both stream out a few megabytes a write.
int TableImpl::WriteCompressed(const std::string &dbfOut, const std::string &dbtOut) {
  if (appending) {
    appending = false;
    changed = false;
  }
  int rc = Flush();
  if (rc != e4ok) return rc;
  if (layout.memo == MemoKind::kNone || !memo.IsOpen()) return e4memo;
  // The table's own names are looked at for a replacement of its pair; the
  // caller of other names replaces them itself.
  if (dbfOut == PairNewPath(dbfPath)) {
    rc = CheckBeforeReplacing(false);
    if (rc != e4ok) return rc;
  } else {
    std::string first;
    const uint32_t bad = UnreadableMemos(false, &first);
    rc = ReadTrouble();
    if (rc != e4ok) return rc;
    if (bad != 0) {
      failure = std::to_string(bad) + (bad == 1 ? " memo" : " memos") + " could not be read (first: " + first +
                "); nothing was written, so that no memo is lost";
      return e4memo;
    }
  }
  NewDbf out;
  if (!out.Start(dbfOut, layout.headerLength)) {
    failure = out.Problem();
    out.Abandon();
    return e4create;
  }
  if (memo.Kind() == MemoKind::kDbase4) {
    RawFile fresh;
    if (!fresh.Create(dbtOut)) {
      failure = fresh.Problem();
      out.Abandon();
      return e4create;
    }
    rc = CopyMemoRuns(&out, &fresh);
    if (rc == e4write) failure = !fresh.Problem().empty() ? fresh.Problem() : out.Problem();
    fresh.Close();
  } else {
    MemoFile fresh;
    rc = fresh.Create(dbtOut, TableBaseName(dbfPath), memo.Kind());
    if (rc != e4ok) failure = fresh.Problem();
    fresh.Gather(true);
    std::string text;
    std::vector<uint8_t> r(layout.recordLength);
    for (uint32_t n = 1; n <= count && rc == e4ok; ++n) {
      std::memcpy(r.data(), Record(n), r.size());
      for (const DbfField &f : layout.fields) {
        if (f.type != 'M') continue;
        // Every reference was found readable above; one that fails now (a
        // memo file cut by another program meanwhile) stops it all.
        rc = ReadMemo(r.data(), f, &text);
        if (rc != e4ok) break;
        uint32_t block = 0;
        if (!text.empty()) rc = fresh.Append(text, &block);
        if (rc == e4ok && !PutMemoBlock(r.data() + f.offset, f.length, block)) rc = e4memo;
        if (rc == e4ok && fresh.GatheredBytes() >= NewDbf::kPiece) rc = fresh.WriteGathered();
        if (rc != e4ok) break;
      }
      if (rc == e4ok && !out.Add(r.data(), r.size())) rc = e4write;
    }
    if (rc == e4ok) rc = fresh.WriteGathered();
    if (rc == e4write) failure = fresh.Problem();
    fresh.Close();
  }
  if (rc == e4ok || rc == e4changed || rc == e4memo) {
    const int trouble = ReadTrouble();
    if (trouble != e4ok) rc = trouble;
  }
  if (rc == e4ok && !out.Finish(NewHeader(count))) {
    failure = out.Problem();
    rc = e4write;
  }
  if (rc != e4ok) {
    out.Abandon();
    RemoveFile(dbtOut);
  }
  return rc;
}

// The memos of the records, in record order, are runs of blocks: a memo
// that starts where the one before it ended extends the run, so a memo
// file with a few unused stretches is copied in a few long reads and
// writes, bytes as they stand, and the records get the blocks' new numbers.
// The header block is the old one with the new next free block.
int TableImpl::CopyMemoRuns(NewDbf *out, RawFile *fresh) {
  const uint64_t bs = memo.BlockSize();
  const uint64_t size = memo.Size();
  if (bs == 0 || size < bs) return e4memo;
  const size_t kBuffer = NewDbf::kPiece;
  std::vector<uint8_t> buf;
  buf.reserve(kBuffer);
  uint64_t written = 0;  // bytes of the new memo file written so far
  auto put = [&]() {
    if (!buf.empty() && !fresh->WriteAt(written, buf.data(), buf.size())) return false;
    written += buf.size();
    buf.clear();
    return true;
  };
  // Appends the blocks [first, first + blocks) of the old file; what lies
  // past its end (the last memo's last block cut short) reads as zeros.
  auto copyRun = [&](uint64_t first, uint64_t blocks) {
    uint64_t pos = first * bs, left = blocks * bs;
    while (left > 0) {
      if (buf.size() == kBuffer && !put()) return e4write;
      const size_t part = static_cast<size_t>(std::min<uint64_t>(left, kBuffer - buf.size()));
      const size_t at = buf.size();
      buf.resize(at + part, 0);
      if (pos < size) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(part, size - pos));
        if (memo.ReadRaw(pos, buf.data() + at, want) != want) return e4memo;
      }
      pos += part;
      left -= part;
    }
    return e4ok;
  };
  int rc = copyRun(0, 1);
  uint64_t next = 1;                     // the next free block of the new file
  uint64_t runFirst = 0, runBlocks = 0;  // the run of old blocks not yet copied
  std::vector<uint8_t> r(layout.recordLength);
  for (uint32_t n = 1; n <= count && rc == e4ok; ++n) {
    std::memcpy(r.data(), Record(n), r.size());
    for (const DbfField &f : layout.fields) {
      if (f.type != 'M') continue;
      const int64_t block = MemoBlockOf(r.data() + f.offset, f.length);
      if (block == 0) continue;
      const uint32_t blocks = block > 0 ? memo.BlocksOf(static_cast<uint32_t>(block)) : 0;
      if (blocks == 0 || next + blocks > 0xFFFFFFFFull) {
        rc = e4memo;
        break;
      }
      if (runBlocks == 0 || uint64_t(block) != runFirst + runBlocks) {
        if (runBlocks > 0) rc = copyRun(runFirst, runBlocks);
        runFirst = uint64_t(block);
        runBlocks = 0;
      }
      runBlocks += blocks;
      if (rc == e4ok && !PutMemoBlock(r.data() + f.offset, f.length, static_cast<uint32_t>(next))) rc = e4memo;
      next += blocks;
      if (rc != e4ok) break;
    }
    if (rc == e4ok && !out->Add(r.data(), r.size())) rc = e4write;
  }
  if (rc == e4ok && runBlocks > 0) rc = copyRun(runFirst, runBlocks);
  if (rc == e4ok && !put()) rc = e4write;
  if (rc == e4ok && memo.Changed()) rc = e4changed;
  uint8_t head[4];
  PutLE32(head, static_cast<uint32_t>(next));
  if (rc == e4ok && !fresh->WriteAt(0, head, sizeof head)) rc = e4write;
  return rc;
}

int TableImpl::CompressMemo() {
  if (appending) {
    appending = false;
    changed = false;
  }
  int rc = Flush();
  if (rc != e4ok) return rc;
  if (layout.memo == MemoKind::kNone || !memo.IsOpen()) return e4ok;
  if (!Writable()) return e4write;
  const std::string newDbt = PairNewPath(dbtPath);
  rc = WriteCompressed(PairNewPath(dbfPath), newDbt);
  if (rc != e4ok) return rc;
  const std::vector<uint8_t> head = NewHeader(count);
  rc = ReplaceTable(head, newDbt);
  if (rc != e4ok) return rc;
  ForgetRecords();
  wasteBlocks = 0;
  memoOwed = false;
  // The records keep their numbers and their memos their texts: the kept
  // sort orders still hold.
  const uint64_t before = generation;
  generation = NextChange();
  if (orders) OrdersRenumber(this, before, {});
  if (recno >= 1 && recno <= count) {
    std::memcpy(cur.data(), Record(recno), layout.recordLength);
    ResetFieldState();
  }
  return e4ok;
}
