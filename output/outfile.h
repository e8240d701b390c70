// Output to File: a joke text written to a plain text file, folded at the
// output width ("LineLen").
#pragma once

#include <windows.h>

#include <cstdint>

// The output width: "LineLen" of the settings (default 60) as an unsigned
// 16-bit number, so a stored negative value means no folding.
uint16_t OutputWidth();

// Command 134 of the joke editor and display: asks for a file (asking
// before overwriting an existing one) and writes `text` (the text of the
// dialog's joke text control) folded at the output width.  The file is
// written under a temporary name beside it and only then replaces the old
// one, so a failed write leaves it as it was; failures are reported.  True
// when the file was written.
bool OutputToFile(HWND owner, const char *text);

// Writes `length` characters of `text` folded at `width` to `file`.  False
// when a write failed or was short.
bool WriteFoldedText(HANDLE file, const char *text, int32_t length, uint16_t width);

// Tests: the n-th write (1-based, counted from now on) of WriteFoldedText
// fails as if the disk were full.  0 turns the fault off.
void SetOutputWriteFault(int failAt);
