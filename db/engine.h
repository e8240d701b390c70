// The dBASE IV table engine: tables (.dbf with .dbt memo), fields, memos,
// queries with a filter and a sort key, and raw file blocks.
//
// Conventions: functions returning a handle return null on failure; functions
// returning int return 0 for success and non-zero otherwise.  The last error
// is kept in the context's error_code (negative on failure, 0 when fine).
//
// Portable C++: no windows.h here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "db/engine_types.h"

struct EngineState;
struct TableImpl;
struct QueryImpl;

struct EngineContext {
  int error_code = 0;  // last error: 0 fine, negative failure
  // Stored by the program between EngineStart and EngineStartFinish.
  void *hWnd = nullptr;   // the program's main window (for the engine's own boxes; unused)
  void *hInst = nullptr;  // the program's instance (unused)
  int safety = 0;         // 1: TableCreate refuses to overwrite an existing file
  int accessMode = 0;     // 0: open tables for reading and writing
  int readOnly = 0;       // 1: open tables read-only
  int errorBoxes = 0;     // 0: the engine never shows messages of its own
  // Byte 29 of the tables TableCreate makes: the code page of their text
  // (0x03 Windows-1252; see db/codepage.h).
  int languageDriver = 0x03;
  EngineState *state = nullptr;
};

struct TableHandle {
  EngineContext *code_base;
  int32_t rec_num;  // current record number, 1-based; 0 while appending
  TableImpl *impl;
};

struct FieldHandle;  // owned by its table; valid until TableClose

struct QueryHandle {
  EngineContext *code_base;
  TableHandle *table;
  QueryImpl *impl;
};

// A raw file opened or created through the engine; owned by the caller.
struct FileBlock {
  EngineContext *code_base = nullptr;
  void *fp = nullptr;  // the open file, null when closed
  int error = 0;       // set when a read, write or close failed
};

// Engine.
int EngineStart(EngineContext *ctx);
int EngineStartFinish(EngineContext *ctx);
// Closes every table still open and frees every query; handles of the
// context are not valid afterwards.
int EngineShutdown(EngineContext *ctx);
void EngineCleanup();
// A one-line description of the last failure when the engine knows more
// than its code says ("a FoxPro table, which Quipworks does not read", why a
// pack could not replace the files); "" otherwise.  Valid until the next
// engine call on the context.
const char *EngineErrorText(EngineContext *ctx);
// Clears the context's error code, which keeps a failure's code until an
// engine call replaces it: for a caller that has handled (or reported) a
// failure and goes on.  Null is ignored.
void EngineClearError(EngineContext *ctx);

// Long passes (a query's build over many records) report how far they are
// to a function of the caller: done of total records, now and then (every
// few thousand records), with the user's pointer.  A non-zero return stops
// the pass; the operation then fails with e4stopped and leaves nothing half
// done (a stopped query has no rows until it is built again).  Null: no
// reports.
using EngineProgress = int (*)(void *user, uint32_t done, uint32_t total);
void EngineSetProgress(EngineContext *ctx, EngineProgress progress, void *user);

// Tables.
TableHandle *TableOpen(EngineContext *ctx, const char *path);
TableHandle *TableCreate(EngineContext *ctx, const char *path, const FieldDescriptor *fields,
                         const void *index);
int TableClose(TableHandle *t);
int TableFieldCount(TableHandle *t);
int32_t TableRecordWidth(TableHandle *t);  // deletion byte included
int32_t TableRecordCount(TableHandle *t);

// Passes in record order (deleted records included, as dBASE does).
int TableGoFirst(TableHandle *t);            // non-zero: table empty
int TableSkip(TableHandle *t, int32_t n);    // non-zero: moved past either end
int TableGo(TableHandle *t, int32_t recno);  // non-zero: no such record

// Adding a record: TableAppendStart, TableBlank / TableRecall, field stores,
// TableAppend.
int TableAppendStart(TableHandle *t, int useMemoEntries);
void TableBlank(TableHandle *t);
void TableRecall(TableHandle *t);
int TableAppend(TableHandle *t);
// Bulk appending, for loading many records: with on = 1, appended records
// and their memos are held in memory and written together, about a megabyte
// at a time, and whenever the table is moved, queried, flushed, packed or
// closed, and when on = 0 ends it.  Each batch is written whole or not at
// all: a failure drops the records of the batch (TableRecordCount goes back)
// and is returned by the call that wrote it.  A process killed meanwhile
// loses the records not yet written; the table stays whole.
int TableBulkAppend(TableHandle *t, int on);
// Takes back every record appended since TableBulkAppend(t, 1) turned bulk
// appending on, and the memos they brought: both files are as they were
// then.  Each of its steps leaves a whole table, so a process killed
// meanwhile leaves the table with the records of earlier batches or without
// them.  Bulk appending stays on.  For a load that meets a bad record after
// its first batches went out.
int TableBulkUndo(TableHandle *t);

