/*
 * Stands in for the user at modal prompts: a prompt is first recorded, then answered from a queue,
 * or with a refusal or plain OK when the queue is empty. Open and save dialogs share one routine
 * and one queue, so their answers must be queued in the order the program asks.
 */
#include "tests/support/scripted_prompts.h"

#include <cstring>

#include "common/paths.h"

int ScriptedPrompts::MessageBox(HWND owner, const char *text, const char *caption, UINT type) {
  asked.push_back({'M', text ? text : "", caption ? caption : "", type, owner});
  // A queued answer is returned as it is, without checking that the box has such a button.
  if (!boxAnswers.empty()) {
    int answer = boxAnswers.front();
    boxAnswers.pop_front();
    return answer;
  }
  // The mask drops icon and default-button flags, so MB_YESNO | MB_ICONQUESTION still gets IDNO.
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL: return IDCANCEL;
    case MB_YESNO: return IDNO;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    default: return IDOK;
  }
}

BOOL ScriptedPrompts::AnswerFile(char kind, OPENFILENAMEA *ofn) {
  asked.push_back({kind, ofn && ofn->lpstrTitle ? ofn->lpstrTitle : "", "",
                   ofn ? static_cast<UINT>(ofn->Flags) : 0u, ofn ? ofn->hwndOwner : nullptr});
  if (fileAnswers.empty() || !ofn || !ofn->lpstrFile) return FALSE;
  std::string path = fileAnswers.front();
  fileAnswers.pop_front();
  // The answer is already off the queue here, so a path too long for the buffer counts as a
  // cancel. A buffer of 260 takes at most 259 characters and the terminator.
  if (path.empty() || path.size() + 1 > ofn->nMaxFile) return FALSE;
  std::memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
  size_t name = paths::NameStart(path);
  // Offsets are filled in as the real dialog does: for "C:\a\jokes.dbf" the name starts at 5 and
  // the extension at 11. Without an extension the offset is that of the terminator.
  ofn->nFileOffset = static_cast<WORD>(name);
  size_t dot = paths::ExtensionDot(path);
  ofn->nFileExtension = static_cast<WORD>(dot == std::string::npos ? path.size() : dot + 1);
  if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
    std::string title = path.substr(name);
    // A title that does not fit is left out, and the dialog still succeeds.
    if (title.size() + 1 <= ofn->nMaxFileTitle)
      std::memcpy(ofn->lpstrFileTitle, title.c_str(), title.size() + 1);
  }
  return TRUE;
}

BOOL ScriptedPrompts::GetOpenFileName(OPENFILENAMEA *ofn) {
  return AnswerFile('O', ofn);
}
BOOL ScriptedPrompts::GetSaveFileName(OPENFILENAMEA *ofn) {
  return AnswerFile('S', ofn);
}

BOOL ScriptedPrompts::PrintDlg(PRINTDLGA *pd) {
  // Fetching the default printer shows nothing: it is answered, not recorded.
  if (pd && (pd->Flags & PD_RETURNDEFAULT)) return printAnswer ? printAnswer(pd) : FALSE;
  asked.push_back({'P', "", "", pd ? static_cast<UINT>(pd->Flags) : 0u, pd ? pd->hwndOwner : nullptr});
  return printAnswer ? printAnswer(pd) : FALSE;
}

int ScriptedPrompts::BoxCount() const {
  int n = 0;
  for (const Asked &a : asked) n += a.kind == 'M';
  return n;
}

std::string ScriptedPrompts::LastBoxText() const {
  for (auto it = asked.rbegin(); it != asked.rend(); ++it)
    if (it->kind == 'M') return it->text;
  return "";
}
