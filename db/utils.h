// Module "utils": the working copy and the database files.  The user's
// database is never edited in place: opening copies its .dbf/.dbt pair to a
// working copy in the temporary folder; Save and Save As copy it back.
//
// Operations return 1 for success and 0 for failure and show their own
// message when they fail, so callers do not show a second one.
#pragma once

#include <windows.h>
#include <cstdint>

// The folder of the working copies: %TEMP%, else %TMP%, else the current
// folder, as a full path without a trailing backslash, into `out` (MAX_PATH).  Returns 0 (no message) when the
// folder name is too long for a working-copy name to fit in MAX_PATH.
int WorkingDirectory(char *out);

// At start-up: offers to remove working copies (qwk*.dbf and .dbt) that an
// earlier run left behind in the working folder.
void RemoveOldWorkingCopies();

// First free working name <folder>\qwk<n>.dbt, n = 0 ... 99999, into `out`
// (MAX_PATH).  1 found, 0 none left or folder name too long (message shown).
int MakeWorkingName(char *out);

// Copies one file of a table pair: writes `ext` over the last three
// characters of `from` and `to` (both MAX_PATH buffers, changed in place)
// and copies the file 1024 bytes at a time through the engine.  1 copied,
// 0 failed (message shown; a half-written target is removed).
int CopyTableFile(char *from, char *to, const char *ext);

// Deletes <name with ext over its last three characters>.  1 deleted, 0 not.
int DeleteTableFile(const char *name, const char *ext);

// `out` (MAX_PATH) := `path` made absolute: a path without a drive gets the
// current folder in front.  1 done, 0 too long (out is empty, no message).
int QualifyPath(const char *path, char *out);

// Rows the current query yields; builds the query when there is none.
int32_t CountQueryRows();

// Makes the database at `path` the open database through a fresh working
// copy.  Asks first when the open one has unsaved changes (Cancel: returns
// 0, nothing changes).  0 also when the open failed (message shown).
int OpenDatabase(const char *path);

// savedFlag := flag; status pane 1 := "" or "Modified".
void SetSaved(int flag);

// Refreshes the list, then status pane 2 := "%ld of %ld recs".
void ShowRecordCount();

// Save (command 104): copies the working copy back over databaseName.  Each
// file of the pair is written completely under a temporary name beside its
// target and only then replaces it, so a failure leaves the database as it
// was; the working copy is open again afterwards either way.
// 1 saved, 0 not (message shown).
int SaveDatabase();

// Save As (command 105): writes the working copy to `path` (same safe
// replacement), then opens `path` as the database through a fresh working
// copy.  On failure the previous databaseName and the open, modified working
// copy stay.  1 saved, 0 not (message shown).
int SaveDatabaseAs(const char *path);

// At exit: discards the query, closes the working table and deletes the
// working copy.  The engine itself is shut down by the caller.
void CloseDatabase();

// Tests: the n-th FileWrite (1-based, counted over all copies from now on)
// or the n-th FileClose of a copy target fails as if the disk were full;
// with `failReopen` the working copy cannot be opened again after a copy
// back.  0 turns a fault off.
void SetCopyFaults(int failWriteAt, int failCloseAt, int failReopen = 0);
