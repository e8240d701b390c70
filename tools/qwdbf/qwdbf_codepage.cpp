#include "tools/qwdbf/qwdbf_codepage.h"

#include <cstdio>

#include "tools/qwdbf/qwdbf_text.h"

std::string DecodeText(const CodePage &page, const std::string &bytes) {
  std::string out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    // A run of ASCII, the same in every code page here, is copied in one piece.
    size_t end = i;
    while (end < bytes.size() && static_cast<unsigned char>(bytes[end]) < 0x80) ++end;
    out.append(bytes, i, end - i);
    if (end == bytes.size()) break;
    AppendUtf8(&out, page.high[static_cast<unsigned char>(bytes[end]) - 0x80]);
    i = end + 1;
  }
  return out;
}

bool EncodeText(const CodePage &page, const std::string &utf8, std::string *out, std::string *error) {
  out->clear();
  out->reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    size_t end = i;
    while (end < utf8.size() && static_cast<unsigned char>(utf8[end]) < 0x80) ++end;
    out->append(utf8, i, end - i);
    i = end;
    if (i == utf8.size()) break;
    uint32_t cp;
    if (!NextUtf8(utf8, &i, &cp)) {
      *error = "text is not UTF-8";
      return false;
    }
    int found = -1;
    if (cp >= 0x80)
      for (int k = 0; k < 128 && found < 0; ++k)
        if (page.high[k] == cp) found = k;
    if (found < 0) {
      char buf[96];
      std::snprintf(buf, sizeof buf, "character U+%04X has no form in code page %d (%s)",
                    static_cast<unsigned>(cp), page.number, page.name);
      *error = buf;
      return false;
    }
    out->push_back(static_cast<char>(0x80 + found));
  }
  return true;
}
