// Output to File: a joke text written to a plain text file, folded at the
// output width ("LineLen").
#pragma once

#include <windows.h>

#include <cstdint>

#include "common/scoped.h"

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

// The file operations of Output to File.  The program uses the system's;
// tests install a replacement that passes them on and fails a chosen one,
// as a full disk or a vanished folder would.
struct OutputFileIo {
  virtual ~OutputFileIo() = default;
  // A piece of the folded text (WriteFile).  True when all of it was written.
  virtual bool Write(HANDLE file, const void *data, DWORD count);
  // FlushFileBuffers.  True flushed.
  virtual bool Flush(HANDLE file);
  // CloseHandle.  True closed.
  virtual bool Close(HANDLE file);
  // Moves the written temporary file over `target` (MoveFileEx, replacing
  // an existing file, written through).  True moved.
  virtual bool Replace(const char *temporary, const char *target);
};

// Null: the system's operations.  Returns the previous replacement.
OutputFileIo *SetOutputFileIo(OutputFileIo *io);

// Installs a replacement for the lifetime of the object.
using ScopedOutputFileIo = ScopedInstall<OutputFileIo, SetOutputFileIo>;
