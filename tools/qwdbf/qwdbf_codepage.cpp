#include "tools/qwdbf/qwdbf_codepage.h"

#include <cstdio>

#include "tools/qwdbf/qwdbf_text.h"

// The tables of tools/qwdbf_codepages.cpp.
extern const CodePage kCodePages[];
extern const int kCodePageCount;

namespace {

const CodePage *ByNumber(int number) {
  for (int i = 0; i < kCodePageCount; ++i)
    if (kCodePages[i].number == number) return &kCodePages[i];
  return nullptr;
}

// Language driver bytes and the code pages they name, in the numbering
// dBASE, FoxPro and the Borland engine share.
const struct {
  uint8_t driver;
  int page;
} kDrivers[] = {
    {0x00, 1252}, {0x01, 437},  {0x02, 850},  {0x03, 1252}, {0x04, 10000}, {0x08, 865},   {0x09, 437},
    {0x0A, 850},  {0x0B, 437},  {0x0D, 437},  {0x0E, 850},  {0x0F, 437},   {0x10, 850},   {0x11, 437},
    {0x12, 850},  {0x14, 850},  {0x15, 437},  {0x16, 850},  {0x17, 865},   {0x18, 437},   {0x19, 437},
    {0x1A, 850},  {0x1B, 437},  {0x1C, 863},  {0x1D, 850},  {0x1F, 852},   {0x22, 852},   {0x23, 852},
    {0x24, 860},  {0x25, 850},  {0x26, 866},  {0x37, 850},  {0x40, 852},   {0x50, 874},   {0x57, 1252},
    {0x58, 1252}, {0x59, 1252}, {0x64, 852},  {0x65, 866},  {0x66, 865},   {0x67, 861},   {0x6A, 737},
    {0x6B, 857},  {0x7C, 874},  {0x7D, 1255}, {0x7E, 1256}, {0x96, 10007}, {0x97, 10029}, {0x98, 10006},
    {0xC8, 1250}, {0xC9, 1251}, {0xCA, 1254}, {0xCB, 1253},
};

}  // namespace

const CodePage *CodePageOfDriver(int driver) {
  for (const auto &d : kDrivers)
    if (d.driver == driver) return ByNumber(d.page);
  return nullptr;
}

const CodePage &Windows1252() {
  return *ByNumber(1252);
}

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
