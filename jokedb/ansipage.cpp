#include "jokedb/ansipage.h"

#include <windows.h>

const uint16_t *AnsiHigh(int *page) {
  static int number = 0;
  static uint16_t high[128];
  static const uint16_t *known = nullptr;
  static bool done = false;
  if (!done) {
    done = true;
    number = static_cast<int>(GetACP());
    if (const CodePage *p = CodePageByNumber(number)) {
      known = p->high;
    } else {
      CPINFO info;
      if (GetCPInfo(number, &info) && info.MaxCharSize == 1) {
        // A single-byte page the engine has no table of: asked of the
        // system, a byte it leaves unassigned kept apart (private use), as
        // in the engine's tables.
        for (int k = 0; k < 128; ++k) {
          const char byte = static_cast<char>(0x80 + k);
          WCHAR wide = 0;
          if (MultiByteToWideChar(number, MB_ERR_INVALID_CHARS, &byte, 1, &wide, 1) == 1)
            high[k] = wide;
          else
            high[k] = static_cast<uint16_t>(0xF780 + k);
        }
        known = high;
      }
    }
  }
  if (page) *page = number;
  return known;
}

int AnsiLanguageDriver() {
  int page = 0;
  AnsiHigh(&page);
  return DriverOfCodePage(page);
}

TableText TextOfTable(TableHandle *table) {
  int page = 0;
  const uint16_t *high = AnsiHigh(&page);
  TableText text = MakeTableText(table ? TableLanguageDriver(table) : 0, page, high);
  if (table) TableSetCodePage(table, text.storedPage);
  return text;
}

void BindWorkingText(TableHandle *table) {
  WorkingText = table ? TextOfTable(table) : TableText();
}
