// Modal prompts: the real ones, or a test's responder.
#include "common/prompts.h"

#include <cstring>

#include "common/paths.h"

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

int ScriptedPrompts::MessageBox(HWND owner, const char *text, const char *caption, UINT type) {
  asked.push_back({'M', text ? text : "", caption ? caption : "", type, owner});
  if (!boxAnswers.empty()) {
    int answer = boxAnswers.front();
    boxAnswers.pop_front();
    return answer;
  }
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL: return IDCANCEL;
    case MB_YESNO: return IDNO;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    default: return IDOK;
  }
}

BOOL ScriptedPrompts::AnswerFile(char kind, OPENFILENAMEA *ofn) {
  asked.push_back({kind, ofn && ofn->lpstrTitle ? ofn->lpstrTitle : "", "",
                   ofn ? static_cast<UINT>(ofn->Flags) : 0u, ofn ? ofn->hwndOwner : nullptr});
  if (fileAnswers.empty() || !ofn || !ofn->lpstrFile) return FALSE;
  std::string path = fileAnswers.front();
  fileAnswers.pop_front();
  if (path.empty() || path.size() + 1 > ofn->nMaxFile) return FALSE;
  std::memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
  size_t name = paths::NameStart(path);
  ofn->nFileOffset = static_cast<WORD>(name);
  size_t dot = paths::ExtensionDot(path);
  ofn->nFileExtension = static_cast<WORD>(dot == std::string::npos ? path.size() : dot + 1);
  if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
    std::string title = path.substr(name);
    if (title.size() + 1 <= ofn->nMaxFileTitle)
      std::memcpy(ofn->lpstrFileTitle, title.c_str(), title.size() + 1);
  }
  return TRUE;
}

BOOL ScriptedPrompts::GetOpenFileName(OPENFILENAMEA *ofn) {
  return AnswerFile('O', ofn);
}
BOOL ScriptedPrompts::GetSaveFileName(OPENFILENAMEA *ofn) {
  return AnswerFile('S', ofn);
}

BOOL ScriptedPrompts::PrintDlg(PRINTDLGA *pd) {
  // Fetching the default printer shows nothing: it is answered, not recorded.
  if (pd && (pd->Flags & PD_RETURNDEFAULT)) return printAnswer ? printAnswer(pd) : FALSE;
  asked.push_back({'P', "", "", pd ? static_cast<UINT>(pd->Flags) : 0u, pd ? pd->hwndOwner : nullptr});
  return printAnswer ? printAnswer(pd) : FALSE;
}

int ScriptedPrompts::BoxCount() const {
  int n = 0;
  for (const Asked &a : asked) n += a.kind == 'M';
  return n;
}

std::string ScriptedPrompts::LastBoxText() const {
  for (auto it = asked.rbegin(); it != asked.rend(); ++it)
    if (it->kind == 'M') return it->text;
  return "";
}
