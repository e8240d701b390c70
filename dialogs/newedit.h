// Module "newedit": the joke editor ("JOKE_DLG", JOKEDLGPROC) and the joke
// display ("JOKEDISP", RNDDLGPROC), the two modeless dialogs that share the
// main window's joke-dialog slot (hJokeDlg).  The entries OpenJokeEditor
// and OpenJokeDisplay are declared with the program's other dialog entries
// (app/dialog_entries.h); they are repeated here for the module's users.
#pragma once

#include <windows.h>
#include <cstdint>

#include "dialogs/jokedlgparam.h"

// The joke editor, modeless, owner `owner`.  joke null: a new joke.
// Returns the dialog, or null.
HWND OpenJokeEditor(HWND owner, const JokeDlgParam *joke);
// The joke display.  joke null: a random joke.  Returns the dialog, or null
// (also when it closed itself because there is no joke to tell).
HWND OpenJokeDisplay(HWND owner, const JokeDlgParam *joke);

// Closes the open joke dialog before the working table is closed or
// replaced.  With `askFirst` an editor holding typed changes asks first;
// false when the user chose to keep it (the caller then drops its command).
// True when no joke dialog is open any more.
bool CloseJokeDialog(bool askFirst);

INT_PTR CALLBACK JOKEDLGPROC(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK RNDDLGPROC(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);

// 1 while the open (or last) editor adds a new joke, 0 when it edits one.
extern int16_t newJokeFlag;
// The joke the display shows; -1 after Close and while a random joke is
// about to be drawn.
extern int32_t shownJoke;
