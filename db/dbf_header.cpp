/*
 * Translates between the header bytes of a dBASE table and a DbfLayout. ParseDbfHeader reads an
 * existing header and answers e4data when its bytes do not fit together; LayoutFromDescriptors
 * plans a new table and answers e4param for a bad field list. Reading accepts more than creating
 * does, such as longer records and character fields. BuildDbfHeader turns a layout back into
 * bytes. Both filling functions reset the layout first and can leave it partly filled on failure,
 * so it counts only after e4ok.
 */
#include "db/dbf_header.h"

#include <cctype>
#include <cstring>
#include <ctime>

#include "db/engine_types.h"
#include "db/name_compare.h"

namespace {

const int kMaxRecordRead = 65535;  // what a 16-bit record length allows
const int kMaxRecordWrite = 4000;  // dBASE IV's own limit

bool KnownVersion(uint8_t v) {
  switch (v) {
    case 0x03:
    case 0x83:
    case 0x8B:
    case 0x8E:
    case 0x84:
    case 0x43:
    case 0x63:
    case 0xCB:
    case 0x05: return true;
    default: return false;
  }
}

// Asked only when a memo field exists. 0x8B, 0x8E and 0xCB have bit 0x08 set and give kDbase4,
// while 0x03, for one, gives kProbe.
MemoKind MemoKindOf(uint8_t version) {
  if (version == 0x83) return MemoKind::kDbase3;
  if (version & 0x08) return MemoKind::kDbase4;
  return MemoKind::kProbe;
}

bool TypeKnown(char t) {
  return t == 'C' || t == 'N' || t == 'F' || t == 'M' || t == 'D' || t == 'L';
}

}  // namespace

// b holds the first n bytes of the file, which must include the whole header; fileSize may be
// larger and serves to judge the record count.
int ParseDbfHeader(const uint8_t *b, size_t n, uint64_t fileSize, DbfLayout *out) {
  *out = DbfLayout();
  if (n < kDbfPrefix || fileSize < kDbfPrefix) return e4data;
  if (!KnownVersion(b[0])) return e4data;
  if (b[kEncryptedFlag] == 1) return e4data;  // encrypted by dBASE PROTECT
  out->version = b[0];
  out->year = b[1];
  out->month = b[2];
  out->day = b[3];
  out->headerCount = GetLE32(b + 4);
  out->headerLength = GetLE16(b + 8);
  out->recordLength = GetLE16(b + 10);
  out->language = b[kLanguageDriver];
  const size_t hl = out->headerLength;
  if (hl < kDbfPrefix + kDescriptorSize + 1 || hl > fileSize || hl > n) return e4data;
  if (out->recordLength < 2) return e4data;

  // Byte 0 of a record is its deletion flag, so fields start at 1 and the offset after the last
  // field must equal the record length.
  int offset = 1;
  bool terminated = false;
  bool anyMemo = false;
  for (size_t p = kDbfPrefix; p < hl; p += kDescriptorSize) {
    if (b[p] == kHeaderTerminator) {
      terminated = true;
      break;
    }
    if (p + kDescriptorSize >= hl) break;  // no room left for the terminator
    if (out->fields.size() >= size_t(kMaxFields)) return e4data;
    const uint8_t *d = b + p;
    DbfField f;
    size_t len = 0;
    while (len < 11 && d[len] != 0) ++len;
    f.name.assign(reinterpret_cast<const char *>(d), len);
    while (!f.name.empty() && f.name.back() == ' ') f.name.pop_back();
    f.type = static_cast<char>(std::toupper(d[11]));
    f.length = d[16];
    f.decimals = d[17];
    if (f.type == 'C') {
      // Clipper and FoxPro keep the high byte of a long character field here.
      f.length |= f.decimals << 8;
      f.decimals = 0;
    }
    // Checked after the high byte is merged in, so a character field of 256, whose low byte is 0,
    // passes.
    if (f.name.empty() || !TypeKnown(f.type) || f.length <= 0) return e4data;
    if ((f.type == 'N' || f.type == 'F') && f.decimals >= f.length) return e4data;
    if (f.type != 'N' && f.type != 'F') f.decimals = 0;
    for (const DbfField &other : out->fields)
      if (SameNameNoCase(other.name, f.name)) return e4data;
    f.offset = offset;
    offset += f.length;
    if (offset > kMaxRecordRead + 1) return e4data;
    if (f.type == 'M') anyMemo = true;
    out->fields.push_back(f);
  }
  if (!terminated || out->fields.empty()) return e4data;
  // Bytes between the terminator and the records are padding (one NUL from
  // early dBASE III); anything else means the header length is wrong.
  for (size_t p = kDbfPrefix + kDescriptorSize * out->fields.size() + 1; p < hl; ++p)
    if (b[p] != 0 && b[p] != kHeaderTerminator) return e4data;
  if (offset != out->recordLength) return e4data;
  out->memo = anyMemo ? MemoKindOf(out->version) : MemoKind::kNone;

  // hl is at most fileSize and recordLength at least 2, so the subtraction cannot wrap and the
  // divisor is not zero. A file of 1000 bytes with a 97-byte header and 50-byte records has room
  // for 18; a header claiming 20 gives count 18 and damaged, while headerCount keeps 20.
  const uint64_t room = (fileSize - hl) / out->recordLength;
  if (out->headerCount > room) {
    out->count = static_cast<uint32_t>(room);
    out->damaged = true;
  } else {
    out->count = out->headerCount;
  }
  return e4ok;
}

