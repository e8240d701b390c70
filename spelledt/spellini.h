// The spell checker's settings file "spelledt.ini": beside the program's
// own settings, %APPDATA%\Quipworks\spelledt.ini, or the file named by the
// environment variable SPELLEDT_INI.  Section "Dictionary" key "Name" (the
// dictionary in use, "en_US" by default) and section "Personal" with one key
// a word of the personal word list.  Section "Modules" belongs to the
// program that loads this library.
#pragma once

#include <string>

#include "spelledt/spellcore.h"

namespace spell {

std::string IniPath();
std::string DictionaryName();
bool WriteDictionaryName(const std::string &name);
void ReadPersonal(WordList *list);
bool WritePersonal(const WordList &list);

// The folder of the installed dictionaries: "dict" beside this library.
std::string DictionaryFolder();

}  // namespace spell
