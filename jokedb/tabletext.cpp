#include "jokedb/tabletext.h"

TableText WorkingText;

TableText MakeTableText(int driver, int ansiPage, const uint16_t *ansiHigh) {
  TableText t;
  t.shownPage = ansiPage;
  const CodePage *ansi = CodePageByNumber(ansiPage);
  t.shownCases = &CaseMapOf(ansi);
  // Byte 0 states no code page: the text is taken as the system's, as it
  // always was.  So is a code page not known here (the multi-byte ones).
  const CodePage *stored = driver == 0 ? nullptr : CodePageOfDriver(driver);
  if (!stored || stored->number == ansiPage || !ansiHigh) {
    t.storedPage = stored && !ansiHigh ? stored->number : ansiPage;
    t.storedCases = stored && !ansiHigh ? &CaseMapOf(stored) : t.shownCases;
    t.storedHigh = stored ? stored->high : ansiHigh;
    return t;
  }
  t.storedHigh = stored->high;
  t.storedPage = stored->number;
  t.storedCases = &CaseMapOf(stored);
  t.bridge = TextBridge(stored->high, ansiHigh);
  return t;
}

TextBridge BridgeBetween(const TableText &from, const TableText &to) {
  return TextBridge(from.storedHigh, to.storedHigh);
}
