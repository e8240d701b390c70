/*
 * Converts between one-byte code page text and UTF-8, and writes such text straight into JSON
 * literals. Bytes below 0x80 are taken as ASCII, while a higher byte c stands for page.high[c -
 * 0x80]. Decoding looks that entry up, encoding searches the table for the code point, and the
 * JSON writer expands the table to UTF-8 in its constructor so that appending works from ready
 * bytes.
 */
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
    // The search stops at the first match, so a code point listed twice encodes to the lower byte.
    // With page.high[5] equal to cp, found is 5 and the byte is 0x85.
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

JsonTextWriter::JsonTextWriter(const CodePage &page) {
  for (int k = 0; k < 128; ++k) {
    std::string u;
    AppendUtf8(&u, page.high[k]);
    // The rows of utf8_ hold one to four bytes with no terminator, so Append depends on this
    // length.
    length_[k] = static_cast<uint8_t>(u.size());
    u.copy(utf8_[k], u.size());
    escaped_[k] = page.high[k] < 0x80;
  }
}

void JsonTextWriter::Append(std::string *out, const char *bytes, size_t n) const {
  out->push_back('"');
  size_t i = 0;
  while (i < n) {
    const size_t run = JsonPlainRun(bytes + i, n - i);
    out->append(bytes + i, run);
    i += run;
    if (i == n) break;
    const unsigned char c = static_cast<unsigned char>(bytes[i++]);
    if (c < 0x80)
      AppendJsonEscape(out, c);
    else if (escaped_[c - 0x80])
      AppendJsonEscape(out, static_cast<unsigned char>(utf8_[c - 0x80][0]));
    else
      out->append(utf8_[c - 0x80], length_[c - 0x80]);
  }
  out->push_back('"');
}
