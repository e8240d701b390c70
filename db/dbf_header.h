// The .dbf header and field descriptors: checking what is read from a file
// and building what is written.  Pure functions over byte buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct FieldDescriptor;

struct DbfField {
  std::string name;  // as stored (upper case when written here)
  char type = 'C';   // C N F M D L
  int length = 0;
  int decimals = 0;
  int offset = 0;  // from the start of the record (the flag byte is 0)
};

// How the table's memo file is laid out.
enum class MemoKind {
  kNone,    // no memo fields
  kDbase3,  // text ended by 1A 1A, 512-byte blocks
  kDbase4,  // FF FF 08 00 + length blocks
  kProbe,   // decide per memo by its signature (version bytes such as 0x84)
};

struct DbfLayout {
  uint8_t version = 0x03;
  uint8_t year = 0, month = 0, day = 0;  // raw bytes 1-3
  uint32_t headerCount = 0;              // record count the header claims
  uint32_t count = 0;                    // records actually present (clamped to the file)
  uint16_t headerLength = 0;
  uint16_t recordLength = 0;
  uint8_t language = 0x03;
  bool damaged = false;  // count clamped to the file size
  std::vector<DbfField> fields;
  MemoKind memo = MemoKind::kNone;
};

const size_t kDbfPrefix = 32;
const int kMaxFields = 255;

// The bytes of the format, named once.
const uint8_t kEndOfFile = 0x1A;         // after the last record; ends a dBASE III memo
const uint8_t kMemoTextEnd = 0x1F;       // written after a dBASE IV memo's text (see MemoFile::Dbase4Memo)
const uint8_t kHeaderTerminator = 0x0D;  // after the last field descriptor
const uint8_t kDeletedFlag = '*';        // first byte of a deleted record
const uint8_t kLiveFlag = ' ';           // first byte of a live record
const char kNumberOverflow = '*';        // fills a number field too narrow for its value
const size_t kDescriptorSize = 32;
const size_t kEncryptedFlag = 15;        // header byte: encrypted by dBASE PROTECT
const size_t kProductionIndexFlag = 28;  // header byte: a production .MDX exists
const size_t kLanguageDriver = 29;       // header byte: code page of the texts
const size_t kDescriptorIndexFlag = 31;  // descriptor byte: the field has a tag in the .MDX
const uint8_t kMemoSignature[4] = {0xFF, 0xFF, 0x08, 0x00};  // starts a dBASE IV memo block

// Clears the production-index flags (the header's and every descriptor's) in
// header bytes of a table with fieldCount fields.  The engine keeps no .MDX
// up to date, so a table it changes must not tell dBASE to trust one.
void ClearIndexFlags(std::vector<uint8_t> *header, size_t fieldCount);

// What a version byte the engine refuses belongs to ("a FoxPro table"), or
// null when it is no known format of another program.
const char *ForeignTableKind(uint8_t version);

// Checks the first bytes of a .dbf (at least the 32-byte prefix, normally the
// whole header) against the file size.  Returns 0 or a negative EngineError.
int ParseDbfHeader(const uint8_t *bytes, size_t n, uint64_t fileSize, DbfLayout *out);

// Checks a layout handed to TableCreate and fills out (version, lengths,
// offsets, header).  Returns 0 or a negative EngineError.
int LayoutFromDescriptors(const FieldDescriptor *fields, DbfLayout *out);

// The header bytes of layout (descriptors and the 0x0D terminator included),
// with count records and the given date (year since 1900, month, day).
std::vector<uint8_t> BuildDbfHeader(const DbfLayout &layout, uint32_t count);

// The 3 date bytes of today (year - 1900, month, day).
void TodayBytes(uint8_t out[3]);

inline uint32_t GetLE32(const uint8_t *p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint16_t GetLE16(const uint8_t *p) {
  return uint16_t(p[0] | p[1] << 8);
}
inline void PutLE32(uint8_t *p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}
inline void PutLE16(uint8_t *p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
