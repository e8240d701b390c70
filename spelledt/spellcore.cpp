/*
 * Finds words in Windows-1252 text, converts that text to and from UTF-8, keeps a bounded set of
 * words, pairs dictionary files by name and positions a box beside another. The scanner and the
 * word list share one byte-level letter test, so both expect Windows-1252 bytes; UTF-8 text has to
 * go through the converter first. Both conversions read the same 32-entry table, one by index and
 * the other by searching it. Apart from the word list, the functions keep no state between calls.
 */
#include "spelledt/spellcore.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <map>

namespace spell {

namespace {

// Unicode of Windows-1252's bytes 0x80 ... 0x9F; 0 where the code page has
// no character.
const uint16_t kHighControls[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Writes one to three bytes, so cp must not exceed 0xFFFF; the caller passes at most 0xFFFD. For
// example, 0x20AC becomes E2 82 AC.
void AppendUtf8(uint32_t cp, std::string *out) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

bool IsDigit(unsigned char c) {
  return c >= '0' && c <= '9';
}
bool IsWordByte(unsigned char c) {
  return IsLetter(c) || IsDigit(c) || c == '\'';
}

}  // namespace

bool IsLetter(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  // From 0xC0 up, the code page holds letters except for the multiplication sign 0xD7 and the
  // division sign 0xF7.
  if (c >= 0xC0) return c != 0xD7 && c != 0xF7;
  switch (c) {
    case 0x83:
    case 0x8A:
    case 0x8C:
    case 0x8E:
    case 0x9A:
    case 0x9C:
    case 0x9E:
    case 0x9F:
    case 0xAA:
    case 0xB5:
    case 0xBA: return true;
    default: return false;
  }
}

// Finds the first word at or after from; start and length are written only when it returns true.
// To walk a text, pass start + length as the next from. An offset inside a run makes the scan see
// only its tail: in "x2y", from 0 finds nothing, but from 2 finds "y".
bool NextWord(const std::string &text, size_t from, size_t *start, size_t *length) {
  size_t i = from;
  const size_t n = text.size();
  while (i < n) {
    // Skip to the start of a run of letters, digits and apostrophes.
    while (i < n && !IsWordByte(static_cast<unsigned char>(text[i]))) ++i;
    if (i >= n) return false;
    size_t runStart = i;
    bool digit = false;
    while (i < n && IsWordByte(static_cast<unsigned char>(text[i]))) {
      if (IsDigit(static_cast<unsigned char>(text[i]))) digit = true;
      ++i;
    }
    // Apostrophes at either end are quotation marks, not part of the word.
    size_t a = runStart, b = i;
    while (a < b && text[a] == '\'') ++a;
    while (b > a && text[b - 1] == '\'') --b;
    // A digit rejects the whole run, and a run of apostrophes alone trims to nothing. Since i is
    // already past the run, the scan moves on: "'' x2 'it's'" gives "it's", with start 7 and
    // length 4.
    if (digit || a == b) continue;
    *start = a;
    *length = b - a;
    return true;
  }
  return false;
}

std::string Cp1252ToUtf8(const std::string &text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (unsigned char c : text) {
    uint32_t cp = c;
    // Bytes without a character, such as 0x81, become U+FFFD. Utf8ToCp1252 refuses that code
    // point, so such text does not survive a round trip.
    if (c >= 0x80 && c < 0xA0) cp = kHighControls[c - 0x80] ? kHighControls[c - 0x80] : 0xFFFD;
    AppendUtf8(cp, &out);
  }
  return out;
}

// Fails on the first malformed sequence or character outside the code page. The output then holds
// whatever was converted before that point, so callers must check the result before using it.
bool Utf8ToCp1252(const std::string &text, std::string *out) {
  out->clear();
  size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    uint32_t cp;
    size_t extra;
    if (c < 0x80) {
      cp = c;
      extra = 0;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      extra = 2;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      extra = 3;
    } else {
      return false;
    }
    if (i + extra >= text.size() && extra > 0) return false;  // cut short
    for (size_t k = 1; k <= extra; ++k) {
      unsigned char d = static_cast<unsigned char>(text[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    i += extra + 1;
    static const uint32_t kSmallest[4] = {0, 0x80, 0x800, 0x10000};
    // C1 81 decodes to 0x41, below the two-byte minimum of 0x80, and is refused; each character
    // thus has one accepted spelling.
    if (cp < kSmallest[extra]) return false;  // an over-long form
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      out->push_back(static_cast<char>(cp));
      continue;
    }
    const uint16_t *hit = std::find(kHighControls, kHighControls + 32, static_cast<uint16_t>(cp));
    // The search compares only the low 16 bits. U+10000 would shrink to 0 and match an empty table
    // slot, so larger values must be ruled out here.
    if (cp > 0xFFFF || cp == 0 || hit == kHighControls + 32) return false;
    out->push_back(static_cast<char>(0x80 + (hit - kHighControls)));
  }
  return true;
}

bool IsUtf8Encoding(const char *name) {
  if (!name) return false;
  std::string n;
  for (const char *p = name; *p; ++p)
    if (*p != '-' && *p != '_') n.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(*p))));
  // With hyphens and underscores dropped and letters raised, "utf-8", "UTF_8" and "utf8" all
  // match.
  return n == "UTF8";
}

