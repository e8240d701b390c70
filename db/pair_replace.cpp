#include "db/pair_replace.h"

#include <cctype>
#include <vector>

#include "db/dbf_io.h"
#include "db/table_paths.h"

namespace {

const char kMarkerMagic[] = "QWPAIR 1";
const char kMarkerEnd[] = "END";

void Say(std::string *error, const std::string &text) {
  if (error) *error = text;
}

std::string FolderPart(const std::string &path) {
  return path.substr(0, TableNameStart(path));
}

std::string NamePart(const std::string &path) {
  return path.substr(TableNameStart(path));
}

// One replacement a marker names: new file and target, both beside dbf.
struct Move {
  std::string from, to;
};

std::string MarkerText(const std::vector<Move> &moves) {
  std::string text = std::string(kMarkerMagic) + "\n";
  for (const Move &m : moves) text += NamePart(m.from) + "\n" + NamePart(m.to) + "\n";
  return text + kMarkerEnd + "\n";
}

bool SameName(const std::string &a, const std::string &b) {
#if defined(_WIN32)
  // Windows names are the same in any letter case; the table may be opened
  // under another spelling than the one its marker was written for.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
#else
  return a == b;
#endif
}

// The names a replacement of the pair at dbf may put in place: the .dbf
// itself and its memo file, named either by the table's extension (jokes.dbt
// beside jokes.dbf) or by the pair's last three characters (JODBT beside
// JODBF), in either case.
std::vector<std::string> PairTargets(const std::string &dbf) {
  const std::string name = NamePart(dbf);
  std::vector<std::string> targets = {name, NamePart(MemoPathOf(dbf, false)),
                                      NamePart(MemoPathOf(dbf, true))};
  if (name.size() >= 3) {
    targets.push_back(name.substr(0, name.size() - 3) + "dbt");
    targets.push_back(name.substr(0, name.size() - 3) + "DBT");
  }
  return targets;
}

// Reads the moves of the marker at path beside the table dbf; false when it
// is not a whole marker, or names anything but new files of the pair's own
// (target + ".new") going over the pair's own files.  A marker is only ever
// acted on within these names, so a planted or damaged one can neither
// rename nor remove any other file.
bool ReadMarker(const std::string &path, const std::string &dbf, std::vector<Move> *moves) {
  RawFile f;
  if (!f.Open(path, true) || f.Size() > 64 * 1024) return false;
  std::string text(static_cast<size_t>(f.Size()), '\0');
  if (!f.ReadExact(0, &text[0], text.size())) return false;
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(text.substr(start, nl - start));
  if (start != text.size() || lines.size() < 2 || lines.front() != kMarkerMagic ||
      lines.back() != kMarkerEnd || lines.size() % 2 != 0)
    return false;
  const std::string folder = FolderPart(dbf);
  const std::vector<std::string> targets = PairTargets(dbf);
  moves->clear();
  for (size_t i = 1; i + 1 < lines.size(); i += 2) {
    const std::string &from = lines[i], &to = lines[i + 1];
    bool ours = false;
    for (const std::string &t : targets) ours = ours || SameName(to, t);
    if (!ours || !SameName(from, PairNewPath(to))) return false;
    for (const Move &m : *moves)
      if (SameName(NamePart(m.to), to)) return false;
    moves->push_back({folder + from, folder + to});
  }
  return !moves->empty() && moves->size() <= 2;
}

// Writes the marker safely: as a new file, flushed, then renamed into place.
bool WriteMarker(const std::string &marker, const std::vector<Move> &moves) {
  const std::string text = MarkerText(moves);
  const std::string tmp = PairNewPath(marker);
  RawFile f;
  if (!f.Create(tmp)) return false;
  const bool written = f.WriteAt(0, text.data(), text.size()) && f.Flush();
  f.Close();
  if (!written || !RenameOver(tmp, marker)) {
    RemoveFile(tmp);
    return false;
  }
  return true;
}

// Finishes the moves of a marker that is in place, then removes it.
bool Finish(const std::string &marker, const std::vector<Move> &moves, std::string *error) {
  // Only plain files are moved into the pair's place: a link there would
  // lead every later write of the table to the file it points to.
  for (const Move &m : moves)
    if (FileExists(m.from) && !IsPlainFile(m.from)) {
      Say(error, m.from + " is not a plain file");
      return false;
    }
  for (const Move &m : moves) {
    if (FileExists(m.from)) {
      if (!RenameOver(m.from, m.to)) {
        Say(error, "cannot rename " + m.from + " to " + m.to);
        return false;
      }
    } else if (!FileExists(m.to)) {
      Say(error, "neither " + m.from + " nor " + m.to + " exists");
      return false;
    }
  }
  if (!RemoveFile(marker)) {
    Say(error, "cannot remove " + marker);
    return false;
  }
  return true;
}

}  // namespace

