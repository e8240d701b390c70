/*
 * Remembers one instance handle and initialises the common controls for a matching instance only,
 * so Ctl3dRegister has to run before Ctl3dAutoSubclass.
 */
#include "app/ctl3d.h"

#include <commctrl.h>

namespace {
HINSTANCE registeredInstance = nullptr;
}  // namespace

BOOL Ctl3dRegister(HINSTANCE instance) {
  registeredInstance = instance;
  return TRUE;
}

BOOL Ctl3dAutoSubclass(HINSTANCE instance) {
  if (instance != registeredInstance) return FALSE;
  INITCOMMONCONTROLSEX icc = {};
  icc.dwSize = sizeof icc;
  icc.dwICC = ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES;
  return InitCommonControlsEx(&icc);
}
