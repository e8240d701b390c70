// Conversion of fortune files (entries separated by lines holding a single
// "%") into jokes for the program's text import: each entry becomes one joke
// whose type is the file's name, whose title is the entry's first line and
// whose text is the entry.  The jokes are kept in Windows-1252, as the
// tables keep them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct FortuneJoke {
  std::string title;  // trimmed, cut to the title width
  std::string text;   // every line followed by CR LF
  std::string memo;   // where the joke came from, ended by CR LF
};

struct FortuneOptions {
  size_t titleWidth = 254;  // the joke table's TITL width
  // The import gathers a text, with CR LF after every line, in a block of
  // 32767 bytes that also holds the terminating NUL.
  size_t maxText = 32766;
};

// What a conversion met, summed over the files converted.
struct FortuneReport {
  long entries = 0;                         // entries found, empty ones included
  long jokes = 0;                           // jokes written
  long empty = 0;                           // entries with no line but blanks: skipped
  long refused = 0;                         // entries whose text exceeds maxText: skipped
  long replaced = 0;                        // characters replaced by '?' (see Utf8ToCp1252Lossy)
  long markerLines = 0;                     // text lines reading exactly "Memo", given a trailing blank
  long cutTitles = 0;                       // titles longer than the width, cut
  long overstruck = 0;                      // backspaces resolved ("X\bX", "_\bX" show X)
  long controls = 0;                        // other control characters dropped (see ResolveOverstrikes)
  std::vector<std::string> refusedEntries;  // "file #entry" of each refused entry
};

// UTF-8 to Windows-1252, one character at a time: a character the code page
// lacks, a C1 control character (U+0080 to U+009F), a byte that is not
// UTF-8 and Ctrl+Z (which ends a text file read in text mode) each become
// '?' and are counted in *replaced.  The other control characters, NUL
// among them, are kept for ResolveOverstrikes to drop.
std::string Utf8ToCp1252Lossy(const std::string &utf8, long *replaced);

// What a line of a terminal printer shows, as Windows-1252 text: a
// backspace steps back a character and the next one is struck over it.
// Over "_" or under "_" (underlining) the letter stays; a quote, grave,
// circumflex, double quote, tilde or comma struck with a letter gives the
// accented letter when the code page has one ("e\b'" and "'\be" show
// "\xE9"); otherwise the later character stays.  Control characters other
// than tab and CR (NUL and BEL among them) and a backspace with nothing
// before it are dropped.  Adds the backspaces resolved to *overstruck and the
// characters dropped to *dropped.
std::string ResolveOverstrikes(const std::string &line, long *overstruck, long *dropped);

// Splits one fortune file into jokes appended to *jokes.  `typeName` is the
// file's name (UTF-8), used in the memo.
void ConvertFortuneFile(const std::string &content, const std::string &typeName,
                        const FortuneOptions &options, std::vector<FortuneJoke> *jokes,
                        FortuneReport *report);

// The type-name table of the program's settings file (section QWDESK,
// "NumTypes" and "Type0" ...), given the file's text: finds each of
// `names` (Windows-1252) there, or gives it the first entry without a name
// or a new entry at the end, as Options > Type Names does; a table the
// program has not written yet first gets its built-in names.  On success
// returns true, the new text in *out (the other lines as they were), each
// name's type number in *numbers and how many names were new in *added.
// Returns false with a one-line reason when the new names would not fit in
// the table's 1023 entries or the file is not a settings file.
bool AddTypeNamesToSettings(const std::string &ini, const std::vector<std::string> &names, std::string *out,
                            std::vector<int> *numbers, int *added, std::string *error);

// Appends one record of the import's text layout (marker lines "Type",
// "Title", "Text", "Memo", lines ended by CR LF).  typeName is Windows-1252.
void AppendImportRecord(std::string *out, const std::string &typeName, const FortuneJoke &joke);
