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

std::string Read(const char *name, const char *def) {
  char value[1024];
  GetPrivateProfileStringA(kSection, name, def, value, sizeof value, SettingsPath());
  return value;
}

int Write(const char *name, const char *value) {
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

int ReadSettingInt(const SettingKey &key) {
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
