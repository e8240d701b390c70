// The conversion of a table's text (in the code page its language driver
// byte names, see db/codepage.h) to and from UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "db/codepage.h"

// Table bytes to UTF-8.  Every byte has a character, so any bytes decode and
// encode back unchanged.
std::string DecodeText(const CodePage &page, const std::string &bytes);
// UTF-8 to table bytes.  Returns false and the reason when the text is not
// UTF-8 or holds a character the code page lacks.
bool EncodeText(const CodePage &page, const std::string &utf8, std::string *out, std::string *error);

// Table bytes of one code page written as a JSON string literal in UTF-8,
// the same as AppendJsonString of DecodeText in one pass without the copy
// between: runs of plain ASCII are copied whole, the other bytes through a
// table of their UTF-8 made once.
class JsonTextWriter {
 public:
  explicit JsonTextWriter(const CodePage &page);
  void Append(std::string *out, const char *bytes, size_t n) const;

 private:
  char utf8_[128][4];
  uint8_t length_[128];
  bool escaped_[128];  // a character below 0x80 (none of the pages here has one)
};
