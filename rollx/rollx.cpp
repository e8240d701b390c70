// Library start and exit of rollx.dll: the "Rollx" class and the colour
// table shared by every control of the process.
#include "vlbinst.h"
#include "vlbcore.h"
#include "ctlinfo.h"

HINSTANCE g_hinstLibrary;
static ATOM g_classAtom;

static int g_colourRefs;
static ColourTable g_colours;

// Registers the class once; later calls return the atom of the first.
static ATOM RegisterRollxClass(HINSTANCE hinst) {
  if (g_classAtom) return g_classAtom;
  WNDCLASSA wc = {};
  wc.style = CS_GLOBALCLASS | CS_PARENTDC | CS_DBLCLKS;
  wc.lpfnWndProc = ROLLXBOXWNDPROC;
  wc.cbClsExtra = 0;
  wc.cbWndExtra = sizeof(LONG_PTR);
  wc.hInstance = hinst;
  wc.hIcon = nullptr;
  wc.hCursor = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
  wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
  wc.lpszMenuName = nullptr;
  wc.lpszClassName = ROLLX_CLASSNAME;
  g_classAtom = RegisterClassA(&wc);
  return g_classAtom;
}

static int LibraryInit(HINSTANCE hinst) {
  g_hinstLibrary = hinst;
  RegisterRollxClass(hinst);
  return 1;
}

BOOL WINAPI DllMain(HINSTANCE hinst, DWORD reason, LPVOID reserved) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      DisableThreadLibraryCalls(hinst);
      LibraryInit(hinst);
      break;
    case DLL_PROCESS_DETACH:
      // Unloaded by FreeLibrary: the class must not outlive its window
      // procedure, or a later load could not register it again.
      if (reserved == nullptr && g_classAtom) {
        UnregisterClassA(ROLLX_CLASSNAME, hinst);
        g_classAtom = 0;
      }
      break;
  }
  return TRUE;
}

extern "C" int WINAPI WEP(int) {
  return 1;
}

// ----------------------------------------------------------- colour table --

static void BuildColourTable() {
  HDC screen = GetDC(nullptr);
  bool goodDisplay = rollx::DisplayGoodEnough(GetDeviceCaps(screen, BITSPIXEL), GetDeviceCaps(screen, PLANES),
                                              GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  ReleaseDC(nullptr, screen);
  g_colours = ColourTable{};
  // On a display with too few colours the table keeps its zeros: the frame is painted black.
  if (goodDisplay) {
    g_colours.highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    g_colours.face = GetSysColor(COLOR_BTNFACE);
    g_colours.shadow = GetSysColor(COLOR_BTNSHADOW);
    g_colours.frame = GetSysColor(COLOR_WINDOWFRAME);
  }
}

void AddColourTableRef() {
  if (g_colourRefs++ == 0) BuildColourTable();
}

void ReleaseColourTableRef() {
  if (g_colourRefs > 0 && --g_colourRefs == 0) {
    g_colours = ColourTable{};
  }
}

const ColourTable &Colours() {
  return g_colours;
}
