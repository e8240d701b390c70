// Program entry: the 3-D look, the window classes, the main window, the
// start-up joke and the message loop.
#include <windows.h>

#include "common/common.h"
#include "app/ctl3d.h"
#include "app/firstrun.h"
#include "app/mainwnd.h"
#include "controls/spinbutton.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR, int show) {
  Ctl3dRegister(instance);
  Ctl3dAutoSubclass(instance);
  hInst = instance;

  // A Win32 program never sees a previous instance; the class is registered
  // by every running copy of its own.
  if (!previous) RegisterMainWindowClass(instance);

  int rc = SpinButtonRegister(instance);
  QW_ASSERT(rc != FALSE, "qwdesk");

  // A newcomer sees jokes at once: the sample, copied into the user's folder.
  CopySampleOnFirstRun();
  HWND hwnd = CreateMainWindow(instance);
  if (!hwnd) return 1;
  ShowWindow(hwnd, show);
  UpdateWindow(hwnd);  // the first paint creates the children and opens the default database

  StartJokesAfterShow(hwnd);

  HACCEL accelerators = LoadAcceleratorsA(instance, "QWDESK");
  int code = RunMessageLoop(accelerators);
  // A quit request posted during creation (no list library) ends the loop
  // with the window still there; its destruction still closes and deletes
  // the working copy.
  if (IsWindow(hwnd)) DestroyWindow(hwnd);
  return code;
}
