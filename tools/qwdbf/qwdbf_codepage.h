// The code pages of dBASE tables, told by the language driver byte of the
// header (byte 29), and the conversion of their text to and from UTF-8.
#pragma once

#include <cstdint>
#include <string>

struct CodePage {
  int number;            // 850, 1252, 10000 (Mac Roman) ...
  const char *name;      // "DOS Western Europe"
  const uint16_t *high;  // the characters of bytes 0x80 to 0xFF
};

// The code page a language driver byte names, or null when qwdbf does not
// know it (the multi-byte Asian code pages among others).  Byte 0, which
// dBASE itself writes, states no code page; it reads as Windows-1252, the
// code page the program stores.
const CodePage *CodePageOfDriver(int driver);
const CodePage &Windows1252();

// Table bytes to UTF-8.  Every byte has a character, so any bytes decode and
// encode back unchanged.
std::string DecodeText(const CodePage &page, const std::string &bytes);
// UTF-8 to table bytes.  Returns false and the reason when the text is not
// UTF-8 or holds a character the code page lacks.
bool EncodeText(const CodePage &page, const std::string &utf8, std::string *out, std::string *error);
