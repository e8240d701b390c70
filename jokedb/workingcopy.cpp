// The working copy and the database files (module "utils" in fatal checks).
#include "jokedb/workingcopy.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/paths.h"
#include "common/prompts.h"
#include "db/dbf_io.h"
#include "jokedb/ansipage.h"
#include "jokedb/busy.h"
#include "jokedb/dbstate.h"
#include "jokedb/jokequery.h"
#include "jokedb/jokestore.h"
#include "jokedb/paircopy.h"
#include "db/pair_replace.h"
#include "jokedb/savepair.h"
#include "resources/strings.h"

namespace {

// Longest tail a working-copy name adds to its folder: "\qwk99999.dbf".
const size_t kWorkingTail = 13;

CopyIo engineIo;
CopyIo *io = &engineIo;

struct WaitCursor {
  HCURSOR previous;
  WaitCursor() : previous(SetCursor(LoadCursor(nullptr, IDC_WAIT))) {}
  ~WaitCursor() { SetCursor(previous); }
};

bool CopyPath(char *out, const char *in) {
  size_t len = std::strlen(in);
  if (len >= MAX_PATH) return false;
  std::memcpy(out, in, len + 1);
  return true;
}

// The engine keeps its last error in the context; once a failure has been
// reported here it must not make later, unrelated operations look failed.
void ForgetEngineError() {
  EngineClearError(&CodeBase);
}

// Copies the file `from` to `to` 1024 bytes at a time through the engine.
// 1 copied; 0 failed, with the message shown and a half-written `to` removed.
int CopyFileBlocks(const char *from, const char *to) {
  FileBlock source, target;
  if (FileOpen(&source, &CodeBase, from, 1) != 0) {
    ForgetEngineError();
    ErrorBox(LoadText(IDS_CANT_OPEN_FILE));
    return 0;
  }
  if (FileCreate(&target, &CodeBase, to, 0) != 0) {
    FileClose(&source);
    ForgetEngineError();
    ErrorBox(LoadText(IDS_CANT_CREATE_TEMP));
    return 0;
  }
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kCopyBlock);
  char *block = memory ? static_cast<char *>(GlobalLock(memory)) : nullptr;
  int failure = 0;  // a string-table text, 0 when the copy went well
  if (!block) {
    failure = IDS_NO_COPY_MEMORY;
  } else {
    int32_t position = 0;
    // The share copied, for the word in the status bar while it takes long.
    WIN32_FILE_ATTRIBUTE_DATA about;
    const uint64_t size = GetFileAttributesExA(from, GetFileExInfoStandard, &about)
                              ? (uint64_t(about.nFileSizeHigh) << 32) | about.nFileSizeLow
                              : 0;
    for (;;) {
      if (BusyScope *busy = CurrentBusy()) busy->Step(static_cast<uint64_t>(position), size);
      uint32_t k = FileRead(&source, position, block, kCopyBlock);
      if (k == 0) {
        if (source.error) failure = IDS_CANT_READ_FILE;
        break;
      }
      if (k > kCopyBlock || io->Write(&target, position, block, k) != 0) {
        failure = IDS_CANT_WRITE_FILE;
        break;
      }
      if (position > INT32_MAX - static_cast<int32_t>(kCopyBlock)) {
        failure = IDS_CANT_READ_FILE;  // beyond what a table file can hold
        break;
      }
      position += static_cast<int32_t>(k);
    }
  }
  if (memory) {
    GlobalUnlock(memory);
    GlobalFree(memory);
  }
  if (io->Close(&target) != 0 && !failure) failure = IDS_CANT_WRITE_FILE;
  FileClose(&source);
  if (failure) {
    RemoveFile(to);
    ForgetEngineError();
    ErrorBox(LoadText(failure));
    return 0;
  }
  return 1;
}

// Size and last-write time of one file, to tell whether another program
// has written it since.
struct FileStamp {
  bool exists = false;
  uint64_t size = 0;
  uint64_t written = 0;
  bool operator==(const FileStamp &o) const {
    return exists == o.exists && size == o.size && written == o.written;
  }
};

struct PairStamp {
  FileStamp dbf, dbt;
  bool operator==(const PairStamp &o) const { return dbf == o.dbf && dbt == o.dbt; }
};

// The user's database as it was when it was last opened or saved.
PairStamp databaseStamp;

