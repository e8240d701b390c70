// qwhelpc: the help compiler.  Turns the help source into a WinHelp file and
// the same text into one HTML page, or lists what a help file holds.
//
//   qwhelpc SOURCE.txt --hlp OUT.hlp [--htm OUT.htm]
//   qwhelpc --dump FILE.hlp
//
// Each output is written under a temporary name beside it and renamed into
// place when complete, so an interrupted run leaves the old file whole.
// Every failure is one line on standard error and exit status 1.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "tools/help/helphtml.h"
#include "tools/help/helpsource.h"
#include "tools/help/winhelp_reader.h"
#include "tools/help/winhelp_writer.h"

namespace {

const char kUsage[] = "usage: qwhelpc SOURCE --hlp OUT.hlp [--htm OUT.htm] | qwhelpc --dump FILE.hlp";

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
  std::cout << "title: " << f.title << "\ncontents: " << Hex(f.contentsOffset) << "\n";
  for (const auto &file : f.files)
    std::cout << "file " << file.name << " at " << file.offset << ", " << file.used << " bytes\n";
  for (const auto &t : f.topics) {
    std::cout << "topic " << Hex(t.topicOffset) << " " << t.title << "\n";
    for (const auto &p : t.paragraphs) std::cout << "  | " << p.text << "\n";
  }
  for (const auto &c : f.contexts)
    std::cout << "context " << Hex(static_cast<uint32_t>(c.first)) << " -> " << Hex(c.second) << "\n";
  for (const auto &k : f.keywords) {
    std::cout << "keyword " << k.keyword << " ->";
    for (uint32_t o : k.topicOffsets) std::cout << " " << Hex(o);
    std::cout << "\n";
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  std::string source, hlp, htm;
  if (argc == 3 && std::string(argv[1]) == "--dump") return Dump(argv[2]);
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--hlp" && i + 1 < argc)
      hlp = argv[++i];
    else if (a == "--htm" && i + 1 < argc)
      htm = argv[++i];
    else if (source.empty() && !a.empty() && a[0] != '-')
      source = a;
    else {
      std::cerr << kUsage << "\n";
      return 2;
    }
  }
  if (source.empty() || hlp.empty()) {
    std::cerr << kUsage << "\n";
    return 2;
  }

  std::string text, error;
  if (!ReadAll(source, &text)) {
    std::cerr << "qwhelpc: cannot read " << source << "\n";
    return 1;
  }
  help::Document doc;
  if (!help::ParseSource(text, &doc, &error)) {
    std::cerr << source << ": " << error << "\n";
    return 1;
  }
  std::string file;
  if (!winhelp::Compile(doc, &file, &error)) {
    std::cerr << source << ": " << error << "\n";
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
