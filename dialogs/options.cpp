// Module "options": Output Options, Startup Options and Type Name
// Maintenance.
#include "dialogs/options.h"

#include <commdlg.h>

#include <cstring>
#include <string>

#include "common/appstate.h"
#include "common/common.h"
#include "common/prompts.h"
#include "common/settings.h"
#include "common/win.h"
#include "jokedb/typenames.h"
#include "jokedb/workingcopy.h"
#include "dialogs/optionlogic.h"
#include "resources/dialogs_res.h"

namespace {

// Longest fold width and minutes text the dialogs take, as the settings
// buffers of the other modules read them.
constexpr int kWidthMax = 159;
constexpr int kMinutesMax = 15;
constexpr int kTypeNameMax = 159;

// One "Misformed number, please re-type." box when `text` holds a
// character that is not a digit, however many there are: one box says it.
// True when there was none.
bool CheckNumber(const std::string &text) {
  int bad = MisformedCharacters(text);
  if (bad > 0) ErrorBox(LoadText(IDS_MISFORMED_NUMBER));
  return bad == 0;
}

// The settings file can take a write: it or its folder is missing (the
// first write makes them) or it opens for writing.  Checked before writing,
// because the profile calls of some systems report success for a file they
// could not write.
bool SettingsWritable() {
  HANDLE h = CreateFileA(SettingsPath(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
    return true;
  }
  DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// After an error box the keyboard goes back to this dialog's field, with
// its text selected for retyping.
void BackToField(HWND dlg, int id) {
  SetActiveWindow(dlg);
  HWND field = GetDlgItem(dlg, id);
  SetFocus(field);
  SendMessageA(field, EM_SETSEL, 0, -1);
}

// ---- Output Options ----------------------------------------------------------

BOOL OnOutputInit(HWND dlg) {
  SendDlgItemMessageA(dlg, IDC_OUTPUT_WIDTH, EM_LIMITTEXT, kWidthMax, 0);
  // Set once here rather than on every paint, so a width typed but not yet
  // confirmed survives a repaint (after the error box, for instance).
  SetDlgItemTextA(dlg, IDC_OUTPUT_WIDTH, ReadSetting(Key::LineLen).c_str());
  return TRUE;
}

void OnOutputOk(HWND dlg) {
  std::string width = ItemText(dlg, IDC_OUTPUT_WIDTH, kWidthMax);
  Trace("# characters entered = %s", width.c_str());
  if (!CheckNumber(width)) {
    BackToField(dlg, IDC_OUTPUT_WIDTH);
    return;
  }
  if (!FoldWidthFits(width)) {
    ErrorBox(LoadText(IDS_WIDTH_TOO_LARGE));
    BackToField(dlg, IDC_OUTPUT_WIDTH);
    return;
  }
  if (!SettingsWritable() || !WriteSetting(Key::LineLen, width.c_str())) {
    ErrorBox(LoadText(IDS_CANT_WRITE_SETTINGS));
    BackToField(dlg, IDC_OUTPUT_WIDTH);
    return;
  }
  EndDialog(dlg, 1);
}

// ---- Startup Options ---------------------------------------------------------

BOOL OnStartupInit(HWND dlg) {
  SendDlgItemMessageA(dlg, IDC_STARTUP_DATABASE, EM_LIMITTEXT, MAX_PATH - 1, 0);
  SendDlgItemMessageA(dlg, IDC_STARTUP_MINUTES, EM_LIMITTEXT, kMinutesMax, 0);
  SetDlgItemTextA(dlg, IDC_STARTUP_DATABASE, ReadSetting(Key::OptDefDB).c_str());
  CheckDlgButton(dlg, IDC_STARTUP_TELLONE, ReadSetting(Key::OptGenRand) == "1" ? BST_CHECKED : BST_UNCHECKED);
  // With no setting yet the dialog offers a joke every hour, ticked.
  std::string minutes = SettingPresent(Key::OptAutoRand) ? ReadSetting(Key::OptAutoRand) : "60";
  if (minutes.size() > static_cast<size_t>(kMinutesMax)) minutes.resize(kMinutesMax);
  if (minutes == "0") {
    CheckDlgButton(dlg, IDC_STARTUP_TELLEVERY, BST_UNCHECKED);
    SetDlgItemTextA(dlg, IDC_STARTUP_MINUTES, "60");
  } else {
    CheckDlgButton(dlg, IDC_STARTUP_TELLEVERY, BST_CHECKED);
    SetDlgItemTextA(dlg, IDC_STARTUP_MINUTES, minutes.c_str());
  }
  return TRUE;
}

void OnStartupBrowse(HWND dlg) {
  std::string file;
  // Owned by this dialog: the file dialog then comes back to it.
  FileChoice choice =
      ChooseFile(dlg, FileDialogKind::Open, "Startup Database", kDatabaseFilter,
                 OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_NOREADONLYRETURN, &file);
  if (choice == FileChoice::TooLong)
    PromptMessageBox(dlg, LoadText(IDS_STARTUP_PATH_TOO_LONG), "Error", MB_OK);
  if (choice != FileChoice::Chosen) return;
  char qualified[MAX_PATH];
  if (!QualifyPath(file.c_str(), qualified)) {
    OwnedMessageBox(dlg, nullptr, LoadText(IDS_STARTUP_PATH_TOO_LONG), "Error", MB_OK);
    return;
  }
  SetDlgItemTextA(dlg, IDC_STARTUP_DATABASE, qualified);
}

void RestartJokeTimer() {
  if (!hMainWnd) return;
  KillTimer(hMainWnd, kJokeTimerId);
  SetTimer(hMainWnd, kJokeTimerId, kJokeTimerPeriod, nullptr);
}

void OnStartupOk(HWND dlg) {
  StartupChoice choice;
  choice.database = ItemText(dlg, IDC_STARTUP_DATABASE, MAX_PATH - 1);
  choice.tellAtStart = IsDlgButtonChecked(dlg, IDC_STARTUP_TELLONE) == BST_CHECKED;
  choice.tellEvery = IsDlgButtonChecked(dlg, IDC_STARTUP_TELLEVERY) == BST_CHECKED;
  choice.minutes = ItemText(dlg, IDC_STARTUP_MINUTES, kMinutesMax);
  StartupOutcome out = CheckStartupChoice(choice);
  // Everything is checked before anything is written: with a complaint the
  // dialog stays open and the settings stay as they were.
  for (int i = 0; i < out.noDatabase; ++i)
    OwnedMessageBox(dlg, GetDlgItem(dlg, IDC_STARTUP_DATABASE), LoadText(IDS_NO_STARTUP_DATABASE), "Error",
                    MB_OK);
  // One box however many characters are not digits.
  if (out.misformedMinutes > 0) ErrorBox(LoadText(IDS_MISFORMED_NUMBER));
  if (out.minutesMissing) ErrorBox(LoadText(IDS_MISFORMED_MINUTES));
  if (!out.accepted) {
    BackToField(dlg, out.noDatabase > 0 ? IDC_STARTUP_DATABASE : IDC_STARTUP_MINUTES);
    return;
  }
  if (!SettingsWritable()) {
    ErrorBox(LoadText(IDS_CANT_WRITE_SETTINGS));
    return;
  }
  int written = WriteSetting(Key::OptGenRand, out.optGenRand.c_str());
  written &= WriteSetting(Key::OptAutoRand, out.optAutoRand.c_str());
  written &= WriteSetting(Key::OptDefDB, choice.database.c_str());
  if (!written) {
    ErrorBox(LoadText(IDS_CANT_WRITE_SETTINGS));
    return;
  }
  if (out.restartTimer) RestartJokeTimer();
  EndDialog(dlg, 1);
}

// ---- Type Name Maintenance ---------------------------------------------------

bool typesChanged = false;  // a name was added or renamed while the dialog ran

// Every named type but the "Reserved" placeholders; the list sorts them.
void FillTypeList(HWND dlg) {
  HWND list = GetDlgItem(dlg, IDC_TYPES_LIST);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  for (int i = 0; i < nTypes; ++i) {
    const char *name = TypeNameTable[i];
    if (!name || std::strcmp(name, "Reserved") == 0) continue;
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  }
}

void SetDefault(HWND dlg, int plainId, int defaultId) {
  SendDlgItemMessageA(dlg, plainId, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  SendMessageA(dlg, DM_SETDEFID, defaultId, 0);
  SendDlgItemMessageA(dlg, defaultId, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
}

bool HasSelection(HWND dlg) {
  return SendDlgItemMessageA(dlg, IDC_TYPES_LIST, LB_GETCURSEL, 0, 0) != LB_ERR;
}

// Add and Rename follow the edit; Rename also needs a selected name.
void UpdateTypeButtons(HWND dlg) {
  bool typed = GetWindowTextLengthA(GetDlgItem(dlg, IDC_TYPES_NAME)) > 0;
  EnableWindow(GetDlgItem(dlg, IDC_TYPES_ADD), typed);
  EnableWindow(GetDlgItem(dlg, IDC_TYPES_RENAME), typed && HasSelection(dlg));
  if (typed)
    SetDefault(dlg, IDOK, IDC_TYPES_ADD);
  else
    SetDefault(dlg, IDC_TYPES_ADD, IDOK);
}

BOOL OnTypesInit(HWND dlg) {
  SendDlgItemMessageA(dlg, IDC_TYPES_NAME, EM_LIMITTEXT, kTypeNameMax, 0);
  // Filled here and after each change rather than on every paint, so a
  // repaint never drops the user's selection.
  FillTypeList(dlg);
  return TRUE;
}

// The selected name into `name`; false when nothing is selected.
bool SelectedName(HWND dlg, std::string *name) {
  HWND list = GetDlgItem(dlg, IDC_TYPES_LIST);
  LRESULT sel = SendMessageA(list, LB_GETCURSEL, 0, 0);
  if (sel == LB_ERR) return false;
  LRESULT len = SendMessageA(list, LB_GETTEXTLEN, sel, 0);
  if (len == LB_ERR || len < 0) return false;
  std::string text(static_cast<size_t>(len) + 1, '\0');
  LRESULT n = SendMessageA(list, LB_GETTEXT, sel, reinterpret_cast<LPARAM>(&text[0]));
  if (n == LB_ERR) return false;
  text.resize(static_cast<size_t>(n));
  *name = text;
  return true;
}

void OnAddOrRename(HWND dlg, bool rename) {
  std::string oldName;
  // Rename takes its old name from a real selection only.
  if (rename && !SelectedName(dlg, &oldName)) return;
  std::string name = StoredSettingText(ItemText(dlg, IDC_TYPES_NAME, kTypeNameMax));
  if (name.empty()) {
    OwnedMessageBox(dlg, GetDlgItem(dlg, IDC_TYPES_NAME), LoadText(IDS_BLANK_TYPE_NAME), "Error", MB_OK);
    return;
  }
  // Any present name counts, the hidden "Reserved" and "Undefined" ones
  // too; letter case makes names different.
  if (FindTypeByName(name.c_str()) >= 0) {
    OwnedMessageBox(dlg, GetDlgItem(dlg, IDC_TYPES_NAME), LoadText(IDS_DUPLICATE_TYPE), "Error", MB_OK);
    return;
  }
  if (!SettingsWritable()) {
    ErrorBox(LoadText(IDS_CANT_WRITE_SETTINGS));
    return;
  }
  int number = rename ? RenameTypeName(oldName.c_str(), name.c_str()) : AddTypeName(name.c_str());
  if (number < 0) {
    if (!rename) OwnedMessageBox(dlg, nullptr, LoadText(IDS_TYPE_TABLE_FULL), "Error", MB_OK);
    return;
  }
  typesChanged = true;
  // The table was loaded again from the file: a name that is not there
  // could not be written.  The edit keeps it, so nothing typed is lost.
  if (FindTypeByName(name.c_str()) != number) {
    FillTypeList(dlg);
    UpdateTypeButtons(dlg);
    ErrorBox(LoadText(IDS_CANT_WRITE_SETTINGS));
    return;
  }
  SetDlgItemTextA(dlg, IDC_TYPES_NAME, "");
  SendDlgItemMessageA(dlg, IDC_TYPES_LIST, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  FillTypeList(dlg);
  UpdateTypeButtons(dlg);
}

BOOL OnTypesCommand(HWND dlg, int id, int code) {
  switch (id) {
    case IDC_TYPES_NAME:
      if (code == EN_CHANGE) UpdateTypeButtons(dlg);
      break;
    case IDC_TYPES_LIST:
      if (code == LBN_SELCHANGE) UpdateTypeButtons(dlg);
      break;
    case IDC_TYPES_ADD: OnAddOrRename(dlg, false); break;
    case IDC_TYPES_RENAME: OnAddOrRename(dlg, true); break;
    case IDOK: EndDialog(dlg, 1); break;
    default: break;
  }
  return TRUE;
}

}  // namespace

INT_PTR CALLBACK OUTPUTDLGPROC(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
  BoxOwnerScope boxes(dlg);
  switch (msg) {
    case WM_INITDIALOG: return OnOutputInit(dlg);
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) OnOutputOk(dlg);
      if (LOWORD(wParam) == IDCANCEL) EndDialog(dlg, 0);
      return TRUE;
    default: return FALSE;
  }
}

INT_PTR CALLBACK STARTUPDLGPROC(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
  BoxOwnerScope boxes(dlg);
  switch (msg) {
    case WM_INITDIALOG: return OnStartupInit(dlg);
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_STARTUP_BROWSE: OnStartupBrowse(dlg); break;
        case IDOK: OnStartupOk(dlg); break;
        case IDCANCEL: EndDialog(dlg, 0); break;
        default: break;  // box clicks and edit notifications
      }
      return TRUE;
    default: return FALSE;
  }
}

INT_PTR CALLBACK TYPESDLGPROC(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
  BoxOwnerScope boxes(dlg);
  switch (msg) {
    case WM_INITDIALOG: return OnTypesInit(dlg);
    case WM_COMMAND: return OnTypesCommand(dlg, LOWORD(wParam), HIWORD(wParam));
    case WM_CLOSE: EndDialog(dlg, 1); return TRUE;
    default: return FALSE;
  }
}

INT_PTR ShowOutputOptions(HWND owner) {
  return DialogBoxParamA(Instance(), "OUTPUT", owner, OUTPUTDLGPROC, 0);
}

INT_PTR ShowStartupOptions(HWND owner) {
  return DialogBoxParamA(Instance(), "STARTUP", owner, STARTUPDLGPROC, 0);
}

INT_PTR ShowTypeNames(HWND owner) {
  typesChanged = false;
  INT_PTR result = DialogBoxParamA(Instance(), "TYPES", owner, TYPESDLGPROC, 0);
  // The jokes list shows type names: the main window's next paint asks for
  // its rows again.
  if (typesChanged && hMainWnd) InvalidateRect(hMainWnd, nullptr, FALSE);
  return result;
}

void RunStartupOptions(HWND owner) {
  ShowStartupOptions(owner);
}
void RunOutputOptions(HWND owner) {
  ShowOutputOptions(owner);
}
void RunTypeNames(HWND owner) {
  ShowTypeNames(owner);
}
