// The system's ANSI code page, for showing a table's text (tabletext.h).
#pragma once

#include "db/engine.h"
#include "jokedb/tabletext.h"

// The ANSI code page (GetACP) and the characters of its bytes 0x80 to
// 0xFF; null when it is not a single-byte page.  Known pages come from the
// engine's tables, others from the system.
const uint16_t *AnsiHigh(int *page);

// The language driver byte new tables get: the one naming the ANSI code
// page, or 0 ("no code page stated", read as the system's) when none does.
int AnsiLanguageDriver();

// The text of another table than the working one, as shown here.
TableText TextOfTable(TableHandle *table);

// WorkingText := the text of `table` as shown here (an empty TableText for
// null), and the table's queries given the letter cases of its page.
void BindWorkingText(TableHandle *table);