FileStamp StampOf(const std::string &path) {
  FileStamp stamp;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return stamp;
  stamp.exists = true;
  stamp.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  stamp.written =
      (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
  return stamp;
}

PairStamp StampOfPair(const char *name) {
  return {StampOf(paths::PairFile(name, "dbf")), StampOf(paths::PairFile(name, "dbt"))};
}

// A database of this many bytes or more is shown while its working copy is
// made by a thread of its own; a smaller one is copied first, which takes
// no time worth showing.
uint64_t backgroundFrom = uint64_t(64) << 20;

// The working copy being made of the open database.  Until it is in place
// the working table reads the user's own files, read-only; the first
// change waits for the copy and goes on in it.
PairCopy pendingCopy;
// The open database is large: Save moves its working copy into its place
// rather than copying it, where both lie on one disk.
bool saveByMoving = false;
// A copy that failed leaves the table read-only on the user's files, where
// nothing can be changed or saved; what went wrong is told once.
bool copyFailed = false;
bool copyFailureTold = true;

// On the copying thread, once the copy has ended: the main window is told,
// so that the copy goes in place without waiting for a change.
void PostCopyEnded() {
  if (HWND wnd = hMainWnd) PostMessageA(wnd, kWorkingCopyMessage, 0, 0);
}

// Before the working table replaces its files: the push of a fresh copy to
// the disk, which holds them open, has ended.
void LetGoOfCopy(TableHandle *, void *) {
  if (pendingCopy.Flushing()) {
    BusyScope flushing("Opening\x85", BusyScope::kWhenSlow);
    pendingCopy.WaitFlushed();
  }
}

// Puts the working copy in the place of the user's files the working table
// reads, waiting for it while it is made, with the wait cursor and the
// share done.  True when the table reads and writes its working copy (also
// when there was nothing to wait for); false when the copy failed: the
// table stays on the user's files, read-only, and the failure is noted for
// TellCopyFailure.  Shows no box, so that it may run inside a write of the
// engine (the write hook) without letting other work touch the table.
bool AwaitWorkingCopy() {
  if (!pendingCopy.Active()) return !copyFailed;
  if (!pendingCopy.Finished()) {
    BusyScope busy("Opening\x85", BusyScope::kAtOnce);
    while (!pendingCopy.Finished()) {
      busy.Step(pendingCopy.Copied(), pendingCopy.Total());
      Sleep(15);
    }
  }
  std::string why;
  bool ok = pendingCopy.Wait();
  if (!ok) why = pendingCopy.Why();
  // The table read the user's files meanwhile: a copy of files another
  // program wrote since they were opened is not what the list shows.
  if (ok && !(StampOfPair(databaseName) == databaseStamp)) {
    ok = false;
    why = "the database was changed by another program while it was copied";
  }
  if (ok && WorkingTable && TableMoveToCopy(WorkingTable, workingName) != 0) {
    ok = false;
    why = EngineErrorText(&CodeBase);
    ForgetEngineError();
  }
  if (ok && WorkingTable) {
    TableSetScratch(WorkingTable, 1);  // now the working copy, thrown away after a crash
    // The copy's files are held open while they are pushed to the disk, and
    // a file held open cannot be renamed over: a pack or memo compression
    // of the copy waits for the push to end.
    TableSetReplaceHook(WorkingTable, LetGoOfCopy, nullptr);
  }
  // The table holds the copy open now (or it goes): the copy's own handles
  // are closed only after that, so that the files are never held by no one.
  pendingCopy.Release();
  if (ok) return true;
  Trace("The working copy %s was not made: %s", workingName, why.c_str());
  RemoveFile(paths::PairFile(workingName, "dbt"));
  RemoveFile(paths::PairFile(workingName, "dbf"));
  workingName[0] = '\0';
  copyFailed = true;
  copyFailureTold = false;
  return false;
}

void WriteHook(TableHandle *, void *) {
  AwaitWorkingCopy();
}

// Tells a failed copy once: the database can be looked at, not changed.
void TellCopyFailure() {
  if (!copyFailed || copyFailureTold) return;
  copyFailureTold = true;
  ErrorBox(LoadText(IDS_COPY_NOT_MADE));
}

// Stops a copy under way (its files go with it) and forgets a failed one.
void DropPendingCopy() {
  pendingCopy.Cancel();
  copyFailed = false;
  copyFailureTold = true;
}

// A file that cannot be opened for exclusive access is held open by another
// process (a running copy of the program working on it).
bool InUse(const std::string &path) {
  HANDLE h =
      CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
    return false;
  }
  return GetLastError() == ERROR_SHARING_VIOLATION;
}

void ClearFields() {
  Jokes = JokeFields{};
}

void SetPane(int pane, const char *text) {
  SetStatusPane(pane, text);
}

void WriteRecordCount() {
  if (!WorkingTable) {
    SetPane(2, "");
    return;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%ld of %ld recs", static_cast<long>(CountQueryRows()),
                static_cast<long>(TableRecordCount(WorkingTable)));
  SetPane(2, text);
}

// Deletes both files of the working copy and forgets its name.
void RemoveWorkingCopy() {
  DropPendingCopy();
  if (workingName[0]) {
    DeleteTableFile(workingName, "dbt");
    DeleteTableFile(workingName, "dbf");
  }
  workingName[0] = '\0';
}

// The state "no database": nothing open, nothing to save.
void EnterNoDatabase() {
  DropPendingCopy();
  WorkingTable = nullptr;
  BindWorkingText(nullptr);
  ClearFields();
  databaseName[0] = '\0';
  savedFlag = 1;
  SetPane(0, "");
  SetPane(1, "");
  SetPane(2, "");
}

