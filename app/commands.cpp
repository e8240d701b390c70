#include "app/commands.h"

#include <commdlg.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "common/common.h"
#include "app/dialog_entries.h"
#include "app/helpindex.h"
#include "app/mainstate.h"
#include "common/prompts.h"
#include "app/rows.h"
#include "common/settings.h"
#include "common/win.h"
#include "app/shellrules.h"
#include "jokedb/busy.h"
#include "jokedb/dbstate.h"
#include "db/joke_layout.h"
#include "jokedb/jokequery.h"
#include "jokedb/workingcopy.h"
#include "output/printer.h"
#include "resources/qwdesk_res.h"
#include "resources/strings.h"
#include "rollx/dlgrollx.h"

namespace {

HWND List() {
  MainWindow *m = MainState();
  return m ? m->list : nullptr;
}

void ReloadList() {
  ResetRowPosition();
  FitNumberColumn();
  if (HWND list = List()) SendMessageA(list, VLM_RELOAD, 0, 0);
}

void DropQuery() {
  DiscardQuery();
  ResetRowPosition();
}

// True when `path` names the open working copy's table file.
bool IsWorkingCopy(const char *path) {
  return workingName[0] && SameFile(path, workingName);
}

enum class FileDialog { Create, Open, SaveAs };

// Shows the file dialog of a database command and leaves the chosen path in
// `path` (MAX_PATH).  False when the user cancelled or, for a new name, gave
// an extension other than .dbf (string 30 is shown).
bool ChooseDatabase(HWND hwnd, FileDialog which, char *path) {
  const char *title;
  DWORD flags;
  FileDialogKind kind = FileDialogKind::Save;
  switch (which) {
    case FileDialog::Create:
      title = "Create Joke Database";
      flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOREADONLYRETURN;
      break;
    case FileDialog::Open:
      title = "Open Joke Database";
      flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_NOREADONLYRETURN;
      kind = FileDialogKind::Open;
      break;
    case FileDialog::SaveAs:
    default:
      title = "Save Joke Database As";
      flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOREADONLYRETURN;
      break;
  }
  std::string chosenPath;
  DWORD returned = 0;
  FileChoice choice = ChooseFile(hwnd, kind, title, kDatabaseFilter, flags, &chosenPath,
                                 kind == FileDialogKind::Save ? "dbf" : nullptr, &returned);
  if (choice == FileChoice::TooLong) ErrorBox(LoadText(IDS_PATH_TOO_LONG));
  if (choice != FileChoice::Chosen) return false;
  if (which != FileDialog::Open &&
      ((returned & OFN_EXTENSIONDIFFERENT) || CheckNewDatabaseName(chosenPath) != NewDatabaseName::Ok)) {
    ErrorBox(LoadText(IDS_DBF_ONLY));
    return false;
  }
  std::memcpy(path, chosenPath.c_str(), chosenPath.size() + 1);
  return true;
}

// ---- Joke dialogs ----------------------------------------------------------

void OnNewJoke(HWND hwnd) {
  if (!WorkingTable || hJokeDlg) return;
  OpenJokeDialog(hwnd, JokeDlgKind::Editor, nullptr);
}

void OnEditJoke(HWND hwnd) {
  if (!WorkingTable || hJokeDlg) return;
  HWND list = List();
  if (!list || static_cast<LONG>(SendMessageA(list, VLM_GETSELECTION, 0, 0)) == -1) {
    ErrorBox(LoadText(IDS_SELECT_JOKE_TO_EDIT));
    return;
  }
  int32_t number;
  if (!SelectedJokeNumber(hwnd, list, &number)) return;
  JokeDlgParam joke = MakeJokeDlgParam(number);
  OpenJokeDialog(hwnd, JokeDlgKind::Editor, &joke);
}

// An open joke display draws another random joke; an open editor ignores it.
void ForwardToDisplay() {
  if (hJokeDlg && jokeDlgKind == JokeDlgKind::Display) SendMessageA(hJokeDlg, WM_COMMAND, CMD_TELL_JOKE, 0);
}

void OnTellJoke(HWND hwnd) {
  if (!WorkingTable) return;
  if (!hJokeDlg)
    OpenJokeDialog(hwnd, JokeDlgKind::Display, nullptr);
  else
    ForwardToDisplay();
}

void OnListNotification(HWND hwnd, int code) {
  if (!WorkingTable || code != LBN_DBLCLK) return;
  int32_t number;
  if (!SelectedJokeNumber(hwnd, List(), &number)) return;
  if (!hJokeDlg) {
    JokeDlgParam joke = MakeJokeDlgParam(number);
    OpenJokeDialog(hwnd, JokeDlgKind::Display, &joke);
  } else {
    ForwardToDisplay();
  }
}

// ---- Sorting ---------------------------------------------------------------

void OnSort(int command) {
  MainWindow *m = MainState();
  HWND list = List();
  if (list) {
    SendMessageA(list, VLM_SELECTROW, static_cast<WPARAM>(-1), 0);
    SendMessageA(list, VLM_RELOAD, 0, 0);
  }
  // Written once the list shows the new order: the file's rewrite can be
  // held up by a busy disk, and the click should not wait for it.
  WriteSettingIntLater(Key::Sort, command);
  if (hMainWnd) SetTimer(hMainWnd, kSettingsTimerId, 100, nullptr);
  for (int id = CMD_SORT_NUMBER; id <= CMD_SORT_TITLE; ++id) {
    HWND button = m ? m->header[id - CMD_SORT_NUMBER] : nullptr;
    if (id == command) {
      if (button) SendMessageA(button, BM_SETSTATE, 1, 0);
      SortCmd = id;
    } else if (button) {
      SendMessageA(button, BM_SETSTATE, 0, 0);
    }
  }
  // The new order is built while the list reloads; a kept one is there at
  // once.
  BusyScope busy("Sorting\x85", BusyScope::kWhenSlow);
  BuildQuery();
  ReloadList();
}

// ---- Databases ---------------------------------------------------------------

void OnOpenDatabase(HWND hwnd) {
  ClearSearchRows();
  DropQuery();
  char path[MAX_PATH];
  if (ChooseDatabase(hwnd, FileDialog::Open, path)) OpenDatabase(path);
  ReloadList();
}

void OnSaveDatabase() {
  if (!WorkingTable) return;
  ResetRowPosition();
  SaveDatabase();
  ResetRowPosition();
}

void OnSaveAs(HWND hwnd) {
  if (!WorkingTable) return;
  char path[MAX_PATH];
  if (!ChooseDatabase(hwnd, FileDialog::SaveAs, path)) return;
  ResetRowPosition();
  SaveDatabaseAs(path);
  ReloadList();
}

void OnSearch(HWND hwnd) {
  if (!WorkingTable) return;
  if (RunSearchDialog(hwnd) != 0) ReloadList();
}

void OnFullDatabase() {
  ClearSearchRows();
  ClearSearchTypes();
  BuildQuery();
  ReloadList();
  ShowRecordCount();  // the count pane shows every joke again
}

void OnHelpIndex(HWND hwnd) {
  char path[MAX_PATH], page[MAX_PATH];
  HelpFilePath(path);
  if (!ProgramFolderFile("qwdesk.htm", page)) page[0] = '\0';
  OpenHelpIndex(hwnd, path, page);
}

bool ReplacesWorkingTable(int id) {
  switch (id) {
    case CMD_NEW_DATABASE:
    case CMD_OPEN_DATABASE:
    case CMD_SAVE_DATABASE:
    case CMD_SAVE_AS:
    case CMD_IMPORT: return true;
    default: return false;
  }
}

}  // namespace

