#include "output/exchange.h"

#include <commdlg.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>

#include "common/common.h"
#include "common/prompts.h"
#include "common/win.h"
#include "jokedb/ansipage.h"
#include "jokedb/dbstate.h"
#include "jokedb/jokequery.h"
#include "jokedb/typenames.h"
#include "jokedb/workingcopy.h"
#include "output/addsteps.h"
#include "resources/newedit_res.h"
#include "resources/output_res.h"

namespace {

// Shows the open dialog for an existing database; the path goes to `path`
// (MAX_PATH).  False when cancelled or the path is too long (reported).
bool ChooseExistingDatabase(HWND owner, int titleText, char *path) {
  std::string caption = LoadText(titleText), chosen;
  FileChoice choice =
      ChooseFile(owner, FileDialogKind::Open, caption.c_str(), kDatabaseFilter,
                 OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_NOREADONLYRETURN, &chosen);
  if (choice == FileChoice::TooLong) ErrorBox(LoadText(IDS_OUT_TOO_LONG));
  if (choice != FileChoice::Chosen) return false;
  // A folder, FIFO or device at a name of the pair is refused before the
  // engine opens it.
  if (!ChosenPairIsUsable(chosen.c_str())) return false;
  std::memcpy(path, chosen.c_str(), chosen.size() + 1);
  return true;
}

// The other database could not be opened: said as it is.  A file that is
// there but is no table (or has no memo file) is not a joke database; a
// missing file does not exist; anything else could not be opened.  Called
// before the engine's error is cleared.
void ReportOpenFailure(const char *path) {
  int error = CodeBase.error_code;
  DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    std::string text = LoadText(IDS_FILE_NOT_FOUND);
    OwnedMessageBox(BoxOwnerWindow(), nullptr, text.c_str(), path, MB_OK | MB_ICONEXCLAMATION);
  } else if (error == e4data || error == e4memo || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    ErrorBox(LoadText(IDS_NOT_A_DATABASE));
  } else {
    ErrorBox(LoadText(IDS_CANT_OPEN_DATABASE));
  }
}

// The engine's last error is handled here; later calls start clean.
void ClearEngineError() {
  EngineClearError(&CodeBase);
}

struct WaitCursor {
  WaitCursor() : previous(SetCursor(LoadCursorA(nullptr, IDC_WAIT))) {}
  ~WaitCursor() { SetCursor(previous); }
  HCURSOR previous;
};

// Numbers of the jokes of a table (deleted records left out, as the lookup
// by number leaves them out), so the next free number is found without a
// query per candidate.
std::unordered_set<int32_t> JokeNumbers(TableHandle *table, FieldHandle *numb) {
  std::unordered_set<int32_t> numbers;
  numbers.reserve(static_cast<size_t>(TableRecordCount(table)) * 2 + 16);
  for (int rc = TableGoFirst(table); rc == 0; rc = TableSkip(table, 1))
    if (!TableDeleted(table)) numbers.insert(FieldLong(numb));
  ClearEngineError();
  return numbers;
}

bool FieldOfKind(FieldHandle *f, char kind) {
  return f && FieldType(f) == kind;
}

}  // namespace

bool BindSecondFields(TableHandle *table, SecondFields *out) {
  SecondFields f;
  f.numb1 = TableFieldByName(table, "NUMB");
  f.type1 = TableFieldByName(table, "TYPE");
  f.titl1 = TableFieldByName(table, "TITL");
  f.text1 = TableFieldByName(table, "TEXT");
  f.memo1 = TableFieldByName(table, "MEMO");
  ClearEngineError();
  if (!FieldOfKind(f.numb1, 'N') || !FieldOfKind(f.type1, 'N') || !FieldOfKind(f.titl1, 'C') ||
      !FieldOfKind(f.text1, 'M') || !FieldOfKind(f.memo1, 'M')) {
    *out = SecondFields{};
    return false;
  }
  *out = f;
  return true;
}

int32_t NextFreeJokeNumber(TableHandle *table) {
  int32_t n = TableRecordCount(table);
  do {
    ++n;
  } while (GetJokeByNum(table, n));
  return n;
}

