// Shared helpers: string-table texts, error and warning boxes, the fatal
// consistency check and the trace hook.
#include "common/common.h"
#include "common/appstate.h"

#include <cstdarg>
#include <cstdio>

#include "common/prompts.h"

HWND hMainWnd = nullptr;
HINSTANCE hInst = nullptr;
HWND hJokeDlg = nullptr;
JokeDlgKind jokeDlgKind = JokeDlgKind::None;
int16_t TimerHits = 0;
PrinterHandles PrinterSetup = {nullptr, nullptr};

namespace {

char textBuffers[4][256];
int nextTextBuffer = 0;
FatalCheckHook fatalHook = nullptr;
TraceHook traceHook = nullptr;

}  // namespace

const char *LoadText(int id) {
  char *buf = textBuffers[nextTextBuffer];
  nextTextBuffer = (nextTextBuffer + 1) % 4;
  buf[0] = '\0';
  if (LoadStringA(GetModuleHandleA(nullptr), static_cast<UINT>(id), buf, 256) <= 0) buf[0] = '\0';
  return buf;
}

namespace {
HWND boxOwner = nullptr;  // the innermost BoxOwnerScope's dialog
}

BoxOwnerScope::BoxOwnerScope(HWND dialog) : previous_(boxOwner) {
  boxOwner = dialog;
}

BoxOwnerScope::~BoxOwnerScope() {
  boxOwner = previous_;
}

HWND BoxOwnerWindow() {
  // A dialog destroyed while it handled the message (Save closes the
  // editor) can own nothing.
  if (boxOwner && IsWindow(boxOwner)) return boxOwner;
  return hMainWnd;
}

int OwnedMessageBox(HWND owner, HWND field, const char *text, const char *caption, UINT type) {
  HWND back = field ? field : GetFocus();
  // The focus of another window (a dialog nested in this one) is not
  // this owner's to give back.
  if (back && owner && back != owner && !IsChild(owner, back)) back = nullptr;
  const bool shown = !PromptsAnswered();
  int answer = PromptMessageBox(owner, text, caption, type);
  if (owner && IsWindow(owner)) {
    // The system activates the owner as a real box goes; where it does not
    // (the box outlived a change of the active window), this does.
    if (shown && GetActiveWindow() != owner && IsWindowEnabled(owner) && IsWindowVisible(owner))
      SetActiveWindow(owner);
    if (back && IsWindow(back)) SetFocus(back);
  }
  return answer;
}

void ErrorBox(const char *text) {
  OwnedMessageBox(BoxOwnerWindow(), nullptr, text, "Error", MB_OK | MB_TASKMODAL | MB_ICONHAND);
}

void ErrorBoxFor(HWND field, const char *text) {
  HWND owner = field ? GetAncestor(field, GA_ROOT) : nullptr;
  OwnedMessageBox(owner ? owner : BoxOwnerWindow(), field, text, "Error", MB_OK | MB_TASKMODAL | MB_ICONHAND);
}

int WarningBox(const char *text) {
  int answer = OwnedMessageBox(BoxOwnerWindow(), nullptr, text, "Warning",
                               MB_OKCANCEL | MB_TASKMODAL | MB_ICONEXCLAMATION);
  return answer == IDOK ? IDOK : IDCANCEL;
}

void FatalCheckFailed(const char *condition, const char *module, int line) {
  char message[512];
  std::snprintf(message, sizeof message, "Assertion failed: %s, file %s, line %d", condition, module, line);
  if (fatalHook) {
    fatalHook(message);
    return;
  }
  PromptMessageBox(hMainWnd, message, "Error", MB_OK | MB_TASKMODAL | MB_ICONHAND);
  ExitProcess(3);
}

FatalCheckHook SetFatalCheckHook(FatalCheckHook hook) {
  FatalCheckHook previous = fatalHook;
  fatalHook = hook;
  return previous;
}

void Trace(const char *fmt, ...) {
  if (!traceHook) return;
  char text[1024];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  traceHook(text);
}

TraceHook SetTraceHook(TraceHook hook) {
  TraceHook previous = traceHook;
  traceHook = hook;
  return previous;
}
