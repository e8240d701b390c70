// spelledt.dll: a spell checker for edit controls, on Hunspell.
//
//   SPEDT_CheckEdit (edit)   walks the misspelled words of the control in a
//                            modal dialog and corrects its text in place
//   SPEDT_SetupBox (owner)   chooses the dictionary and looks after the
//                            personal word list
//
// Both return when the user is done.  Words ignored with "Ignore All" are
// remembered while the library stays loaded.
#include <windows.h>

#include <string>
#include <vector>

#include "resources/spelledt_res.h"
#include "spelledt/spellcore.h"
#include "spelledt/spellini.h"
#include "spelledt/speller.h"

// Set by DllMain when the library is attached. The dialog templates are loaded from this module,
// and DictionaryFolder takes the library's own path from it; left null, that path would be the
// program's instead.
HINSTANCE spelledtInstance = nullptr;

namespace {

using spell::Speller;

// Words ignored for the rest of this load of the library.
std::vector<std::string> &SessionIgnored() {
  static std::vector<std::string> words;
  return words;
}

// Returns an empty string for an empty control or a failed read. The length from
// GetWindowTextLengthA may exceed the real one, so the string is cut to the count GetWindowTextA
// reports, which also drops the terminating null.
std::string WindowText(HWND hwnd) {
  int n = GetWindowTextLengthA(hwnd);
  if (n <= 0) return std::string();
  std::string s(static_cast<size_t>(n) + 1, '\0');
  int got = GetWindowTextA(hwnd, &s[0], n + 1);
  s.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return s;
}

// Each check starts with a fresh Speller, so the personal list is read and the session's ignored
// words are added again here. The caller must stop on false, because a Speller without a
// dictionary takes every word as right.
bool LoadSpeller(Speller *speller, HWND owner) {
  std::string name = spell::DictionaryName();
  if (!speller->Load(spell::DictionaryFolder(), name)) {
    std::string text = "Unable to load the dictionary '" + name + "' from '" + spell::DictionaryFolder() +
                       "'.  Choose another one in the spelling setup.";
    MessageBoxA(owner, text.c_str(), "Check Spelling", MB_OK | MB_ICONSTOP | MB_TASKMODAL);
    return false;
  }
  spell::ReadPersonal(&speller->Personal());
  for (const std::string &w : SessionIgnored()) speller->IgnoreAll(w);
  return true;
}

// ---------------------------------------------------------- check dialog --

// The dialog goes where it does not hide the text being checked, so the
// user sees the word in its place.
void PlaceClearOf(HWND dlg, HWND edit) {
  RECT self, control;
  GetWindowRect(dlg, &self);
  GetWindowRect(edit, &control);
  MONITORINFO mi;
  mi.cbSize = sizeof mi;
  // The work area is that of the monitor nearest to the control and leaves out the taskbar.
  // Without it the dialog stays where it was created.
  if (!GetMonitorInfoA(MonitorFromWindow(edit, MONITOR_DEFAULTTONEAREST), &mi)) return;
  spell::Box placed = spell::PlaceClear({mi.rcWork.left, mi.rcWork.top, mi.rcWork.right, mi.rcWork.bottom},
                                        {control.left, control.top, control.right, control.bottom},
                                        self.right - self.left, self.bottom - self.top);
  SetWindowPos(dlg, nullptr, placed.left, placed.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Lives on the stack of SPEDT_CheckEdit, which does not return before the modal dialog ends.
// Positions are offsets into the string WindowText returns. ShowNext sets start, length and word
// together; the copy in word lets OnReplace tell whether the text has changed since.
struct CheckState {
  Speller *speller;
  HWND edit;
  size_t pos;    // where to look for the next word
  size_t start;  // the word on show
  size_t length;
  std::string word;
};

// Shows the next misspelled word at or after state->pos, selected in the
// control; false when there is none.
bool ShowNext(HWND dlg, CheckState *st) {
  // The text is read afresh for every word, since a replacement shifts what follows it.
  std::string text = WindowText(st->edit);
  if (!st->speller->NextMisspelled(text, st->pos, &st->start, &st->length)) return false;
  st->word = text.substr(st->start, st->length);
  SendMessageA(st->edit, EM_SETSEL, st->start, st->start + st->length);
  SendMessageA(st->edit, EM_SCROLLCARET, 0, 0);
  SetDlgItemTextA(dlg, IDC_SP_WORD, st->word.c_str());
  HWND list = GetDlgItem(dlg, IDC_SP_SUGGEST);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  std::vector<std::string> suggestions = st->speller->Suggest(st->word);
  for (const std::string &s : suggestions) SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)s.c_str());
  if (!suggestions.empty()) SendMessageA(list, LB_SETCURSEL, 0, 0);
  // The first suggestion is filled in so that Replace can take it as it is; without suggestions
  // the word itself is there to be edited.
  SetDlgItemTextA(dlg, IDC_SP_CHANGE, suggestions.empty() ? st->word.c_str() : suggestions[0].c_str());
  return true;
}

void Advance(HWND dlg, CheckState *st) {
  if (!ShowNext(dlg, st)) EndDialog(dlg, IDOK);
}

void OnReplace(HWND dlg, CheckState *st) {
  std::string change = WindowText(GetDlgItem(dlg, IDC_SP_CHANGE));
  // The text may have changed since the word was found: replace only what
  // is still that word.
  std::string text = WindowText(st->edit);
  if (text.compare(st->start, st->length, st->word) == 0) {
    // Selected again because the selection may have moved since ShowNext; EM_REPLACESEL works on
    // whatever is selected. TRUE keeps the change undoable.
    SendMessageA(st->edit, EM_SETSEL, st->start, st->start + st->length);
    SendMessageA(st->edit, EM_REPLACESEL, TRUE, (LPARAM)change.c_str());
    // The search goes on behind the correction, which is not checked itself: "teh" at 10 changed
    // to "then" gives 14.
    st->pos = st->start + change.size();
  } else {
    st->pos = st->start;
  }
  Advance(dlg, st);
}

INT_PTR OnCheckCommand(HWND dlg, CheckState *st, WORD id, WORD code) {
  switch (id) {
    case IDC_SP_REPLACE: OnReplace(dlg, st); return TRUE;
    case IDC_SP_IGNORE:
      st->pos = st->start + st->length;
      Advance(dlg, st);
      return TRUE;
    case IDC_SP_IGNOREALL:
      // The speller on hand skips the word for the rest of this check; the session list hands it
      // to the Speller of the next one.
      st->speller->IgnoreAll(st->word);
      SessionIgnored().push_back(st->word);
      st->pos = st->start + st->length;
      Advance(dlg, st);
      return TRUE;
    case IDC_SP_ADD:
      // The file is written only when Add accepts the word. The check moves on either way.
      if (st->speller->Personal().Add(st->word)) spell::WritePersonal(st->speller->Personal());
      st->pos = st->start + st->length;
      Advance(dlg, st);
      return TRUE;
    case IDC_SP_SUGGEST:
      if (code == LBN_SELCHANGE || code == LBN_DBLCLK) {
        HWND list = GetDlgItem(dlg, IDC_SP_SUGGEST);
        LRESULT sel = SendMessageA(list, LB_GETCURSEL, 0, 0);
        if (sel >= 0) {
          LRESULT n = SendMessageA(list, LB_GETTEXTLEN, sel, 0);
          std::string s(static_cast<size_t>(n > 0 ? n : 0) + 1, '\0');
          SendMessageA(list, LB_GETTEXT, sel, (LPARAM)&s[0]);
          s.resize(static_cast<size_t>(n > 0 ? n : 0));
          SetDlgItemTextA(dlg, IDC_SP_CHANGE, s.c_str());
          // OnReplace reads its text from the IDC_SP_CHANGE field, so the field must be filled
          // first.
          if (code == LBN_DBLCLK) OnReplace(dlg, st);
        }
      }
      return TRUE;
    case IDCANCEL: EndDialog(dlg, IDCANCEL); return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK CheckDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The pointer is null until WM_INITDIALOG stores it, and a dialog can get messages before that;
  // hence the test under WM_COMMAND.
  CheckState *st = reinterpret_cast<CheckState *>(GetWindowLongPtrA(dlg, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(dlg, DWLP_USER, lParam);
      st = reinterpret_cast<CheckState *>(lParam);
      PlaceClearOf(dlg, st->edit);
      // The caller found a word before opening the dialog; show it again.
      if (!ShowNext(dlg, st)) EndDialog(dlg, IDOK);
      // The user types a correction, or takes the suggestion with Enter.
      SetFocus(GetDlgItem(dlg, IDC_SP_CHANGE));
      SendDlgItemMessageA(dlg, IDC_SP_CHANGE, EM_SETSEL, 0, -1);
      // FALSE tells the dialog manager to leave the focus where SetFocus put it.
      return FALSE;
    case WM_COMMAND: return st ? OnCheckCommand(dlg, st, LOWORD(wParam), HIWORD(wParam)) : FALSE;
  }
  return FALSE;
}

// ---------------------------------------------------------- setup dialog --

std::vector<std::string> InstalledDictionaries() {
  std::vector<std::string> files;
  WIN32_FIND_DATAA fd;
  std::string pattern = spell::DictionaryFolder() + "\\*.*";
  HANDLE h = FindFirstFileA(pattern.c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) files.push_back(fd.cFileName);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
  }
  return spell::DictionaryNames(files);
}

// A working copy of the personal list: removals touch only this until OK writes it, so Cancel
// drops them.
struct SetupState {
  spell::WordList words;
};

void OnSetupInit(HWND dlg) {
  HWND combo = GetDlgItem(dlg, IDC_SS_DICT);
  std::string current = spell::DictionaryName();
  for (const std::string &d : InstalledDictionaries()) {
    LRESULT i = SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)d.c_str());
    // Case is ignored, as in Windows file names, so a setting of "EN_us" still selects en_US.
    if (lstrcmpiA(d.c_str(), current.c_str()) == 0) SendMessageA(combo, CB_SETCURSEL, i, 0);
  }
  // When the dictionary in the settings is not installed, the first one is selected, and OK then
  // stores that. With an empty list nothing gets selected and OnSetupOk leaves the setting alone.
  if (SendMessageA(combo, CB_GETCURSEL, 0, 0) < 0) SendMessageA(combo, CB_SETCURSEL, 0, 0);
  SetupState *st = reinterpret_cast<SetupState *>(GetWindowLongPtrA(dlg, DWLP_USER));
  HWND list = GetDlgItem(dlg, IDC_SS_WORDS);
  for (const std::string &w : st->words.Words()) SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)w.c_str());
  EnableWindow(GetDlgItem(dlg, IDC_SS_REMOVE), FALSE);
}

