// Writing one joke of the joke editor into a joke table: adding, changing
// and deleting it, so that a failing engine step (a full disk) leaves the
// table holding the joke as it was, still open and usable.  Portable: no
// windows.h, tested natively against real files.
#pragma once

#include <cstdint>
#include <string>

#include "db/engine.h"
#include "db/joke_layout.h"
#include "db/memo_file.h"

// The longest joke text or memo the memo file takes.
constexpr size_t kMaxJokeMemo = MemoFile::kMaxMemo;

// The unused share of the memo file, in percent, past which a Delete (and
// the Save of a large database) compresses it.
constexpr int kCompressAtWastePercent = 10;

// What the editor saves: the number, the type number and the three texts.
// SUBJ is never written by the editor.
struct JokeEntry {
  int32_t number = 0;
  int type = 0;
  std::string title, text, memo;
};

enum class StoreResult {
  Done,      // written
  NotFound,  // no joke has the number
  Failed,    // an engine step failed; the table holds what it held before
};

enum class DeleteResult {
  Deleted,
  NotFound,
  Failed,           // nothing was deleted
  MemosUnreadable,  // nothing was deleted: memos of the table cannot be read,
                    // and rewriting its files would lose them
  MemoNotCompacted  // the joke is gone, but the memo file keeps its unused blocks
};

// Positions `table` on the first live record whose NUMB is `number`.
bool FindJoke(TableHandle *table, int32_t number);

// Appends a new record with the entry (SUBJ blank).  On failure the started
// record is dropped again.
StoreResult AppendJoke(TableHandle *table, const JokeFields &fields, const JokeEntry &entry);

// Writes the entry over joke `number` (entry.number is stored as NUMB).
// Only the fields that differ are assigned, so an unchanged memo keeps its
// block.  On failure the unwritten change is dropped, so the record reads
// as stored and later moves have nothing left to write.
StoreResult UpdateJoke(TableHandle *table, const JokeFields &fields, int32_t number, const JokeEntry &entry);

// Deletes joke `number`, packs the table and compresses its memo file when
// a tenth of it or more is unused (else the next Save compresses it).
// When the pack fails the record is recalled again; a pack refused for
// memos it cannot read gives MemosUnreadable.
DeleteResult DeleteJoke(TableHandle *table, int32_t number);

// `text` without its trailing blanks (only blanks, only at the end).
std::string TrimTrailingBlanks(const char *text);