// The list ends at the entry whose name is null.
int LayoutFromDescriptors(const FieldDescriptor *fields, DbfLayout *out) {
  *out = DbfLayout();
  if (!fields) return e4param;
  int offset = 1;
  bool anyMemo = false;
  for (const FieldDescriptor *fd = fields; fd->name; ++fd) {
    if (out->fields.size() >= size_t(kMaxFields)) return e4param;
    DbfField f;
    f.name = fd->name;
    if (f.name.empty() || f.name.size() > 10) return e4param;
    if (!std::isalpha(static_cast<unsigned char>(f.name[0]))) return e4param;
    // Names are capitalised before the duplicate check, so its plain == also catches names that
    // differ only in case.
    for (char &c : f.name) {
      unsigned char u = static_cast<unsigned char>(c);
      if (!std::isalnum(u) && c != '_') return e4param;
      c = static_cast<char>(std::toupper(u));
    }
    for (const DbfField &other : out->fields)
      if (other.name == f.name) return e4param;
    f.type = static_cast<char>(std::toupper(fd->type & 0xFF));
    f.length = fd->length;
    f.decimals = fd->decimals;
    switch (f.type) {
      case 'C':
        if (f.length < 1 || f.length > 255 || f.decimals != 0) return e4param;
        break;
      case 'N':
      case 'F':
        if (f.length < 1 || f.length > 20) return e4param;
        // Two places stay free for the point and a digit before it: length 5 allows 3 decimals.
        // Zero decimals skip this rule, so length 1 is possible.
        if (f.decimals < 0 || (f.decimals > 0 && f.decimals > f.length - 2)) return e4param;
        break;
      case 'M':
        f.length = 10;
        f.decimals = 0;
        anyMemo = true;
        break;
      case 'D':
        f.length = 8;
        f.decimals = 0;
        break;
      case 'L':
        f.length = 1;
        f.decimals = 0;
        break;
      default: return e4param;
    }
    f.offset = offset;
    offset += f.length;
    out->fields.push_back(f);
  }
  // offset includes the deletion flag, so the fields themselves may total 3999 bytes.
  if (out->fields.empty() || offset > kMaxRecordWrite) return e4param;
  out->version = anyMemo ? 0x8B : 0x03;
  out->memo = anyMemo ? MemoKind::kDbase4 : MemoKind::kNone;
  out->recordLength = static_cast<uint16_t>(offset);
  out->headerLength = static_cast<uint16_t>(kDbfPrefix + kDescriptorSize * out->fields.size() + 1);
  out->language = 0x03;
  // Writes three bytes starting at year, so year, month and day must stay adjacent and in this
  // order in DbfLayout.
  TodayBytes(&out->year);
  return e4ok;
}

// headerLength must cover the prefix, the descriptors and the terminator, as the writes are not
// checked against it. Bytes the layout does not carry come out 0, and the count parameter is
// written, not layout.count.
std::vector<uint8_t> BuildDbfHeader(const DbfLayout &layout, uint32_t count) {
  std::vector<uint8_t> h(layout.headerLength, 0);
  h[0] = layout.version;
  h[1] = layout.year;
  h[2] = layout.month;
  h[3] = layout.day;
  PutLE32(&h[4], count);
  PutLE16(&h[8], layout.headerLength);
  PutLE16(&h[10], layout.recordLength);
  h[kLanguageDriver] = layout.language;
  size_t p = kDbfPrefix;
  for (const DbfField &f : layout.fields) {
    std::memcpy(&h[p], f.name.data(), f.name.size() < 10 ? f.name.size() : 10);
    h[p + 11] = static_cast<uint8_t>(f.type);
    // A character field of 300 is split into 0x2C here and 0x01 in the next byte, which
    // ParseDbfHeader joins again.
    h[p + 16] = static_cast<uint8_t>(f.length & 0xFF);
    h[p + 17] = static_cast<uint8_t>(f.type == 'C' ? (f.length >> 8) : f.decimals);
    p += kDescriptorSize;
  }
  h[p] = kHeaderTerminator;
  return h;
}

void ClearIndexFlags(std::vector<uint8_t> *header, size_t fieldCount) {
  std::vector<uint8_t> &h = *header;
  if (h.size() > kProductionIndexFlag) h[kProductionIndexFlag] = 0;
  for (size_t i = 0; i < fieldCount; ++i) {
    const size_t at = kDbfPrefix + kDescriptorSize * i + kDescriptorIndexFlag;
    if (at < h.size()) h[at] = 0;
  }
}

const char *ForeignTableKind(uint8_t version) {
  // Has to come first: 0x84 is a known version, yet its low three bits are 4 and would make it a
  // dBASE 7 table. Null therefore means either known or unrecognised.
  if (KnownVersion(version)) return nullptr;
  switch (version) {
    case 0x30:
    case 0x31:
    case 0x32: return "a Visual FoxPro table";
    case 0xF5: return "a FoxPro table";
    case 0x02:
    case 0xFB: return "a FoxBASE table";
    default: break;
  }
  // dBASE 7 keeps its version number in the low three bits, as 4; its
  // descriptors are 48 bytes long.
  if ((version & 7) == 4) return "a dBASE 7 table";
  return nullptr;
}

void TodayBytes(uint8_t out[3]) {
  // localtime looks at the time zone files on every call; the date is worked
  // out again only when the second has changed.
  static std::time_t last = -1;
  // The year counts from 1900, so 126 is 2026; these values are given out only until localtime
  // first succeeds.
  static uint8_t bytes[3] = {126, 1, 1};
  const std::time_t now = std::time(nullptr);
  if (now != last) {
    std::tm *tm = std::localtime(&now);
    if (tm) {
      bytes[0] = static_cast<uint8_t>(tm->tm_year);
      bytes[1] = static_cast<uint8_t>(tm->tm_mon + 1);
      bytes[2] = static_cast<uint8_t>(tm->tm_mday);
      // Set only on success, so a failed conversion is tried again on the next call.
      last = now;
    }
  }
  std::memcpy(out, bytes, 3);
}