int NewDatabaseCommand(HWND hwnd) {
  ClearSearchRows();
  DropQuery();
  char path[MAX_PATH];
  if (!ChooseDatabase(hwnd, FileDialog::Create, path)) return 0;
  if (IsWorkingCopy(path)) {
    // The name is in use by the open working copy: creating there would
    // empty the table being worked on.
    ErrorBox(LoadText(IDS_CANT_CREATE_DATABASE));
    return 0;
  }
  if (!ChosenPairIsUsable(path)) return 0;

  TableHandle *created = TableCreate(&CodeBase, path, JokeLayout, nullptr);
  if (!created) {
    ErrorBox(LoadText(IDS_CANT_CREATE_DATABASE));
    return 0;
  }
  int rc = TableClose(created);
  QW_ASSERT(rc == 0, "qwdesk");
  if (rc != 0) return 0;

  if (!OpenDatabase(path)) return 0;
  ResetRowPosition();
  ShowRecordCount();
  ReloadList();
  SetSaved(1);
  return 1;
}

void HelpFilePath(char *out) {
  OFSTRUCT of;
  std::memset(&of, 0, sizeof of);
  if (OpenFile("qwdesk.hlp", &of, OF_EXIST) != HFILE_ERROR) {
    // The viewer runs as a process of its own, in another folder: it gets
    // the whole path of the file found.
    std::strcpy(out, of.szPathName);
    return;
  }
  // Not found by name: the help file beside the program.
  if (!ProgramFolderFile("qwdesk.hlp", out)) std::strcpy(out, "qwdesk.hlp");
}

