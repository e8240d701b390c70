// The one place where the program shows modal prompts: message boxes, the
// open and save file dialogs and the print dialog.  The shipped program
// shows the real ones; tests install a responder that answers them (the
// scripted one is tests/support/scripted_prompts.h).
#pragma once

#include <windows.h>
#include <commdlg.h>

#include "common/scoped.h"

int PromptMessageBox(HWND owner, const char *text, const char *caption, UINT type);
BOOL PromptGetOpenFileName(OPENFILENAMEA *ofn);
BOOL PromptGetSaveFileName(OPENFILENAMEA *ofn);
BOOL PromptPrintDlg(PRINTDLGA *pd);

// Answers prompts in place of the user.
struct PromptResponder {
  virtual ~PromptResponder() = default;
  virtual int MessageBox(HWND owner, const char *text, const char *caption, UINT type) = 0;
  virtual BOOL GetOpenFileName(OPENFILENAMEA *ofn) = 0;
  virtual BOOL GetSaveFileName(OPENFILENAMEA *ofn) = 0;
  virtual BOOL PrintDlg(PRINTDLGA *pd) = 0;
};

// Null: the real prompts.  Returns the previous responder.
PromptResponder *SetPromptResponder(PromptResponder *responder);
// True while a responder answers the prompts (no real box is shown).
bool PromptsAnswered();

// Installs a responder for the lifetime of the object (tests).
using ScopedPromptResponder = ScopedInstall<PromptResponder, SetPromptResponder>;
