#include "table.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "expr.h"

namespace {

std::string WithDbfExtension(const std::string &path) {
  size_t slash = path.find_last_of("/\\");
  size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ".dbf";
  return path;
}

// The memo file beside a table: its extension replaced by .dbt, in the case
// of the table's own extension.
std::string MemoPathOf(const std::string &dbfPath, bool upper) {
  size_t slash = dbfPath.find_last_of("/\\");
  size_t dot = dbfPath.find_last_of('.');
  std::string stem = dbfPath;
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) stem = dbfPath.substr(0, dot);
  return stem + (upper ? ".DBT" : ".dbt");
}

bool ExtensionIsUpper(const std::string &path) {
  size_t dot = path.find_last_of('.');
  return dot != std::string::npos && dot + 1 < path.size() &&
         std::isupper(static_cast<unsigned char>(path[dot + 1]));
}

std::string BaseName(const std::string &path) {
  size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name = name.substr(0, dot);
  return name;
}

}  // namespace

void SetError(EngineContext *ctx, int code) {
  if (ctx) ctx->error_code = code;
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
  if (!std::isfinite(value)) return std::string(width, '*');
  char buf[400];
  int n = std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, value);
  if (n < 0 || n > width) return std::string(width, '*');
  return std::string(buf, n);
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

int TableImpl::Open(const std::string &path) {
  dbfPath = WithDbfExtension(path);
  readOnly = ctx && ctx->readOnly;
  if (!dbf.Open(dbfPath, readOnly)) {
    // A file we may not write is still worth reading.
    if (readOnly || !dbf.Open(dbfPath, true)) return e4open;
    readOnly = true;
  }
  const uint64_t size = dbf.Size();
  uint8_t prefix[kDbfPrefix];
  if (!dbf.ReadExact(0, prefix, sizeof prefix)) return e4data;
  const uint16_t hl = GetLE16(prefix + 8);
  if (hl < kDbfPrefix || hl > size) return e4data;
  header.resize(hl);
  if (!dbf.ReadExact(0, header.data(), hl)) return e4read;
  int rc = ParseDbfHeader(header.data(), header.size(), size, &layout);
  if (rc != e4ok) return rc;
  count = layout.count;

  if (layout.memo != MemoKind::kNone) {
    dbtPath = MemoPathOf(dbfPath, ExtensionIsUpper(dbfPath));
    if (!FileExists(dbtPath)) {
      std::string other = MemoPathOf(dbfPath, !ExtensionIsUpper(dbfPath));
      if (FileExists(other)) dbtPath = other;
    }
    if (memo.Open(dbtPath, readOnly, layout.memo) != e4ok) {
      if (readOnly || memo.Open(dbtPath, true, layout.memo) != e4ok) return e4memo;
      readOnly = true;
    }
  }
  MakeFields();
  return e4ok;
}

int TableImpl::Create(const std::string &path, const FieldDescriptor *descriptors) {
  dbfPath = WithDbfExtension(path);
  int rc = LayoutFromDescriptors(descriptors, &layout);
  if (rc != e4ok) return rc;
  if (ctx && ctx->safety && FileExists(dbfPath)) return e4create;
  header = BuildDbfHeader(layout, 0);
  std::vector<uint8_t> bytes = header;
  bytes.push_back(0x1A);
  if (layout.memo != MemoKind::kNone) dbtPath = MemoPathOf(dbfPath, ExtensionIsUpper(dbfPath));
  // Neither file is emptied before both are known to be writable: a table
  // pair whose .dbf cannot be replaced (read-only) would otherwise lose its
  // memo file and keep its records.
  for (const std::string *p : {&dbfPath, &dbtPath}) {
    RawFile probe;
    if (!p->empty() && FileExists(*p) && !probe.Open(*p, false)) return e4create;
  }
  if (layout.memo != MemoKind::kNone && memo.Create(dbtPath, BaseName(dbfPath)) != e4ok) return e4create;
  if (!dbf.Create(dbfPath)) {
    memo.Close();
    if (!dbtPath.empty()) RemoveFile(dbtPath);
    return e4create;
  }
  if (!dbf.WriteAt(0, bytes.data(), bytes.size())) {
    CloseFiles();
    RemoveFile(dbfPath);
    if (!dbtPath.empty()) RemoveFile(dbtPath);
    return e4write;
  }
  headerDated = true;
  count = 0;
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
  try {
    records.resize(bytes);
  } catch (const std::bad_alloc &) {
    return e4memory;
  }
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
  for (auto &f : fields) {
    if (f->def.type != 'M' || !f->memoPending) continue;
    uint8_t *ref = cur.data() + f->def.offset;
    std::memset(ref, ' ', f->def.length);
    if (!f->memoText.empty()) {
      if (!memo.IsOpen()) return e4memo;
      uint32_t block = 0;
      int rc = memo.Append(f->memoText, &block);
      if (rc != e4ok) return rc;
      char digits[16];
      int n = std::snprintf(digits, sizeof digits, "%u", block);
      if (n > f->def.length) return e4memo;
      std::memcpy(ref + f->def.length - n, digits, n);
    }
    f->memoPending = false;
    f->memoLoaded = true;
  }
  return e4ok;
}

