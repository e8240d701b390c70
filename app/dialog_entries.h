// Entries of the dialogs and jobs that the main window starts but that live
// in their own modules: the joke editor and display, search, the option
// dialogs, the About box, text import, appending and printing the jokes.
//
// The main window decides when each is started (menu states, the single
// joke-dialog slot, reloading the list afterwards); the entry does the rest.
// dialog_entries.cpp holds the program's definitions; a module that brings
// one of these dialogs replaces its definition there.
#pragma once

#include <windows.h>

#include "dialogs/jokedlgparam.h"

// The joke editor (template "JOKE_DLG"), modeless, owner `owner`.  joke null:
// a new joke; otherwise the joke to edit.  Returns the dialog, or null when
// none was opened.
HWND OpenJokeEditor(HWND owner, const JokeDlgParam *joke);

// The joke display (template "JokeDisp"), modeless.  joke null: a random
// joke.  Returns the dialog, or null.
HWND OpenJokeDisplay(HWND owner, const JokeDlgParam *joke);

// Closes the open joke dialog before a command closes or replaces the
// working table; an editor with typed changes asks first.  False when the
// user kept the editor: the command is then dropped.
bool CloseJokeDialog(bool askFirst);

// The search dialog (template "JOKE_SRCH"), modal.  Non-zero when the user
// pressed Search (the criteria and the query are new).
INT_PTR RunSearchDialog(HWND owner);

// Modal option dialogs "STARTUP", "Output", "TYPES" and the About box.
void RunStartupOptions(HWND owner);
void RunOutputOptions(HWND owner);
void RunTypeNames(HWND owner);
void RunAboutBox(HWND owner);

// Command 112: builds a new database from a text file.
void ImportTextFile(HWND owner);
// Command 125: appends another joke database to the open one.
void AppendDatabase(HWND owner);
// Command 166: prints the jokes of the list.
void PrintJokes(HWND owner);
