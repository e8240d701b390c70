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
  std::vector<std::string> refusedEntries;  // "file #entry" of each refused entry
};

// UTF-8 to Windows-1252, one character at a time: a character the code page
// lacks, a C1 control character (U+0080 to U+009F), a byte that is not
// UTF-8, NUL and Ctrl+Z (which ends a text file read in text mode) each
// become '?' and are counted in *replaced.
std::string Utf8ToCp1252Lossy(const std::string &utf8, long *replaced);

// Splits one fortune file into jokes appended to *jokes.  `typeName` is the
// file's name (UTF-8), used in the memo.
void ConvertFortuneFile(const std::string &content, const std::string &typeName,
                        const FortuneOptions &options, std::vector<FortuneJoke> *jokes,
                        FortuneReport *report);

// Appends one record of the import's text layout (marker lines "Type",
// "Title", "Text", "Memo", lines ended by CR LF).  typeName is Windows-1252.
void AppendImportRecord(std::string *out, const std::string &typeName, const FortuneJoke &joke);
