// Program-wide state owned by the main window for the whole run, which the
// joke dialogs, the option dialogs and printing reach directly.  Defined in
// common.cpp; the main window sets it up and releases it at destruction.
#pragma once

#include <windows.h>
#include <cstdint>

constexpr UINT_PTR kJokeTimerId = 2;
// Writes the settings kept back by WriteSettingIntLater once the window has
// painted (the sort column chosen).
constexpr UINT_PTR kSettingsTimerId = 3;
constexpr UINT kJokeTimerPeriod = 60000;  // one minute

// Device mode and device names of the chosen printer.
struct PrinterHandles {
  HGLOBAL devMode;
  HGLOBAL devNames;
};

// Which joke dialog occupies the single joke-dialog slot.
enum class JokeDlgKind { None, Editor, Display };

extern HINSTANCE hInst;
extern HWND hJokeDlg;            // the open joke dialog; the dialog clears it when it closes
extern JokeDlgKind jokeDlgKind;  // meaningful while hJokeDlg is set
extern int16_t TimerHits;        // joke-timer ticks since the last timed joke
extern PrinterHandles PrinterSetup;
