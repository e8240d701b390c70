// Help > Index: the help file at its contents topic through WinHelp; where
// WinHelp cannot show it (no viewer on the system), the same help as an HTML
// page in the default browser.
#pragma once

#include <windows.h>

// What the Index command calls to show help.  The program uses the system's
// functions; tests put recording ones in their place.
struct HelpShell {
  BOOL (*winHelp)(HWND owner, const char *file, UINT command, ULONG_PTR data);
  // True once a WinHelp viewer window exists.
  bool (*viewerRunning)();
  // ShellExecute "open": above 32 when it worked.
  INT_PTR (*open)(HWND owner, const char *file);
  void (*pause)(DWORD ms);
};

// Null puts the system's functions back.  Returns the previous set.
const HelpShell *SetHelpShell(const HelpShell *shell);

// Opens `helpFile` at its index.  A WinHelp that starts its viewer may answer
// FALSE before the viewer's window is up; the request is then sent once more
// when the window appears (within a few seconds).  When WinHelp still cannot
// show the file, `htmlFile` is opened with the default browser; when that
// fails too, or the page is missing, an error box says so.
void OpenHelpIndex(HWND owner, const char *helpFile, const char *htmlFile);

// The wait for a viewer window that WinHelp started, in steps of 100 ms.
constexpr int kViewerWaitSteps = 30;
