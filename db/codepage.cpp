/*
 * Looks up single-byte code pages by number or driver byte, folds letter case in them and converts
 * text between two of them. A driver byte becomes a page number through kDrivers and then an entry
 * of kCodePages, whose letter pairs feed the case maps. TextBridge works from two upper halves
 * alone: its constructor fills the tables for both directions, and the conversions afterwards only
 * index them.
 */
#include "db/codepage.h"

#include <cstring>

// The tables of db/codepage_tables.cpp.
extern const CodePage kCodePages[];
extern const int kCodePageCount;

namespace {

// Language driver bytes and the code pages they name, in the numbering
// dBASE, FoxPro and the Borland engine share.  The first byte of a page is
// the one a new table of that page carries.
const struct {
  uint8_t driver;
  int page;
} kDrivers[] = {
    {0x03, 1252}, {0x00, 1252}, {0x01, 437},  {0x02, 850},  {0x04, 10000}, {0x08, 865},   {0x09, 437},
    {0x0A, 850},  {0x0B, 437},  {0x0D, 437},  {0x0E, 850},  {0x0F, 437},   {0x10, 850},   {0x11, 437},
    {0x12, 850},  {0x14, 850},  {0x15, 437},  {0x16, 850},  {0x17, 865},   {0x18, 437},   {0x19, 437},
    {0x1A, 850},  {0x1B, 437},  {0x1C, 863},  {0x1D, 850},  {0x1F, 852},   {0x22, 852},   {0x23, 852},
    {0x24, 860},  {0x25, 850},  {0x26, 866},  {0x37, 850},  {0x40, 852},   {0x50, 874},   {0x57, 1252},
    {0x58, 1252}, {0x59, 1252}, {0x64, 852},  {0x65, 866},  {0x66, 865},   {0x67, 861},   {0x6A, 737},
    {0x6B, 857},  {0x7C, 874},  {0x7D, 1255}, {0x7E, 1256}, {0x96, 10007}, {0x97, 10029}, {0x98, 10006},
    {0xC8, 1250}, {0xC9, 1251}, {0xCA, 1254}, {0xCB, 1253},
};

// Every code page's case map, built once.
struct CaseMaps {
  CaseMap ascii;
  // Indexed like kCodePages. A page past the first 64 gets no map, and CaseMapOf uses the same
  // bound to fall back on ASCII.
  CaseMap pages[64];
  CaseMaps() {
    Fill(&ascii, nullptr);
    for (int i = 0; i < kCodePageCount && i < 64; ++i) Fill(&pages[i], &kCodePages[i]);
  }
  static void Fill(CaseMap *m, const CodePage *page) {
    // Starts as the identity, so a byte that is in no letter pair folds to itself.
    for (int i = 0; i < 256; ++i) m->upper[i] = m->lower[i] = static_cast<unsigned char>(i);
    for (int c = 'a'; c <= 'z'; ++c) {
      m->upper[c] = static_cast<unsigned char>(c - 0x20);
      m->lower[c - 0x20] = static_cast<unsigned char>(c);
    }
    if (!page) return;
    for (int k = 0; k < page->pairCount; ++k) {
      const uint8_t up = page->pairs[2 * k], low = page->pairs[2 * k + 1];
      m->upper[low] = up;
      m->lower[up] = low;
    }
  }
};

const CaseMaps &Maps() {
  // Built on the first call; the language makes concurrent first callers wait for this one
  // construction.
  static const CaseMaps maps;
  return maps;
}

}  // namespace

const CodePage *CodePageByNumber(int number) {
  for (int i = 0; i < kCodePageCount; ++i)
    if (kCodePages[i].number == number) return &kCodePages[i];
  return nullptr;
}

// Null when the byte is not listed, and also when its page has no entry in kCodePages.
const CodePage *CodePageOfDriver(int driver) {
  for (const auto &d : kDrivers)
    if (d.driver == driver) return CodePageByNumber(d.page);
  return nullptr;
}

const CodePage &Windows1252() {
  // Relies on kCodePages holding page 1252, since the result is dereferenced unchecked.
  return *CodePageByNumber(1252);
}

int DriverOfCodePage(int number) {
  // The first match wins, so 1252 gives 0x03 although 0x00 and 0x57 name it too; reordering
  // kDrivers would change the byte returned.
  for (const auto &d : kDrivers)
    if (d.page == number) return d.driver;
  return 0;
}

const CaseMap &CaseMapOf(const CodePage *page) {
  const CaseMaps &maps = Maps();
  // The map is found by the page's position in kCodePages, so a CodePage object outside that array
  // gets ASCII letters only.
  if (page && page >= kCodePages && page < kCodePages + kCodePageCount && page - kCodePages < 64)
    return maps.pages[page - kCodePages];
  return maps.ascii;
}

TextBridge::TextBridge(const uint16_t *storedHigh, const uint16_t *shownHigh) {
  for (int i = 0; i < 256; ++i) shown_[i] = stored_[i] = static_cast<unsigned char>(i);
  if (!storedHigh || !shownHigh || storedHigh == shownHigh ||
      std::memcmp(storedHigh, shownHigh, 128 * sizeof(uint16_t)) == 0)
    return;
  converts_ = true;
  // The pages share ASCII; each character of one upper half is looked for in
  // the other's, then in ASCII (no page here has an ASCII character up there,
  // but a page built by the system might).
  auto find = [](uint16_t ch, const uint16_t *high) -> int {
    if (ch < 0x80) return ch;
    for (int k = 0; k < 128; ++k)
      if (high[k] == ch) return 0x80 + k;
    return -1;
  };
  for (int k = 0; k < 128; ++k) {
    // With Windows-1252 stored and 850 shown, U+00E9 is 0xE9 in one and 0x82 in the other, so
    // shown_[0xE9] becomes 0x82 and stored_[0x82] becomes 0xE9.
    int s = find(storedHigh[k], shownHigh);
    shown_[0x80 + k] = static_cast<unsigned char>(s < 0 ? '?' : s);
    shownLost_[0x80 + k] = s < 0;
    int t = find(shownHigh[k], storedHigh);
    stored_[0x80 + k] = static_cast<unsigned char>(t < 0 ? '?' : t);
    storedLost_[0x80 + k] = t < 0;
  }
}

namespace {

bool Map(std::string_view in, std::string *out, const unsigned char *to, const bool *lost, bool converts) {
  out->assign(in.data(), in.size());
  if (!converts) return true;
  bool whole = true;
  for (char &c : *out) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x80) continue;
    // Goes on after a loss, so the output has the full length with "?" in the lost places.
    if (lost[b]) whole = false;
    c = static_cast<char>(to[b]);
  }
  return whole;
}

}  // namespace

bool TextBridge::ToShown(std::string_view stored, std::string *out) const {
  return Map(stored, out, shown_, shownLost_, converts_);
}

bool TextBridge::ToStored(std::string_view shown, std::string *out) const {
  return Map(shown, out, stored_, storedLost_, converts_);
}

bool TextBridge::ShowsWhole(std::string_view stored) const {
  if (!converts_) return true;
  // Needs no ASCII test, because the constructor sets marks only from 0x80 up.
  for (char c : stored)
    if (shownLost_[static_cast<unsigned char>(c)]) return false;
  return true;
}
