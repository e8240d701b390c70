// Modal prompts: the real ones, or a test's responder.
#include "common/prompts.h"

namespace {
PromptResponder *responder = nullptr;
}

PromptResponder *SetPromptResponder(PromptResponder *r) {
  PromptResponder *previous = responder;
  responder = r;
  return previous;
}

int PromptMessageBox(HWND owner, const char *text, const char *caption, UINT type) {
  if (responder) return responder->MessageBox(owner, text, caption, type);
  return MessageBoxA(owner, text, caption, type);
}

BOOL PromptGetOpenFileName(OPENFILENAMEA *ofn) {
  if (responder) return responder->GetOpenFileName(ofn);
  return GetOpenFileNameA(ofn);
}

BOOL PromptGetSaveFileName(OPENFILENAMEA *ofn) {
  if (responder) return responder->GetSaveFileName(ofn);
  return GetSaveFileNameA(ofn);
}

BOOL PromptPrintDlg(PRINTDLGA *pd) {
  if (responder) return responder->PrintDlg(pd);
  return PrintDlgA(pd);
}
