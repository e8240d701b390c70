#include "db/pair_replace.h"

#include <cctype>
#include <vector>

#include "db/dbf_header.h"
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

// Writes the marker safely: as a new file, flushed (when durable), then
// renamed into place.
bool WriteMarker(const std::string &marker, const std::vector<Move> &moves, bool durable) {
  const std::string text = MarkerText(moves);
  const std::string tmp = PairNewPath(marker);
  RawFile f;
  if (!f.Create(tmp)) return false;
  const bool written = f.WriteAt(0, text.data(), text.size()) && (!durable || f.Flush());
  f.Close();
  if (!written || !RenameOver(tmp, marker, durable)) {
    RemoveFile(tmp);
    return false;
  }
  return true;
}

// Whether the file at path is what a replacement of the pair at dbf writes
// under that name: a dBASE table whose header agrees with its size for the
// .dbf, a memo file with at least its header block for the .dbt.  A marker
// planted beside a table must not move some other file into its place.
bool OfThePairsKind(const std::string &path, const std::string &target, const std::string &dbf) {
  RawFile f;
  if (!f.Open(path, true)) return false;
  if (!SameName(NamePart(target), NamePart(dbf))) return f.Size() >= 512;
  uint8_t prefix[kDbfPrefix];
  if (!f.ReadExact(0, prefix, sizeof prefix) || ForeignTableKind(prefix[0])) return false;
  const uint16_t length = GetLE16(prefix + 8);
  if (length < kDbfPrefix || length > f.Size()) return false;
  std::vector<uint8_t> header(length);
  DbfLayout layout;
  return f.ReadExact(0, header.data(), header.size()) &&
         ParseDbfHeader(header.data(), header.size(), f.Size(), &layout) == 0;
}

// Why the moves of a whole marker cannot be finished (a new file that is
// no plain file, or not of the pair's kind; neither file of a move there),
// or empty when they can.
std::string Unfinishable(const std::vector<Move> &moves, const std::string &dbf) {
  for (const Move &m : moves) {
    if (!FileExists(m.from)) {
      if (!FileExists(m.to)) return "neither " + m.from + " nor " + m.to + " exists";
      continue;
    }
    // Only plain files are moved into the pair's place: a link there would
    // lead every later write of the table to the file it points to.
    if (!IsPlainFile(m.from)) return m.from + " is not a plain file";
    if (!OfThePairsKind(m.from, m.to, dbf))
      return m.from + " is not a " +
             std::string(SameName(NamePart(m.to), NamePart(dbf)) ? "dBASE table" : "memo file") +
             " and is not put in the place of " + NamePart(m.to);
  }
  return std::string();
}

// Finishes the moves of a marker that is in place, then removes it.
bool Finish(const std::string &marker, const std::vector<Move> &moves, const std::string &dbf,
            bool durable, std::string *error) {
  const std::string why = Unfinishable(moves, dbf);
  if (!why.empty()) {
    Say(error, why);
    return false;
  }
  // The folder goes to the disk once both renames are made: a reader that
  // does not look for the marker sees the mismatched pair between them for
  // as short a time as can be.
  for (const Move &m : moves) {
    if (FileExists(m.from) && !RenameOver(m.from, m.to, false)) {
      Say(error, "cannot rename " + m.from + " to " + m.to);
      return false;
    }
  }
  if (durable) FlushFolderOf(dbf);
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

bool CheckPairNames(const std::string &dbf, const std::string &dbt, std::string *error) {
  std::vector<std::string> names = {dbf, PairNewPath(dbf), PairMarkerPath(dbf),
                                    PairNewPath(PairMarkerPath(dbf))};
  if (!dbt.empty()) {
    names.push_back(dbt);
    names.push_back(PairNewPath(dbt));
  }
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string kind = NotAFile(names[i]);
    if (!kind.empty()) {
      Say(error, names[i] + " is " + kind + ", not a file");
      return false;
    }
    // The names the replacement makes and removes must not be links where
    // removing one would remove what it points to (see RemoveFile).
    const bool made = names[i] != dbf && names[i] != dbt;
    if (made && FileExists(names[i]) && !IsPlainFile(names[i])) {
#if defined(_WIN32)
      Say(error, names[i] + " is not a plain file of its folder (a link?); it is left alone");
      return false;
#endif
    }
  }
  return true;
}

