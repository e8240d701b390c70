// The joke table: its six fields, the test that an opened table has them,
// binding them by name, and creating an empty joke table.
#pragma once

#include <cstdint>
#include <string>

#include "db/engine.h"

// NUMB N10, TYPE N4, SUBJ N4, TITL C254, TEXT M10, MEMO M10, then the
// terminator row {nullptr, 0, 0, 0}.
extern const FieldDescriptor JokeLayout[7];

struct JokeFields {
  FieldHandle *numb, *type, *subj, *titl, *text, *memo;
};

struct JokeRecord {
  int32_t numb;
  int16_t type;
  int16_t subj;
  std::string titl, text, memo;
};

// 1 when the table looks like a joke table (six fields and a record width of
// 293, 294 or 119), 0 otherwise.
int CheckLayout(TableHandle *t);
// Binds the six fields by name; 1 bound, 0 refused (out is then cleared).
int BindJokeFields(TableHandle *t, JokeFields *out);
// Creates an empty joke table (.dbf and .dbt), left open; null on failure
// with the context's error_code set.
TableHandle *CreateJokeTable(EngineContext *ctx, const char *path);

// Where the layout test reports what it looked at (an empty hook unless set).
extern void (*JokeLayoutTrace)(const char *text);