bool IsWorkingCopyFile(const char *path) {
  if (!workingName[0]) return false;
  char a[MAX_PATH], b[MAX_PATH];
  DWORD na = GetFullPathNameA(path, MAX_PATH, a, nullptr);
  DWORD nb = GetFullPathNameA(workingName, MAX_PATH, b, nullptr);
  if (na < 4 || na >= MAX_PATH || nb < 4 || nb >= MAX_PATH) return false;
  // The table and its memo file differ only in the extension.
  return na == nb &&
         CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, a, na - 3, b, nb - 3) == CSTR_EQUAL &&
         (lstrcmpiA(a + na - 3, "dbf") == 0 || lstrcmpiA(a + na - 3, "dbt") == 0);
}

bool ExportJoke(HWND owner, const ExportedJoke &joke) {
  const char *memo = joke.memo ? joke.memo : "";
  const char *text = joke.text ? joke.text : "";
  size_t need = std::strlen(text) > std::strlen(memo) ? std::strlen(text) : std::strlen(memo);
  Trace("Allocating %d bytes", static_cast<int>((need > 255 ? need : 255) + 1));

  int type = FindTypeByName(joke.typeName ? joke.typeName : "");
  if (type < 0) {
    ErrorBox(LoadText(IDS_ENTER_TYPE));
    return false;
  }
  char path[MAX_PATH];
  if (!ChooseExistingDatabase(owner, IDS_EXPORT_TITLE, path)) return false;
  if (IsWorkingCopyFile(path)) {
    ErrorBox(LoadText(IDS_EXPORT_WORKING_COPY));
    return false;
  }

  TableHandle *exportDb = TableOpen(&CodeBase, path);
  if (!exportDb) {
    ReportOpenFailure(path);
    ClearEngineError();
    return false;
  }
  SecondFields f;
  if (!BindSecondFields(exportDb, &f)) {
    TableClose(exportDb);
    ClearEngineError();
    ErrorBox(LoadText(IDS_NOT_FIVE_FIELDS));
    return false;
  }

  // The joke, as the editor shows it (or as the working table stores it),
  // in the other database's code page; a character that page lacks is
  // refused rather than stored as "?".
  const TableText target = TextOfTable(exportDb);
  const TextBridge fromWorking = BridgeBetween(WorkingText, target);
  auto into = [&](const char *in, std::string *out) {
    return joke.inWorkingPage ? fromWorking.ToShown(in, out) : target.Stored(in, out);
  };
  std::string title, storedText, storedMemo;
  const bool titleWhole = into(joke.title ? joke.title : "", &title);
  const bool textWhole = into(text, &storedText);
  if (!titleWhole || !textWhole || !into(memo, &storedMemo)) {
    TableClose(exportDb);
    ClearEngineError();
    char why[512];
    std::snprintf(why, sizeof why, LoadText(IDS_TEXT_NOT_IN_CODE_PAGE), target.storedPage);
    ErrorBox(why);
    return false;
  }
  text = storedText.c_str();
  memo = storedMemo.c_str();

  int32_t n = NextFreeJokeNumber(exportDb);
  Trace("Adding record #%d", n);
  AddSteps &steps = CurrentAddSteps();
  bool ok = steps.AppendStart(exportDb, 0) == 0;
  if (ok) {
    QW_ASSERT(exportDb->rec_num == 0, "newedit");
    TableBlank(exportDb);
    FieldAssignLong(f.numb1, n);
    FieldAssignInt(f.type1, type);
    FieldAssignString(f.titl1, title.c_str());
    ok = steps.AssignMemo(f.text1, text) == 0 && steps.AssignMemo(f.memo1, memo) == 0;
    QW_ASSERT(exportDb->rec_num == 0, "newedit");
  }
  // The record is added only when every part of it was stored.
  if (ok) ok = steps.Append(exportDb) == 0;
  int closed = TableClose(exportDb);
  ok = ok && closed == 0;
  ClearEngineError();
  if (!ok) {
    ErrorBox(LoadText(IDS_EXPORT_FAILED));
    return false;
  }
  // Said, so the user knows it worked and under which number to find it.
  char done[MAX_PATH + 128];
  std::snprintf(done, sizeof done, LoadText(IDS_EXPORTED), path, static_cast<long>(n));
  OwnedMessageBox(BoxOwnerWindow(), nullptr, done, LoadText(IDS_EXPORT_TITLE), MB_OK | MB_ICONINFORMATION);
  return true;
}

