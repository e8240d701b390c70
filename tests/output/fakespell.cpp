// A stand-in spell checker for the tests of the program's spell-checker
// interface: it has SPEDT_CheckEdit only, and records each call with the
// control's caret.
#include <windows.h>

namespace {
struct Call {
  HWND control;
  DWORD selStart, selEnd;
};
Call calls[16];
int callCount = 0;
}  // namespace

extern "C" {

void WINAPI SPEDT_CheckEdit(HWND edit) {
  if (callCount >= 16) return;
  DWORD a = 99, b = 99;
  SendMessageA(edit, EM_GETSEL, (WPARAM)&a, (LPARAM)&b);
  calls[callCount++] = {edit, a, b};
}

// The calls so far (test use): the controls and their carets.
int WINAPI FakeSpellCalls(HWND *controls, DWORD *carets, int most) {
  int n = callCount < most ? callCount : most;
  for (int i = 0; i < n; ++i) {
    controls[i] = calls[i].control;
    carets[i] = MAKELONG(calls[i].selStart, calls[i].selEnd);
  }
  return n;
}

void WINAPI FakeSpellReset() {
  callCount = 0;
}

}  // extern "C"
