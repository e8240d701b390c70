// The search dialog "JOKE_SRCH": up to five texts, each looked for in a
// chosen field, and up to two joke types.  It edits a copy of the program's
// search criteria; Search makes the copy the criteria and rebuilds the
// list's query, Cancel leaves the criteria and the query as they were.
#pragma once

#include <windows.h>

INT_PTR CALLBACK SEARCHDLGPROC(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);

// Shows the dialog, modal, over `owner`.  1 after Search (the criteria and
// the query are new), 0 after Cancel.
INT_PTR RunSearchDialog(HWND owner);
