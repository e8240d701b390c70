// The main window's state and the helpers that its window procedure and
// its commands (app/commands.cpp) both use, so that the procedure calls the
// commands and neither calls back into the other.
#pragma once

#include <windows.h>

#include <cstdint>

#include "app/layout.h"
#include "common/appstate.h"
#include "dialogs/jokedlgparam.h"

// The main window's own state, one per program.
struct MainWindow {
  HWND wnd = nullptr;
  HMODULE listLibrary = nullptr;  // rollx.dll
  HWND list = nullptr;            // the "Rollx" control, id 160
  HWND header[3] = {};            // "&Num", "T&ype", "&Title" (ids CMD_SORT_NUMBER, _TYPE, _TITLE)
  bool setUp = false;             // the first paint has created the children

  // The font of the list and the header buttons (the system's message
  // font), owned by the window, and the widths measured in it.
  HFONT font = nullptr;
  NumberGlyphs glyphs = {};
  // The list's tab stops in dialog units of that font.
  TabStops tabs = TabStopsFor(kMinNumberUnits);
  // What the number column was last fitted to: the table, its record count
  // and the query generation; a change of any of them fits it again.
  const void *fittedTable = nullptr;
  int32_t fittedCount = -1;
  uint64_t fittedChanges = 0;
};

// The state of the running main window, null before WM_CREATE and after
// destruction.
MainWindow *MainState();

// Installs the state of a window being created (null once it is destroyed).
void SetMainState(MainWindow *state);

// Places the header buttons over the list's columns for a client area of
// that size.
void PlaceHeaders(HWND hwnd, int clientWidth, int clientHeight);

// Hands the list its tab stops, those of the state.
void SendTabStops();

// Fits the number column (its tab stop and the "&Num" button together) to
// the widest joke number of the open table, never narrower than the default
// width.  Cheap when nothing changed: the table is walked only when it, its
// record count or the query differs from the last fit.  Called on every
// refresh and reload of the list, so dialogs that add or remove jokes and
// then refresh the list need not call it themselves.
void FitNumberColumn();

// The joke dialog slot: opens the dialog for a joke (null: new or random)
// and keeps it in hJokeDlg.
void OpenJokeDialog(HWND owner, JokeDlgKind kind, const JokeDlgParam *joke);

// Full path of a file beside the program (the folder of its .exe) into out
// (MAX_PATH).  False when the path would not fit.
bool ProgramFolderFile(const char *fileName, char *out);
