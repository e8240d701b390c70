/*
 * Builds a joke database from a text file. ImportFromTextFile goes through three stages: a
 * confirming dialog, the creation of an empty database that becomes the working one, and the
 * reading of a chosen file into it. The database has to be open first, because records are written
 * through the shared WorkingTable and Jokes fields. An ImportReader parses one record at a time
 * and AddRecord stores it, so an error part way keeps the jokes already added.
 */
#include "output/import.h"

#include <commdlg.h>
#include <io.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/appstate.h"
#include "common/common.h"
#include "common/prompts.h"
#include "common/win.h"
#include "jokedb/dbstate.h"
#include "db/dbf_io.h"
#include "db/joke_layout.h"
#include "jokedb/jokequery.h"
#include "jokedb/typenames.h"
#include "jokedb/workingcopy.h"
#include "output/addsteps.h"
#include "output/exchange.h"
#include "output/importreader.h"
#include "resources/output_res.h"
#include "resources/qwdesk_res.h"

namespace {

// The literal's own terminating zero follows the last \0 and gives the double zero that ends a
// filter list.
const char kTextFilter[] = "Text Files (*.txt)\0*.txt\0All Files (*.*)\0*.*\0";

// Shows the wait cursor for as long as the object lives; the destructor puts the earlier cursor
// back whichever return is taken.
struct WaitCursor {
  WaitCursor() : previous(SetCursor(LoadCursorA(nullptr, IDC_WAIT))) {}
  ~WaitCursor() { SetCursor(previous); }
  HCURSOR previous;
};

// The length test comes first so the pointer cannot fall before the start of a short name. Case is
// ignored, so JOKES.DBF passes.
bool HasDbfExtension(const std::string &path) {
  return path.size() >= 4 && lstrcmpiA(path.c_str() + path.size() - 4, ".dbf") == 0;
}

// A new name without an extension gets ".dbf"; any other extension is
// refused.
bool NewDatabaseNameOk(std::string *path) {
  // Only the part after the last separator is searched for a dot: C:\my.dir\jokes becomes
  // C:\my.dir\jokes.dbf. An empty name is left as it is and then refused, and so is "jokes.",
  // whose dot counts as an extension.
  size_t slash = path->find_last_of("\\/:");
  size_t name = slash == std::string::npos ? 0 : slash + 1;
  if (path->find('.', name) == std::string::npos && name < path->size()) *path += ".dbf";
  return HasDbfExtension(*path);
}

const char *PartName(ImportPart part) {
  switch (part) {
    case ImportPart::Type: return "type name";
    case ImportPart::Title: return "title";
    case ImportPart::Text: return "text";
    case ImportPart::Memo: return "notes";
    default: return "line";
  }
}

// Adds one record to the working table as joke `number`.  False when an
// engine step failed; the record is then not added.
bool AddRecord(int32_t number, const ImportRecord &r) {
  AddSteps &steps = CurrentAddSteps();
  if (steps.AppendStart(WorkingTable, 0) != 0) return false;
  TableRecall(WorkingTable);
  TableBlank(WorkingTable);
  FieldAssignLong(Jokes.numb, number);
  Trace("Importing record #%d", number);
  int type = FindTypeByName(r.type.c_str());
  // A type name that is not found gives a negative index; the joke is then stored with type 0
  // rather than refused.
  FieldAssignInt(Jokes.type, type < 0 ? 0 : type);
  FieldAssignInt(Jokes.subj, 0);
  FieldAssignString(Jokes.titl, r.title.c_str());
  // Both memos are assigned before the append, so a failure here returns while the record is still
  // not in the table.
  if (steps.AssignMemo(Jokes.text, r.text.c_str()) != 0) return false;
  if (steps.AssignMemo(Jokes.memo, r.memo.c_str()) != 0) return false;
  return steps.Append(WorkingTable) == 0;
}

// Record and End are not errors and show nothing.
void ShowImportError(ImportStatus status, const ImportReader &reader) {
  if (status == ImportStatus::EarlyEnd) {
    ErrorBox(LoadText(IDS_IMPORT_EARLY_END));
  } else if (status == ImportStatus::Format) {
    ErrorBox(LoadText(IDS_IMPORT_FORMAT));
  } else if (status == ImportStatus::TooLong) {
    char text[300];
    std::snprintf(text, sizeof text, LoadText(IDS_IMPORT_TOO_LONG), static_cast<long>(reader.recordNumber()),
                  PartName(reader.tooLongPart()), static_cast<unsigned>(kImportMaxChars));
    ErrorBox(text);
  }
}

}  // namespace

INT_PTR CALLBACK ImportDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG: return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        EndDialog(dialog, 1);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      return FALSE;
    default: return FALSE;
  }
}

