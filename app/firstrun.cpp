#include "app/firstrun.h"

#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <cstring>

#include "app/mainwnd.h"
#include "common/common.h"
#include "common/paths.h"
#include "common/settings.h"
#include "resources/qwdesk_res.h"

namespace {

// The names the copy may take in the user's folder: jokes, jokes2 ... jokes9.
constexpr int kCopyNames = 9;

std::string CopyBase(const std::string &folder, int n) {
  return folder + "\\jokes" + (n == 1 ? std::string() : std::to_string(n));
}

bool IsFolder(const std::string &path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool Exists(const std::string &path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Copies `from` to `to` through a file of its own beside `to`, renamed into
// place only when the copy is complete and only while nothing has that name:
// a kill leaves at most a stray temporary file, never a half file under the
// final name, and nothing already there is replaced.
bool CopyWithoutReplacing(const std::string &from, const std::string &to, const std::string &folder) {
  char temp[MAX_PATH];
  if (!GetTempFileNameA(folder.c_str(), "qwc", 0, temp)) return false;  // creates it, exclusively
  bool ok = CopyFileA(from.c_str(), temp, FALSE) &&
            MoveFileExA(temp, to.c_str(), MOVEFILE_WRITE_THROUGH);  // no MOVEFILE_REPLACE_EXISTING
  if (!ok) DeleteFileA(temp);
  return ok;
}

void TellCopyFailed(const std::string &folder) {
  char text[MAX_PATH + 300];
  std::snprintf(text, sizeof text, LoadText(IDS_CANT_COPY_SAMPLE), folder.c_str());
  ErrorBox(text);
}

}  // namespace

bool UserDatabaseFolder(std::string *out) {
  char base[MAX_PATH];
  DWORD n = GetEnvironmentVariableA("QWDESK_DOCUMENTS", base, sizeof base);
  if (n >= sizeof base) return false;
  if (n == 0 && SHGetFolderPathA(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, 0, base) != S_OK)
    return false;
  std::string folder = std::string(base) + "\\Quipworks";
  // Room for "\jokes9.dbf" and for the temporary names beside it.
  if (folder.size() + 16 >= MAX_PATH) return false;
  *out = folder;
  return true;
}

FirstRun CopySampleOnFirstRun() {
  char sample[MAX_PATH];
  if (!ProgramFolderFile("sample\\jokes.dbf", sample)) return FirstRun::NoSample;
  return CopySampleOnFirstRun(sample, nullptr);
}

FirstRun CopySampleOnFirstRun(const std::string &sampleDbf, std::string *database) {
  if (paths::FileExists(SettingsPath())) {
    // Settings of an earlier version may name the sample in the program's
    // folder; they are moved on to the user's copy.  Any other choice stays.
    if (lstrcmpiA(ReadSetting(Key::OptDefDB).c_str(), sampleDbf.c_str()) != 0) return FirstRun::NotFirst;
  }
  const std::string sampleDbt = paths::PairFile(sampleDbf, "dbt");
  if (!paths::FileExists(sampleDbf.c_str()) || !paths::FileExists(sampleDbt.c_str())) return FirstRun::NoSample;

  std::string folder;
  if (!UserDatabaseFolder(&folder)) {
    TellCopyFailed("Documents\\Quipworks");
    return FirstRun::Failed;
  }
  // The Documents folder itself may be missing too (a fresh profile, or the
  // folder QWDESK_DOCUMENTS names).
  const std::string documents = folder.substr(0, folder.size() - std::strlen("\\Quipworks"));
  if (!IsFolder(documents)) CreateDirectoryA(documents.c_str(), nullptr);
  if (!IsFolder(folder) && !CreateDirectoryA(folder.c_str(), nullptr) && !IsFolder(folder)) {
    TellCopyFailed(folder);
    return FirstRun::Failed;
  }

  for (int n = 1; n <= kCopyNames; ++n) {
    const std::string base = CopyBase(folder, n), dbf = base + ".dbf", dbt = base + ".dbt";
    const bool hasDbf = Exists(dbf), hasDbt = Exists(dbt);
    FirstRun result = FirstRun::Reused;
    if (hasDbf != hasDbt) continue;  // half a pair, someone's: left alone
    if (!hasDbf) {
      // The memo file first: a kill between the two leaves a lone .dbt,
      // which the next run leaves alone, never a .dbf without its memo.
      if (!CopyWithoutReplacing(sampleDbt, dbt, folder)) {
        TellCopyFailed(folder);
        return FirstRun::Failed;
      }
      if (!CopyWithoutReplacing(sampleDbf, dbf, folder)) {
        // The memo file just put there is this copy's own: it goes, so the
        // next run copies under this name again.
        DeleteFileA(dbt.c_str());
        TellCopyFailed(folder);
        return FirstRun::Failed;
      }
      result = FirstRun::Copied;
    }
    if (WriteSetting(Key::OptDefDB, dbf.c_str()) != 1) {
      TellCopyFailed(folder);
      return FirstRun::Failed;
    }
    if (database) *database = dbf;
    return result;
  }
  TellCopyFailed(folder);
  return FirstRun::Failed;
}

bool DefaultDatabaseIsThere(const std::string &path) {
  // The files the open copies: the name with "dbf" and "dbt" written over
  // its last three characters.
  const std::string table = paths::PairFile(path, "dbf"), memo = paths::PairFile(path, "dbt");
  const char *missing = !paths::FileExists(table.c_str()) ? table.c_str()
                        : !paths::FileExists(memo.c_str()) ? memo.c_str()
                                                           : nullptr;
  if (!missing) return true;
  char text[MAX_PATH + 300];
  std::snprintf(text, sizeof text, LoadText(IDS_DEFAULT_DB_MISSING), missing);
  ErrorBox(text);
  return false;
}
