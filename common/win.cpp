#include "common/win.h"

#include <commdlg.h>

#include <cstring>

#include "common/appstate.h"
#include "common/prompts.h"

HINSTANCE Instance() {
  return hInst ? hInst : GetModuleHandleA(nullptr);
}

std::string ItemText(HWND dlg, int id) {
  HWND item = GetDlgItem(dlg, id);
  if (!item) return std::string();
  int length = GetWindowTextLengthA(item);
  std::string text(static_cast<size_t>(length) + 1, '\0');
  int got = GetWindowTextA(item, &text[0], length + 1);
  text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return text;
}

std::string ItemText(HWND dlg, int id, int maxChars) {
  std::string text(static_cast<size_t>(maxChars) + 1, '\0');
  int n = GetDlgItemTextA(dlg, id, &text[0], maxChars + 1);
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return text;
}

const char kDatabaseFilter[] = "dBASE IV (*.dbf)\0*.dbf\0All Files (*.*)\0*.*\0";

// The dialogs' name buffers: 295 characters, the size the database
// commands have always offered, so that a path a little too long comes back
// to be refused with a message rather than failing the dialog unseen.
constexpr DWORD kFileNameBuffer = 295;

FileChoice ChooseFile(HWND owner, FileDialogKind kind, const char *title, const char *filter, DWORD flags,
                      std::string *path, const char *defExt, DWORD *flagsBack) {
  char file[kFileNameBuffer] = "";
  // The bare name goes to a buffer of its own: sharing one buffer with the
  // path would let the name overwrite the path.
  char name[kFileNameBuffer] = "";
  OPENFILENAMEA ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrFileTitle = name;
  ofn.nMaxFileTitle = sizeof name;
  ofn.lpstrTitle = title;
  ofn.Flags = flags;
  ofn.lpstrDefExt = defExt;
  BOOL chosen = kind == FileDialogKind::Save ? PromptGetSaveFileName(&ofn) : PromptGetOpenFileName(&ofn);
  if (!chosen)
    return CommDlgExtendedError() == FNERR_BUFFERTOOSMALL ? FileChoice::TooLong : FileChoice::Cancelled;
  file[sizeof file - 1] = '\0';
  if (std::strlen(file) >= MAX_PATH) return FileChoice::TooLong;
  *path = file;
  if (flagsBack) *flagsBack = ofn.Flags;
  return FileChoice::Chosen;
}
