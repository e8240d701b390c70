// The program's dialog entries.  The dialogs below come with their own
// modules; until a module is part of the program its command opens nothing
// (the entry returns "none opened"), so the menu item is wired but inert.
#include "app/dialog_entries.h"

// The joke editor and display (OpenJokeEditor, OpenJokeDisplay,
// CloseJokeDialog) come with dialogs/newedit.
void ImportTextFile(HWND) {}
void AppendDatabase(HWND) {}
void PrintJokes(HWND) {}
