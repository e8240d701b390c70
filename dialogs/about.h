// The About box ("ABOUT") and the plain OK/Cancel procedure of the import
// explanation ("IMPORT").
#pragma once

#include <windows.h>

#include "common/scoped.h"
#include "common/version.h"

// The version text the About box adds under the program name.
constexpr const char *kVersionFormat = "Version %s";
constexpr const char *kVersion = QW_VERSION_TEXT;

// How the Licences button shows the folder "licences" beside the program
// (the licence texts of Quipworks and of the parts it includes): ShellExecute
// "open", above 32 when it worked.  Tests put a recording one in its place;
// null puts the system's back.  Returns the previous one.
using LicenceOpener = INT_PTR (*)(HWND owner, const char *folder);
struct LicenceShell {
  LicenceOpener open;
};
const LicenceShell *SetLicenceShell(const LicenceShell *shell);
using ScopedLicenceShell = ScopedInstall<const LicenceShell, SetLicenceShell>;

// The folder the Licences button opens: "licences" in the program's folder.
// False when the path would not fit.
bool LicencesFolder(char *out, size_t size);

// Only OK (or Enter) ends the About box, with 0; Escape and the system
// menu's Close leave it open.  Licences opens the licences folder; when
// that fails, an error box names the folder.
INT_PTR CALLBACK ABOUTDLGPROC(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);

// Shows the About box over `owner`; returns how it ended (0).
INT_PTR ShowAboutBox(HWND owner);
// The entry of the main window's command.
void RunAboutBox(HWND owner);