bool OnMainCommand(HWND hwnd, WPARAM wParam, LRESULT *result) {
  int id = LOWORD(wParam);
  int code = HIWORD(wParam);
  *result = 0;
  // These close or replace the working table: an open joke dialog goes
  // first, so none is left with the field handles of a closed table.
  if (ReplacesWorkingTable(id) && !CloseJokeDialog(true)) return true;
  switch (id) {
    case CMD_NEW_JOKE: OnNewJoke(hwnd); return true;
    case CMD_EDIT_JOKE: OnEditJoke(hwnd); return true;
    case CMD_NEW_DATABASE: NewDatabaseCommand(hwnd); return true;
    case CMD_OPEN_DATABASE: OnOpenDatabase(hwnd); return true;
    case CMD_SAVE_DATABASE: OnSaveDatabase(); return true;
    case CMD_SAVE_AS: OnSaveAs(hwnd); return true;
    case CMD_PRINT_SETUP:
      RunPrintSetup(hwnd);
      *result = 1;
      return true;
    case CMD_SEARCH: OnSearch(hwnd); return true;
    case CMD_SORT_NUMBER:
    case CMD_SORT_TYPE:
    case CMD_SORT_TITLE:
      if (code == BN_CLICKED || code == 1) OnSort(id);
      return true;
    case CMD_IMPORT: ImportTextFile(hwnd); return true;
    case CMD_HELP_INDEX: OnHelpIndex(hwnd); return true;
    case CMD_ABOUT: RunAboutBox(hwnd); return true;
    case CMD_FULL_DATABASE: OnFullDatabase(); return true;
    case CMD_EXIT: SendMessageA(hwnd, WM_CLOSE, 0, 0); return true;
    case CMD_TELL_JOKE: OnTellJoke(hwnd); return true;
    case CMD_APPEND:
      if (WorkingTable) AppendDatabase(hwnd);
      return true;
    case CMD_STARTUP_OPTIONS: RunStartupOptions(hwnd); return true;
    case CMD_OUTPUT_OPTIONS: RunOutputOptions(hwnd); return true;
    case CMD_TYPE_NAMES: RunTypeNames(hwnd); return true;
    case CMD_PRINT_JOKES:
      if (WorkingTable) PrintJokes(hwnd);
      return true;
    case ID_JOKES_LIST: OnListNotification(hwnd, code); return true;
    default: return false;
  }
}
