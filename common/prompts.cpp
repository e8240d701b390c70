// Modal prompts: the real ones, or a test's responder.
#include "common/prompts.h"

namespace {
PromptResponder *responder = nullptr;

// The box being shown and the window to centre it on.  The hook sees the
// box's activation before it is drawn and moves it over its owner.
HHOOK centreHook = nullptr;
HWND centreOn = nullptr;

LRESULT CALLBACK CentreBoxOnOwner(int code, WPARAM wParam, LPARAM lParam) {
  HHOOK hook = centreHook;
  if (code == HCBT_ACTIVATE && centreOn) {
    HWND box = reinterpret_cast<HWND>(wParam);
    char cls[16] = "";
    GetClassNameA(box, cls, sizeof cls);
    if (lstrcmpA(cls, "#32770") == 0) {
      RECT owner, self;
      GetWindowRect(centreOn, &owner);
      GetWindowRect(box, &self);
      int w = self.right - self.left, h = self.bottom - self.top;
      int x = (owner.left + owner.right - w) / 2, y = (owner.top + owner.bottom - h) / 2;
      // Kept on the work area of the owner's monitor.
      MONITORINFO mi;
      mi.cbSize = sizeof mi;
      if (GetMonitorInfoA(MonitorFromWindow(centreOn, MONITOR_DEFAULTTONEAREST), &mi)) {
        if (x + w > mi.rcWork.right) x = mi.rcWork.right - w;
        if (y + h > mi.rcWork.bottom) y = mi.rcWork.bottom - h;
        if (x < mi.rcWork.left) x = mi.rcWork.left;
        if (y < mi.rcWork.top) y = mi.rcWork.top;
      }
      SetWindowPos(box, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      // Only the box itself: a box it raises in turn is its own.
      centreOn = nullptr;
    }
  }
  return CallNextHookEx(hook, code, wParam, lParam);
}
}  // namespace

PromptResponder *SetPromptResponder(PromptResponder *r) {
  PromptResponder *previous = responder;
  responder = r;
  return previous;
}

bool PromptsAnswered() {
  return responder != nullptr;
}

int PromptMessageBox(HWND owner, const char *text, const char *caption, UINT type) {
  if (responder) return responder->MessageBox(owner, text, caption, type);
  if (!owner || !IsWindow(owner) || centreHook) return MessageBoxA(owner, text, caption, type);
  centreOn = owner;
  centreHook = SetWindowsHookExA(WH_CBT, CentreBoxOnOwner, nullptr, GetCurrentThreadId());
  int answer = MessageBoxA(owner, text, caption, type);
  if (centreHook) UnhookWindowsHookEx(centreHook);
  centreHook = nullptr;
  centreOn = nullptr;
  return answer;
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