// Closes the working table (the query goes first: it must not outlive it).
// 1 closed cleanly; 0 when the engine could not write it out completely.
// A Delete leaves compressing the memo file for later while little of it is
// unused; a Save compresses what it left, so the saved database holds no
// memo of a deleted joke.  A compression that fails leaves the working
// copy whole, and it is saved as it is.
static void CompressOwedMemos() {
  if (WorkingTable && TableMemoOwed(WorkingTable)) {
    TableCompressMemo(WorkingTable);
    ForgetEngineError();
  }
}

int CloseWorkingTable() {
  DiscardQuery();
  int rc = 0;
  if (WorkingTable) {
    rc = TableClose(WorkingTable);
    ForgetEngineError();
  }
  WorkingTable = nullptr;
  BindWorkingText(nullptr);
  ClearFields();
  return rc == 0;
}

// Opens the working copy again after a copy back.  1 open; 0 not, with the
// message shown and the state "no database".  The files stay where they
// are when `keepFiles` (they may hold the only copy of the user's changes).
int ReopenWorkingCopy(bool keepFiles) {
  WorkingTable = io->OpenTable(&CodeBase, workingName);
  if (WorkingTable) TableSetScratch(WorkingTable, 1);  // a working copy is thrown away after a crash
  if (WorkingTable && BindJokeFields(WorkingTable, &Jokes)) {
    BindWorkingText(WorkingTable);
    return 1;
  }
  if (WorkingTable) TableClose(WorkingTable);
  ForgetEngineError();
  ErrorBox(LoadText(IDS_SAVE_REOPEN_FAILED));
  if (keepFiles)
    workingName[0] = '\0';  // left for the start-up cleanup to offer, not deleted at exit
  else
    RemoveWorkingCopy();
  EnterNoDatabase();
  return 0;
}

// Finishes a replacement of the user's pair that a Save left half done, so
// the pair is whole before it is read.  1 whole; 0 not (message shown,
// nothing changed).
int RecoverDatabase(const char *name) {
  std::string why;
  if (RecoverSavePair(name, &why)) return 1;
  Trace("Cannot recover %s: %s", name, why.c_str());
  ErrorBox(LoadText(IDS_CANT_RECOVER));
  return 0;
}

// Copies the closed working copy over the table pair named by `target`
// (its last three characters are written over with dbt and dbf, as for any
// table pair).  Both files are first written completely beside the target,
// then the pair replaces the old one as a whole: on every failure, and after
// the process ends at any step, the pair at `target` reads wholly as it was
// or wholly as the working copy (the next open finishes a replacement that
// was under way).  1 written; 0 not (message shown).  *ours (when given)
// tells whether the files at `target` now hold the working copy's pair, in
// full or with a rename the next open finishes.
//
// With `compressed` the open working table is written, its memo file
// compressed, straight to the new files (the working copy itself stays as
// it is, and open); *compressed is set false when that cannot be done
// because a memo cannot be read: nothing is written then, no message is
// shown, and the caller saves the working copy as it is.
int WriteBack(const char *target, bool *ours = nullptr, bool *compressed = nullptr) {
  if (ours) *ours = false;
  SavePair pair;
  if (!SavePairOf(target, &pair) || pair.newDbf.size() >= MAX_PATH || pair.newDbt.size() >= MAX_PATH) {
    ErrorBox(LoadText(IDS_PATH_TOO_LONG));
    return 0;
  }
  WaitCursor wait;
  SaveSteps steps;
  steps.copy = [](const std::string &from, const std::string &to) {
    Trace("Copying %s to %s", from.c_str(), to.c_str());
    return CopyFileBlocks(from.c_str(), to.c_str()) == 1;
  };
  if (compressed)
    steps.write = [compressed](const SavePair &p) {
      Trace("Writing %s compressed to %s", workingName, p.newDbf.c_str());
      const int rc = TableWriteCompressed(WorkingTable, p.newDbf.c_str(), p.newDbt.c_str());
      if (rc == 0) return true;
      ForgetEngineError();
      if (rc == e4memo)
        *compressed = false;
      else
        ErrorBox(LoadText(IDS_CANT_WRITE_FILE));
      return false;
    };
  steps.replace = [](const SavePair &p) { return io->ReplacePair(p.dbf, p.newDbf, p.dbt, p.newDbt); };
  const SaveResult result = SaveOver(workingName, target, steps);
  if (compressed && !*compressed) return 0;
  if (ours) *ours = result == SaveResult::Saved || result == SaveResult::Unfinished;
  switch (result) {
    case SaveResult::Saved: return 1;
    case SaveResult::CopyFailed: return 0;  // the copy has said why
    case SaveResult::NotReplaced: ErrorBox(LoadText(IDS_CANT_REPLACE_FILE)); return 0;
    case SaveResult::Unfinished: ErrorBox(LoadText(IDS_SAVE_UNFINISHED)); return 0;
    case SaveResult::CannotRecover:
    default: ErrorBox(LoadText(IDS_CANT_RECOVER)); return 0;
  }
}

// True when the user agrees to replace a database that another program has
// written since it was opened or last saved (or when none has).
bool MayReplaceDatabase() {
  if (StampOfPair(databaseName) == databaseStamp) return true;
  return PromptMessageBox(hMainWnd, LoadText(IDS_CHANGED_ELSEWHERE), "Warning",
                          MB_YESNO | MB_TASKMODAL | MB_ICONEXCLAMATION) == IDYES;
}

