// Test support for the tests that run the real main window in-process:
// getting it ready once per suite, and closing it at the end of a test.
// Header-only: it calls into app/, which only those tests link.
#pragma once

#include <windows.h>

#include "app/mainwnd.h"
#include "jokedb/dbstate.h"
#include "tests/support/scratch.h"

// Loads rollx.dll from the program's folder for the whole run, so the
// "Rollx" class stays valid while main windows come and go, and registers
// the main window's class.
inline void PrepareMainWindowClass() {
  char path[MAX_PATH];
  if (ProgramFolderFile("rollx.dll", path)) LoadLibraryA(path);
  RegisterMainWindowClass(GetModuleHandleA(nullptr));
}

// Closes a main window without its unsaved-changes question (as after a
// Save) and dispatches what its destruction left waiting.
inline void CloseMainWindow(HWND hwnd) {
  if (hwnd && IsWindow(hwnd)) {
    savedFlag = 1;
    DestroyWindow(hwnd);
  }
  Pump();
}
