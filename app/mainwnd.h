// The main window "QWDESK": header buttons, the jokes list and the status
// bar; its window procedure dispatches each message to one small handler.
#pragma once

#include <windows.h>
#include <cstdint>

#include "app/layout.h"
#include "common/appstate.h"
#include "dialogs/jokedlgparam.h"

constexpr const char *kMainClassName = "QWDESK";
constexpr const char *kMainCaption = "Quipworks";

// The main window's own state, one per program.
struct MainWindow {
  HWND wnd = nullptr;
  HMODULE listLibrary = nullptr;  // rollx.dll
  HWND list = nullptr;            // the "Rollx" control, id 160
  HWND header[3] = {};            // "&Num", "T&ype", "&Title" (ids 109, 110, 111)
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

// The main window procedure.
LRESULT CALLBACK QWDESKWNDPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Registers the window class "QWDESK" (icon "QWDESK", menu "QWX_MENU").
ATOM RegisterMainWindowClass(HINSTANCE instance);

// Creates the main window; its creation steps run before this returns.
HWND CreateMainWindow(HINSTANCE instance);

// After the first paint: tells the start-up joke ("OptGenRand" = "1") and
// starts the joke timer ("OptAutoRand" not "0"), both only when a database
// is open.
void StartJokesAfterShow(HWND hwnd);

// (Re)starts the joke timer: stopped, then started with id 2 and one minute.
void StartJokeTimer(HWND hwnd);

// Full path of a file beside the program (the folder of its .exe) into out
// (MAX_PATH).  False when the path would not fit.
bool ProgramFolderFile(const char *fileName, char *out);

// The message loop: accelerators for the active window (except the joke
// display), IsDialogMessage for the open joke dialog, then the ordinary
// dispatch.  Returns the quit code.
int RunMessageLoop(HACCEL accelerators);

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
