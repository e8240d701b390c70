/*
 * Writes a joke text to a file the user picks, folded at the output width. FoldPieces cuts the
 * text and hands each piece to WritePiece, which writes through the shared io object. OutputToFile
 * then flushes, closes and moves the finished temporary file over the target, in that order.
 * Because those steps go through io, SetOutputFileIo can substitute another implementation for
 * them.
 */
#include "output/outfile.h"

#include <commdlg.h>

#include <cstring>
#include <string>

#include "common/common.h"
#include "common/prompts.h"
#include "common/settings.h"
#include "common/win.h"
#include "jokedb/workingcopy.h"
#include "output/fold.h"
#include "resources/output_res.h"

namespace {

const char kTextFilter[] = "Text (*.txt)\0*.txt\0All Files (*.*)\0*.*\0";

OutputFileIo systemIo;
OutputFileIo *io = &systemIo;

struct WriteTarget {
  HANDLE file;
};

bool WriteBytes(HANDLE file, const char *data, DWORD count) {
  // An empty write succeeds without reaching io.
  if (count == 0) return true;
  return io->Write(file, data, count);
}

bool WritePiece(void *context, const char *piece, uint32_t length, bool lineFeed) {
  HANDLE file = static_cast<WriteTarget *>(context)->file;
  if (!WriteBytes(file, piece, length)) return false;
  // A false result makes FoldPieces stop, so nothing more is written after a failure.
  return !lineFeed || WriteBytes(file, "\n", 1);
}

// The folder part of `path` with its trailing separator ("" for a bare name).
std::string FolderOf(const std::string &path) {
  // The colon counts as a separator too: "C:a.txt" gives "C:", the current folder of that drive.
  size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

}  // namespace

uint16_t OutputWidth() {
  // The cast wraps a negative setting: -1 becomes 65535.
  return static_cast<uint16_t>(ReadSettingInt(Key::LineLen));
}

bool OutputFileIo::Write(HANDLE file, const void *data, DWORD count) {
  DWORD written = 0;
  // WriteFile can succeed with fewer bytes than asked for; that counts as a failure.
  return WriteFile(file, data, count, &written, nullptr) && written == count;
}

bool OutputFileIo::Flush(HANDLE file) {
  return FlushFileBuffers(file) != FALSE;
}

bool OutputFileIo::Close(HANDLE file) {
  return CloseHandle(file) != FALSE;
}

bool OutputFileIo::Replace(const char *temporary, const char *target) {
  return MoveFileExA(temporary, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}

OutputFileIo *SetOutputFileIo(OutputFileIo *replacement) {
  // The built-in object is reported as null, so handing the result back later restores it. The
  // replacement is not copied and must outlive its use.
  OutputFileIo *previous = io == &systemIo ? nullptr : io;
  io = replacement ? replacement : &systemIo;
  return previous;
}

bool WriteFoldedText(HANDLE file, const char *text, int32_t length, uint16_t width) {
  WriteTarget target = {file};
  return FoldPieces(text, length, width, WritePiece, &target);
}

bool OutputToFile(HWND owner, const char *text) {
  std::string caption = LoadText(IDS_OUTPUT_TITLE), path;
  // OFN_FILEMUSTEXIST is left out so that a new name can be typed.
  FileChoice choice = ChooseFile(owner, FileDialogKind::Open, caption.c_str(), kTextFilter,
                                 OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOREADONLYRETURN, &path);
  if (choice == FileChoice::TooLong) ErrorBox(LoadText(IDS_OUT_TOO_LONG));
  if (choice != FileChoice::Chosen) return false;
  // A folder, FIFO or device at the name is refused, not asked about.
  if (!ChosenFileIsUsable(path.c_str())) return false;

  if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
    std::string question = LoadText(IDS_OVERWRITE_FILE);
    // Asked on behalf of the dialog whose text is written.
    if (OwnedMessageBox(BoxOwnerWindow(), nullptr, question.c_str(), LoadText(IDS_WARNING_CAPTION),
                        MB_YESNO) != IDYES)
      return false;
  }

  // Written beside the target under a temporary name, then moved over it:
  // a failure at any step leaves the old file whole.
  std::string folder = FolderOf(path);
  char temp[MAX_PATH];
  // The zero argument makes the call create the file to reserve its name, so each failure below
  // has to delete it. An empty folder becomes ".", the current one.
  if (GetTempFileNameA(folder.empty() ? "." : folder.c_str(), "qwo", 0, temp) == 0) {
    ErrorBox(LoadText(IDS_OUT_CANT_CREATE));
    return false;
  }
  HANDLE out = CreateFileA(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) {
    DeleteFileA(temp);
    ErrorBox(LoadText(IDS_OUT_CANT_CREATE));
    return false;
  }

  // A null text is treated as empty and gives an empty file.
  int32_t length = static_cast<int32_t>(text ? std::strlen(text) : 0);
  Trace("Allocating %d bytes", length + 1);
  bool written = WriteFoldedText(out, text ? text : "", length, OutputWidth());
  // The call stands before "&& written" so that it runs even after a failed write. The same order
  // below makes sure the handle is closed, since a file opened without sharing could not be
  // deleted while open.
  written = io->Flush(out) && written;
  written = io->Close(out) && written;
  if (!written) {
    DeleteFileA(temp);
    ErrorBox(LoadText(IDS_OUT_CANT_WRITE));
    return false;
  }
  if (!io->Replace(temp, path.c_str())) {
    DeleteFileA(temp);
    ErrorBox(LoadText(IDS_OUT_CANT_CREATE));
    return false;
  }
  return true;
}
