// The spell checker's pure pieces: finding the words of an ANSI
// (Windows-1252) text, converting between Windows-1252 and a dictionary's
// encoding, and the personal word list.  Free of windows.h, tested natively.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace spell {

// A letter of Windows-1252: ASCII letters, the accented letters of the
// upper half and the few letters among 0x80 ... 0x9F.
bool IsLetter(unsigned char c);

// The next word of `text` at or after `from`: a run of letters, with
// apostrophes allowed between letters.  Runs joined to digits ("42nd",
// "mp3") are no words and are passed over.  False when none is left.
bool NextWord(const std::string &text, size_t from, size_t *start, size_t *length);

// Windows-1252 to UTF-8; every byte has a character, so this cannot fail
// (the five unassigned bytes become U+FFFD).
std::string Cp1252ToUtf8(const std::string &text);
// UTF-8 to Windows-1252; false when the text holds a character Windows-1252
// cannot hold, or is no valid UTF-8.
bool Utf8ToCp1252(const std::string &text, std::string *out);

// The dictionary's encoding, by the name Hunspell reports for it ("UTF-8",
// "ISO8859-1" ...).  Texts for an 8-bit dictionary are passed as they are.
bool IsUtf8Encoding(const char *name);

// The personal word list: words the user added, kept in the settings file
// as one key a word.  Case matters, as in the dictionary ("Paris", "paris").
class WordList {
 public:
  static constexpr size_t kMaxWords = 10000;
  static constexpr size_t kMaxWordLength = 100;

  // False when the word is empty, too long, holds a character that is no
  // letter or apostrophe, or the list is full.
  bool Add(const std::string &word);
  void Remove(const std::string &word);
  bool Contains(const std::string &word) const { return words_.count(word) != 0; }
  std::vector<std::string> Words() const { return {words_.begin(), words_.end()}; }
  size_t Size() const { return words_.size(); }

 private:
  std::set<std::string> words_;
};

// A dictionary named by its files in a folder: "en_US" for en_US.aff with
// en_US.dic.  Given the names of the files in the folder, the names of the
// complete pairs, sorted.
std::vector<std::string> DictionaryNames(const std::vector<std::string> &fileNames);

// Screen rectangles, right and bottom exclusive.
struct Box {
  int left, top, right, bottom;
};

// Where a dialog of width w and height h goes so that it does not cover
// `avoid` (the control being checked), on the work area `work`: below it,
// else above, else to its right, else to its left, whichever fits first,
// lined up with the control; where none fits, the side with the most room,
// kept on the work area.  Returns the dialog's left top corner in
// (left, top) of the result, with right = left + w, bottom = top + h.
Box PlaceClear(const Box &work, const Box &avoid, int w, int h);

}  // namespace spell
