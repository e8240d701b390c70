// Module "options": the three dialogs of the Options menu, which edit
// settings of the section "QWDESK".
//   Output Options ("OUTPUT"): the fold width "LineLen".
//   Startup Options ("STARTUP"): "OptDefDB", "OptGenRand", "OptAutoRand";
//     confirming with the periodic joke on restarts the main window's joke
//     timer.
//   Type Name Maintenance ("TYPES"): adds and renames type names.
#pragma once

#include <windows.h>

INT_PTR CALLBACK OUTPUTDLGPROC(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK STARTUPDLGPROC(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK TYPESDLGPROC(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);

// Each shows its dialog, modal, over `owner` and returns how it ended:
// 1 OK (Done for the type names), 0 Cancel.
INT_PTR ShowOutputOptions(HWND owner);
INT_PTR ShowStartupOptions(HWND owner);
INT_PTR ShowTypeNames(HWND owner);

// The entries the main window's commands call.
void RunStartupOptions(HWND owner);
void RunOutputOptions(HWND owner);
void RunTypeNames(HWND owner);
