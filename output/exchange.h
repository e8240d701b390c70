// Export of one joke into another joke database on disk, and append of a
// whole joke database to the open one.  Every copied joke gets the first
// free number above the receiving table's record count.
#pragma once

#include <windows.h>

#include <cstdint>

#include "db/engine.h"

// What the joke editor's controls hold.
struct ExportedJoke {
  const char *typeName;  // the type field (142)
  const char *title;     // 146
  const char *text;      // 148
  const char *memo;      // 150
  // True when title, text and memo are the working table's own bytes (a
  // joke the editor shows read-only, with "?" for characters the ANSI
  // page lacks) rather than text as shown.
  bool inWorkingPage = false;
};

// Command 119 of the joke editor: adds `joke` to a database the user
// chooses, directly in its files.  The working database is not touched.
// True when the joke was added.
bool ExportJoke(HWND owner, const ExportedJoke &joke);

// Command 125: appends every joke of a database the user chooses to the
// working table, marks the database modified and refreshes the count.  True
// when the source was read to its end.
bool AppendFromDatabase(HWND owner);

// The other table's five joke fields, bound by name.
struct SecondFields {
  FieldHandle *numb1, *type1, *titl1, *text1, *memo1;
};

// Binds the five fields on `table`; false (fields cleared) when one is
// missing or is not of the joke layout's kind (N, N, C, M, M).
bool BindSecondFields(TableHandle *table, SecondFields *out);

// The first number above the table's record count that no joke of it has.
int32_t NextFreeJokeNumber(TableHandle *table);

// True when `path` names the open working copy's table or memo file.
bool IsWorkingCopyFile(const char *path);
