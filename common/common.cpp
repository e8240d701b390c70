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

void ErrorBox(const char *text) {
  PromptMessageBox(hMainWnd, text, "Error", MB_OK | MB_TASKMODAL | MB_ICONHAND);
}

int WarningBox(const char *text) {
  int answer = PromptMessageBox(hMainWnd, text, "Warning", MB_OKCANCEL | MB_TASKMODAL | MB_ICONEXCLAMATION);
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
