// Module "utils": the working copy and the database files.  The user's
// database is never edited in place: opening copies its .dbf/.dbt pair to a
// working copy in the temporary folder; Save and Save As copy it back.
//
// Operations return 1 for success and 0 for failure and show their own
// message when they fail, so callers do not show a second one.
#pragma once

#include <windows.h>
#include <cstdint>
#include <string>

#include "common/scoped.h"
#include "db/engine.h"

// The folder of the working copies: %TEMP%, else %TMP%, else the current
// folder, as a full path without a trailing backslash, into `out` (MAX_PATH).  Returns 0 (no message) when the
// folder name is too long for a working-copy name to fit in MAX_PATH.
int WorkingDirectory(char *out);

// At start-up: offers to remove working copies (qwk*.dbf and .dbt) that an
// earlier run left behind in the working folder.  A pair that a running copy
// of the program has open is in use, not left behind: it is neither offered
// nor removed.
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

// Save (command 104): copies the working copy back over databaseName.  When
// the database's files have changed since they were opened or last saved
// (another program saved over them), the user is asked first; No writes
// nothing.  The pair is written completely beside the database and then
// replaced as a whole, so a failure, or the process ending at any step,
// leaves the database wholly old or wholly new; the working copy is open
// again afterwards either way, still modified when nothing was saved.
// 1 saved, 0 not (message shown).
int SaveDatabase();

// Save As (command 105): writes the working copy to `path` (same safe
// replacement), then opens `path` as the database through a fresh working
// copy.  On failure the previous databaseName and the open, modified working
// copy stay.  1 saved, 0 not (message shown).
int SaveDatabaseAs(const char *path);

// A large database (see SetBackgroundCopyFrom) opens at once: the working
// table reads the user's files, read-only, while a thread of its own makes
// the working copy.  The copy goes in place of the user's files as soon as
// it is made (kWorkingCopyMessage), and before the first change, Save or
// Save As, which wait for it.

// Sent to the main window (hMainWnd) once a working copy being made has
// ended; its handler calls WorkingCopyEnded.
constexpr UINT kWorkingCopyMessage = WM_APP + 0x51;

// Puts the working copy being made in place, waiting for it (with the wait
// cursor and the share done in the status bar).  1 when the working table
// reads and writes its working copy, or no database is open; 0 when the
// copy could not be made (message shown): the database can still be looked
// at, but not changed or saved.
int FinishWorkingCopy();
// The handler of kWorkingCopyMessage: puts a finished copy in place, or
// tells once that it failed.
void WorkingCopyEnded();
// When a working copy could not be made and that was not told yet, tells
// it now (the database can be looked at, not changed) and returns true: a
// change that failed for that reason then needs no message of its own.
bool TellWorkingCopyFailure();
// Whether a working copy is being made (or made and not yet in place).
bool WorkingCopyPending();
// Databases whose two files hold this many bytes or more are opened while
// their working copy is made (64 MB by default; smaller ones are copied
// first, which takes well under a second).
void SetBackgroundCopyFrom(uint64_t bytes);

// At exit: discards the query, closes the working table and deletes the
// working copy.  The engine itself is shut down by the caller.
void CloseDatabase();

// Whether two names lead to the same file: compared as full paths, in any
// letter case, so a name relative to the current folder or spelled through
// ".." is recognised too.  Names whose full path cannot be had are compared
// as given.
bool SameFile(const char *a, const char *b);

// Whether the file the user chose may be opened as a file: true when a
// plain file, or nothing, stands at path.  A folder, a FIFO or a device
// there is refused with a message that names it and says what it is,
// before anything opens it: reading a FIFO waits for a writer for ever,
// and a device never ends.
bool ChosenFileIsUsable(const char *path);
// The same for both files of the table pair path names (.dbf and .dbt).
bool ChosenPairIsUsable(const char *path);
// Shows the refusal of ChosenFileIsUsable for path, found holding `kind`
// ("a FIFO"; "not a plain file" when empty).
void RefuseNotAFile(const char *path, const std::string &kind);

// Copies move this many bytes per read and write: a megabyte, so that the
// copies of a large database take a few hundred writes rather than a
// million of 1024 bytes.
constexpr uint32_t kCopyBlock = 1024 * 1024;

// The largest table file a database may have: the engine addresses its files
// with 32-bit signed positions, and a copy goes on a block at a time below
// that.  Open Database refuses a larger one before anything is closed or
// copied.
constexpr uint64_t kMaxTableFileBytes = 0x80000000ull - kCopyBlock;

// The file operations of the copies, the write-back and the reopening of the
// working copy.  The program uses the engine's; tests install a replacement
// that passes them on and makes one of them fail, or ends the process at a
// chosen step.
struct CopyIo {
  virtual ~CopyIo() = default;
  // A block of a copy's target (FileWrite).  0 written.
  virtual int Write(FileBlock *target, int32_t position, const void *data, uint32_t count);
  // A copy's target, once written (FileClose).  0 closed.
  virtual int Close(FileBlock *target);
  // Puts the written pair (newDbf, newDbt) in the place of (dbf, dbt) as a
  // whole (ReplacePair of db/pair_replace.h).  True done.
  virtual bool ReplacePair(const std::string &dbf, const std::string &newDbf, const std::string &dbt,
                           const std::string &newDbt);
  // The working copy's table (TableOpen).
  virtual TableHandle *OpenTable(EngineContext *ctx, const char *path);
};

// Null: the engine's own operations.  Returns the previous replacement.
CopyIo *SetCopyIo(CopyIo *io);

// Installs a replacement for the lifetime of the object, so a test that
// fails half-way cannot leave it installed for later tests.
using ScopedCopyIo = ScopedInstall<CopyIo, SetCopyIo>;