// Only names the program itself gives its working copies: qwk<digits>.dbf.
bool IsWorkingCopyName(const char *name) {
  if (_strnicmp(name, "qwk", 3) != 0) return false;
  const char *p = name + 3;
  if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
  while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
  return _stricmp(p, ".dbf") == 0;
}

// Whether path names a file of the working-copy folder with a name of the
// working copies' own (qwk<digits>.dbf), which the program removes.
bool NamesAWorkingCopy(const char *path) {
  char full[MAX_PATH], dir[MAX_PATH];
  char *name = nullptr;
  const DWORD n = GetFullPathNameA(path, sizeof full, full, &name);
  if (n == 0 || n >= sizeof full || !name || !WorkingDirectory(dir)) return false;
  if (!IsWorkingCopyName(name)) return false;
  *name = '\0';
  const size_t len = std::strlen(full);
  if (len > 0 && (full[len - 1] == '\\' || full[len - 1] == '/')) full[len - 1] = '\0';
  char fullDir[MAX_PATH];
  const DWORD m = GetFullPathNameA(dir, sizeof fullDir, fullDir, nullptr);
  return m > 0 && m < sizeof fullDir && _stricmp(full, fullDir) == 0;
}

}  // namespace

bool SameFile(const char *a, const char *b) {
  char fullA[MAX_PATH], fullB[MAX_PATH];
  DWORD na = GetFullPathNameA(a, sizeof fullA, fullA, nullptr);
  DWORD nb = GetFullPathNameA(b, sizeof fullB, fullB, nullptr);
  if (na == 0 || na >= sizeof fullA || nb == 0 || nb >= sizeof fullB) return _stricmp(a, b) == 0;
  return _stricmp(fullA, fullB) == 0;
}

void RefuseNotAFile(const char *path, const std::string &kind) {
  const std::string what = kind.empty() ? "not a plain file" : kind;
  const char *form = LoadText(IDS_NOT_A_FILE);
  std::vector<char> text(std::strlen(form) + std::strlen(path) + what.size() + 1);
  std::snprintf(text.data(), text.size(), form, path, what.c_str());
  ErrorBox(text.data());
}

bool ChosenFileIsUsable(const char *path) {
  const std::string kind = NotAFile(path);
  if (kind.empty()) return true;
  RefuseNotAFile(path, kind);
  return false;
}

bool ChosenPairIsUsable(const char *path) {
  for (const char *ext : {"dbf", "dbt"})
    if (!ChosenFileIsUsable(paths::PairFile(path, ext).c_str())) return false;
  return true;
}

int CopyIo::Write(FileBlock *target, int32_t position, const void *data, uint32_t count) {
  return FileWrite(target, position, data, count);
}

int CopyIo::Close(FileBlock *target) {
  return FileClose(target);
}

bool CopyIo::ReplacePair(const std::string &dbf, const std::string &newDbf, const std::string &dbt,
                         const std::string &newDbt) {
  std::string why;
  if (::ReplacePair(dbf, newDbf, dbt, newDbt, &why)) return true;
  Trace("Cannot replace %s: %s", dbf.c_str(), why.c_str());
  return false;
}

TableHandle *CopyIo::OpenTable(EngineContext *ctx, const char *path) {
  return TableOpen(ctx, path);
}

CopyIo *SetCopyIo(CopyIo *replacement) {
  CopyIo *previous = io == &engineIo ? nullptr : io;
  io = replacement ? replacement : &engineIo;
  return previous;
}

int WorkingDirectory(char *out) {
  char dir[MAX_PATH];
  DWORD n = GetEnvironmentVariableA("TEMP", dir, sizeof dir);
  if (n == 0) n = GetEnvironmentVariableA("TMP", dir, sizeof dir);
  if (n >= sizeof dir) {
    out[0] = '\0';
    return 0;
  }
  if (n == 0) std::strcpy(dir, ".");
  // The name is made absolute now: the current folder (".", or a relative
  // TEMP) changes with every file dialog, and the working copy must still be
  // found by Save and removed at exit.
  char full[MAX_PATH];
  DWORD f = GetFullPathNameA(dir, sizeof full, full, nullptr);
  if (f == 0 || f >= sizeof full) {
    out[0] = '\0';
    return 0;
  }
  std::strcpy(dir, full);
  size_t len = std::strlen(dir);
  while (len > 0 && (dir[len - 1] == '\\' || dir[len - 1] == '/')) dir[--len] = '\0';
  if (len + kWorkingTail >= MAX_PATH) {
    out[0] = '\0';
    return 0;
  }
  std::memcpy(out, dir, len + 1);
  return 1;
}

