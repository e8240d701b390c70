// Writes a help document as a Windows 3.1 WinHelp file (.hlp): uncompressed
// topic text in 4096-byte blocks, the title and contents topic in |SYSTEM,
// two fonts in |FONT, context strings in |CONTEXT, the keyword index in
// |KWBTREE, |KWDATA and |KWMAP, and topic titles in |TTLBTREE.
#pragma once

#include <cstdint>
#include <string>

#include "tools/help/helpsource.h"

namespace winhelp {

// The hash WinHelp looks context strings up by (case-insensitive; only
// letters, digits, '.' and '_' count).
uint32_t ContextHash(const std::string &context);

// Compressed integers of the topic records: 1 or 2 bytes for the shorts, 2 or
// 4 for the longs, the low bit of the first byte telling which.
void PutCUShort(std::string *out, uint16_t v);  // v < 32768
void PutCShort(std::string *out, int16_t v);    // -16384 <= v < 16384
void PutCLong(std::string *out, int32_t v);     // signed long

// Keyword order of the index: A-Z folded to a-z, then bytes compared.
int CompareKeywords(const std::string &a, const std::string &b);

// The whole .hlp file.  The document must have passed ParseSource; false with
// a message for what the format cannot hold (more than 65535 pages in one
// tree, a topic text too long for one paragraph record, ...).
bool Compile(const help::Document &doc, std::string *file, std::string *error);

// Sizes the format fixes.
constexpr uint32_t kTopicBlockSize = 4096;
constexpr uint32_t kTopicBlockData = 4084;
constexpr uint32_t kMagic = 0x00035F3F;

// |SYSTEM record 6, a window definition (90 bytes): u16 flags telling which
// fields are given, type[10], name[9], caption[51], then x, y, width, height,
// maximize (u16 each) and two colours (u32 each).
constexpr size_t kWindowRecordSize = 90;
constexpr size_t kWindowNameAt = 12, kWindowNameSize = 9;
constexpr size_t kWindowCaptionAt = 21, kWindowCaptionSize = 51;
constexpr uint16_t kWindowHasName = 0x0002, kWindowHasCaption = 0x0004;

}  // namespace winhelp
