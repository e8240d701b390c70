// Test support for the dialogs in-process: a private settings file and
// folder per test, scripts played on a modal dialog as soon as it has been
// initialised, and the user's clicks and keys sent as messages.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "db/joke_layout.h"
#include "tests/support/scratch.h"

JokeRecord Joke(int32_t numb, int16_t type, const std::string &title, const std::string &text = "text");

// Runs `show`, which opens a modal dialog, and plays `script` on that dialog
// once its WM_INITDIALOG has been answered.  The script ends the dialog as a
// user would; a dialog still open a few seconds later fails the test and is
// ended with -2.  Returns what `show` returned.
INT_PTR PlayDialog(const std::function<INT_PTR()> &show, const std::function<void(HWND)> &script);

// True once the dialog's procedure has ended it (EndDialog gives its owner
// back its input).  The dialog must have been opened with an enabled owner.
bool Ended(HWND dlg);

// The user's actions on a dialog.
void Click(HWND dlg, int id);                       // a mouse click on a button (BM_CLICK)
void Type(HWND dlg, int id, const std::string &s);  // empties the edit, then types s key by key
void PressKey(HWND dlg, UINT vk);                   // a key pressed in the dialog (Enter, Escape ...)
void ChooseItem(HWND dlg, int id, const std::string &text);  // picks a combo box item by its text
void ClickListItem(HWND dlg, int id, int index);             // a mouse click on a list box item
std::string Text(HWND dlg, int id);
std::string ComboSelection(HWND dlg, int id);      // "" when nothing is selected
std::vector<std::string> Items(HWND dlg, int id);  // combo or list box items, in order
