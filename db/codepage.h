// The code pages of dBASE tables, told by the language driver byte of the
// header (byte 29): their characters, their letter cases (for UPPER and
// LOWER) and the conversion of text between two of them.
//
// Only single-byte code pages with ASCII in their lower half are known here;
// every byte of such a page is one character.  Portable: no windows.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct CodePage {
  int number;            // 850, 1252, 10000 (Mac Roman) ...
  const char *name;      // "DOS Western Europe"
  const uint16_t *high;  // the characters of bytes 0x80 to 0xFF
  const uint8_t *pairs;  // letter pairs of the upper half: capital, small, capital, small ...
  int pairCount;
};

// The code page a language driver byte names, or null when it names none
// known here (the multi-byte Asian code pages among others).  Byte 0, which
// dBASE itself writes, states no code page; it reads as Windows-1252, the
// code page the program stores on a Western system.
const CodePage *CodePageOfDriver(int driver);
// The code page of this number, or null.
const CodePage *CodePageByNumber(int number);
const CodePage &Windows1252();
// The language driver byte a new table of text in this code page carries
// (0x03 for Windows-1252, 0xC9 for Windows-1251 ...), or 0 when no driver
// byte names the page.
int DriverOfCodePage(int number);

// The letter cases of a code page, for every byte.
struct CaseMap {
  unsigned char upper[256];
  unsigned char lower[256];
};
// ASCII a-z and the page's letter pairs; for null, ASCII a-z only.  Each
// capital has one small letter and the other way round, and no byte is the
// capital of one letter and the small form of another.
const CaseMap &CaseMapOf(const CodePage *page);

// Text kept in one code page (the table's, "stored") and shown in another
// (the program's, "shown").  A character the other page lacks becomes "?".
// Built from the upper halves of the two pages (null: the same as the other,
// nothing to convert), so a conversion is one table look-up a byte, and none
// at all when the pages are the same.
class TextBridge {
 public:
  TextBridge() = default;  // converts nothing
  TextBridge(const uint16_t *storedHigh, const uint16_t *shownHigh);

  // False when stored and shown text are the same bytes.
  bool Converts() const { return converts_; }

  // Replace *out.  Return false when a character had no form in the other
  // page (it became "?").
  bool ToShown(std::string_view stored, std::string *out) const;
  bool ToStored(std::string_view shown, std::string *out) const;
  // Whether every character of the stored text has a form in the shown page,
  // so that what is shown, stored again, gives the same bytes.
  bool ShowsWhole(std::string_view stored) const;

 private:
  bool converts_ = false;
  unsigned char shown_[256] = {};   // stored byte -> shown byte
  unsigned char stored_[256] = {};  // shown byte -> stored byte
  bool shownLost_[256] = {};        // stored byte without a form in the shown page
  bool storedLost_[256] = {};       // shown byte without a form in the stored page
};
