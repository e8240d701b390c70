// qwhelpc: the help compiler.  Turns the help source into a WinHelp file and
// the same text into one HTML page, or lists what a help file holds.
//
//   qwhelpc SOURCE.txt --hlp OUT.hlp [--htm OUT.htm]
//   qwhelpc --dump FILE.hlp
//   qwhelpc --help | --version
//
// Each output is written under a temporary name beside it and renamed into
// place when complete, so an interrupted run leaves the old file whole.
// Every failure is one line on standard error and exit status 1 (2 for a
// command line that cannot be read).  The dump prints the help file's
// Windows-1252 text as UTF-8.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "common/version.h"
#include "tools/help/helphtml.h"
#include "tools/help/helpsource.h"
#include "tools/help/winhelp_reader.h"
#include "tools/help/winhelp_writer.h"
#include "tools/qwdbf/qwdbf_codepage.h"

namespace {

const char kUsage[] = "usage: qwhelpc SOURCE --hlp OUT.hlp [--htm OUT.htm] | qwhelpc --dump FILE.hlp";

const char kHelp[] =
    "usage: qwhelpc SOURCE --hlp OUT.hlp [--htm OUT.htm]\n"
    "       qwhelpc --dump FILE.hlp\n"
    "Compiles the help source SOURCE into a Windows 3.1 WinHelp file OUT.hlp and,\n"
    "with --htm, into one HTML page OUT.htm.  --dump lists what a WinHelp file\n"
    "holds: its title, files, topics with their text, context strings and\n"
    "keywords, in UTF-8.\n"
    "\n"
    "  --help     this text\n"
    "  --version  the version\n"
    "\n"
    "Every failure is one line on standard error and exit status 1 (2 for a\n"
    "command line that cannot be read).\n";

// The help file's text is Windows-1252; the terminal reads UTF-8.
std::string Utf8(const std::string &text) {
  return DecodeText(Windows1252(), text);
}

bool ReadAll(const std::string &path, std::string *out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) return false;
  *out = s.str();
  return true;
}

bool WriteReplacing(const std::string &path, const std::string &bytes, std::string *error) {
  std::string tmp = path + ".new";
  FILE *f = std::fopen(tmp.c_str(), "wb");
  if (!f) {
    *error = "cannot write " + tmp;
    return false;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = std::fflush(f) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

// The end of everything printed on standard output: a write that failed
// (a full disk, a closed pipe) is reported, never taken for success.
int Printed() {
  std::cout.flush();
  if (std::cout) return 0;
  std::cerr << "qwhelpc: standard output cannot be written\n";
  return 1;
}

std::string Hex(uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%08X", v);
  return b;
}

int Dump(const std::string &path) {
  std::string bytes, error;
  if (!ReadAll(path, &bytes)) {
    std::cerr << "qwhelpc: cannot read " << path << "\n";
    return 1;
  }
  winhelp::HelpFile f;
  if (!winhelp::ReadHelpFile(bytes, &f, &error)) {
    std::cerr << "qwhelpc: " << path << ": " << error << "\n";
    return 1;
  }
  std::cout << "title: " << Utf8(f.title) << "\ncontents: " << Hex(f.contentsOffset) << "\n";
  for (const auto &file : f.files)
    std::cout << "file " << Utf8(file.name) << " at " << file.offset << ", " << file.used << " bytes\n";
  for (const auto &t : f.topics) {
    std::cout << "topic " << Hex(t.topicOffset) << " " << Utf8(t.title) << "\n";
    for (const auto &p : t.paragraphs) std::cout << "  | " << Utf8(p.text) << "\n";
  }
  for (const auto &c : f.contexts)
    std::cout << "context " << Hex(static_cast<uint32_t>(c.first)) << " -> " << Hex(c.second) << "\n";
  for (const auto &k : f.keywords) {
    std::cout << "keyword " << Utf8(k.keyword) << " ->";
    for (uint32_t o : k.topicOffsets) std::cout << " " << Hex(o);
    std::cout << "\n";
  }
  return Printed();
}

}  // namespace

int main(int argc, char **argv) {
  std::string source, hlp, htm;
  const std::string first = argc > 1 ? argv[1] : "";
  if (first == "--help" || first == "-h") {
    std::cout << kHelp;
    return Printed();
  }
  if (first == "--version") {
    std::cout << "qwhelpc (Quipworks) " << QW_VERSION_TEXT << "\n";
    return Printed();
  }
  if (argc == 3 && first == "--dump") return Dump(argv[2]);
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--hlp" && i + 1 < argc)
      hlp = argv[++i];
    else if (a == "--htm" && i + 1 < argc)
      htm = argv[++i];
    else if (source.empty() && !a.empty() && a[0] != '-')
      source = a;
    else {
      std::cerr << "qwhelpc: unknown argument \"" << a << "\"; " << kUsage << "\n";
      return 2;
    }
  }
  if (source.empty() || hlp.empty()) {
    std::cerr << "qwhelpc: a source and --hlp OUT.hlp are needed; " << kUsage << "\n";
    return 2;
  }

  std::string text, error;
  if (!ReadAll(source, &text)) {
    std::cerr << "qwhelpc: cannot read " << source << "\n";
    return 1;
  }
  help::Document doc;
  if (!help::ParseSource(text, &doc, &error)) {
    std::cerr << "qwhelpc: " << source << ": " << error << "\n";
    return 1;
  }
  std::string file;
  if (!winhelp::Compile(doc, &file, &error)) {
    std::cerr << "qwhelpc: " << source << ": " << error << "\n";
    return 1;
  }
  // What was written must read back: the compiler does not ship a file its
  // own reader rejects.
  winhelp::HelpFile check;
  if (!winhelp::ReadHelpFile(file, &check, &error)) {
    std::cerr << "qwhelpc: the compiled file does not read back: " << error << "\n";
    return 1;
  }
  if (!WriteReplacing(hlp, file, &error) ||
      (!htm.empty() && !WriteReplacing(htm, help::ToHtml(doc), &error))) {
    std::cerr << "qwhelpc: " << error << "\n";
    return 1;
  }
  return 0;
}
