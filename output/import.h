// Text import (command 112): a new joke database built from a text file of
// marker lines, one joke a record, numbered 1, 2, 3 ... in file order.
#pragma once

#include <windows.h>

// Runs the IMPORT dialog, creates and opens a new database the user names,
// then reads the text file the user chooses into it.  The new database
// stays open, marked modified when jokes were added.  True when the whole
// file was imported.
bool ImportFromTextFile(HWND owner);

// Creates an empty joke database at a name the user chooses (a .dbf; the
// dialog asks before replacing a file) and opens it as the working
// database.  True when it is open.
bool CreateAndOpenDatabase(HWND owner);

// The IMPORT dialog's procedure: OK ends it with 1, Cancel with 0.
INT_PTR CALLBACK ImportDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

// Reads the file at `path` into the open working table as import does,
// without the dialogs.  True when the whole file was imported.
bool ImportTextFileInto(const char *path);
