// The type-name table, loaded from and written to the settings file.
#include "jokedb/typenames.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/settings.h"

// Each pointer refers to the string in names with the same index, so it stays valid only until the
// next load or free. AddTypeName and RenameTypeName both reload, so callers must fetch names again
// after either.
const char *TypeNameTable[MaxTypes] = {};
int nTypes = 0;

namespace {

// Storage of each name; TypeNameTable[i] points into names[i] when it has one.
std::string names[MaxTypes];

static_assert(kMaxTypeNames == MaxTypeEntries, "one limit of type names");

void WriteDefaults() {
  WriteSettingInt(Key::NumTypes, kBuiltInTypeCount);
  for (int i = 0; i < kBuiltInTypeCount; ++i)
    WriteSetting(Key::TypeN, i, i < kBuiltInNamedTypes ? kBuiltInTypeNames[i] : "Reserved");
}

}  // namespace

void FreeTypeNames() {
  for (int i = 0; i < MaxTypes; ++i) {
    TypeNameTable[i] = nullptr;
    names[i].clear();
    names[i].shrink_to_fit();
  }
  nTypes = 0;
}

void LoadTypeNames() {
  // Clearing first keeps names at or above a smaller new count, or at entries now empty, from
  // surviving the reload.
  if (nTypes > 0) FreeTypeNames();
  int count = ReadSettingInt(Key::NumTypes);
  if (count == -1) {
    WriteDefaults();
    count = kBuiltInTypeCount;
  }
  if (count < 0) count = 0;
  if (count > MaxTypeEntries) count = MaxTypeEntries;  // the table holds 1023 at most
  for (int i = 0; i < count; ++i) {
    std::string value = ReadSetting(Key::TypeN, i);
    if (value.size() > 255) value.resize(255);
    // An empty entry keeps its null pointer but still counts in nTypes, so later types keep their
    // numbers.
    if (value.empty()) continue;
    names[i] = value;
    TypeNameTable[i] = names[i].c_str();
  }
  nTypes = count;
}

const char *TypeName(int n) {
  if (n >= 0 && n < nTypes && TypeNameTable[n]) return TypeNameTable[n];
  return "Unknown";
}

int FindTypeByName(const char *name, bool skipReserved) {
  if (!name) return -1;
  for (int i = 0; i < nTypes; ++i) {
    const char *entry = TypeNameTable[i];
    if (!entry) continue;
    if (skipReserved && std::strcmp(entry, "Reserved") == 0) continue;
    if (std::strcmp(entry, name) == 0) return i;
  }
  return -1;
}

int AddTypeName(const char *text) {
  if (!text || !*text) return -1;
  // Stops at the first gap, or at nTypes if there is none. With 25 types and entry 7 empty, j is 7
  // and NumTypes stays 25; with no gap, j is 25 and NumTypes becomes 26.
  int j = 0;
  while (j < nTypes && TypeNameTable[j]) ++j;
  if (j >= MaxTypeEntries) return -1;  // every one of the 1023 entries is named
  WriteSetting(Key::TypeN, j, text);
  if (j == nTypes) WriteSettingInt(Key::NumTypes, nTypes + 1);
  LoadTypeNames();
  return j;
}

int RenameTypeName(const char *oldName, const char *newName) {
  // Reserved entries are not skipped here, so renaming "Reserved" changes the lowest-numbered one.
  int j = FindTypeByName(oldName);
  if (j < 0 || !newName) return -1;
  WriteSetting(Key::TypeN, j, newName);
  LoadTypeNames();
  return j;
}
