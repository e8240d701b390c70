// The About box ("ABOUT") and the plain OK/Cancel procedure of the import
// explanation ("IMPORT").
#pragma once

#include <windows.h>

// The version text the About box adds under the program name.
constexpr const char *kVersionFormat = "Version %s";
constexpr const char *kVersion = "1.10";

// Only OK (or Enter) ends the About box, with 0; Escape and the system
// menu's Close leave it open.
INT_PTR CALLBACK ABOUTDLGPROC(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);

// Shows the About box over `owner`; returns how it ended (0).
INT_PTR ShowAboutBox(HWND owner);
// The entry of the main window's command.
void RunAboutBox(HWND owner);