int TableImpl::WriteHeaderCount() {
  if (!headerDated && header[28] != 0) {
    // The table's production index (.MDX) is not kept up to date here, so
    // the flags that tell dBASE to trust it are cleared with the first change.
    std::vector<uint8_t> cleared = header;
    cleared[28] = 0;
    for (size_t p = kDbfPrefix + 31; p < kDbfPrefix + 32 * layout.fields.size(); p += 32) cleared[p] = 0;
    if (!dbf.WriteAt(0, cleared.data(), cleared.size())) return e4write;
    header.swap(cleared);
  }
  uint8_t bytes[7];
  TodayBytes(bytes);
  PutLE32(bytes + 3, count);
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
  if (rc != e4ok) return rc;
  const uint64_t pos = layout.headerLength + uint64_t(recno - 1) * layout.recordLength;
  if (!dbf.WriteAt(pos, cur.data(), cur.size())) return e4write;
  uint8_t *stored = records.data() + size_t(recno - 1) * layout.recordLength;
  IndexUpdate(recno, stored, cur.data());
  std::memcpy(stored, cur.data(), cur.size());
  changed = false;
  ++generation;
  if (!headerDated) WriteHeaderCount();
  return e4ok;
}

int TableImpl::AppendStart(bool copyMemos) {
  int rc = Flush();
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
  rc = WritePendingMemos();
  if (rc != e4ok) return rc;
  try {
    // Room for the new record is made before anything is written, so the
    // insert below cannot fail; it grows by half again, not by one record,
    // so a run of appends does not copy the whole table each time.
    if (records.capacity() < records.size() + cur.size())
      records.reserve(std::max(records.size() + cur.size(), records.size() + records.size() / 2));
  } catch (const std::bad_alloc &) {
    return e4memory;
  }
  const uint64_t pos = layout.headerLength + uint64_t(count) * layout.recordLength;
  std::vector<uint8_t> bytes(cur);
  bytes.push_back(0x1A);
  // A record that reached the file only in part, or that the header does not
  // count, is hidden again behind the end-of-file byte, so a reader that
  // looks for that byte rather than trusting the count sees no such record.
  const uint8_t eof = 0x1A;
  if (!dbf.WriteAt(pos, bytes.data(), bytes.size())) {
    dbf.WriteAt(pos, &eof, 1);
    return e4write;
  }
  ++count;
  rc = WriteHeaderCount();
  if (rc != e4ok) {
    --count;
    dbf.WriteAt(pos, &eof, 1);
    return rc;
  }
  records.insert(records.end(), cur.begin(), cur.end());
  IndexUpdate(count, nullptr, cur.data());
  appending = false;
  changed = false;
  recno = count;
  handle.rec_num = static_cast<int32_t>(count);
  ++generation;
  return rc;
}

int TableImpl::WriteDbfCopy(const std::string &path, const std::vector<uint8_t> &recordBytes,
                            uint32_t newCount, std::vector<uint8_t> *head) {
  *head = header;
  // The rewritten table has no production index either (see WriteHeaderCount).
  (*head)[28] = 0;
  for (size_t p = kDbfPrefix + 31; p < kDbfPrefix + 32 * layout.fields.size(); p += 32) (*head)[p] = 0;
  uint8_t date[3];
  TodayBytes(date);
  std::memcpy(head->data() + 1, date, 3);
  PutLE32(head->data() + 4, newCount);
  RawFile out;
  if (!out.Create(path)) return e4create;
  std::vector<uint8_t> all;
  all.reserve(head->size() + recordBytes.size() + 1);
  all.insert(all.end(), head->begin(), head->end());
  all.insert(all.end(), recordBytes.begin(), recordBytes.end());
  all.push_back(0x1A);
  if (!out.WriteAt(0, all.data(), all.size())) {
    out.Close();
    RemoveFile(path);
    return e4write;
  }
  return e4ok;
}

int TableImpl::ReplaceDbf(const std::vector<uint8_t> &recordBytes, uint32_t newCount) {
  // The new file is written beside the old one and then takes its name, so
  // a failure at any point leaves one whole table.
  const std::string tmp = dbfPath + ".tmp";
  std::vector<uint8_t> head;
  int rc = WriteDbfCopy(tmp, recordBytes, newCount, &head);
  if (rc != e4ok) return rc;
  dbf.Close();
  if (!ReplaceFile(tmp, dbfPath)) {
    RemoveFile(tmp);
    dbf.Open(dbfPath, false);
    return e4write;
  }
  if (!dbf.Open(dbfPath, false)) return e4open;
  header = head;
  headerDated = true;
  return e4ok;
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
  const size_t rl = layout.recordLength;
  std::vector<uint8_t> kept;
  kept.reserve(records.size());
  uint32_t keptCount = 0;
  for (uint32_t n = 1; n <= count; ++n) {
    const uint8_t *r = Record(n);
    if (r[0] == '*') continue;
    kept.insert(kept.end(), r, r + rl);
    ++keptCount;
  }
  rc = ReplaceDbf(kept, keptCount);
  if (rc != e4ok) return rc;
  records.swap(kept);
  count = keptCount;
  layout.count = count;
  indexes.clear();
  ++generation;
  recno = 0;
  handle.rec_num = 0;
  std::fill(cur.begin(), cur.end(), ' ');
  ResetFieldState();
  if (count > 0) Go(1);
  return e4ok;
}

