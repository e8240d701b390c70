// The files a Save writes beside the user's database, and the recovery of
// a Save that ended half-way.  Portable (no windows.h), so the kill points
// of a Save are tested natively.
//
// The user's database is named by one path whose last three characters are
// written over with "dbf" and "dbt" for the two files of its pair (so
// "C:\JOKES" stands for C:\JODBF and C:\JODBT).  A Save writes the working
// copy completely to the pair's new names (PairNewPath) beside them, then
// replaces the pair as a whole with ReplacePair (db/pair_replace.h).
#pragma once

#include <functional>
#include <string>

struct SavePair {
  std::string dbf, dbt;        // the user's pair
  std::string newDbf, newDbt;  // what a Save writes before the replacement
};

// The names for the database `name`; false when it is shorter than three
// characters.
bool SavePairOf(const std::string &name, SavePair *pair);

// Brings the user's pair to a whole state before it is read or written: a
// replacement that ended after its marker was written is finished (the new
// pair), one that ended before is undone by removing the new files (the old
// pair).  False, with a reason in error (when given), only when the pair
// cannot be made whole; its files are then left as they are.
bool RecoverSavePair(const std::string &name, std::string *error);

// The steps of a Save that are the caller's: copying one file completely
// (false: it could not; the caller has said why), and replacing the pair as
// a whole (ReplacePair, or a test's stand-in).  When `write` is given it
// writes both new files of the pair in one step instead of the copies (the
// working copy with its memo file compressed); false as for a copy.
struct SaveSteps {
  std::function<bool(const std::string &from, const std::string &to)> copy;
  std::function<bool(const SavePair &pair)> write;
  std::function<bool(const SavePair &pair)> replace;
};

enum class SaveResult {
  Saved,          // the database is the working copy now
  CopyFailed,     // a copy failed; the database is as it was
  NotReplaced,    // the replacement failed; the database is as it was
  Unfinished,     // the new pair is the database but a rename is missing;
                  // the next open finishes it
  CannotRecover,  // an earlier replacement cannot be finished; nothing written
  NotMoved,       // (SaveByMove) the working copy could not be moved there;
                  // nothing changed, the caller copies it instead
};

// Saves the working copy `working` (a pair named like the database) over
// the database `name`: recovers the pair, copies the working pair to the
// new names beside it, the memo file first (or writes them), and replaces
// the pair.
SaveResult SaveOver(const std::string &working, const std::string &name, const SaveSteps &steps);

// The steps of a Save that moves the working copy: pushing a file to the
// disk, moving a file to another name without copying it (false: it could
// not; across disks it cannot), and replacing the pair as a whole, keeping
// the new files when the old pair stays (ReplacePair with keepNew).
struct MoveSteps {
  std::function<bool(const std::string &path)> flush;
  std::function<bool(const std::string &from, const std::string &to)> move;
  std::function<bool(const SavePair &pair)> replace;
};

// Saves the closed working copy `working` over the database `name` by
// moving it there: recovers the pair, pushes the working pair to the disk,
// moves it to the new names beside the database (memo file first) and
// replaces the pair.  Saved or Unfinished: the working pair is gone, it is
// the database now.  NotMoved, NotReplaced or CannotRecover: the working
// pair is where it was and the database as it was.  A process that ends at
// any step leaves the database wholly old or wholly new.
SaveResult SaveByMove(const std::string &working, const std::string &name, const MoveSteps &steps);
