// The main window's commands: the menu, the accelerators, the header
// buttons and the jokes list's notifications arrive here as WM_COMMAND.
#pragma once

#include <windows.h>

// Carries out the command of a WM_COMMAND message (its wParam).  False for a
// command the main window does not handle (it goes to DefWindowProc);
// *result is the window procedure's answer otherwise.  lParam is the
// platform's (the sending control, or 0) and is not used.
bool OnMainCommand(HWND hwnd, WPARAM wParam, LRESULT *result);

// New Database (command 102): asks for a name, creates the empty joke table
// there and opens it.  1 when a new database was created and opened, else
// 0.  Text import calls this directly when it needs to know the outcome.
int NewDatabaseCommand(HWND hwnd);

// The file a help request opens: "qwdesk.hlp" where it can be found by name
// (its whole path), else the one beside the program.  out holds MAX_PATH
// characters.
void HelpFilePath(char *out);
