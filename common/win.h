// Thin Win32 helpers every part of the program uses: its instance, the text
// of a dialog item, and the open and save file dialogs (through the prompts
// module, so tests answer them).
#pragma once

#include <windows.h>

#include <string>

// The program's instance: hInst once WinMain has set it, else the module's.
HINSTANCE Instance();

// The text of a dialog item ("" when there is no such item).
std::string ItemText(HWND dlg, int id);
// At most maxChars characters of it.
std::string ItemText(HWND dlg, int id, int maxChars);

// The filter of every file dialog that picks a joke database.
extern const char kDatabaseFilter[];

enum class FileDialogKind { Open, Save };
enum class FileChoice { Chosen, Cancelled, TooLong };

// Shows the open or the save file dialog with the title, filter (pairs of
// NUL-ended strings) and OFN_ flags; defExt, when given, is added to a name
// typed without one.  On Chosen, `path` holds the chosen path (shorter than
// MAX_PATH) and `flagsBack`, when given, the dialog's flags as it returned
// them (OFN_EXTENSIONDIFFERENT ...).  TooLong: the user chose a path of
// MAX_PATH characters or more, which the caller reports in its own words.
FileChoice ChooseFile(HWND owner, FileDialogKind kind, const char *title, const char *filter, DWORD flags,
                      std::string *path, const char *defExt = nullptr, DWORD *flagsBack = nullptr);
