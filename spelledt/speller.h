// A Hunspell dictionary with the words the user added or chose to ignore,
// for texts in Windows-1252.  Portable; the dialogs of spelledt.dll sit on it.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "spelledt/spellcore.h"

class Hunspell;

namespace spell {

class Speller {
 public:
  Speller();
  ~Speller();
  Speller(const Speller &) = delete;
  Speller &operator=(const Speller &) = delete;

  // Loads the dictionary `name` (name.aff and name.dic) from `folder`.
  // False when either file is missing or unreadable.
  bool Load(const std::string &folder, const std::string &name);
  bool Loaded() const { return hunspell_ != nullptr; }

  // True when the word (Windows-1252) is spelled right: in the dictionary,
  // in the personal list or ignored for this session.
  bool Check(const std::string &word);
  // Up to `most` suggestions in Windows-1252; those the code page cannot
  // hold are left out.
  std::vector<std::string> Suggest(const std::string &word, size_t most = 12);

  // The next misspelled word of `text` at or after `from`.
  bool NextMisspelled(const std::string &text, size_t from, size_t *start, size_t *length);

  void IgnoreAll(const std::string &word) { ignored_.insert(word); }
  WordList &Personal() { return personal_; }

 private:
  std::string ToDictionary(const std::string &word) const;

  std::unique_ptr<Hunspell> hunspell_;
  bool utf8_ = false;
  WordList personal_;
  std::set<std::string> ignored_;
};

}  // namespace spell