void OnSetupOk(HWND dlg, SetupState *st) {
  HWND combo = GetDlgItem(dlg, IDC_SS_DICT);
  LRESULT sel = SendMessageA(combo, CB_GETCURSEL, 0, 0);
  if (sel >= 0) {
    char name[64] = "";
    // A name may have up to 63 characters, leaving room for the null in 64 bytes, the size
    // DictionaryName reads back too; a longer one leaves the setting unchanged.
    if (SendMessageA(combo, CB_GETLBTEXTLEN, sel, 0) < (LRESULT)sizeof name) {
      SendMessageA(combo, CB_GETLBTEXT, sel, (LPARAM)name);
      spell::WriteDictionaryName(name);
    }
  }
  if (!spell::WritePersonal(st->words))
    MessageBoxA(dlg, "Unable to write the personal word list.", "Spelling Setup", MB_OK | MB_ICONSTOP);
  EndDialog(dlg, IDOK);
}

void OnSetupRemove(HWND dlg, SetupState *st) {
  HWND list = GetDlgItem(dlg, IDC_SS_WORDS);
  LRESULT sel = SendMessageA(list, LB_GETCURSEL, 0, 0);
  if (sel < 0) return;
  LRESULT n = SendMessageA(list, LB_GETTEXTLEN, sel, 0);
  std::string w(static_cast<size_t>(n > 0 ? n : 0) + 1, '\0');
  SendMessageA(list, LB_GETTEXT, sel, (LPARAM)&w[0]);
  w.resize(static_cast<size_t>(n > 0 ? n : 0));
  // The word is removed by its text, so the order of the list box need not match that of the
  // WordList.
  st->words.Remove(w);
  SendMessageA(list, LB_DELETESTRING, sel, 0);
  EnableWindow(GetDlgItem(dlg, IDC_SS_REMOVE), FALSE);
}

