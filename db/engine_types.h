// The engine's error codes and the row of a table layout: what the file
// layers below the engine share with its callers.
//
// Portable C++: no windows.h here.
#pragma once

#include <cstdint>

// Error codes stored in EngineContext::error_code.
enum EngineError {
  e4ok = 0,
  e4open = -10,     // file cannot be opened
  e4create = -20,   // file cannot be created
  e4read = -30,     // read failed
  e4write = -40,    // write failed
  e4data = -50,     // file is not a (valid) table
  e4memo = -60,     // memo file missing or damaged
  e4field = -70,    // unknown field name
  e4expr = -80,     // malformed expression
  e4type = -85,     // type mismatch in an expression
  e4memory = -90,   // out of memory
  e4param = -100,   // bad parameter (null handle, bad value)
  e4value = -105,   // a value the table cannot store (0x1A in a dBASE III memo)
  e4record = -110,  // no current record / record out of range
  e4changed = -120,  // another program cut the file shorter while it was read
  e4stopped = -130,  // stopped by the caller's progress function
};

// One row of a table layout handed to TableCreate; the list ends with a row
// whose name is null.
struct FieldDescriptor {
  const char *name;
  int16_t type;  // 'N', 'C', 'M' (also 'D', 'L', 'F' when reading)
  int16_t length;
  int16_t decimals;
};
