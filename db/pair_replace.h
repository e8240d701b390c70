// Replacing a table pair (.dbf and its .dbt memo file) so that the pair
// reads, after the process is killed at any point, as either the whole old
// pair or the whole new one.  Portable (no windows.h); used by the table
// engine's pack, memo compression and create, and by the program's Save.
//
// A pair cannot be renamed in one step, so the replacement leaves a record
// of itself beside the table while it runs:
//   1. the caller writes both new files completely, each named by
//      PairNewPath (target + ".new") beside its target;
//   2. ReplacePair pushes them to the disk (see Durability), writes the marker
//      (PairMarkerPath, dbf + ".pair") naming both replacements, itself
//      written as a new file, flushed and renamed into place in one step;
//   3. renames each new file over its target in one step (rename, or
//      MoveFileEx with MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
//   4. removes the marker.
// RecoverPair, run before a table is opened or created, finishes the
// renames a marker names (the new pair was whole before the marker
// existed), or, with no marker, removes new files left by a replacement that
// never reached step 2 (the old pair is still whole).  Nothing of the old
// pair is deleted or overwritten before the whole new pair is on the disk.
#pragma once

#include <string>

// The name a replacement of target is written under: target + ".new".
std::string PairNewPath(const std::string &target);
// The marker of an unfinished replacement of the pair at dbf: dbf + ".pair".
std::string PairMarkerPath(const std::string &dbf);

// Replaces the pair at (dbf, dbt) by the completely written files (newDbf,
// newDbt), which must lie in the same folders as their targets.  dbt and
// newDbt are both empty for a table without memo file (only the .dbf is then
// replaced).  Returns true when the new pair is in place.  On false, error
// (when given) says why, and the pair is either the old one (the new files
// are then removed) or, when a rename failed after the marker was written,
// is finished into the new one by the next RecoverPair.
//
// Durability says whether the steps go to the disk as they are made.
// kScratch keeps every step and its order (a killed process leaves the
// system's cache of the files as it stood, so the pair still reads as the
// old or the new one) but pushes nothing to the disk: no flush of the new
// files, of the marker or of the folder.  Only for a pair that is thrown
// away after a crash of the system (a working copy); a user's files are
// always replaced kDurable.
enum class Durability { kDurable, kScratch };
// With keepNew the new files stay where they are when the old pair is kept
// (for a caller whose new files are the only copy of what they hold).
bool ReplacePair(const std::string &dbf, const std::string &newDbf, const std::string &dbt,
                 const std::string &newDbt, std::string *error,
                 Durability durability = Durability::kDurable, bool keepNew = false);

// Brings the pair at dbf to a whole state: a marker beside dbf finishes its
// renames and is removed; new files without a marker are removed.  Returns
// false (with error, when given) only when the pair cannot be made whole (a
// damaged marker, a rename that fails, a named file that is missing).
bool RecoverPair(const std::string &dbf, std::string *error);

// Checks, before a replacement writes anything, every name it will use (the
// pair, their new files, the marker and the marker's new file): a folder,
// FIFO or device at any of them, or (on Windows) a link at a name the
// replacement makes, is refused with error naming it.  dbt is empty for a
// table without memo file.
bool CheckPairNames(const std::string &dbf, const std::string &dbt, std::string *error);

// Whether a marker lies beside dbf that RecoverPair refuses as damaged.
bool MarkerIsDamaged(const std::string &dbf);
// Removes a damaged marker, at the user's request: the pair then reads as
// its files stand, and the next recovery removes new files left beside it.
// A whole marker is not removed (it is finished instead); false with error
// then, and when there is none or it cannot be removed.
bool DiscardDamagedMarker(const std::string &dbf, std::string *error);
