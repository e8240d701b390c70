// The joke editor's spell checking: commands 135 (Check Spelling) and 136
// (Setup Spelling Checker) through the outside library named by key
// "spelledt" of section "Modules" in "spelledt.ini" (default
// "spelledt.dll"), loaded at the first command and kept for the run, so
// what it remembers ("Ignore All") lasts as long as the program.
#pragma once

#include <windows.h>

#include <string>

// Full path of "spelledt.ini": the file named by the environment variable
// SPELLEDT_INI, else spelledt.ini beside the program's own settings file.
std::string SpellerSettingsPath();

// Where the library is loaded from: a bare file name from the program's
// own folder, never from the current folder or the search path, so no
// library planted there is run; a name with a folder as it is.
std::string SpellerLibraryPath(const std::string &name, const std::string &programFolder);

// The library, loaded at the first call (or when the setting names another
// one) and kept; null after showing text 10 when it cannot be loaded.
HMODULE LoadSpeller();

// Command 135: hands the editor's title (146), text (148) and memo (150)
// controls, in this order and each with the caret at its start, to
// SPEDT_CheckEdit, then says that the check is complete.  1 after the calls
// or a missing function (text 11), 0 when the library could not be loaded.
int CheckSpelling(HWND editorDialog);

// Command 136: SPEDT_SetupBox with the main window.  1 after the call or a
// missing function (text 12), 0 when the library could not be loaded.
int SetupSpelling();
