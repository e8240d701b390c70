// The three-dimensional look of the program's windows and dialogs.
//
// The program registers itself once at start-up and asks for the 3-D look of
// every dialog it creates.  On Win32 the look comes from the system's visual
// styles: the application manifest binds Common Controls 6, and
// Ctl3dAutoSubclass initialises those controls.  The dialog templates carry
// DS_3DLOOK themselves.
#pragma once

#include <windows.h>

// Registers the instance with the 3-D layer.  TRUE when registered.
BOOL Ctl3dRegister(HINSTANCE instance);

// Turns on the 3-D look for the instance's dialogs and controls.  TRUE when
// the common controls could be initialised.
BOOL Ctl3dAutoSubclass(HINSTANCE instance);
