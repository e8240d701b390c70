// Small rules of the main window: the pressed header button, the joke
// timer's count, reading numbers from settings texts and the extension rule
// of new databases.  Pure, free of windows.h, tested natively.
#pragma once

#include <cstdint>
#include <string>

// The header button (0, 1, 2) shown pressed for a "Sort" value, -1 for a
// value outside CMD_SORT_NUMBER to CMD_SORT_TITLE.
int HeaderIndexOfSort(int sort);

// One minute of the joke timer.  hits counts the ticks since the last timed
// joke; autoRand is the "OptAutoRand" text.
struct JokeTimerStep {
  bool stopTimer;  // the setting reads "0": the timer stops, nothing is told
  bool tellJoke;   // the count reached the setting: a joke is due
};
JokeTimerStep JokeTimerTick(int16_t *hits, const char *autoRand);

// The leading decimal number of a text, 0 when it does not begin with one
// (blanks before it and a sign are allowed).
int32_t LeadingNumber(const char *text);

// True when the path's file name ends in ".dbf" (any letter case).
bool HasDbfExtension(const char *path);

// A name chosen for a new database file: a file name without any extension
// gets ".dbf" (as the file dialog's default extension does); any other
// extension is refused.
enum class NewDatabaseName { Ok, WrongExtension };
NewDatabaseName CheckNewDatabaseName(std::string &path);
