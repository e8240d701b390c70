// The settings file, through the private-profile calls on its full path.
#include "common/settings.h"

#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <cstring>

namespace {

const char kSection[] = "QWDESK";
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
  if (DefaultFolder(folder) && GetFileAttributesA(folder) == INVALID_FILE_ATTRIBUTES)
    CreateDirectoryA(folder, nullptr);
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

int GetSectionInt(const char *section, const char *key, int def) {
  return static_cast<int>(GetPrivateProfileIntA(section, key, def, SettingsPath()));
}

std::string GetSectionString(const char *section, const char *key, const char *def) {
  char value[1024];
  GetPrivateProfileStringA(section, key, def ? def : "", value, sizeof value, SettingsPath());
  return value;
}

int WriteSectionString(const char *section, const char *key, const char *value) {
  EnsureFolder();
  return WritePrivateProfileStringA(section, key, value, SettingsPath()) ? 1 : 0;
}

int GetSettingInt(const char *key, int def) {
  return GetSectionInt(kSection, key, def);
}

std::string GetSettingString(const char *key, const char *def) {
  return GetSectionString(kSection, key, def);
}

int WriteSetting(const char *key, const char *value) {
  return WriteSectionString(kSection, key, value);
}

int WriteSettingInt(const char *key, int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  return WriteSetting(key, text);
}
