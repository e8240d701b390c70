/*
 * Turns the lines of a fortune file into jokes and enters type names in a settings text.
 * ConvertFortuneFile cuts the content at separator lines and hands the lines between them to
 * AddEntry, which converts each kept line from UTF-8 first and resolves its backspaces second, so
 * that overstriking works on single-byte characters. Jokes and counts are added to the caller's
 * vector and report, which can therefore serve several files. AddTypeNamesToSettings works apart
 * from that: it splits the text into lines, settles the changes on a table in memory, and writes
 * the output once the check for room has passed.
 */
#include "tools/fortune2qw/fortune_convert.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/setting_keys.h"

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
  // The lead byte gives the number of bytes to follow, the first value bits and the smallest value
  // that length may hold. E2 82 AC starts with extra 2 and value 2, which becomes 0x82 after the
  // second byte and 0x20AC after the third.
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
  // The character would run past the end of the string. Since one byte is skipped and not the
  // rest, a cut-off E2 82 at the end is reported as two bad bytes.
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
  // These decode without a bad byte and must be refused by value: overlong forms such as C0 80 for
  // zero, values beyond Unicode's range, and surrogate halves.
  if (value < lowest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    ++*i;
    return false;
  }
  *i += extra + 1;
  *cp = value;
  return true;
}

