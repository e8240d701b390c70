// The text of the open joke table as the program shows it.  A table keeps
// its text in the code page its byte 29 names; the program shows text in
// the system's ANSI code page.  When the two differ, text is converted on
// its way out of the table and back in; a character the ANSI page cannot
// show appears as "?", and a joke holding one cannot be saved from the
// editor (that would store the "?").  A table whose byte 29 names no code
// page (0), or names the ANSI one, is shown byte for byte, at no cost.
// Portable: no windows.h (the system's page is found in ansipage.h).
#pragma once

#include <string>
#include <string_view>

#include "db/codepage.h"
#include "jokedb/filterexpr.h"

struct TableText {
  TextBridge bridge;
  int storedPage = 0;                    // the code page of the table's text (0: not known here)
  int shownPage = 0;                     // the ANSI code page
  const uint16_t *storedHigh = nullptr;  // the characters of the table's bytes 0x80 to 0xFF, when known
  const CaseMap *storedCases = &CaseMapOf(nullptr);
  const CaseMap *shownCases = &CaseMapOf(nullptr);

  bool Converts() const { return bridge.Converts(); }
  // The stored text as shown.
  std::string Shown(std::string_view stored) const {
    std::string out;
    bridge.ToShown(stored, &out);
    return out;
  }
  // Shown text as it is stored; false when a character has no form in the
  // table's page (it became "?").
  bool Stored(std::string_view shown, std::string *out) const { return bridge.ToStored(shown, out); }
  // Whether the stored text is shown without a "?" standing for something.
  bool ShowsWhole(std::string_view stored) const { return bridge.ShowsWhole(stored); }
  SearchText Search() const { return SearchText{&bridge, shownCases, storedCases}; }
};

// The text of a table whose byte 29 is `driver`, on a system whose ANSI code
// page is `ansiPage`, the characters of its bytes 0x80 to 0xFF in
// `ansiHigh` (null when it is not a single-byte page: tables are then shown
// byte for byte).
TableText MakeTableText(int driver, int ansiPage, const uint16_t *ansiHigh);

// Text of one table as another stores it (Append Database): from the page
// of one straight to the other's, so that no character of both is lost on
// the way through the ANSI page.
TextBridge BridgeBetween(const TableText &from, const TableText &to);

// The open working table's (the program's one table at a time).
extern TableText WorkingText;