void RemoveOldWorkingCopies() {
  char dir[MAX_PATH];
  if (!WorkingDirectory(dir)) return;
  std::string pattern = std::string(dir) + "\\qwk*.dbf";
  std::vector<std::string> found;
  WIN32_FIND_DATAA data;
  HANDLE search = FindFirstFileA(pattern.c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    if (!IsWorkingCopyName(data.cFileName)) continue;
    std::string path = std::string(dir) + "\\" + data.cFileName;
    if (path.size() >= MAX_PATH) continue;
    // A running copy of the program keeps its working copy open: that one
    // is in use, not left behind.
    if (InUse(path) || InUse(paths::PairFile(path, "dbt"))) continue;
    found.push_back(path);
  } while (FindNextFileA(search, &data));
  FindClose(search);
  if (found.empty()) return;
  if (WarningBox(LoadText(IDS_OLD_WORKING_COPIES)) != IDOK) return;
  for (std::string &path : found) {
    // With the pair go the files of a replacement of it that the run left
    // unfinished (a pack or memo compression of the working copy).
    const std::string marker = PairMarkerPath(path);
    // Each goes only as a plain file of the folder, never a link's target.
    for (const std::string &stray :
         {PairNewPath(path), PairNewPath(paths::PairFile(path, "dbt")), PairNewPath(marker), marker})
      RemoveFile(stray);
    RemoveFile(path);
    path.back() = 't';
    RemoveFile(path);
  }
}

int MakeWorkingName(char *out) {
  char dir[MAX_PATH];
  if (!WorkingDirectory(dir)) {
    ErrorBox(LoadText(IDS_TEMP_TOO_LONG));
    return 0;
  }
  char dbf[MAX_PATH], dbt[MAX_PATH];
  for (long n = 0; n < 100000; ++n) {
    std::snprintf(dbf, sizeof dbf, "%s\\qwk%ld.dbf", dir, n);
    std::snprintf(dbt, sizeof dbt, "%s\\qwk%ld.dbt", dir, n);
    if (!paths::FileExists(dbf) && !paths::FileExists(dbt)) {
      std::strcpy(out, dbt);
      return 1;
    }
  }
  ErrorBox(LoadText(IDS_CANT_CREATE_TEMP));
  return 0;
}

int CopyTableFile(char *from, char *to, const char *ext) {
  if (!from || !to || !ext) return 0;
  WaitCursor wait;
  if (!paths::SetPairExtension(from, ext) || !paths::SetPairExtension(to, ext)) {
    ErrorBox(LoadText(IDS_CANT_OPEN_FILE));
    return 0;
  }
  Trace("Copying %s to %s", from, to);
  return CopyFileBlocks(from, to);
}

int DeleteTableFile(const char *name, const char *ext) {
  if (!name || !ext) return 0;
  WaitCursor wait;
  char path[MAX_PATH];
  if (!CopyPath(path, name) || !paths::SetPairExtension(path, ext)) return 0;
  Trace("Deleting %s", path);
  return RemoveFile(path) ? 1 : 0;
}

