#include "jokedb/savepair.h"

#include <cstdio>

#include "common/paths.h"
#include "db/dbf_io.h"
#include "db/pair_replace.h"

bool SavePairOf(const std::string &name, SavePair *pair) {
  if (name.size() < 3) return false;
  pair->dbf = paths::PairFile(name, "dbf");
  pair->dbt = paths::PairFile(name, "dbt");
  pair->newDbf = PairNewPath(pair->dbf);
  pair->newDbt = PairNewPath(pair->dbt);
  return true;
}

bool RecoverSavePair(const std::string &name, std::string *error) {
  SavePair pair;
  if (!SavePairOf(name, &pair)) return true;  // no such pair: nothing to recover
  if (!RecoverPair(pair.dbf, error)) return false;
  // The engine's recovery knows the memo file by the table's extension; a
  // database whose pair differs only in its last three characters
  // ("C:\JOKES") has its new memo file under another name.  After the
  // recovery no marker claims it, so it is left over from a Save that
  // ended before its marker was written.
  // Removed only as a plain file of the folder: under Wine, removing a link
  // through its name would remove the file it points to.
  if (paths::FileExists(pair.newDbt.c_str())) RemoveFile(pair.newDbt);
  return true;
}

SaveResult SaveOver(const std::string &working, const std::string &name, const SaveSteps &steps) {
  SavePair pair;
  if (!SavePairOf(name, &pair) || working.size() < 3) return SaveResult::NotReplaced;
  if (!RecoverSavePair(name, nullptr)) return SaveResult::CannotRecover;
  auto removeNew = [&pair] {
    RemoveFile(pair.newDbt);
    RemoveFile(pair.newDbf);
  };
  const bool written = steps.write ? steps.write(pair)
                                   : steps.copy(paths::PairFile(working, "dbt"), pair.newDbt) &&
                                         steps.copy(paths::PairFile(working, "dbf"), pair.newDbf);
  if (!written) {
    removeNew();
    return SaveResult::CopyFailed;
  }
  if (steps.replace(pair)) return SaveResult::Saved;
  if (!paths::FileExists(PairMarkerPath(pair.dbf).c_str())) {
    // Undone before its record was written: the old pair is whole.
    removeNew();
    return SaveResult::NotReplaced;
  }
  // The record is written, so the new pair is the database; only a rename
  // is missing, which may succeed now or at the next open.
  return RecoverSavePair(name, nullptr) ? SaveResult::Saved : SaveResult::Unfinished;
}

SaveResult SaveByMove(const std::string &working, const std::string &name, const MoveSteps &steps) {
  SavePair pair;
  if (!SavePairOf(name, &pair) || working.size() < 3) return SaveResult::NotMoved;
  if (!RecoverSavePair(name, nullptr)) return SaveResult::CannotRecover;
  const std::string dbf = paths::PairFile(working, "dbf"), dbt = paths::PairFile(working, "dbt");
  // What is moved is on the disk before any name leads to it.
  if (!steps.flush(dbt) || !steps.flush(dbf)) return SaveResult::NotMoved;
  if (!steps.move(dbt, pair.newDbt)) return SaveResult::NotMoved;
  if (!steps.move(dbf, pair.newDbf)) {
    steps.move(pair.newDbt, dbt);
    return SaveResult::NotMoved;
  }
  if (steps.replace(pair)) return SaveResult::Saved;
  if (!paths::FileExists(PairMarkerPath(pair.dbf).c_str())) {
    // Undone before its record was written: the old pair is whole, and the
    // working copy goes back to where it was.
    steps.move(pair.newDbf, dbf);
    steps.move(pair.newDbt, dbt);
    return SaveResult::NotReplaced;
  }
  return RecoverSavePair(name, nullptr) ? SaveResult::Saved : SaveResult::Unfinished;
}
