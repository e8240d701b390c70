// The About box and the OK/Cancel dialog of the import explanation.
#include "dialogs/about.h"

#include <shellapi.h>

#include <cstdio>
#include <cstring>

#include "common/appstate.h"
#include "common/common.h"
#include "common/win.h"
#include "resources/dialogs_res.h"

namespace {

// Runs the About box: its dialog procedure adds the version text when the box opens and passes the
// Licences button through the folder lookup to a replaceable opener. The opener in use sits in one
// file-wide pointer that is never null, so ShowLicences calls through it unchecked.
INT_PTR SystemOpen(HWND owner, const char *folder) {
  return reinterpret_cast<INT_PTR>(ShellExecuteA(owner, "open", folder, nullptr, nullptr, SW_SHOWNORMAL));
}
const LicenceShell kSystemShell = {SystemOpen};
const LicenceShell *shell = &kSystemShell;

void ShowLicences(HWND dlg) {
  char folder[MAX_PATH];
  // The opener runs only with a complete path. After a failed lookup the folder is still a
  // terminated string, empty or cut short, so the message can print it.
  if (!LicencesFolder(folder, sizeof folder) || shell->open(dlg, folder) <= 32) {
    char text[MAX_PATH + 300];
    std::snprintf(text, sizeof text, LoadText(IDS_CANT_SHOW_LICENCES), folder);
    ErrorBox(text);
  }
}

// The version text in a centred static under the program name, 15 dialog
// units down and one character high, in the dialog's own font.
BOOL OnAboutInit(HWND dlg) {
  char text[80];
  std::snprintf(text, sizeof text, kVersionFormat, kVersion);
  RECT r = {30, 15, 30 + 84, 15 + 8};
  MapDialogRect(dlg, &r);
  HWND version = CreateWindowExA(0, "static", text, WS_CHILD | WS_VISIBLE | SS_CENTER, r.left, r.top,
                                 r.right - r.left, r.bottom - r.top, dlg, nullptr, Instance(), nullptr);
  // A control created by hand starts with the system font, so it is given the dialog's.
  if (version) SendMessageA(version, WM_SETFONT, SendMessageA(dlg, WM_GETFONT, 0, 0), FALSE);
  return TRUE;
}

}  // namespace

INT_PTR CALLBACK ABOUTDLGPROC(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG: return OnAboutInit(dlg);
    case WM_COMMAND:
      if (LOWORD(wParam) == IDC_ABOUT_LICENCES) {
        ShowLicences(dlg);
        return TRUE;
      }
      if (LOWORD(wParam) != IDOK) return FALSE;
      EndDialog(dlg, 0);
      return TRUE;
    default: return FALSE;
  }
}

const LicenceShell *SetLicenceShell(const LicenceShell *replacement) {
  // The system's opener is reported as null, so passing the result back in restores whichever
  // opener was installed.
  const LicenceShell *previous = shell == &kSystemShell ? nullptr : shell;
  shell = replacement ? replacement : &kSystemShell;
  return previous;
}

bool LicencesFolder(char *out, size_t size) {
  char exe[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, exe, MAX_PATH);
  // A length of MAX_PATH means the path was cut, and its last backslash could then end the wrong
  // folder.
  if (n == 0 || n >= MAX_PATH) {
    if (size) *out = '\0';
    return false;
  }
  char *slash = std::strrchr(exe, '\\');
  if (slash) *slash = '\0';
  int len = std::snprintf(out, size, "%s\\licences", slash ? exe : ".");
  // snprintf returns the length it needed without the terminator: with size 260, 259 fits and 260
  // was cut.
  return len > 0 && static_cast<size_t>(len) < size;
}

INT_PTR ShowAboutBox(HWND owner) {
  return DialogBoxParamA(Instance(), "ABOUT", owner, ABOUTDLGPROC, 0);
}

void RunAboutBox(HWND owner) {
  ShowAboutBox(owner);
}