// ASCII and 0xA0 to 0xFF have the same number in both sets. The rest is searched in kHigh, where
// position k stands for byte 0x80 + k, so U+20AC at position 0 gives 0x80. U+0080 to U+009F match
// nothing there and end as '?'.
char ToCp1252(uint32_t cp, long *replaced) {
  // NUL stays, like every other control character, for the overstrike
  // pass to drop.
  if (cp == 0x1A) {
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
  // An all-blank string has no first character to start from, and substr would throw on npos.
  if (b == std::string::npos) return std::string();
  const size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// A title is its line with tabs made blanks.
std::string TitleOf(const std::string &line) {
  std::string out = line;
  for (char &c : out)
    if (c == '\t') c = ' ';
  return Trim(out);
}

// The Windows-1252 letter an accent struck over a letter shows, or 0.
char Accented(char accent, char letter) {
  static const struct {
    char accent;
    const char *letters, *accented;
  } kAccents[] = {
      {'\'', "AEIOUYaeiouy", "\xC1\xC9\xCD\xD3\xDA\xDD\xE1\xE9\xED\xF3\xFA\xFD"},
      {'`', "AEIOUaeiou", "\xC0\xC8\xCC\xD2\xD9\xE0\xE8\xEC\xF2\xF9"},
      {'^', "AEIOUaeiou", "\xC2\xCA\xCE\xD4\xDB\xE2\xEA\xEE\xF4\xFB"},
      {'"', "AEIOUaeiouy", "\xC4\xCB\xCF\xD6\xDC\xE4\xEB\xEF\xF6\xFC\xFF"},
      {'~', "ANOano", "\xC3\xD1\xD5\xE3\xF1\xF5"},
      {',', "Cc", "\xC7\xE7"},
  };
  // The two strings of a row run in parallel: for the quote and 'e' the position in letters is 7,
  // and accented[7] is 0xE9.
  for (const auto &a : kAccents) {
    if (a.accent != accent) continue;
    // strchr also finds the terminating NUL, hence the test of letter below: a zero letter would
    // otherwise match at the end of the row.
    const char *at = std::strchr(a.letters, letter);
    if (at && letter) return a.accented[at - a.letters];
  }
  return 0;
}

// What a character struck over another shows.
char Overstrike(char under, char over) {
  // Underscore and blank give way to whatever shares their cell, in either order. Accents are then
  // tried both ways round, since the accent may be struck before or after its letter. Bold text
  // such as X over X falls through to the last line and stays X.
  if (under == '_' || under == ' ') return over;
  if (over == '_' || over == ' ') return under;
  if (char c = Accented(under, over)) return c;
  if (char c = Accented(over, under)) return c;
  return over;
}

void AddEntry(const std::vector<std::string> &lines, const std::string &typeName, long ordinal,
              const FortuneOptions &options, std::vector<FortuneJoke> *jokes, FortuneReport *report) {
  // Counted before the early returns, so entries equals jokes plus empty plus refused.
  ++report->entries;
  size_t first = 0, last = lines.size();
  while (first < last && Blank(lines[first])) ++first;
  while (last > first && Blank(lines[last - 1])) --last;
  if (first == last) {
    ++report->empty;
    return;
  }
  FortuneJoke joke;
  // These counts are gathered locally and reach the report after the size check, so a refused
  // entry adds nothing to them.
  long replaced = 0, markers = 0;
  long overstruck = 0, dropped = 0;
  for (size_t k = first; k < last; ++k) {
    std::string line = ResolveOverstrikes(Utf8ToCp1252Lossy(lines[k], &replaced), &overstruck, &dropped);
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
  // The size is in converted bytes and includes the CR LF of each line. With the default limit a
  // text of 32766 bytes passes and one of 32767 is refused whole, not cut.
  if (joke.text.size() > options.maxText) {
    ++report->refused;
    report->refusedEntries.push_back(typeName + " #" + std::to_string(ordinal));
    return;
  }
  // Cutting at a byte cannot split a character here, because the title is already Windows-1252.
  // The text keeps the full first line.
  if (joke.title.size() > options.titleWidth) {
    joke.title.resize(options.titleWidth);
    ++report->cutTitles;
  }
  // Replacements in the file name are counted apart and dropped, or they would be added to the
  // report again for each joke.
  long unused = 0;
  joke.memo = "From the fortune file " + Utf8ToCp1252Lossy(typeName, &unused) + ", entry " +
              std::to_string(ordinal) + ".\r\n";
  report->replaced += replaced;
  report->overstruck += overstruck;
  report->controls += dropped;
  report->markerLines += markers;
  ++report->jokes;
  jokes->push_back(std::move(joke));
}

}  // namespace

// NextCodePoint moves i forward on failure too, so the loop ends on malformed input, with one '?'
// for each byte it gives up on.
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

// Cells are overwritten and never removed, so pos stays between 0 and cells.size(). "__\b\bab"
// fills two cells, steps back to 0, then strikes a and b over the underscores: the result is "ab"
// with two backspaces counted. A backspace at the end of a line erases nothing.
std::string ResolveOverstrikes(const std::string &line, long *overstruck, long *dropped) {
  std::string cells;
  size_t pos = 0;  // where the next character is printed
  for (char c : line) {
    // Compared unsigned, since where char is signed the bytes from 0x80 up would be negative and
    // be dropped as control characters.
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '\b') {
      if (pos > 0) {
        --pos;
        ++*overstruck;
      } else {
        ++*dropped;
      }
    } else if ((u < 0x20 && c != '\t' && c != '\r') || u == 0x7F) {
      ++*dropped;
    } else if (pos < cells.size()) {
      cells[pos] = Overstrike(cells[pos], c);
      ++pos;
    } else {
      cells.push_back(c);
      ++pos;
    }
  }
  return cells;
}

// The ordinal goes up for blank entries as well, so the number in a memo or a refusal is the
// entry's place in the file. Two separators in a row make an empty entry, while a separator at the
// very end starts none.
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
    // The CR goes before the comparison with "%", or files with CR LF line ends would never be
    // split.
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

namespace {

struct IniLine {
  std::string text;  // without its line end
  bool inSection = false;
};

// Changes ASCII letters alone, so Windows-1252 letters keep their bytes whatever the locale.
std::string Lower(std::string s) {
  for (char &c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string TrimIni(const std::string &s) {
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return std::string();
  const size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// A "key=value" line's key (lower case) and value, as the profile
// functions read them: blanks around both dropped, one pair of quotes
// around the value too.
bool SplitIniLine(const std::string &line, std::string *key, std::string *value) {
  // The first '=' divides the line, so a value may hold further ones.
  const size_t eq = line.find('=');
  if (eq == std::string::npos) return false;
  *key = Lower(TrimIni(line.substr(0, eq)));
  *value = TrimIni(line.substr(eq + 1));
  // Blanks were trimmed before this, so those inside the quotes survive. The length test keeps a
  // lone quote from counting as both the opening and the closing one.
  if (value->size() >= 2 && (value->front() == '"' || value->front() == '\'') &&
      value->back() == value->front())
    *value = value->substr(1, value->size() - 2);
  return !key->empty();
}

}  // namespace

bool AddTypeNamesToSettings(const std::string &ini, const std::vector<std::string> &names, std::string *out,
                            std::vector<int> *numbers, int *added, std::string *error) {
  numbers->clear();
  *added = 0;
  if (ini.find('\0') != std::string::npos) {
    *error = "is not a settings file (it holds NUL bytes)";
    return false;
  }
  // One line end serves the whole output: CR LF if the input has it anywhere or is empty,
  // otherwise LF.
  const std::string eol = ini.find("\r\n") != std::string::npos || ini.empty() ? "\r\n" : "\n";
  // The lines, and where the program's section begins and ends (the first
  // section of that name counts, as for the profile functions).
  std::vector<std::string> lines;
  for (size_t pos = 0; pos < ini.size();) {
    size_t end = ini.find('\n', pos);
    if (end == std::string::npos) end = ini.size();
    std::string line = ini.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    pos = end + 1;
  }
  const std::string section = Lower(kSettingsSection);
  long begin = -1, finish = static_cast<long>(lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string t = TrimIni(lines[i]);
    // A header without its ']' still counts, its name running to the end of the line. The next
    // header of whatever name closes the section.
    if (t.size() < 2 || t.front() != '[') continue;
    const size_t close = t.find(']');
    const std::string name =
        Lower(TrimIni(t.substr(1, close == std::string::npos ? std::string::npos : close - 1)));
    if (begin < 0 && name == section) {
      begin = static_cast<long>(i);
    } else if (begin >= 0) {
      finish = static_cast<long>(i);
      break;
    }
  }
  // No such section: it is added at the end, after a blank line if the last line has text, and its
  // range of entries is empty.
  if (begin < 0) {
    if (!lines.empty() && !lines.back().empty()) lines.push_back("");
    lines.push_back("[" + std::string(kSettingsSection) + "]");
    begin = static_cast<long>(lines.size()) - 1;
    finish = static_cast<long>(lines.size());
  }
  // The entries: the first line of each key counts.
  std::vector<long> typeLine(kMaxTypeNames, -1);
  std::vector<std::string> table(kMaxTypeNames);
  long numTypesLine = -1;
  long count = -1;
  const std::string numKey = Lower(Key::NumTypes.name), typeKey = Lower(Key::TypeN.name);
  for (long i = begin + 1; i < finish; ++i) {
    std::string key, value;
    if (!SplitIniLine(lines[i], &key, &value)) continue;
    if (key == numKey && numTypesLine < 0) {
      numTypesLine = i;
      count = std::strtol(value.c_str(), nullptr, 10);  // as the program reads a number
    } else if (key.compare(0, typeKey.size(), typeKey) == 0 && key.size() > typeKey.size() &&
               key.size() <= typeKey.size() + 4 &&
               key.find_first_not_of("0123456789", typeKey.size()) == std::string::npos &&
               (key[typeKey.size()] != '0' || key.size() == typeKey.size() + 1)) {
      // At most four digits without a leading zero get here, so n lies between 0 and 9999 and
      // needs just the upper check. A suffix "07" is passed over, as entries are written back with
      // plain numbers.
      const long n = std::strtol(key.c_str() + typeKey.size(), nullptr, 10);
      if (n < kMaxTypeNames && typeLine[n] < 0) {
        typeLine[n] = i;
        // A longer stored name is compared by its first 255 bytes, but its line is not rewritten
        // for that.
        table[n] = value.size() > 255 ? value.substr(0, 255) : value;
      }
    }
  }
  std::vector<std::string> changed(kMaxTypeNames);  // new values, by entry
  std::vector<bool> isChanged(kMaxTypeNames, false);
  // Keeps the table used for searching and the values to be written in step. Entries not set
  // through here keep their lines untouched.
  auto set = [&](long n, const std::string &value) {
    table[n] = value;
    changed[n] = value;
    isChanged[n] = true;
  };
  if (count == -1) {  // never written: the program would write its built-in names first
    count = kBuiltInTypeCount;
    for (long n = 0; n < count; ++n) set(n, n < kBuiltInNamedTypes ? kBuiltInTypeNames[n] : "Reserved");
  }
  if (count < 0) count = 0;
  // The count comes from the text and bounds the loops over table, so it must not exceed the
  // vector's size.
  if (count > kMaxTypeNames) count = kMaxTypeNames;
  const long countBefore = count;
  // Compares exactly, case included, and skips nameless entries. It sees count by reference, so a
  // name added for one item is found again for a later duplicate, which gets the same number.
  auto find = [&](const std::string &name) {
    for (long n = 0; n < count; ++n)
      if (!table[n].empty() && table[n] == name) return n;
    return -1L;
  };
  // Room first, so that a table too small changes nothing.
  long missing = 0, room = kMaxTypeNames - count;
  // Nameless entries below count can be reused: 1023 entries with a count of 20, two of them
  // nameless, leave 1003 + 2 = 1005 free.
  for (long n = 0; n < count; ++n)
    if (table[n].empty()) ++room;
  // A name given twice needs one entry, so repeats of an earlier name are left out of the count.
  for (size_t k = 0; k < names.size(); ++k) {
    bool earlier = false;
    for (size_t j = 0; j < k && !earlier; ++j) earlier = names[j] == names[k];
    if (!earlier && find(names[k]) < 0) ++missing;
  }
  if (missing > room) {
    *error = "the type-name table is full: " + std::to_string(missing) +
             (missing == 1 ? " more name does not fit in its " : " more names do not fit in its ") +
             std::to_string(kMaxTypeNames) + " entries (" + std::to_string(room) + " free)";
    return false;
  }
  for (const std::string &name : names) {
    long found = find(name);
    if (found < 0) {
      // Takes the lowest nameless entry, or ends at count to append. The check for room guarantees
      // that free is then still inside the table.
      long free = 0;
      while (free < count && !table[free].empty()) ++free;
      set(free, name);
      if (free == count) ++count;
      found = free;
      ++*added;
    }
    numbers->push_back(static_cast<int>(found));
  }
  // The new text: changed lines in place, new ones at the end of the section
  // (before its trailing blank lines).
  long insertAt = finish;
  while (insertAt - 1 > begin && TrimIni(lines[insertAt - 1]).empty()) --insertAt;
  // Lines without a place yet are collected and inserted in one go after the replacements, because
  // an earlier insertion would shift the indices in typeLine and numTypesLine.
  std::vector<std::string> extra;
  if (count != countBefore || numTypesLine < 0) {
    const std::string line = std::string(Key::NumTypes.name) + "=" + std::to_string(count);
    if (numTypesLine >= 0)
      lines[numTypesLine] = line;
    else
      extra.push_back(line);
  }
  for (long n = 0; n < kMaxTypeNames; ++n) {
    if (!isChanged[n]) continue;
    const std::string line = std::string(Key::TypeN.name) + std::to_string(n) + "=" + changed[n];
    if (typeLine[n] >= 0)
      lines[typeLine[n]] = line;
    else
      extra.push_back(line);
  }
  lines.insert(lines.begin() + insertAt, extra.begin(), extra.end());
  out->clear();
  for (size_t i = 0; i < lines.size(); ++i) {
    *out += lines[i];
    // The last line gets a line end only if the input ended with one or was empty.
    if (i + 1 < lines.size() || (!ini.empty() && (ini.back() == '\n')) || ini.empty()) *out += eol;
  }
  return true;
}
