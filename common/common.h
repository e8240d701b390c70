// Helpers shared by every module of the program: texts from the string
// table, the error and warning boxes, the fatal consistency check and the
// trace hook.
#pragma once

#include <windows.h>

#include "common/scoped.h"

// The main window; owner of the program's message boxes.  Null until the
// main window exists (and in tests).
extern HWND hMainWnd;

// Loads string-table text `id` (at most 255 characters) into the next of
// four rotating 256-byte buffers and returns it; the fifth call reuses the
// first buffer.  A missing text gives "".
const char *LoadText(int id);

// "Error" box: MB_TASKMODAL | MB_ICONHAND, OK.  Owner: the window
// BoxOwnerWindow names (the main window unless a dialog is at work).
void ErrorBox(const char *text);
// "Warning" box: MB_TASKMODAL | MB_ICONEXCLAMATION, OK and Cancel.
// Returns IDOK or IDCANCEL.
int WarningBox(const char *text);

// The same boxes for a fault in one field of a dialog: owned by the
// field's dialog, and the keyboard goes back to the field afterwards.
void ErrorBoxFor(HWND field, const char *text);

// While a dialog handles a message, the boxes raised on its behalf (by it
// or by the output and database code it calls) are owned by it and centred
// on it, and the keyboard goes back to where it was.  The innermost scope
// wins; without one the owner is the main window.
class BoxOwnerScope {
 public:
  explicit BoxOwnerScope(HWND dialog);
  ~BoxOwnerScope();
  BoxOwnerScope(const BoxOwnerScope &) = delete;
  BoxOwnerScope &operator=(const BoxOwnerScope &) = delete;

 private:
  HWND previous_;
};
HWND BoxOwnerWindow();

// A message box owned by `owner`: centred on it, and afterwards the owner
// is active again with the keyboard in `field` (null: where it was before
// the box).  Returns the box's answer.
int OwnedMessageBox(HWND owner, HWND field, const char *text, const char *caption, UINT type);

// Fatal consistency check.  A failed condition shows
// "Assertion failed: <condition>, file <module>, line <line>" and ends the
// program.  Modules: "qwdesk", "newedit", "options", "printer", "search",
// "utils".  Code after a check must not rely on the condition: when a test
// hook is installed the program goes on, so the caller should still return
// safely.
#define QW_ASSERT(cond, module)                             \
  do {                                                      \
    if (!(cond)) FatalCheckFailed(#cond, module, __LINE__); \
  } while (0)

void FatalCheckFailed(const char *condition, const char *module, int line);

// Tests: instead of the box and the end of the program, the hook receives
// the message and the program goes on.  Null restores the real behaviour.
// Returns the previous hook.  Installed with ScopedFatalCheckHook.
typedef void (*FatalCheckHook)(const char *message);
FatalCheckHook SetFatalCheckHook(FatalCheckHook hook);
using ScopedFatalCheckHook = ScopedInstall<void(const char *), SetFatalCheckHook>;

// Trace points: a fixed text with printf arguments handed to an empty hook.
// Nothing is formatted unless a hook is installed (tests may install one).
void Trace(const char *fmt, ...);
typedef void (*TraceHook)(const char *text);
TraceHook SetTraceHook(TraceHook hook);
