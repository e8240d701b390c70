// Test support: a scripted answerer of the program's modal prompts
// (common/prompts.h), installed with ScopedPromptResponder.
#pragma once

#include <windows.h>

#include <deque>
#include <string>
#include <vector>

#include "common/prompts.h"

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
