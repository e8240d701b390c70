// Every key of the program's section "QWDESK" in its settings file, with
// its kind and its default, declared once.  Code reads and writes settings
// only through these (common/settings.h).  Portable: the table is checked by
// native tests.
#pragma once

enum class SettingKind { Int, Text };

// The section of the settings file that holds the keys.
inline constexpr const char *kSettingsSection = "QWDESK";

// The type-name table: at most 1023 entries; the first load writes 25, the
// eight named below and "Reserved" for the rest.
inline constexpr int kMaxTypeNames = 1023;
inline constexpr int kBuiltInTypeCount = 25;
inline constexpr int kBuiltInNamedTypes = 8;
inline constexpr const char *kBuiltInTypeNames[kBuiltInNamedTypes] = {
    "Knock Knock", "Limerick", "List", "Other", "Pun", "Ques & Ans", "Quote", "Story"};

struct SettingKey {
  const char *name;
  SettingKind kind;
  const char *def;  // the default as the text the file would hold
};

namespace Key {
// Placement of the main window, in screen coordinates.
inline constexpr SettingKey AppLeft{"APPLEFT", SettingKind::Int, "10"};
inline constexpr SettingKey AppTop{"APPTOP", SettingKind::Int, "10"};
inline constexpr SettingKey AppWidth{"APPWIDTH", SettingKind::Int, "500"};
inline constexpr SettingKey AppHeight{"APPHEIGHT", SettingKind::Int, "300"};
// The sort column as its header command: 109 number, 110 type, 111 title.
inline constexpr SettingKey Sort{"Sort", SettingKind::Int, "109"};
// Start-up options: the default database, one joke at start-up ("1"), the
// minutes between timed jokes ("0" off).
inline constexpr SettingKey OptDefDB{"OptDefDB", SettingKind::Text, ""};
inline constexpr SettingKey OptGenRand{"OptGenRand", SettingKind::Text, "0"};
inline constexpr SettingKey OptAutoRand{"OptAutoRand", SettingKind::Text, "0"};
// Output: the width jokes are folded at.
inline constexpr SettingKey LineLen{"LineLen", SettingKind::Int, "60"};
// The type-name table: its length (-1: not written yet, so the built-in
// names are written on the first load) and the names "Type0", "Type1" ...
inline constexpr SettingKey NumTypes{"NumTypes", SettingKind::Int, "-1"};
inline constexpr SettingKey TypeN{"Type", SettingKind::Text, "Undefined"};
// Placement of the joke display.
inline constexpr SettingKey DispLeft{"DISPLEFT", SettingKind::Int, "10"};
inline constexpr SettingKey DispTop{"DISPTOP", SettingKind::Int, "10"};
inline constexpr SettingKey DispWidth{"DISPWIDTH", SettingKind::Int, "512"};
inline constexpr SettingKey DispHeight{"DISPHEIGHT", SettingKind::Int, "300"};
}  // namespace Key

inline constexpr const SettingKey *kAllSettingKeys[] = {
    &Key::AppLeft,  &Key::AppTop,     &Key::AppWidth,    &Key::AppHeight, &Key::Sort,
    &Key::OptDefDB, &Key::OptGenRand, &Key::OptAutoRand, &Key::LineLen,   &Key::NumTypes,
    &Key::TypeN,    &Key::DispLeft,   &Key::DispTop,     &Key::DispWidth, &Key::DispHeight,
};
