// The one place where the program shows modal prompts: message boxes, the
// open and save file dialogs and the print dialog.  The shipped program
// shows the real ones; tests install a responder that answers them.
#pragma once

#include <windows.h>
#include <commdlg.h>

#include "common/scoped.h"

#include <deque>
#include <string>
#include <vector>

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

// A scripted responder for tests.  Every prompt is recorded in `asked`;
// answers are taken from the queues in order.  A message box with no queued
// answer gets IDCANCEL for boxes that have a Cancel or No button and IDOK
// otherwise; a file dialog with no queued answer is cancelled (FALSE); the
// print dialog is always cancelled unless `printAnswer` is set.  A request
// for the default printer (PD_RETURNDEFAULT) shows nothing to the user, so it
// is answered the same way but not recorded in `asked`.
struct ScriptedPrompts : PromptResponder {
  struct Asked {
    char kind;            // 'M' message box, 'O' open, 'S' save, 'P' print
    std::string text;     // box text, or the dialog's title
    std::string caption;  // box caption
    UINT type = 0;        // box type flags, or the dialog's Flags
    HWND owner = nullptr;
  };
  std::vector<Asked> asked;
  std::deque<int> boxAnswers;           // IDOK, IDCANCEL, IDYES, IDNO ...
  std::deque<std::string> fileAnswers;  // a path chooses it; "" cancels
  BOOL (*printAnswer)(PRINTDLGA *pd) = nullptr;

  int MessageBox(HWND owner, const char *text, const char *caption, UINT type) override;
  BOOL GetOpenFileName(OPENFILENAMEA *ofn) override;
  BOOL GetSaveFileName(OPENFILENAMEA *ofn) override;
  BOOL PrintDlg(PRINTDLGA *pd) override;

  // Number of message boxes asked so far, and the text of the last one.
  int BoxCount() const;
  std::string LastBoxText() const;

 private:
  BOOL AnswerFile(char kind, OPENFILENAMEA *ofn);
};

// Installs a responder for the lifetime of the object (tests).
using ScopedPromptResponder = ScopedInstall<PromptResponder, SetPromptResponder>;