bool CreateAndOpenDatabase(HWND owner) {
  std::string caption = LoadText(IDS_IMPORT_CREATE_TITLE), path;
  DWORD returned = 0;
  FileChoice choice =
      ChooseFile(owner, FileDialogKind::Save, caption.c_str(), kDatabaseFilter,
                 OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOREADONLYRETURN, &path,
                 "dbf", &returned);
  if (choice == FileChoice::TooLong) ErrorBox(LoadText(IDS_OUT_TOO_LONG));
  if (choice != FileChoice::Chosen) return false;
  // The dialog sets OFN_EXTENSIONDIFFERENT when the typed extension is not the default "dbf"; the
  // second test also catches names the dialog did not complete.
  if ((returned & OFN_EXTENSIONDIFFERENT) || !NewDatabaseNameOk(&path)) {
    ErrorBox(LoadText(IDS_DBF_ONLY));
    return false;
  }
  // Tested after the name check, which may have lengthened the path by four characters.
  if (path.size() >= MAX_PATH) {
    ErrorBox(LoadText(IDS_OUT_TOO_LONG));
    return false;
  }
  if (IsWorkingCopyFile(path.c_str())) {
    // Creating there would empty the table being worked on.
    ErrorBox(LoadText(IDS_CANT_CREATE_DATABASE));
    return false;
  }
  if (!ChosenPairIsUsable(path.c_str())) return false;
  // Reached only when the name has passed all the checks, so a refused name leaves the search rows
  // and the query as they were.
  ClearSearchRows();
  DiscardQuery();
  TableHandle *created = TableCreate(&CodeBase, path.c_str(), JokeLayout, nullptr);
  if (!created) {
    EngineClearError(&CodeBase);
    ErrorBox(LoadText(IDS_CANT_CREATE_DATABASE));
    return false;
  }
  // The handle from the creation is closed again because OpenDatabase opens the table itself, by
  // path.
  if (TableClose(created) != 0) {
    EngineClearError(&CodeBase);
    ErrorBox(LoadText(IDS_CANT_CREATE_DATABASE));
    return false;
  }
  if (!OpenDatabase(path.c_str())) return false;
  // The new database is empty and has no changes yet, so it starts as saved.
  SetSaved(1);
  ShowRecordCount();
  return true;
}

bool ImportTextFileInto(const char *path) {
  if (!WorkingTable) return false;
  WaitCursor wait;
  // A folder, FIFO or device is refused before it is opened, and once more
  // by the kind of the opened handle, in case the name was changed
  // between: reading a FIFO would wait for a writer for ever.
  if (!ChosenFileIsUsable(path)) return false;
  std::FILE *f = std::fopen(path, "rb");
  if (f && GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f)))) != FILE_TYPE_DISK) {
    std::fclose(f);
    RefuseNotAFile(path, NotAFile(path));
    return false;
  }
  if (!f) {
    std::string text = LoadText(IDS_FILE_NOT_FOUND);
    PromptMessageBox(nullptr, text.c_str(), path, MB_OK | MB_ICONEXCLAMATION);
    SetSaved(0);
    ShowRecordCount();
    return false;
  }
  // The source only borrows the file: it has no destructor that closes it, so each way out below
  // calls fclose.
  FileLineSource source(f);
  ImportReader reader(&source);
  if (!reader.Start()) {
    std::fclose(f);
    return true;  // an empty file: nothing to import
  }

  ImportRecord record;
  ImportStatus status;
  int32_t added = 0;
  bool engineFailed = false;
  // The status outlives the loop. When AddRecord fails it is still Record, which is why
  // engineFailed is tested before the status further down.
  while ((status = reader.Next(&record)) == ImportStatus::Record) {
    if (!AddRecord(reader.recordNumber(), record)) {
      engineFailed = true;
      break;
    }
    ++added;
  }
  std::fclose(f);
  EngineClearError(&CodeBase);

  // Jokes that were added are in the working copy: the database is
  // modified and the list shows them, also after an error.
  if (added > 0 || status == ImportStatus::End) {
    BuildQuery();
    SetSaved(0);
    ShowRecordCount();
  }
  if (engineFailed) {
    char text[300];
    // The number is that of the joke that could not be stored: if record 4 fails, the message says
    // 4 and jokes 1 to 3 stay.
    std::snprintf(text, sizeof text, LoadText(IDS_IMPORT_FAILED), static_cast<long>(reader.recordNumber()));
    ErrorBox(text);
    return false;
  }
  if (status != ImportStatus::End) {
    ShowImportError(status, reader);
    return false;
  }
  return true;
}

bool ImportFromTextFile(HWND owner) {
  // Cancel gives 0 and a dialog that could not be shown gives -1 or 0; both stop here, before
  // anything is created.
  if (DialogBoxParamA(Instance(), "IMPORT", owner, ImportDlgProc, 0) != 1) return false;
  if (!CreateAndOpenDatabase(owner)) return false;

  std::string caption = LoadText(IDS_IMPORT_TITLE), path;
  FileChoice choice =
      ChooseFile(hMainWnd ? hMainWnd : owner, FileDialogKind::Open, caption.c_str(), kTextFilter,
                 OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_NOREADONLYRETURN, &path);
  if (choice == FileChoice::TooLong) ErrorBox(LoadText(IDS_OUT_TOO_LONG));
  // Cancelling at this point leaves the new, empty database open as the working one.
  if (choice != FileChoice::Chosen) return false;
  return ImportTextFileInto(path.c_str());
}
