// The program's settings file: %APPDATA%\Quipworks\qwdesk.ini (the folder
// is created when first written), or the file named by the environment
// variable QWDESK_INI when it is set.  Read and written with the private
// profile calls on the full path; the program's own section is "QWDESK".
#pragma once

#include <string>

// Full path of the settings file, worked out anew on each call (so a test
// may change QWDESK_INI).  Valid until the next call.
const char *SettingsPath();

int GetSettingInt(const char *key, int def);
std::string GetSettingString(const char *key, const char *def);
// Returns 1 written, 0 failed.
int WriteSetting(const char *key, const char *value);
int WriteSettingInt(const char *key, int value);

// The same in any section of the settings file.
int GetSectionInt(const char *section, const char *key, int def);
std::string GetSectionString(const char *section, const char *key, const char *def);
int WriteSectionString(const char *section, const char *key, const char *value);