int QualifyPath(const char *path, char *out) {
  out[0] = '\0';
  if (!path || !*path) return 0;
  std::string result;
  const bool hasDrive = std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
  const bool isUnc = (path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/');
  if (hasDrive || isUnc) {
    result = path;
  } else {
    char cwd[MAX_PATH];
    DWORD n = GetCurrentDirectoryA(sizeof cwd, cwd);
    if (n == 0 || n >= sizeof cwd) return 0;
    if (path[0] == '\\' || path[0] == '/') {
      // Rooted on the current drive.
      result =
          std::string(cwd, std::isalpha(static_cast<unsigned char>(cwd[0])) && cwd[1] == ':' ? 2 : 0) + path;
    } else {
      result = cwd;
      if (result.back() != '\\' && result.back() != '/') result += '\\';
      result += path;
    }
  }
  if (result.size() >= MAX_PATH) return 0;
  std::memcpy(out, result.c_str(), result.size() + 1);
  return 1;
}

int32_t CountQueryRows() {
  if (!WorkingTable) return 0;
  if (!relation) BuildQuery();
  if (!relation) return 0;
  // Walking the rows moves the query, which writes an edited current record
  // first; counting does not move it, so write that record here, or the
  // count would disagree with the rows the list shows.
  if (TableFlush(WorkingTable) != 0) ForgetEngineError();
  int32_t n = QueryCount(relation);
  return n < 0 ? 0 : n;
}

void SetSaved(int flag) {
  savedFlag = flag;
  SetPane(1, flag ? "" : "Modified");
}

void ShowRecordCount() {
  if (RefreshJokeList) RefreshJokeList();
  WriteRecordCount();
}

// The chosen pair is looked at as a table, read-only, before the open
// database is given up: a file that is no joke database, or a joke table
// whose memo file is missing, is told while the open database stays as it
// is.  Anything else (a missing table, a damaged memo file) is left to the
// copy and the open below, which say what they meet.
bool ChosenDatabaseWillDo(const char *qualified) {
  const std::string dbf = paths::PairFile(qualified, "dbf");
  if (GetFileAttributesA(dbf.c_str()) == INVALID_FILE_ATTRIBUTES) return true;
  const int readOnly = CodeBase.readOnly;
  CodeBase.readOnly = 1;
  TableHandle *t = TableOpen(&CodeBase, dbf.c_str());
  CodeBase.readOnly = readOnly;
  if (t) {
    JokeFields fields;
    const bool jokes = BindJokeFields(t, &fields) != 0;
    TableClose(t);
    ForgetEngineError();
    if (!jokes) ErrorBox(LoadText(IDS_NOT_JOKE_DATABASE));
    return jokes;
  }
  const int why = CodeBase.error_code;
  ForgetEngineError();
  if (why == e4data) {
    ErrorBox(LoadText(IDS_NOT_JOKE_DATABASE));
    return false;
  }
  if (why == e4memo &&
      GetFileAttributesA(paths::PairFile(qualified, "dbt").c_str()) == INVALID_FILE_ATTRIBUTES) {
    ErrorBox(LoadText(IDS_CANT_OPEN_FILE));
    return false;
  }
  return true;
}

// OpenDatabase of a large database: the working table reads the user's
// pair, read-only, while its working copy is made beside; the first change
// waits for the copy, which is put in place as soon as it is made.  1 open;
// 0 not (message shown, the state "no database").
static int OpenWhileCopying() {
  paths::SetPairExtension(workingName, "dbf");
  const std::string dbf = paths::PairFile(databaseName, "dbf"), dbt = paths::PairFile(databaseName, "dbt");
  const int readOnly = CodeBase.readOnly;
  CodeBase.readOnly = 1;
  WorkingTable = TableOpen(&CodeBase, dbf.c_str());
  CodeBase.readOnly = readOnly;
  int refusal = 0;
  if (!WorkingTable) {
    refusal = CodeBase.error_code == e4data || CodeBase.error_code == e4memo ? IDS_NOT_JOKE_DATABASE
                                                                               : IDS_CANT_OPEN_FILE;
  } else if (!BindJokeFields(WorkingTable, &Jokes)) {
    refusal = IDS_NOT_JOKE_DATABASE;
  } else if (!pendingCopy.Start(dbf, dbt, workingName, paths::PairFile(workingName, "dbt"), PostCopyEnded)) {
    Trace("Cannot start the working copy %s: %s", workingName, pendingCopy.Why().c_str());
    refusal = IDS_CANT_CREATE_TEMP;
  }
  if (refusal) {
    if (WorkingTable) TableClose(WorkingTable);
    ForgetEngineError();
    ErrorBox(LoadText(refusal));
    workingName[0] = '\0';
    EnterNoDatabase();
    return 0;
  }
  Trace("Copying %s to %s while it is shown", databaseName, workingName);
  copyFailed = false;
  copyFailureTold = true;
  TableSetWriteHook(WorkingTable, WriteHook, nullptr);
  SetSaved(1);
  BindWorkingText(WorkingTable);
  return 1;
}

// Starts making a fresh working copy of databaseName, which the working
// table reads, read-only, meanwhile (after a Save that moved the working
// copy into the database's place).  A copy that cannot be started leaves
// the database to look at, and says so.
static void StartWorkingCopyOfDatabase() {
  copyFailed = false;
  copyFailureTold = true;
  if (MakeWorkingName(workingName)) {
    paths::SetPairExtension(workingName, "dbf");
    if (pendingCopy.Start(paths::PairFile(databaseName, "dbf"), paths::PairFile(databaseName, "dbt"),
                          workingName, paths::PairFile(workingName, "dbt"), PostCopyEnded)) {
      Trace("Copying %s to %s while it is shown", databaseName, workingName);
      TableSetWriteHook(WorkingTable, WriteHook, nullptr);
      return;
    }
    Trace("Cannot start the working copy %s: %s", workingName, pendingCopy.Why().c_str());
  }
  workingName[0] = '\0';
  copyFailed = true;
  copyFailureTold = false;
  TellCopyFailure();
}

// What the move of the working copy over the database did (MoveOver).
struct MovedSave {
  SaveResult result = SaveResult::NotMoved;
};

// Run by the engine while the working table holds no file open.
static int MoveOver(void *user) {
  auto *moved = static_cast<MovedSave *>(user);
  MoveSteps steps;
  steps.flush = [](const std::string &path) { return FlushFile(path); };
  steps.move = [](const std::string &from, const std::string &to) {
    Trace("Moving %s to %s", from.c_str(), to.c_str());
    return RenameOver(from, to, false);
  };
  steps.replace = [](const SavePair &p) {
    std::string why;
    if (ReplacePair(p.dbf, p.newDbf, p.dbt, p.newDbt, &why, Durability::kDurable, true)) return true;
    Trace("Cannot replace %s: %s", p.dbf.c_str(), why.c_str());
    return false;
  };
  moved->result = SaveByMove(workingName, databaseName, steps);
  return moved->result == SaveResult::Saved || moved->result == SaveResult::Unfinished ? 0 : 1;
}

// Save of a large database: its working copy, pushed to the disk, is moved
// into the database's place, so the bytes are not copied again; the table
// then reads the saved database, read-only, with its sort orders kept,
// while a fresh working copy is made.  1 saved, 0 not (message shown), -1
// when the working copy cannot be moved there (another disk): nothing has
// changed, and the caller copies it instead.
static int SaveByMoving() {
  SavePair pair;
  if (!SavePairOf(databaseName, &pair) || pair.newDbf.size() >= MAX_PATH || pair.newDbt.size() >= MAX_PATH)
    return -1;
  // No handle of the copy's may stay open on the files to be moved.
  pendingCopy.WaitFlushed();
  MovedSave moved;
  const int rc = TableMoveFiles(WorkingTable, MoveOver, &moved, pair.dbf.c_str(), 1);
  ForgetEngineError();
  switch (moved.result) {
    case SaveResult::NotMoved: return -1;
    case SaveResult::NotReplaced: ErrorBox(LoadText(IDS_CANT_REPLACE_FILE)); return 0;
    case SaveResult::CannotRecover: ErrorBox(LoadText(IDS_CANT_RECOVER)); return 0;
    case SaveResult::CopyFailed: return 0;
    case SaveResult::Saved:
    case SaveResult::Unfinished: break;
  }
  // The working copy is the database now, which the table reads until a
  // fresh working copy takes its place.
  if (rc == 0) TableSetScratch(WorkingTable, 0);
  databaseStamp = StampOfPair(databaseName);
  workingName[0] = '\0';
  SetSaved(1);
  if (rc != 0 || moved.result == SaveResult::Unfinished) {
    // The saved files could not be opened again: the database opens afresh
    // (finishing a replacement left unfinished).
    if (moved.result == SaveResult::Unfinished) ErrorBox(LoadText(IDS_SAVE_UNFINISHED));
    char name[MAX_PATH];
    std::strcpy(name, databaseName);
    CloseWorkingTable();
    EnterNoDatabase();
    OpenDatabase(name);
    return 1;
  }
  StartWorkingCopyOfDatabase();
  return 1;
}

int OpenDatabase(const char *path) {
  // Names that cannot be used are refused before anything is closed or copied.
  char qualified[MAX_PATH], dir[MAX_PATH];
  if (!QualifyPath(path, qualified)) {
    ErrorBox(LoadText(IDS_PATH_TOO_LONG));
    return 0;
  }
  if (!WorkingDirectory(dir)) {
    ErrorBox(LoadText(IDS_TEMP_TOO_LONG));
    return 0;
  }
  // A folder, FIFO or device at a name of the pair is refused before it is
  // opened: copying from a FIFO would wait for ever.
  if (!ChosenPairIsUsable(qualified)) return 0;
  // A save that an earlier run could not finish is finished (or undone)
  // first, so what is copied is one whole pair.
  if (!RecoverDatabase(qualified)) return 0;
  uint64_t pairBytes = 0;
  for (const char *ext : {"dbf", "dbt"}) {
    WIN32_FILE_ATTRIBUTE_DATA about;
    const std::string file = paths::PairFile(qualified, ext);
    if (!GetFileAttributesExA(file.c_str(), GetFileExInfoStandard, &about)) continue;
    const uint64_t bytes = (uint64_t(about.nFileSizeHigh) << 32) | about.nFileSizeLow;
    if (bytes > kMaxTableFileBytes) {
      ErrorBox(LoadText(IDS_DATABASE_TOO_LARGE));
      return 0;
    }
    pairBytes += bytes;
  }
  if (!ChosenDatabaseWillDo(qualified)) return 0;

  if (WorkingTable) {
    if (!savedFlag && WarningBox(LoadText(IDS_UNSAVED_CHANGES)) != IDOK) return 0;
    CloseWorkingTable();
    RemoveWorkingCopy();
  }
  BusyScope busy("Opening\x85", BusyScope::kWhenSlow);
  if (!MakeWorkingName(workingName)) {
    workingName[0] = '\0';
    EnterNoDatabase();
    return 0;
  }
  Trace("Temporary file is %s", workingName);
  std::strcpy(databaseName, qualified);
  Trace("Opening %s", databaseName);
  databaseStamp = StampOfPair(databaseName);
  saveByMoving = pairBytes >= backgroundFrom;
  if (saveByMoving) {
    if (!OpenWhileCopying()) return 0;
    SetPane(0, databaseName);
    WriteRecordCount();
    return 1;
  }
  if (!CopyTableFile(databaseName, workingName, "dbt")) {
    workingName[0] = '\0';
    EnterNoDatabase();
    return 0;
  }
  if (!CopyTableFile(databaseName, workingName, "dbf")) {
    DeleteTableFile(workingName, "dbt");
    workingName[0] = '\0';
    EnterNoDatabase();
    return 0;
  }
  SetSaved(1);
  WorkingTable = TableOpen(&CodeBase, workingName);
  if (WorkingTable) TableSetScratch(WorkingTable, 1);  // a working copy is thrown away after a crash
  if (!WorkingTable) {
    // The copy was read, so the file is there and readable: a copy the
    // engine cannot open as a table is no joke database.
    bool notATable = CodeBase.error_code == e4data || CodeBase.error_code == e4memo;
    ForgetEngineError();
    ErrorBox(LoadText(notATable ? IDS_NOT_JOKE_DATABASE : IDS_CANT_OPEN_FILE));
    RemoveWorkingCopy();
    EnterNoDatabase();
    return 0;
  }
  if (!BindJokeFields(WorkingTable, &Jokes)) {
    TableClose(WorkingTable);
    ForgetEngineError();
    ErrorBox(LoadText(IDS_NOT_JOKE_DATABASE));
    RemoveWorkingCopy();
    EnterNoDatabase();
    return 0;
  }
  BindWorkingText(WorkingTable);
  SetPane(0, databaseName);
  WriteRecordCount();
  return 1;
}

int SaveDatabase() {
  if (!WorkingTable) return 0;
  if (!FinishWorkingCopy()) return 0;
  // Another program's save is not overwritten unasked; on No nothing is
  // written and the working copy stays open and modified (Save As remains).
  if (!MayReplaceDatabase()) return 0;
  // A working copy that could not be written out completely is not copied
  // over the user's database.
  BusyScope busy("Saving\x85", BusyScope::kWhenSlow);
  int written = 0;
  bool ours = false;
  // A large database's Save leaves the memos of deleted jokes (blanked by
  // the Delete) in the memo file while they are a small share of it, as a
  // Delete does: compressing rewrites the whole file.
  if (saveByMoving) {
    bool compressFirst = false;
    if (TableMemoOwed(WorkingTable)) {
      const int waste = TableMemoWastePercent(WorkingTable);
      ForgetEngineError();
      compressFirst = waste < 0 || waste >= kCompressAtWastePercent;
    }
    if (!compressFirst) {
      const int moved = SaveByMoving();
      if (moved >= 0) return moved;
    }
  }
  if (TableMemoOwed(WorkingTable)) {
    // A Delete left the memo file to compress: the saved pair is written
    // compressed in one pass, and the working table stays open as it is.
    bool compressed = true;
    written = WriteBack(databaseName, &ours, &compressed);
    if (ours) databaseStamp = StampOfPair(databaseName);
    if (compressed) {
      if (written) SetSaved(1);
      return written;
    }
    // A memo that cannot be read: saved as it is, as any working copy.
  }
  if (CloseWorkingTable())
    written = WriteBack(databaseName, &ours);
  else
    ErrorBox(LoadText(IDS_CANT_WRITE_FILE));
  // What this Save wrote is no other program's change.
  if (ours) databaseStamp = StampOfPair(databaseName);
  if (!ReopenWorkingCopy(!written)) return written;
  if (written) SetSaved(1);
  return written;
}

int SaveDatabaseAs(const char *path) {
  char target[MAX_PATH];
  if (!QualifyPath(path, target)) {
    ErrorBox(LoadText(IDS_PATH_TOO_LONG));
    return 0;
  }
  if (!WorkingTable) return 0;
  char targetDbf[MAX_PATH];
  std::strcpy(targetDbf, target);
  if (paths::SetPairExtension(targetDbf, "dbf") && SameFile(targetDbf, workingName)) {
    // Writing there would replace the working copy and then delete it.
    ErrorBox(LoadText(IDS_SAVE_OVER_WORKING));
    return 0;
  }
  if (NamesAWorkingCopy(targetDbf)) {
    // The start-up cleanup would offer to remove a database saved there.
    ErrorBox(LoadText(IDS_SAVE_AS_WORKING_NAME));
    return 0;
  }
  if (!ChosenPairIsUsable(target)) return 0;
  if (!FinishWorkingCopy()) return 0;
  // Saved under the open database's own name it is a Save, with its question.
  if (SameFile(targetDbf, databaseName) && !MayReplaceDatabase()) return 0;
  CompressOwedMemos();
  if (!CloseWorkingTable()) {
    ErrorBox(LoadText(IDS_CANT_WRITE_FILE));
    ReopenWorkingCopy(true);
    return 0;
  }
  if (!WriteBack(target)) {
    ReopenWorkingCopy(true);
    return 0;
  }
  // The new database is what was just written; open it through a fresh
  // working copy, as opening any database does.
  paths::SetPairExtension(target, "dbf");
  std::strcpy(databaseName, target);
  RemoveWorkingCopy();
  OpenDatabase(databaseName);
  return 1;
}

int FinishWorkingCopy() {
  if (!WorkingTable) return 1;
  const bool ok = AwaitWorkingCopy();
  if (ok) {
    TableSetWriteHook(WorkingTable, nullptr, nullptr);
    return 1;
  }
  // Told now, or again when it was told before: the caller goes no further.
  copyFailureTold = false;
  TellCopyFailure();
  return 0;
}

void WorkingCopyEnded() {
  if (pendingCopy.Active() && pendingCopy.Finished())
    FinishWorkingCopy();
  else
    TellCopyFailure();
}

bool TellWorkingCopyFailure() {
  if (!copyFailed || copyFailureTold) return false;
  TellCopyFailure();
  return true;
}

bool WorkingCopyPending() {
  return pendingCopy.Active();
}

void SetBackgroundCopyFrom(uint64_t bytes) {
  backgroundFrom = bytes;
}

void CloseDatabase() {
  CloseWorkingTable();
  RemoveWorkingCopy();
}
