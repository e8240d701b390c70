/*
 * Forwards the steps of adding a joke to the engine through one replaceable pointer, which is
 * never null.
 */
#include "output/addsteps.h"

namespace {

AddSteps engineSteps;
AddSteps *steps = &engineSteps;

}  // namespace

int AddSteps::AppendStart(TableHandle *table, int useMemoEntries) {
  return TableAppendStart(table, useMemoEntries);
}

int AddSteps::AssignMemo(FieldHandle *field, const char *text) {
  return MemoAssign(field, text);
}

int AddSteps::Append(TableHandle *table) {
  return TableAppend(table);
}

AddSteps &CurrentAddSteps() {
  return *steps;
}

AddSteps *SetAddSteps(AddSteps *replacement) {
  // The engine's own steps come back as null, so passing the result to SetAddSteps again restores
  // them.
  AddSteps *previous = steps == &engineSteps ? nullptr : steps;
  steps = replacement ? replacement : &engineSteps;
  return previous;
}
