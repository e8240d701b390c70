// The main window "QWDESK": header buttons, the jokes list and the status
// bar; its window procedure dispatches each message to one small handler.
#pragma once

#include <windows.h>
#include <cstdint>

#include "app/mainstate.h"

constexpr const char *kMainClassName = "QWDESK";
constexpr const char *kMainCaption = "Quipworks";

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

// The message loop: accelerators for the active window (except the joke
// display), IsDialogMessage for the open joke dialog, then the ordinary
// dispatch.  Returns the quit code.
int RunMessageLoop(HACCEL accelerators);
