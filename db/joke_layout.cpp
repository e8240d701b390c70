/*
 * Recognises a joke table by its shape, then resolves its columns to handles. BindJokeFields runs
 * CheckLayout first and looks names up only if that passes; both report through the optional trace
 * hook.
 */
#include "db/joke_layout.h"

#include <cstdio>

const FieldDescriptor JokeLayout[7] = {
    {"NUMB", 'N', 10, 0}, {"TYPE", 'N', 4, 0},  {"SUBJ", 'N', 4, 0}, {"TITL", 'C', 254, 0},
    {"TEXT", 'M', 10, 0}, {"MEMO", 'M', 10, 0}, {nullptr, 0, 0, 0},
};

void (*JokeLayoutTrace)(const char *text) = nullptr;

namespace {
// The texts take an int (%d) or an unsigned (%u), so the value goes as one.
void Trace(const char *fmt, int value) {
  if (!JokeLayoutTrace) return;
  char buf[64];
  // Output longer than 63 characters is cut, still null-terminated.
  std::snprintf(buf, sizeof buf, fmt, value);
  JokeLayoutTrace(buf);
}

void Trace(const char *fmt, unsigned value) {
  if (!JokeLayoutTrace) return;
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, value);
  JokeLayoutTrace(buf);
}
}  // namespace

int CheckLayout(TableHandle *t) {
  if (!t) return 0;
  if (TableFieldCount(t) != 6) return 0;
  int32_t width = TableRecordWidth(t);
  Trace("record width is %d", static_cast<int>(width));
  // 293 is the layout above: one deletion-flag byte plus 10+4+4+254+10+10.
  return width == 293 || width == 294 || width == 119 ? 1 : 0;
}

int BindJokeFields(TableHandle *t, JokeFields *out) {
  if (!out) return 0;
  *out = JokeFields{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  // A null t yields 0 here, so it is refused before any lookup.
  unsigned dbver = static_cast<unsigned>(CheckLayout(t));
  Trace("DB version = %u", dbver);
  if (dbver == 0) return 0;
  JokeFields f{};
  // Same order as names below; the loop pairs them by index.
  FieldHandle **slots[6] = {&f.numb, &f.type, &f.subj, &f.titl, &f.text, &f.memo};
  static const char *const names[6] = {"NUMB", "TYPE", "SUBJ", "TITL", "TEXT", "MEMO"};
  for (int i = 0; i < 6; ++i) {
    *slots[i] = TableFieldByName(t, names[i]);
    // Handles collect in f, so one missing name leaves *out all null, not half bound.
    if (!*slots[i]) return 0;
  }
  *out = f;
  return 1;
}

// No field count is passed, so JokeLayout's null row must stay last.
TableHandle *CreateJokeTable(EngineContext *ctx, const char *path) {
  return TableCreate(ctx, path, JokeLayout, nullptr);
}
