// fortune2qw: turns fortune files into a text file for the program's import.
//
//   fortune2qw --import OUT.txt [--types OUT.types] [--jsonl OUT.jsonl]
//              [--first-type N | --settings qwdesk.ini] [--title-width N] FILE...
//   fortune2qw --help | --version
//
// Every entry of every FILE becomes one record of OUT.txt, its type the
// file's name.  --types writes those names, one a line in the order of first
// use, for adding them to the type-name table before the import.  --jsonl
// writes the same jokes for "qwdbf load", numbered 1, 2, ... as the import
// numbers them, the type of the k-th name (from 0) being N + k.  --settings
// adds the names to the type-name table of the program's settings file
// (names already there keep their numbers; the table's limit of 1023 names
// is checked before anything is written), so the import finds them, and
// --jsonl then uses their numbers there.  Outputs are
// written beside their names and renamed into place, so an interrupted run
// leaves no half-written file.  A summary goes to standard output; every
// failure is one line on standard error and a non-zero exit status.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "common/version.h"
#include "tools/fortune2qw/fortune_convert.h"
#include "tools/qwdbf/qwdbf_codepage.h"
#include "tools/qwdbf/qwdbf_text.h"

namespace {

const char kHelp[] =
    "usage: fortune2qw --import OUT.txt [--types OUT.types] [--jsonl OUT.jsonl]\n"
    "                  [--first-type N | --settings qwdesk.ini] [--title-width N] FILE...\n"
    "Turns fortune files (entries between lines of a lone \"%\") into a text file\n"
    "for Quipworks' File > Import Text File, each entry one joke whose type is\n"
    "its file's name.  Name the entry files themselves, not the .dat or .u8\n"
    "files beside them.\n"
    "\n"
    "  --import OUT.txt   the text file to import (Windows-1252, CR LF)\n"
    "  --types OUT.types  the type names, one a line, in the order of first use\n"
    "  --jsonl OUT.jsonl  the same jokes for \"qwdbf load\"\n"
    "  --first-type N     (with --jsonl) the type number of the first name, 0 to 1022\n"
    "  --settings FILE    add the type names to the program's settings file and\n"
    "                     number the types as they stand there\n"
    "  --title-width N    titles cut to N characters, 1 to 254\n"
    "  --help             this text\n"
    "  --version          the version\n"
    "\n"
    "A summary goes to standard output; every failure is one line on standard\n"
    "error and exit status 1.\n";

struct Failure {
  std::string text;
};

[[noreturn]] void Fail(const std::string &text) {
  throw Failure{text};
}

std::string ReadWhole(const std::string &path) {
  FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) Fail(path + ": cannot be opened (" + std::strerror(errno) + ")");
  std::string data;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) data.append(buffer, n);
  const bool bad = std::ferror(f) != 0;
  std::fclose(f);
  if (bad) Fail(path + ": cannot be read");
  return data;
}

// Writes data to path + ".part", then renames it over path.
void WriteReplacing(const std::string &path, const std::string &data) {
  const std::string part = path + ".part";
  FILE *f = std::fopen(part.c_str(), "wb");
  if (!f) Fail(part + ": cannot be created (" + std::strerror(errno) + ")");
  const bool written = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed) {
    std::remove(part.c_str());
    Fail(path + ": cannot be written (disk full?)");
  }
  if (std::rename(part.c_str(), path.c_str()) != 0) {
    std::remove(part.c_str());
    Fail(path + ": cannot be replaced (" + std::strerror(errno) + ")");
  }
}

std::string BaseName(const std::string &path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

long Number(const std::string &option, const char *text, long lowest, long highest) {
  char *end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || v < lowest || v > highest)
    Fail(option + " needs a number from " + std::to_string(lowest) + " to " + std::to_string(highest));
  return v;
}

struct Options {
  std::string importPath, typesPath, jsonlPath, settingsPath;
  long firstType = 0;
  bool firstTypeGiven = false;
  FortuneOptions convert;
  std::vector<std::string> inputs;
};

Options ParseArgs(int argc, char **argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool valued = a == "--import" || a == "--types" || a == "--jsonl" || a == "--first-type" ||
                        a == "--title-width" || a == "--settings";
    if (valued && i + 1 >= argc) Fail(a + " needs a value");
    if (a == "--import")
      o.importPath = argv[++i];
    else if (a == "--types")
      o.typesPath = argv[++i];
    else if (a == "--jsonl")
      o.jsonlPath = argv[++i];
    else if (a == "--settings")
      o.settingsPath = argv[++i];
    else if (a == "--first-type") {
      o.firstType = Number(a, argv[++i], 0, 1022);
      o.firstTypeGiven = true;
    } else if (a == "--title-width")
      o.convert.titleWidth = static_cast<size_t>(Number(a, argv[++i], 1, 254));
    else if (a.size() > 1 && a[0] == '-')
      Fail("unknown option \"" + a + "\"");
    else
      o.inputs.push_back(a);
  }
  if (o.importPath.empty()) Fail("--import OUT.txt is needed");
  if (o.inputs.empty()) Fail("no fortune file given");
  if (o.firstTypeGiven && !o.settingsPath.empty())
    Fail("--first-type and --settings exclude each other (the settings file gives the numbers)");
  return o;
}

