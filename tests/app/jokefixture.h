// Test support: joke databases written through the engine, a private
// settings file and working folder per test, and the recording dialog
// entries linked in place of the real dialogs.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "db/joke_layout.h"
#include "tests/support/scratch.h"

// Jokes 1 ... n with types 0, 1, 2 ... (mod 8) and titles "Joke <n>".
std::vector<JokeRecord> NumberedJokes(int n);

// What the dialog entries were asked to do.
struct DialogCall {
  std::string entry;  // "editor", "display", "search", "about", ...
  bool hasJoke = false;
  int number = 0;
};
extern std::vector<DialogCall> dialogCalls;
// WM_COMMAND ids an open fake joke dialog received.
extern std::vector<int> fakeDialogCommands;
// Result the fake search dialog returns.
extern INT_PTR searchDialogResult;
// Closes the fake joke dialog the way a real one does (destroys it and
// clears the slot).
void CloseFakeJokeDialog();
