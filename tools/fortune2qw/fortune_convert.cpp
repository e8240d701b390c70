#include "tools/fortune2qw/fortune_convert.h"

#include <cstdint>

namespace {

// Windows-1252 bytes 0x80 ... 0x9F by the character each shows; 0 for the
// five the code page leaves unassigned.
const uint16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                            0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The next UTF-8 character at *i: its code point, or false (and *i past one
// byte) when the bytes there are not a well-formed character.
bool NextCodePoint(const std::string &s, size_t *i, uint32_t *cp) {
  const unsigned char c = static_cast<unsigned char>(s[*i]);
  size_t extra;
  uint32_t value, lowest;
  if (c < 0x80) {
    *cp = c;
    ++*i;
    return true;
  } else if ((c & 0xE0) == 0xC0) {
    extra = 1, value = c & 0x1F, lowest = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    extra = 2, value = c & 0x0F, lowest = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    extra = 3, value = c & 0x07, lowest = 0x10000;
  } else {
    ++*i;
    return false;
  }
  if (*i + extra >= s.size()) {
    ++*i;
    return false;
  }
  for (size_t k = 1; k <= extra; ++k) {
    const unsigned char d = static_cast<unsigned char>(s[*i + k]);
    if ((d & 0xC0) != 0x80) {
      ++*i;
      return false;
    }
    value = (value << 6) | (d & 0x3F);
  }
  if (value < lowest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    ++*i;
    return false;
  }
  *i += extra + 1;
  *cp = value;
  return true;
}

char ToCp1252(uint32_t cp, long *replaced) {
  if (cp == 0 || cp == 0x1A) {
    ++*replaced;
    return '?';
  }
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
  for (int k = 0; k < 32; ++k)
    if (kHigh[k] != 0 && kHigh[k] == cp) return static_cast<char>(0x80 + k);
  ++*replaced;
  return '?';
}

bool Blank(const std::string &line) {
  return line.find_first_not_of(" \t") == std::string::npos;
}

std::string Trim(const std::string &s) {
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return std::string();
  const size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// A title shows what an overstruck line prints: "_\bX" and "X\bX" show X.
// Tabs become blanks.
std::string TitleOf(const std::string &line) {
  std::string out;
  for (char c : line) {
    if (c == '\b') {
      if (!out.empty()) out.pop_back();
    } else {
      out.push_back(c == '\t' ? ' ' : c);
    }
  }
  return Trim(out);
}

void AddEntry(const std::vector<std::string> &lines, const std::string &typeName, long ordinal,
              const FortuneOptions &options, std::vector<FortuneJoke> *jokes, FortuneReport *report) {
  ++report->entries;
  size_t first = 0, last = lines.size();
  while (first < last && Blank(lines[first])) ++first;
  while (last > first && Blank(lines[last - 1])) --last;
  if (first == last) {
    ++report->empty;
    return;
  }
  FortuneJoke joke;
  long replaced = 0, markers = 0;
  for (size_t k = first; k < last; ++k) {
    std::string line = Utf8ToCp1252Lossy(lines[k], &replaced);
    // The import ends a text at a line reading exactly "Memo"; a blank
    // after it keeps the line part of the text.
    if (line == "Memo") {
      line += ' ';
      ++markers;
    }
    if (k == first) joke.title = TitleOf(line);
    joke.text += line;
    joke.text += "\r\n";
  }
  if (joke.text.size() > options.maxText) {
    ++report->refused;
    report->refusedEntries.push_back(typeName + " #" + std::to_string(ordinal));
    return;
  }
  if (joke.title.size() > options.titleWidth) {
    joke.title.resize(options.titleWidth);
    ++report->cutTitles;
  }
  long unused = 0;
  joke.memo = "From the fortune file " + Utf8ToCp1252Lossy(typeName, &unused) + ", entry " +
              std::to_string(ordinal) + ".\r\n";
  report->replaced += replaced;
  report->markerLines += markers;
  ++report->jokes;
  jokes->push_back(std::move(joke));
}

}  // namespace

std::string Utf8ToCp1252Lossy(const std::string &utf8, long *replaced) {
  std::string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    uint32_t cp;
    if (!NextCodePoint(utf8, &i, &cp)) {
      ++*replaced;
      out.push_back('?');
      continue;
    }
    out.push_back(ToCp1252(cp, replaced));
  }
  return out;
}

void ConvertFortuneFile(const std::string &content, const std::string &typeName,
                        const FortuneOptions &options, std::vector<FortuneJoke> *jokes,
                        FortuneReport *report) {
  std::vector<std::string> lines;
  long ordinal = 0;
  bool any = false;  // a line since the last separator (or the start)
  size_t pos = 0;
  while (pos < content.size()) {
    size_t end = content.find('\n', pos);
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    pos = end + 1;
    if (line == "%") {
      AddEntry(lines, typeName, ++ordinal, options, jokes, report);
      lines.clear();
      any = false;
    } else {
      lines.push_back(std::move(line));
      any = true;
    }
  }
  // The last entry needs no separator after it.
  if (any) AddEntry(lines, typeName, ++ordinal, options, jokes, report);
}

void AppendImportRecord(std::string *out, const std::string &typeName, const FortuneJoke &joke) {
  *out += "Type\r\n";
  *out += typeName + "\r\n";
  *out += "Title\r\n";
  *out += joke.title + "\r\n";
  *out += "Text\r\n";
  *out += joke.text;
  *out += "Memo\r\n";
  *out += joke.memo;
}
