// The engine steps that add a joke to a table, shared by export, append and
// text import: starting the new record, storing its two memo fields and
// appending it.  The program takes the engine's own steps; tests install a
// replacement that passes them on and fails a chosen one, as a full disk
// would.  Portable.
#pragma once

#include "common/scoped.h"
#include "db/engine.h"

struct AddSteps {
  virtual ~AddSteps() = default;
  // TableAppendStart.  0 started.
  virtual int AppendStart(TableHandle *table, int useMemoEntries);
  // MemoAssign.  0 stored.
  virtual int AssignMemo(FieldHandle *field, const char *text);
  // TableAppend.  0 appended.
  virtual int Append(TableHandle *table);
};

// The steps in use: the installed replacement, else the engine's.
AddSteps &CurrentAddSteps();

// Null: the engine's own steps.  Returns the previous replacement.
AddSteps *SetAddSteps(AddSteps *steps);

// Installs a replacement for the lifetime of the object.
using ScopedAddSteps = ScopedInstall<AddSteps, SetAddSteps>;
