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
// heading.
std::string JokeBlock(const std::string &numberText, const char *title, const char *text);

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
