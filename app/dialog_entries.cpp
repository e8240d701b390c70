// The program's dialog entries.  The dialogs below come with their own
// modules; until a module is part of the program its command opens nothing
// (the entry returns "none opened"), so the menu item is wired but inert.
#include "app/dialog_entries.h"

HWND OpenJokeEditor(HWND, const JokeDlgParam *) {
  return nullptr;
}
HWND OpenJokeDisplay(HWND, const JokeDlgParam *) {
  return nullptr;
}
INT_PTR RunSearchDialog(HWND) {
  return 0;
}
void RunStartupOptions(HWND) {}
void RunOutputOptions(HWND) {}
void RunTypeNames(HWND) {}
void RunAboutBox(HWND) {}
void ImportTextFile(HWND) {}
void AppendDatabase(HWND) {}
void PrintJokes(HWND) {}
