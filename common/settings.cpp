// The settings file, through the private-profile calls on its full path.
#include "common/settings.h"

#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/paths.h"

namespace {

const char *const kSection = kSettingsSection;
char settingsPath[MAX_PATH];

// The folder of the default settings file, %APPDATA%\Quipworks; "" when it
// cannot be found or is too long.
bool DefaultFolder(char *out) {
  char appData[MAX_PATH];
  DWORD n = GetEnvironmentVariableA("APPDATA", appData, sizeof appData);
  if (n == 0 || n >= sizeof appData) {
    if (SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, appData) != S_OK) return false;
  }
  int len = std::snprintf(out, MAX_PATH, "%s\\Quipworks", appData);
  return len > 0 && len < MAX_PATH - 11;  // room for "\qwdesk.ini"
}

bool UsesDefaultLocation() {
  char value[2];
  DWORD n = GetEnvironmentVariableA("QWDESK_INI", value, sizeof value);
  return n == 0;
}

// Creates %APPDATA%\Quipworks before the first write there.
void EnsureFolder() {
  if (!UsesDefaultLocation()) return;
  char folder[MAX_PATH];
  if (DefaultFolder(folder) && !paths::FileExists(folder)) CreateDirectoryA(folder, nullptr);
}

std::string NumberedName(const SettingKey &key, int n) {
  return std::string(key.name) + std::to_string(n);
}

// A setting WriteSettingIntLater kept back: its name, value and file.
struct Pending {
  bool kept = false;
  std::string name, value, path;
} pending;

// The kept-back value of name in the file named now, or null.
const std::string *Kept(const char *name) {
  return pending.kept && pending.name == name && pending.path == SettingsPath() ? &pending.value : nullptr;
}

std::string Read(const char *name, const char *def) {
  if (const std::string *kept = Kept(name)) return *kept;
  char value[1024];
  GetPrivateProfileStringA(kSection, name, def, value, sizeof value, SettingsPath());
  return value;
}

int Write(const char *name, const char *value) {
  FlushSettings();
  EnsureFolder();
  return WritePrivateProfileStringA(kSection, name, value, SettingsPath()) ? 1 : 0;
}

}  // namespace

const char *SettingsPath() {
  DWORD n = GetEnvironmentVariableA("QWDESK_INI", settingsPath, sizeof settingsPath);
  if (n > 0 && n < sizeof settingsPath) return settingsPath;
  char folder[MAX_PATH];
  if (n == 0 && DefaultFolder(folder)) {
    std::snprintf(settingsPath, sizeof settingsPath, "%s\\qwdesk.ini", folder);
    return settingsPath;
  }
  // No usable location: a name the profile calls resolve in the Windows folder.
  std::strcpy(settingsPath, "qwdesk.ini");
  return settingsPath;
}

void WriteSettingIntLater(const SettingKey &key, int value) {
  const std::string path = SettingsPath();
  if (pending.kept && (pending.name != key.name || pending.path != path)) FlushSettings();
  pending.kept = true;
  pending.name = key.name;
  pending.value = std::to_string(value);
  pending.path = path;
}

int FlushSettings() {
  if (!pending.kept) return 1;
  pending.kept = false;
  EnsureFolder();
  return WritePrivateProfileStringA(kSection, pending.name.c_str(), pending.value.c_str(), pending.path.c_str())
             ? 1
             : 0;
}

int ReadSettingInt(const SettingKey &key) {
  if (const std::string *kept = Kept(key.name)) return std::atoi(kept->c_str());
  const int def = std::atoi(key.def);
  return static_cast<int>(GetPrivateProfileIntA(kSection, key.name, def, SettingsPath()));
}

std::string ReadSetting(const SettingKey &key) {
  return Read(key.name, key.def);
}

bool SettingPresent(const SettingKey &key) {
  // No value the file can hold reads back as this: it has a line break.
  static const char kAbsent[] = "\n(absent)\n";
  return Read(key.name, kAbsent) != kAbsent;
}

int WriteSetting(const SettingKey &key, const char *value) {
  return Write(key.name, value);
}

int WriteSettingInt(const SettingKey &key, int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  return Write(key.name, text);
}

std::string ReadSetting(const SettingKey &key, int n) {
  return Read(NumberedName(key, n).c_str(), key.def);
}

int WriteSetting(const SettingKey &key, int n, const char *value) {
  return Write(NumberedName(key, n).c_str(), value);
}
