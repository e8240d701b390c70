/*
 * Shows help through a replaceable table of four functions: WinHelp first, WinHelp again once a
 * viewer window exists, then the HTML page, and an error box last. A step that succeeds ends the
 * request. SetHelpShell swaps the table for later calls.
 */
#include "app/helpindex.h"

#include <shellapi.h>

#include "common/common.h"
#include "resources/qwdesk_res.h"

namespace {

BOOL SystemWinHelp(HWND owner, const char *file, UINT command, ULONG_PTR data) {
  return WinHelpA(owner, file, command, data);
}

bool SystemViewerRunning() {
  return FindWindowA("MS_WINHELP", nullptr) != nullptr;
}

INT_PTR SystemOpen(HWND owner, const char *file) {
  return reinterpret_cast<INT_PTR>(ShellExecuteA(owner, "open", file, nullptr, nullptr, SW_SHOWNORMAL));
}

void SystemPause(DWORD ms) {
  Sleep(ms);
}

const HelpShell kSystemShell = {SystemWinHelp, SystemViewerRunning, SystemOpen, SystemPause};
const HelpShell *shell = &kSystemShell;

}  // namespace

const HelpShell *SetHelpShell(const HelpShell *s) {
  const HelpShell *previous = shell;
  // Only the pointer is kept, so the caller's table must stay alive while it is set.
  shell = s ? s : &kSystemShell;
  return previous;
}

void OpenHelpIndex(HWND owner, const char *helpFile, const char *htmlFile) {
  if (shell->winHelp(owner, helpFile, HELP_INDEX, 0)) return;
  // WinHelp starts the viewer and gives up when the viewer's window is not
  // there yet; once it is, the same request goes through.
  bool running = shell->viewerRunning();
  // Blocks the calling thread for about three seconds at most, and not at all when a viewer is
  // already up.
  for (int i = 0; !running && i < kViewerWaitSteps; ++i) {
    shell->pause(100);
    running = shell->viewerRunning();
  }
  if (running && shell->winHelp(owner, helpFile, HELP_INDEX, 0)) return;

  if (GetFileAttributesA(htmlFile) != INVALID_FILE_ATTRIBUTES && shell->open(owner, htmlFile) > 32) return;
  ErrorBox(LoadText(IDS_CANT_SHOW_HELP));
}
