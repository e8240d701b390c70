/*
 * Keeps the dictionary name and the personal words in an INI file through the Windows profile
 * functions. Reads and writes take the path from IniPath, so the environment variable redirects
 * both. The writers call EnsureFolder first, since those functions create a missing file but no
 * folder. DictionaryFolder relies on spelledtInstance having been set before.
 */
#include "spelledt/spellini.h"

#include <windows.h>
#include <shlobj.h>

#include <vector>

extern HINSTANCE spelledtInstance;

namespace spell {

namespace {

bool FromEnvironment(std::string *path) {
  char buf[MAX_PATH];
  DWORD n = GetEnvironmentVariableA("SPELLEDT_INI", buf, sizeof buf);
  // For a value too long for the buffer the call returns the size needed, so such a value counts
  // as not set.
  if (n == 0 || n >= sizeof buf) return false;
  *path = buf;
  return true;
}

std::string DefaultFolder() {
  char appData[MAX_PATH];
  DWORD n = GetEnvironmentVariableA("APPDATA", appData, sizeof appData);
  if (n == 0 || n >= sizeof appData) {
    if (SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, appData) != S_OK) return std::string();
  }
  return std::string(appData) + "\\Quipworks";
}

// Creates %APPDATA%\Quipworks before the first write there.
void EnsureFolder() {
  std::string env;
  if (FromEnvironment(&env)) return;
  std::string folder = DefaultFolder();
  if (!folder.empty() && GetFileAttributesA(folder.c_str()) == INVALID_FILE_ATTRIBUTES)
    CreateDirectoryA(folder.c_str(), nullptr);
}

}  // namespace

std::string IniPath() {
  std::string path;
  if (FromEnvironment(&path)) return path;
  std::string folder = DefaultFolder();
  // The file name adds 13 characters and a null: a folder of 246 makes 259, the most MAX_PATH
  // leaves room for.
  if (folder.empty() || folder.size() > MAX_PATH - 14) return "spelledt.ini";
  return folder + "\\spelledt.ini";
}

std::string DictionaryName() {
  char buf[64];
  GetPrivateProfileStringA("Dictionary", "Name", "en_US", buf, sizeof buf, IniPath().c_str());
  return buf;
}

bool WriteDictionaryName(const std::string &name) {
  EnsureFolder();
  return WritePrivateProfileStringA("Dictionary", "Name", name.c_str(), IniPath().c_str()) != 0;
}

void ReadPersonal(WordList *list) {
  // The whole section at once: "key=value\0key=value\0\0".
  std::vector<char> buf(1 << 16);
  std::string path = IniPath();
  for (;;) {
    DWORD n = GetPrivateProfileSectionA("Personal", buf.data(), static_cast<DWORD>(buf.size()), path.c_str());
    // A return of the size minus 2 means the section was cut; the buffer doubles from 64 KB until
    // it fits or reaches 4 MB.
    if (n < buf.size() - 2 || buf.size() >= (1u << 22)) break;
    buf.resize(buf.size() * 2);
  }
  for (const char *p = buf.data(); *p; p += strlen(p) + 1) {
    // Only the value counts, not the key's name; an entry without "=" is skipped.
    const char *eq = strchr(p, '=');
    if (eq) list->Add(eq + 1);
  }
}

bool WritePersonal(const WordList &list) {
  EnsureFolder();
  std::string section;
  int i = 1;
  for (const std::string &w : list.Words()) {
    section += "Word" + std::to_string(i++) + "=" + w;
    section.push_back('\0');
  }
  // This second null ends the section.
  section.push_back('\0');
  // Replaces the section as a whole, so removed words go.
  return WritePrivateProfileSectionA("Personal", section.c_str(), IniPath().c_str()) != 0;
}

std::string DictionaryFolder() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(spelledtInstance, path, sizeof path);
  if (n == 0 || n >= sizeof path) return "dict";
  std::string s(path, n);
  size_t slash = s.find_last_of("\\/");
  return (slash == std::string::npos ? std::string() : s.substr(0, slash + 1)) + "dict";
}

}  // namespace spell