bool MarkerIsDamaged(const std::string &dbf) {
  const std::string marker = PairMarkerPath(dbf);
  if (!FileExists(marker)) return false;
  std::vector<Move> moves;
  return !NotAFile(marker).empty() || !ReadMarker(marker, dbf, &moves) || !Unfinishable(moves, dbf).empty();
}

bool DiscardDamagedMarker(const std::string &dbf, std::string *error) {
  const std::string marker = PairMarkerPath(dbf);
  if (!MarkerIsDamaged(dbf)) {
    Say(error, FileExists(marker) ? marker + " is whole; it is finished, not discarded"
                                  : "there is no record of an unfinished replacement (" + marker + ")");
    return false;
  }
  if (!NotAFile(marker).empty() || !RemoveFile(marker)) {
    Say(error, "cannot remove " + marker);
    return false;
  }
  return true;
}

std::string PairMarkerPath(const std::string &dbf) {
  return dbf + ".pair";
}

bool ReplacePair(const std::string &dbf, const std::string &newDbf, const std::string &dbt,
                 const std::string &newDbt, std::string *error, Durability durability, bool keepNew) {
  const bool durable = durability == Durability::kDurable;
  std::vector<Move> moves;
  if (!dbt.empty() || !newDbt.empty()) moves.push_back({newDbt, dbt});
  moves.push_back({newDbf, dbf});
  auto giveUp = [&](const std::string &why) {
    for (const Move &m : moves)
      if (!m.from.empty() && !keepNew) RemoveFile(m.from);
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
  std::string why;
  if (!CheckPairNames(dbf, dbt, &why)) return giveUp(why);
  // A target that cannot be renamed over would stop the replacement half
  // way, after the other file of the pair was replaced; it is found first.
  for (const Move &m : moves)
    if (FileExists(m.to) && !CanReplace(m.to))
      return giveUp(m.to + " is read-only or in use by another program");
  // The new files reach the disk before anything names them.
  if (durable)
    for (const Move &m : moves)
      if (!FlushFile(m.from)) return giveUp("cannot write " + m.from + " to the disk");
  const std::string marker = PairMarkerPath(dbf);
  if (!WriteMarker(marker, moves, durable)) return giveUp("cannot write " + marker);
  // From here on the new pair is the table: a failure is finished later.
  if (!Finish(marker, moves, dbf, durable, error)) {
    if (error) *error += "; the replacement is finished when the table is next opened";
    return false;
  }
  return true;
}

bool RecoverPair(const std::string &dbf, std::string *error) {
  const std::string marker = PairMarkerPath(dbf);
  const std::string markerNew = PairNewPath(marker);
  if (FileExists(markerNew) && NotAFile(markerNew).empty()) RemoveFile(markerNew);  // never took effect
  if (FileExists(marker)) {
    const std::string kind = NotAFile(marker);
    if (!kind.empty()) {
      Say(error, marker + " is " + kind + ", not a record of an unfinished replacement");
      return false;
    }
    std::vector<Move> moves;
    if (!ReadMarker(marker, dbf, &moves)) {
      Say(error, "the record of an unfinished replacement (" + marker + ") is damaged");
      return false;
    }
    return Finish(marker, moves, dbf, true, error);
  }
  // No marker: a replacement that stopped before it wrote one leaves the old
  // pair whole, and its new files are of no use.
  // The memo file may be either case.
  const std::vector<std::string> strays = {dbf, MemoPathOf(dbf, false), MemoPathOf(dbf, true)};
  // Only files go: a FIFO or folder someone put there is left for the
  // replacement that would use the name to refuse, naming it.
  for (const std::string &s : strays) {
    const std::string stray = PairNewPath(s);
    if (FileExists(stray) && NotAFile(stray).empty()) RemoveFile(stray);
  }
  return true;
}
