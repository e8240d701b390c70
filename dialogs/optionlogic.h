// The checks of the option dialogs, free of windows.h so they are tested
// natively: numbers typed into an edit, the start-up choices and type names.
#pragma once

#include <string>

// Number of characters of `text` that are not decimal digits.  The dialogs
// show "Misformed number, please re-type." once for each.  "" and "0" have
// none.
int MisformedCharacters(const std::string &text);

// True when a fold width of digits only (as MisformedCharacters passes it)
// is at most 65535, the widest the folding takes: a larger one would wrap
// to a small width when used.  "" fits (it is stored as typed).
bool FoldWidthFits(const std::string &digits);

// What the Startup Options dialog was given when OK was pressed.
struct StartupChoice {
  bool tellAtStart = false;  // "Tell me one joke upon startup"
  bool tellEvery = false;    // "Tell me a new joke every"
  std::string database;      // "Default Database:"
  std::string minutes;       // the minutes between jokes
};

// What OK does with it.  The dialog shows the messages counted here; only
// when `accepted` does it write the settings and restart the joke timer.
struct StartupOutcome {
  int noDatabase = 0;           // "No database name specified ..." boxes: one per ticked box
  int misformedMinutes = 0;     // misformed-number boxes for the minutes
  bool minutesMissing = false;  // box ticked with no minutes typed
  bool accepted = false;        // nothing to complain about
  std::string optGenRand;       // "1" or "0"
  std::string optAutoRand;      // the minutes, or "0" for off
  bool restartTimer = false;    // the periodic joke is on
};
StartupOutcome CheckStartupChoice(const StartupChoice &choice);

// A text as the settings file gives it back once written: blanks at both
// ends dropped, then one pair of matching quotes around what is left.  Type
// names are checked for duplicates in this form, so a name cannot come back
// as a copy of another; a value read back in another form was not written.
// "" when nothing is left.
std::string StoredSettingText(const std::string &typed);