void AppendJsonl(std::string *out, long number, long type, const FortuneJoke &j) {
  *out +=
      "{\"NUMB\":" + std::to_string(number) + ",\"TYPE\":" + std::to_string(type) + ",\"SUBJ\":0,\"TITL\":";
  AppendJsonString(out, DecodeText(Windows1252(), j.title));
  *out += ",\"TEXT\":";
  AppendJsonString(out, DecodeText(Windows1252(), j.text));
  *out += ",\"MEMO\":";
  AppendJsonString(out, DecodeText(Windows1252(), j.memo));
  *out += "}\n";
}

// The settings file's text, or "" when there is none yet.
std::string ReadSettings(const std::string &path) {
  FILE *f = std::fopen(path.c_str(), "rb");
  if (!f && errno == ENOENT) return std::string();
  if (f) std::fclose(f);
  return ReadWhole(path);
}

void Run(const Options &o) {
  std::vector<std::string> types;  // Windows-1252, in order of first use
  std::vector<size_t> jokeType;    // the index in types of each joke
  std::vector<FortuneJoke> all;
  std::string import, jsonl;
  FortuneReport report;
  long number = 0;
  for (const std::string &path : o.inputs) {
    const std::string content = ReadWhole(path);
    const std::string name = BaseName(path);
    long unused = 0;
    const std::string typeName = Utf8ToCp1252Lossy(name, &unused);
    if (typeName.empty() || typeName.size() > 255) Fail(path + ": a type name needs 1 to 255 characters");
    size_t typeIndex = 0;
    while (typeIndex < types.size() && types[typeIndex] != typeName) ++typeIndex;
    if (typeIndex == types.size()) types.push_back(typeName);
    if (o.firstType + static_cast<long>(types.size()) > 1023)
      Fail("more types than the 1023 the table holds");
    std::vector<FortuneJoke> jokes;
    const long before = report.entries;
    ConvertFortuneFile(content, name, o.convert, &jokes, &report);
    for (FortuneJoke &j : jokes) {
      AppendImportRecord(&import, typeName, j);
      jokeType.push_back(typeIndex);
      if (!o.jsonlPath.empty()) all.push_back(std::move(j));
    }
    std::printf("%-20s %6ld entries, %6zu jokes\n", name.c_str(), report.entries - before, jokes.size());
  }
  // The type numbers: from the settings file when one is named, otherwise
  // counted from --first-type.
  std::vector<long> typeNumber;
  std::string settings;
  int added = 0;
  if (!o.settingsPath.empty()) {
    std::vector<int> numbers;
    std::string error;
    if (!AddTypeNamesToSettings(ReadSettings(o.settingsPath), types, &settings, &numbers, &added, &error))
      Fail(o.settingsPath + ": " + error + "; nothing was written");
    typeNumber.assign(numbers.begin(), numbers.end());
  } else {
    for (size_t k = 0; k < types.size(); ++k) typeNumber.push_back(o.firstType + static_cast<long>(k));
  }
  for (size_t k = 0; k < all.size(); ++k) AppendJsonl(&jsonl, ++number, typeNumber[jokeType[k]], all[k]);
  std::string typeList;
  for (const std::string &t : types) typeList += t + "\n";
  WriteReplacing(o.importPath, import);
  if (!o.typesPath.empty()) WriteReplacing(o.typesPath, typeList);
  if (!o.jsonlPath.empty()) WriteReplacing(o.jsonlPath, jsonl);
  if (!o.settingsPath.empty()) WriteReplacing(o.settingsPath, settings);
  std::printf("files %zu, types %zu, entries %ld, jokes %ld\n", o.inputs.size(), types.size(), report.entries,
              report.jokes);
  std::printf("empty entries skipped %ld; entries refused (text over %zu characters) %ld\n", report.empty,
              o.convert.maxText, report.refused);
  for (const std::string &r : report.refusedEntries) std::printf("  refused: %s\n", r.c_str());
  std::printf("characters replaced by '?' %ld; \"Memo\" lines given a blank %ld; titles cut %ld\n",
              report.replaced, report.markerLines, report.cutTitles);
  std::printf("overstruck characters resolved %ld; control characters dropped %ld\n", report.overstruck,
              report.controls);
  if (!o.settingsPath.empty())
    std::printf("type names added to %s %d, already there %zu\n", o.settingsPath.c_str(), added,
                types.size() - static_cast<size_t>(added));
}

}  // namespace

int main(int argc, char **argv) {
  try {
    const std::string first = argc > 1 ? argv[1] : "";
    if (first == "--help" || first == "-h" || first == "--version") {
      if (first == "--version")
        std::printf("fortune2qw (Quipworks) %s\n", QW_VERSION_TEXT);
      else
        std::fputs(kHelp, stdout);
      if (std::fflush(stdout) != 0) Fail("standard output cannot be written");
      return 0;
    }
    Run(ParseArgs(argc, argv));
    if (std::fflush(stdout) != 0) Fail("standard output cannot be written");
    return 0;
  } catch (const Failure &f) {
    std::fflush(stdout);
    std::fprintf(stderr, "fortune2qw: %s\n", f.text.c_str());
    return 1;
  } catch (const std::bad_alloc &) {
    std::fprintf(stderr, "fortune2qw: out of memory\n");
    return 1;
  }
}