bool WordList::Add(const std::string &word) {
  if (word.empty() || word.size() > kMaxWordLength) return false;
  for (unsigned char c : word)
    if (!IsLetter(c) && c != '\'') return false;
  // Looked up before the size limit, so adding a word already present succeeds even when the list
  // is full.
  if (words_.count(word)) return true;
  if (words_.size() >= kMaxWords) return false;
  words_.insert(word);
  return true;
}

void WordList::Remove(const std::string &word) {
  words_.erase(word);
}

std::vector<std::string> DictionaryNames(const std::vector<std::string> &fileNames) {
  // Extensions are compared without regard to case, as Windows names are.
  std::map<std::string, int> seen;  // stem -> 1 .aff, 2 .dic
  for (const std::string &f : fileNames) {
    // Five characters is the least that leaves a non-empty stem before the dot and three-letter
    // extension.
    if (f.size() < 5 || f[f.size() - 4] != '.') continue;
    std::string ext = f.substr(f.size() - 3);
    for (char &c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string stem = f.substr(0, f.size() - 4);
    if (ext == "aff") seen[stem] |= 1;
    if (ext == "dic") seen[stem] |= 2;
  }
  // Only stems with both bits set (1 | 2 = 3) are returned, in the map's sorted order and without
  // duplicates.
  std::vector<std::string> names;
  for (const auto &s : seen)
    if (s.second == 3) names.push_back(s.first);
  return names;
}

// Tries below, above, right, then left of avoid, taking the first side with room. With work 0,0 to
// 1000,800, avoid spanning 700 to 720 vertically and h 150, below has 80 and above 700, so the box
// spans 550 to 700.
Box PlaceClear(const Box &work, const Box &avoid, int w, int h) {
  auto clamp = [](int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); };
  const int x = clamp(avoid.left, work.left, work.right - w);
  const int y = clamp(avoid.top, work.top, work.bottom - h);
  const int below = work.bottom - avoid.bottom, above = avoid.top - work.top;
  const int right = work.right - avoid.right, left = avoid.left - work.left;
  Box b;
  if (below >= h) {
    b = {x, avoid.bottom, 0, 0};
  } else if (above >= h) {
    b = {x, avoid.top - h, 0, 0};
  } else if (right >= w) {
    b = {avoid.right, y, 0, 0};
  } else if (left >= w) {
    b = {avoid.left - w, y, 0, 0};
  } else {
    // Nothing fits whole: the roomiest side, covering as little as can be.
    const int most = std::max(std::max(below, above), std::max(right, left));
    if (most == below)
      b = {x, work.bottom - h, 0, 0};
    else if (most == above)
      b = {x, work.top, 0, 0};
    else if (most == right)
      b = {work.right - w, y, 0, 0};
    else
      b = {work.left, y, 0, 0};
  }
  // If w exceeds the work width, the upper bound lies left of work.left and the clamp can return
  // it; the check that follows restores the left edge.
  b.left = clamp(b.left, work.left, work.right - w);
  b.top = clamp(b.top, work.top, work.bottom - h);
  // A dialog larger than the work area keeps its top left corner on it.
  if (b.left < work.left) b.left = work.left;
  if (b.top < work.top) b.top = work.top;
  b.right = b.left + w;
  b.bottom = b.top + h;
  return b;
}

}  // namespace spell