// The block size of a memo file written afresh (as MemoFile::Create does).
constexpr uint32_t kFreshMemoBlock = 512;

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

  // Every memo still referred to is copied, in record order, into a fresh
  // memo file of the same kind; the records get the new block numbers.
  const std::string tmp = dbtPath + ".tmp";
  // A dBASE IV memo file is built whole in memory and written at once (one
  // write per memo cost most of a large table's compression); a dBASE III
  // one is appended to memo by memo.
  const bool dbase3 = memo.Kind() == MemoKind::kDbase3;
  MemoFile fresh;
  std::vector<uint8_t> image;
  if (dbase3) {
    RawFile out;
    if (!out.Create(tmp)) return e4create;
    std::vector<uint8_t> h(512, 0);
    PutLE32(h.data(), 1);
    if (!out.WriteAt(0, h.data(), h.size())) {
      out.Close();
      RemoveFile(tmp);
      return e4write;
    }
    out.Close();
    if (fresh.Open(tmp, false, MemoKind::kDbase3) != e4ok) return e4open;
  } else {
    image = MemoFile::Dbase4Header(BaseName(dbfPath), 1);
  }
  std::vector<uint8_t> newRecords(records);
  std::string text;
  for (uint32_t n = 1; n <= count; ++n) {
    uint8_t *r = newRecords.data() + size_t(n - 1) * layout.recordLength;
    for (const DbfField &f : layout.fields) {
      if (f.type != 'M') continue;
      // A reference that cannot be read is dropped: the memo was lost already.
      ReadMemo(r, f, &text);
      std::memset(r + f.offset, ' ', f.length);
      if (text.empty()) continue;
      uint32_t block = 0;
      if (dbase3) {
        if (fresh.Append(text, &block) != e4ok) {
          fresh.Close();
          RemoveFile(tmp);
          return e4write;
        }
      } else {
        block = static_cast<uint32_t>(image.size() / kFreshMemoBlock);
        const std::vector<uint8_t> bytes = MemoFile::Dbase4Memo(text, kFreshMemoBlock);
        try {
          image.insert(image.end(), bytes.begin(), bytes.end());
        } catch (const std::bad_alloc &) {
          return e4memory;
        }
      }
      char digits[16];
      int len = std::snprintf(digits, sizeof digits, "%u", block);
      if (len > f.length) {
        fresh.Close();
        RemoveFile(tmp);
        return e4memo;
      }
      std::memcpy(r + f.offset + f.length - len, digits, len);
    }
  }
  if (dbase3) {
    fresh.Close();
  } else {
    PutLE32(image.data(), static_cast<uint32_t>(image.size() / kFreshMemoBlock));
    RawFile out;
    if (!out.Create(tmp)) return e4create;
    if (!out.WriteAt(0, image.data(), image.size())) {
      out.Close();
      RemoveFile(tmp);
      return e4write;
    }
    out.Close();
  }
  const std::string dbfTmp = dbfPath + ".tmp";
  std::vector<uint8_t> head;
  rc = WriteDbfCopy(dbfTmp, newRecords, count, &head);
  if (rc != e4ok) {
    RemoveFile(tmp);
    return rc;
  }
  // The two new files take their names one after the other; the old memo
  // file waits aside until both have, so a failure restores the old pair.
  const MemoKind kind = memo.Kind();
  const std::string aside = dbtPath + ".old.tmp";
  memo.Close();
  dbf.Close();
  RemoveFile(aside);
  bool swapped = false;
  if (RenameFile(dbtPath, aside)) {
    if (RenameFile(tmp, dbtPath)) {
      if (ReplaceFile(dbfTmp, dbfPath)) {
        swapped = true;
        RemoveFile(aside);
      } else {
        RemoveFile(dbtPath);
        RenameFile(aside, dbtPath);
      }
    } else {
      RenameFile(aside, dbtPath);
    }
  }
  if (!swapped) {
    RemoveFile(tmp);
    RemoveFile(dbfTmp);
  }
  const bool reopened = dbf.Open(dbfPath, false) && memo.Open(dbtPath, false, kind) == e4ok;
  if (!swapped) return e4write;
  if (!reopened) return e4open;
  header = head;
  headerDated = true;
  records.swap(newRecords);
  ++generation;
  if (recno >= 1 && recno <= count) {
    std::memcpy(cur.data(), Record(recno), layout.recordLength);
    ResetFieldState();
  }
  return e4ok;
}
