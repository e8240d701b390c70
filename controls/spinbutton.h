// The spin button: a small pair of arrows beside an edit control. Pressing an
// arrow adds +1 or -1 to the number in its buddy edit, at once and then every
// interval while the mouse button is held.
//
// The window text names the buddy: the dialog item number of the edit in
// decimal, e.g. "138". Without a usable buddy each step goes to the parent as
// WM_USER with wParam = the spin button's window and lParam = +1 or -1.
//
// Style bits: the low seven bits give the repeat interval in units of 4 ms
// (0 = 125 ms); SPIN_HORIZONTAL gives left and right arrows.
#pragma once

#include <windows.h>

#include "common/scoped.h"

#define SPINBUTTON_CLASS "SpinButton"
#define SPINBUTTON_BITMAP "SpinButton"
#define SPINBUTTON_TIMER 100
#define SPIN_INTERVALMASK 0x007F
#define SPIN_HORIZONTAL 0x0080

// Registers the "SpinButton" class for hInstance unless GetClassInfo already
// finds it. 1 registered or already there, 0 failure.
int SpinButtonRegister(HINSTANCE hInstance);

LRESULT CALLBACK SPINBUTTONWNDPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Replaces MessageBeep for a number the buddy cannot take (null restores
// MessageBeep) and returns the previous hook.  Tests install theirs with
// ScopedSpinButtonBeepHook.
typedef void (*SpinButtonBeepHook)(UINT type);
SpinButtonBeepHook SpinButtonSetBeepHook(SpinButtonBeepHook hook);
using ScopedSpinButtonBeepHook = ScopedInstall<void(UINT), SpinButtonSetBeepHook>;
