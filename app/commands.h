// The main window's commands: the menu, the accelerators, the header
// buttons and the jokes list's notifications arrive here as WM_COMMAND.
#pragma once

#include <windows.h>

// Carries out the command of a WM_COMMAND message.  False for a command the
// main window does not handle (it goes to DefWindowProc); *result is the
// window procedure's answer otherwise.
bool OnMainCommand(HWND hwnd, WPARAM wParam, LPARAM lParam, LRESULT *result);

// The file a help request opens: "qwdesk.hlp" where it can be found by name
// (its whole path), else the one beside the program.  out holds MAX_PATH
// characters.
void HelpFilePath(char *out);
