// The About box and the OK/Cancel dialog of the import explanation.
#include "dialogs/about.h"

#include <cstdio>

#include "common/appstate.h"
#include "common/win.h"

namespace {

// The version text in a centred static under the program name, 15 dialog
// units down and one character high, in the dialog's own font.
BOOL OnAboutInit(HWND dlg) {
  char text[80];
  std::snprintf(text, sizeof text, kVersionFormat, kVersion);
  RECT r = {30, 15, 30 + 84, 15 + 8};
  MapDialogRect(dlg, &r);
  HWND version = CreateWindowExA(0, "static", text, WS_CHILD | WS_VISIBLE | SS_CENTER, r.left, r.top,
                                 r.right - r.left, r.bottom - r.top, dlg, nullptr, Instance(), nullptr);
  if (version) SendMessageA(version, WM_SETFONT, SendMessageA(dlg, WM_GETFONT, 0, 0), FALSE);
  return TRUE;
}

}  // namespace

INT_PTR CALLBACK ABOUTDLGPROC(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG: return OnAboutInit(dlg);
    case WM_COMMAND:
      if (LOWORD(wParam) != IDOK) return FALSE;
      EndDialog(dlg, 0);
      return TRUE;
    default: return FALSE;
  }
}

INT_PTR ShowAboutBox(HWND owner) {
  return DialogBoxParamA(Instance(), "ABOUT", owner, ABOUTDLGPROC, 0);
}

void RunAboutBox(HWND owner) {
  ShowAboutBox(owner);
}