INT_PTR CALLBACK SetupDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  SetupState *st = reinterpret_cast<SetupState *>(GetWindowLongPtrA(dlg, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      // Must come before OnSetupInit, which fetches the state from DWLP_USER.
      SetWindowLongPtrA(dlg, DWLP_USER, lParam);
      OnSetupInit(dlg);
      return TRUE;
    case WM_COMMAND:
      if (!st) return FALSE;
      switch (LOWORD(wParam)) {
        case IDOK: OnSetupOk(dlg, st); return TRUE;
        case IDCANCEL: EndDialog(dlg, IDCANCEL); return TRUE;
        case IDC_SS_REMOVE: OnSetupRemove(dlg, st); return TRUE;
        case IDC_SS_WORDS:
          if (HIWORD(wParam) == LBN_SELCHANGE)
            EnableWindow(GetDlgItem(dlg, IDC_SS_REMOVE),
                         SendMessageA(GetDlgItem(dlg, IDC_SS_WORDS), LB_GETCURSEL, 0, 0) >= 0);
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) spelledtInstance = instance;
  return TRUE;
}

void WINAPI SPEDT_CheckEdit(HWND edit) {
  if (!IsWindow(edit)) return;
  // The top-level window becomes the owner, so the whole window is disabled while the dialog is
  // open, not just the control's direct parent.
  HWND owner = GetAncestor(edit, GA_ROOT);
  Speller speller;
  if (!LoadSpeller(&speller, owner)) return;
  CheckState st = {&speller, edit, 0, 0, 0, std::string()};
  size_t s, n;
  if (!speller.NextMisspelled(WindowText(edit), 0, &s, &n)) return;  // nothing to ask
  DialogBoxParamA(spelledtInstance, MAKEINTRESOURCEA(IDD_SPELLCHECK), owner, CheckDlgProc,
                  reinterpret_cast<LPARAM>(&st));
}

void WINAPI SPEDT_SetupBox(HWND owner) {
  SetupState st;
  spell::ReadPersonal(&st.words);
  DialogBoxParamA(spelledtInstance, MAKEINTRESOURCEA(IDD_SPELLSETUP), owner, SetupDlgProc,
                  reinterpret_cast<LPARAM>(&st));
}

}  // extern "C"