// Changing.
int TableFlush(TableHandle *t);  // writes the edited current record
// Drops the changes of the current record that are not written yet (and a
// record being appended), so it reads again as stored.  For a caller whose
// write failed: the engine otherwise writes a changed record when it moves.
int TableRevert(TableHandle *t);
void TableDelete(TableHandle *t);       // marks the current record deleted
int TableDeleted(TableHandle *t);       // 1 when the current record is marked
int TablePack(TableHandle *t);          // removes the marked records
int TableCompressMemo(TableHandle *t);  // rewrites the .dbt without unused blocks
// Writes the table as TableCompressMemo would leave it to the new files
// dbfPath and dbtPath, and leaves the table's own files as they are: a copy
// and a compression in one pass.  Each file is made new (whatever stood at
// the name is removed first, never written through); on failure neither is
// left.  The files are not pushed to the disk.  e4memo for a table without
// memo file, or one whose memos cannot all be read.
int TableWriteCompressed(TableHandle *t, const char *dbfPath, const char *dbtPath);
// How many memo references of the records not marked deleted cannot be
// read from the memo file.  A pack or memo compression refuses (e4memo)
// while there is one, as rewriting the files would lose it for good.
int32_t TableUnreadableMemos(TableHandle *t);
// The share of the memo file, in percent, that no record refers to any more
// (memos of packed-away records, texts replaced by new ones), so a caller
// can leave TableCompressMemo, which rewrites the whole file, for later
// while it is small.  Worked out by one pass over the records and the
// memos' headers on the first call, then kept up to date; 100 for a memo
// file whose memos do not state their lengths (dBASE III), -1 on failure.
int TableMemoWastePercent(TableHandle *t);
// 1 when a pack since the memo file was last compressed removed records
// whose memos are still in it.
int TableMemoOwed(TableHandle *t);
// With on = 1 the table is a scratch table, thrown away after a crash of
// the system (a working copy of the user's files): its own replacements
// (pack, memo compression) keep their record and order of steps, so a
// killed process still leaves the old table or the new one, but push
// nothing to the disk, which at hundreds of megabytes costs seconds.
// on = 0 (the default of every open) pushes every step to the disk.
int TableSetScratch(TableHandle *t, int on);

// A table opened read-only can go on with a copy of its pair in place of
// its own files, so that a caller may show a large table at once and make
// the copy it will change meanwhile.
//
// TableMoveToCopy: path names the .dbf of a copy, byte for byte, of the
// table's pair (its memo file beside it, named as TableCreate names one).
// The table lets go of its own files and reads and writes the copy's from
// then on; its records, sort orders and queries stay as they are.  The copy
// is looked at first (both files there, writable, of the same sizes); on
// failure the table reads its own files as before.
int TableMoveToCopy(TableHandle *t, const char *path);
// Lets go of the table's files, calls move(user), which may rename them
// (put them in the place of another pair, say), and goes on with the pair
// at path, read-only when readOnly, which must be as long as the table's
// own were: the records, sort orders and queries stay as they are.  An
// edited record is written first.  When move fails (non-zero) the table
// goes on with its own files and e4write is returned; when the files at
// path cannot be opened afterwards, the table can read nothing more (e4open)
// and is to be closed.
using TableFileMove = int (*)(void *user);
int TableMoveFiles(TableHandle *t, TableFileMove move, void *user, const char *path, int readOnly);

// Called once before the first write of the table while it is read-only
// (an edit, an append, a pack), with user: it may make the table writable
// (TableMoveToCopy).  When it does not, the write fails as on any read-only
// table.  The hook must not show anything that lets other work touch the
// table meanwhile.  Null: none.
using TableWriteHook = void (*)(TableHandle *t, void *user);
void TableSetWriteHook(TableHandle *t, TableWriteHook hook, void *user);
// Called before every replacement of the table's own files (a pack, a memo
// compression), with user: for a caller that holds the files open
// elsewhere, which would make renaming over them fail, to let go of them
// first.  It must not touch the table.  Null: none.
using TableReplaceHook = void (*)(TableHandle *t, void *user);
void TableSetReplaceHook(TableHandle *t, TableReplaceHook hook, void *user);
// 1 when the table may be written (it was not opened read-only, or has
// moved to a copy); asks no write hook.
int TableWritable(TableHandle *t);

