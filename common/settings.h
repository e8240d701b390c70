// The program's settings file: %APPDATA%\Quipworks\qwdesk.ini (the folder
// is created when first written), or the file named by the environment
// variable QWDESK_INI when it is set.  Read and written with the private
// profile calls on the full path, in the program's section "QWDESK"; the
// keys and their defaults are those of common/setting_keys.h.
#pragma once

#include <string>

#include "common/setting_keys.h"

// Full path of the settings file, worked out anew on each call (so a test
// may change QWDESK_INI).  Valid until the next call.
const char *SettingsPath();

// The value, or the key's default when the file does not hold it.  A
// number is read as GetPrivateProfileInt reads it (text that does not begin
// with one reads as 0).
int ReadSettingInt(const SettingKey &key);
std::string ReadSetting(const SettingKey &key);
// True when the file holds the key (its value may be empty).
bool SettingPresent(const SettingKey &key);
// Returns 1 written, 0 failed.
int WriteSetting(const SettingKey &key, const char *value);
int WriteSettingInt(const SettingKey &key, int value);
// The same, written a moment later by FlushSettings: the profile calls
// rewrite the whole file, which a disk busy with a large write (a working
// copy going to the disk) can hold up for most of a second.  Until then it
// is kept here: reading it back (through this module) gives the kept value,
// and any other write of the settings writes it first.  The file named by
// SettingsPath now is the one written.
void WriteSettingIntLater(const SettingKey &key, int value);
// Writes a setting kept back by WriteSettingIntLater.  1 when it was
// written or none was kept, 0 when the write failed.
int FlushSettings();

// Numbered keys: the key's name followed by n ("Type0", "Type1" ...).
std::string ReadSetting(const SettingKey &key, int n);
int WriteSetting(const SettingKey &key, int n, const char *value);