std::string PairNewPath(const std::string &target) {
  return target + ".new";
}

std::string PairMarkerPath(const std::string &dbf) {
  return dbf + ".pair";
}

bool ReplacePair(const std::string &dbf, const std::string &newDbf, const std::string &dbt,
                 const std::string &newDbt, std::string *error) {
  std::vector<Move> moves;
  if (!dbt.empty() || !newDbt.empty()) moves.push_back({newDbt, dbt});
  moves.push_back({newDbf, dbf});
  auto giveUp = [&](const std::string &why) {
    for (const Move &m : moves)
      if (!m.from.empty()) RemoveFile(m.from);
    Say(error, why);
    return false;
  };
  const std::string folder = FolderPart(dbf);
  for (const Move &m : moves) {
    if (m.from.empty() || m.to.empty() || m.from == m.to) return giveUp("a replacement names no file");
    if (FolderPart(m.from) != folder || FolderPart(m.to) != folder)
      return giveUp("the files of a pair must share one folder");
    if (NamePart(m.from).find('\n') != std::string::npos || NamePart(m.to).find('\n') != std::string::npos)
      return giveUp("a file name holds a line break");
  }
  // A target that cannot be renamed over would stop the replacement half
  // way, after the other file of the pair was replaced; it is found first.
  for (const Move &m : moves)
    if (FileExists(m.to) && !CanReplace(m.to))
      return giveUp(m.to + " is read-only or in use by another program");
  // The new files reach the disk before anything names them.
  for (const Move &m : moves)
    if (!FlushFile(m.from)) return giveUp("cannot write " + m.from + " to the disk");
  const std::string marker = PairMarkerPath(dbf);
  if (!WriteMarker(marker, moves)) return giveUp("cannot write " + marker);
  // From here on the new pair is the table: a failure is finished later.
  if (!Finish(marker, moves, error)) {
    if (error) *error += "; the replacement is finished when the table is next opened";
    return false;
  }
  return true;
}

bool RecoverPair(const std::string &dbf, std::string *error) {
  const std::string marker = PairMarkerPath(dbf);
  const std::string markerNew = PairNewPath(marker);
  if (FileExists(markerNew)) RemoveFile(markerNew);  // never took effect
  if (FileExists(marker)) {
    std::vector<Move> moves;
    if (!ReadMarker(marker, dbf, &moves)) {
      Say(error, "the record of an unfinished replacement (" + marker + ") is damaged");
      return false;
    }
    return Finish(marker, moves, error);
  }
  // No marker: a replacement that stopped before it wrote one leaves the old
  // pair whole, and its new files are of no use.
  // The memo file may be either case.
  const std::vector<std::string> strays = {dbf, MemoPathOf(dbf, false), MemoPathOf(dbf, true)};
  for (const std::string &s : strays) {
    const std::string stray = PairNewPath(s);
    if (FileExists(stray)) RemoveFile(stray);
  }
  return true;
}
