// The type-name table: names of joke types 0 ... nTypes-1, kept in the
// settings file ("NumTypes", "Type0" ...) and loaded into memory.
#pragma once

enum { MaxTypes = 1024, MaxTypeEntries = 1023 };

// names[i] is the name of type i, or null when the entry has no name.
extern const char *TypeNameTable[MaxTypes];
extern int nTypes;  // 0 ... 1023

// (Re)loads the table from the settings file; writes the 25 defaults when
// "NumTypes" is missing.  A NumTypes of 1024 or more is clamped to 1023.
void LoadTypeNames();
// Frees every entry; nTypes := 0.
void FreeTypeNames();
// Name of type n, or "Unknown" for a number without a name.
const char *TypeName(int n);
// First entry below nTypes whose name equals `name` exactly (case-sensitive);
// entries without a name (and, when asked, "Reserved" ones) are skipped.
// -1 when none.
int FindTypeByName(const char *name, bool skipReserved = false);
// Writes the name into the first entry without a name, or a new entry at
// nTypes (NumTypes grows by one), then reloads.  Returns the type number, or
// -1 when the table is full or the text is empty.  Callers refuse duplicates.
int AddTypeName(const char *text);
// Renames the first entry named `oldName`, then reloads.  Returns its number,
// or -1 when no entry has that name.
int RenameTypeName(const char *oldName, const char *newName);