bool AppendFromDatabase(HWND owner) {
  if (!WorkingTable) return false;
  char path[MAX_PATH];
  if (!ChooseExistingDatabase(owner, IDS_APPEND_TITLE, path)) return false;
  WaitCursor wait;
  if (IsWorkingCopyFile(path)) {
    // Reading the table while appending to it would never reach its end.
    ErrorBox(LoadText(IDS_APPEND_WORKING_COPY));
    return false;
  }

  TableHandle *importDb = TableOpen(&CodeBase, path);
  if (!importDb) {
    ReportOpenFailure(path);
    ClearEngineError();
    SetSaved(0);
    ShowRecordCount();
    return false;
  }
  SecondFields f;
  if (!BindSecondFields(importDb, &f)) {
    TableClose(importDb);
    ClearEngineError();
    ErrorBox(LoadText(IDS_NOT_FIVE_FIELDS));
    return false;
  }

  // The other table's text in the working copy's code page (its "shown"
  // side here).
  const TextBridge convert = BridgeBetween(TextOfTable(importDb), WorkingText);
  std::string titl, textText, memoText;
  std::unordered_set<int32_t> used = JokeNumbers(WorkingTable, Jokes.numb);
  int32_t n = TableRecordCount(WorkingTable);
  AddSteps &steps = CurrentAddSteps();
  bool ok = true;
  int leftOut = 0;
  int rc = TableGoFirst(importDb);
  while (rc == 0) {
    if (TableDeleted(importDb)) {
      rc = TableSkip(importDb, 1);
      continue;
    }
    // A joke with a character the working copy's page lacks would be
    // stored with "?" for it: it is left out, and the user told.
    if (convert.Converts()) {
      const bool titleWhole = convert.ToShown(FieldString(f.titl1), &titl);
      const bool textWhole = convert.ToShown(MemoData(f.text1), &textText);
      if (!convert.ToShown(MemoData(f.memo1), &memoText) || !titleWhole || !textWhole) {
        ++leftOut;
        rc = TableSkip(importDb, 1);
        continue;
      }
    }
    do {
      ++n;
    } while (used.count(n));
    if (steps.AppendStart(WorkingTable, 0) != 0) {
      ok = false;
      break;
    }
    TableRecall(WorkingTable);
    TableBlank(WorkingTable);
    FieldAssignLong(Jokes.numb, n);
    Trace("Appending record #%d", n);
    FieldAssignInt(Jokes.type, FieldInt(f.type1));
    FieldAssignInt(Jokes.subj, 0);
    bool stored;
    if (!convert.Converts()) {
      FieldAssignString(Jokes.titl, FieldString(f.titl1));
      stored = steps.AssignMemo(Jokes.text, MemoData(f.text1)) == 0 &&
               steps.AssignMemo(Jokes.memo, MemoData(f.memo1)) == 0;
    } else {
      FieldAssignString(Jokes.titl, titl.c_str());
      stored = steps.AssignMemo(Jokes.text, textText.c_str()) == 0 &&
               steps.AssignMemo(Jokes.memo, memoText.c_str()) == 0;
    }
    if (!stored || steps.Append(WorkingTable) != 0) {
      ok = false;
      break;
    }
    used.insert(n);
    rc = TableSkip(importDb, 1);
  }
  TableClose(importDb);
  ClearEngineError();
  // The jokes appended before a failure stay, so the database is modified
  // either way.
  BuildQuery();
  SetSaved(0);
  ShowRecordCount();
  if (!ok) ErrorBox(LoadText(IDS_APPEND_FAILED));
  if (leftOut > 0) {
    char why[512];
    std::snprintf(why, sizeof why, LoadText(IDS_APPEND_NOT_IN_CODE_PAGE), leftOut, WorkingText.storedPage);
    ErrorBox(why);
  }
  return ok;
}
