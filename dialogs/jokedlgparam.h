// How the main window tells a joke dialog which joke to open.
//
// The creation parameter (the lParam of WM_INITDIALOG) is 0 for a new joke
// (editor) or a random joke (display).  Otherwise it is the address of a
// JokeDlgParam that stays valid while WM_INITDIALOG runs (CreateDialogParam
// sends it before returning).  The record carries the whole 32-bit number,
// so jokes above 65535 open as themselves; the tag guards against a stray
// parameter that is not such a record.
#pragma once

#include <cstdint>

constexpr uint32_t kJokeDlgParamTag = 160;

struct JokeDlgParam {
  uint32_t tag;    // kJokeDlgParamTag
  int32_t number;  // the joke to open
};

inline JokeDlgParam MakeJokeDlgParam(int32_t number) {
  return {kJokeDlgParamTag, number};
}

// The creation parameter for a given joke, or 0 for a new or random joke.
inline intptr_t JokeDlgLParam(const JokeDlgParam *param) {
  return reinterpret_cast<intptr_t>(param);
}

// True when lParam names a joke; *number then holds it.
inline bool JokeDlgParamNumber(intptr_t lParam, int32_t *number) {
  if (lParam == 0) return false;
  const JokeDlgParam *p = reinterpret_cast<const JokeDlgParam *>(lParam);
  if (p->tag != kJokeDlgParamTag) return false;
  *number = p->number;
  return true;
}
