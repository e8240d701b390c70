// Breaking a text into printed lines, and the framed block Print Jokes
// prints for each joke.  Pure logic, no windows.h.
#pragma once

#include <cstdint>
#include <string>

// The text being printed and how far it has been read.
struct PrintCursor {
  const char *text = nullptr;  // NUL-terminated
  int32_t length = 0;          // characters before the terminating zero
  int32_t position = 0;        // next unread character
};

// Starts reading `text` (null reads as empty).
void StartPrintCursor(PrintCursor *cursor, const char *text);

// Copies the next printed line, at most `fold` (>= 1) characters, into
// `line` (room for fold + 1) with a terminating zero and returns its length,
// or -1 when the text is used up.
//
// A line ends at a carriage return (a following line feed is skipped with
// it), or, when it is full, at its last space, which is dropped; a line
// without a space is cut after exactly fold characters.  One space at the
// start of the next line is dropped as well.  A line feed without a carriage
// return before it is printed as a character.
int16_t NextPrintLine(PrintCursor *cursor, char *line, uint16_t fold);

// The text Print Jokes prints for one joke: carriage return, a dash line,
// "Joke #" and the heading, a dash line, the joke text, carriage return.
// The heading is the number as the list shows it, ": " and the title
// without trailing blanks; the dash lines are as long as "Joke #" and the
// heading, but no longer than `fold` (when it is not 0), so a long heading
// wraps at its spaces while its dash lines stay one printed line each.
std::string JokeBlock(const std::string &numberText, const char *title, const char *text, uint16_t fold = 0);

// Lines per page and the last body line, from the printer's line height and
// page height in device units.  A page too small for a body line gets none.
struct PageGeometry {
  int lineHeight;
  int linesPerPage;
  int lastLine;  // linesPerPage - 2
};
PageGeometry MakePageGeometry(int textHeight, int externalLeading, int pageHeight);

// The width text is printed at: the output width when it is at least 1,
// else 60.
uint16_t PrintFoldWidth(uint16_t outputWidth);

// Where the lines go on a page, in device units: the printable area less a
// margin of half an inch on every side (a tenth of the area on a page too
// small for that).
struct PrintArea {
  int left, top, width, height;
};
PrintArea MakePrintArea(int printableWidth, int printableHeight, int dpiX, int dpiY);

// The font height (device units) to try next when characters `charWidth`
// wide at `height` do not let `fold` of them fit into `width`: scaled down
// in proportion, at least one unit smaller, never below `minHeight`.
// `height` itself when they fit.
int FittingFontHeight(uint16_t fold, int width, int height, int charWidth, int minHeight);

// Characters per printed line: `fold`, or as many characters `charWidth`
// wide as fit into `width` when that is fewer; at least 1.
uint16_t FittingFold(uint16_t fold, int width, int charWidth);