// The lowest and highest value of the numeric field f among the records
// not marked deleted, each cut to 32 bits as FieldLong cuts it, from the
// table's index of the field (made by the first lookup by value, kept up
// to date after): no pass over the records once the index is there.  1
// when there is such a record, 0 when none (or the index cannot be made).
int TableNumberRange(TableHandle *t, FieldHandle *f, int32_t *lowest, int32_t *highest);

// Fields.  Field handles stay valid until the table is closed.
FieldHandle *TableFieldByName(TableHandle *t, const char *name);  // case-insensitive
FieldHandle *TableFieldByIndex(TableHandle *t, int index);        // 0-based
const char *FieldName(FieldHandle *f);
char FieldType(FieldHandle *f);
int FieldLength(FieldHandle *f);
int FieldDecimals(FieldHandle *f);

int FieldInt(FieldHandle *f);
int32_t FieldLong(FieldHandle *f);
// The stored characters of the field (its whole width, blanks included),
// NUL-terminated, in a buffer of the field that the next read overwrites.
const char *FieldString(FieldHandle *f);
void FieldAssignInt(FieldHandle *f, int value);
void FieldAssignLong(FieldHandle *f, int32_t value);
void FieldAssignString(FieldHandle *f, const char *value);  // cut or blank-padded to the width

// Memo fields.  MemoString and MemoData give the whole text, NUL-terminated,
// in a buffer of the field valid until the record moves or the memo changes.
uint32_t MemoLength(FieldHandle *f);
const char *MemoString(FieldHandle *f);
const char *MemoData(FieldHandle *f);
int MemoAssign(FieldHandle *f, const char *text);
// Assigns length bytes, NULs included (a dBASE IV memo keeps any byte; a
// dBASE III memo refuses 0x1A, which would end it, with e4value).
int MemoAssignBytes(FieldHandle *f, const char *data, uint32_t length);

// Queries over one table: a filter expression, a sort key, and the table's
// current record moved along the result rows.
QueryHandle *QueryCreate(TableHandle *t);
int QuerySetFilter(QueryHandle *q, const char *expression);   // "" = every record
int QuerySetSort(QueryHandle *q, const char *keyExpression);  // "" = record order
int QueryFirst(QueryHandle *q);                               // 0: the table stands on the first row
int QuerySkip(QueryHandle *q, int32_t n);                     // non-zero: moved past either end
int QueryRelease(QueryHandle *q);
int QueryFree(QueryHandle *q, int closeTable);
// Extensions for large tables: the result is built once, so these cost
// constant time afterwards.
int32_t QueryCount(QueryHandle *q);           // rows the query yields
int QueryGoRow(QueryHandle *q, int32_t row);  // 0-based; non-zero: no such row
// The record number of row (0-based) without moving the table: 0 when
// there is no such row or the result cannot be built.  A reader of many
// rows can so visit them in record order, the order of the files.
int32_t QueryRowRecord(QueryHandle *q, int32_t row);

// More about a table, for tools that look into files.
int TableVersion(TableHandle *t);         // header byte 0 (0x8B, 0x03, 0x83 ...)
int TableLanguageDriver(TableHandle *t);  // header byte 29
// The code page the table's text is in, for the letter cases of UPPER and
// LOWER in its queries' filters and keys (set before them).  By default the
// one byte 29 names, Windows-1252 when it names none known; a page not
// known here has only the ASCII letters.
int TableSetCodePage(TableHandle *t, int codePage);
// Date of the last update from the header; 0 when it is a valid date.
int TableLastUpdate(TableHandle *t, int *year, int *month, int *day);
// 1 when the header counted more records than the file holds (the count
// was cut to the whole records present).
int TableDamaged(TableHandle *t);

// A count that grows with every change of the table's records (an edit,
// an append, a deletion mark, a pack), so a reader can tell whether what it
// worked out from them still holds.
uint64_t TableChangeCount(TableHandle *t);

// Queries leave deleted records out; include = 1 takes them in as well.
int QueryIncludeDeleted(QueryHandle *q, int include);
// A one-line description of why the last filter or key was refused ("" when
// it was accepted).
const char *QueryErrorText(QueryHandle *q);

// Raw files.
int FileOpen(FileBlock *b, EngineContext *ctx, const char *path, int readOnly);
int FileCreate(FileBlock *b, EngineContext *ctx, const char *path, int safety);
uint32_t FileRead(FileBlock *b, int32_t position, void *buffer, uint32_t count);  // bytes read, 0 at end
int FileWrite(FileBlock *b, int32_t position, const void *buffer, uint32_t count);
int FileClose(FileBlock *b);
