/*
 * Judges Windows-1252 words against a Hunspell dictionary and two lists of accepted words, and
 * finds the next wrong word in a text. Load must succeed first; until then Check accepts every
 * word and Suggest returns nothing. Words go to Hunspell through ToDictionary, and suggestions
 * from a UTF-8 dictionary are converted back.
 */
#include "spelledt/speller.h"

#include <cstdio>

#include "hunspell.hxx"

namespace spell {

namespace {

bool Readable(const std::string &path) {
  FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

}  // namespace

Speller::Speller() = default;
Speller::~Speller() = default;

bool Speller::Load(const std::string &folder, const std::string &name) {
  // Dropped first, so a failed Load leaves no dictionary rather than the previous one.
  hunspell_.reset();
  std::string base = folder.empty() ? name : folder + "/" + name;
  std::string aff = base + ".aff", dic = base + ".dic";
  // Hunspell reports no missing file; it would only know no words.
  if (!Readable(aff) || !Readable(dic)) return false;
  hunspell_.reset(new Hunspell(aff.c_str(), dic.c_str(), static_cast<const char *>(nullptr)));
  utf8_ = IsUtf8Encoding(hunspell_->get_dic_encoding());
  return true;
}

std::string Speller::ToDictionary(const std::string &word) const {
  return utf8_ ? Cp1252ToUtf8(word) : word;
}

bool Speller::Check(const std::string &word) {
  if (personal_.Contains(word) || ignored_.count(word)) return true;
  if (!hunspell_) return true;
  return hunspell_->spell(ToDictionary(word).c_str()) != 0;
}

std::vector<std::string> Speller::Suggest(const std::string &word, size_t most) {
  std::vector<std::string> out;
  if (!hunspell_) return out;
  char **list = nullptr;
  int n = hunspell_->suggest(&list, ToDictionary(word).c_str());
  for (int i = 0; i < n && out.size() < most; ++i) {
    std::string s;
    if (utf8_) {
      if (!Utf8ToCp1252(list[i], &s)) continue;
    } else {
      s = list[i];
    }
    out.push_back(s);
  }
  // Hunspell allocated the list, so it frees it, with the full count n even when the loop stopped
  // at `most`.
  if (list) hunspell_->free_list(&list, n);
  return out;
}

bool Speller::NextMisspelled(const std::string &text, size_t from, size_t *start, size_t *length) {
  size_t s, n;
  while (NextWord(text, from, &s, &n)) {
    if (!Check(text.substr(s, n))) {
      *start = s;
      *length = n;
      return true;
    }
    // Resumes behind the accepted word: one of 3 letters at 4 gives 7.
    from = s + n;
  }
  return false;
}

}  // namespace spell
