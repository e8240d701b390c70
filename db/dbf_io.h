// Small file layer used by the table engine: positioned reads and writes on
// one open file with one system call each, flushing to the disk, a read-only
// view of a whole file, and replacing, renaming and removing files in one
// step each.  Portable: POSIX calls natively, the Win32 file calls on Windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class RawFile {
 public:
  RawFile() = default;
  ~RawFile() { Close(); }
  RawFile(const RawFile &) = delete;
  RawFile &operator=(const RawFile &) = delete;

  // Opens an existing plain file; read-only when readOnly, else for update.
  // A folder, FIFO or device is refused without waiting on it (Problem says
  // which).
  bool Open(const std::string &path, bool readOnly);
  // Creates path as a new file for update.  Whatever the name held before
  // (a file left over, a link planted there) is removed first, never
  // written through: the file is made exclusively, so a link to another
  // file cannot turn the write into a write of that file.  A name that
  // holds anything but a plain file of its folder (a folder, a FIFO, on
  // Windows a link) is left alone and the create fails.
  bool Create(const std::string &path);
  void Close();
  bool IsOpen() const { return handle_ != kNoHandle; }
  bool ReadOnly() const { return readOnly_; }

  uint64_t Size() const { return size_; }
  // Reads up to count bytes at pos; returns the bytes read (0 past the end).
  size_t ReadAt(uint64_t pos, void *buf, size_t count);
  // Reads exactly count bytes at pos or fails.
  bool ReadExact(uint64_t pos, void *buf, size_t count);
  // Writes count bytes at pos with one system call, unbuffered, so a write
  // is never split at a boundary of the file's pages by a library buffer.
  bool WriteAt(uint64_t pos, const void *buf, size_t count);
  // Pushes what was written to the disk (fsync, FlushFileBuffers).
  bool Flush();
  // Cuts the file to size bytes (only ever shorter).
  bool Truncate(uint64_t size);
  // The size of the file as the system sees it now (another program may
  // have changed it); false when it cannot be asked.
  bool CurrentSize(uint64_t *size) const;
  // Why the last Open, Create or write failed, in words, when known: "the
  // disk is full", "t.dbt is a folder, not a file"; empty otherwise.
  const std::string &Problem() const { return problem_; }

 private:
  friend class FileView;
#if defined(_WIN32)
  using Handle = void *;
  static constexpr Handle kNoHandle = nullptr;
#else
  using Handle = int;
  static constexpr Handle kNoHandle = -1;
#endif
  Handle handle_ = kNoHandle;
  bool readOnly_ = false;
  uint64_t size_ = 0;
  std::string problem_;
};

// A read-only view of bytes of a file, mapped (mmap, CreateFileMapping);
// empty when it cannot be had, and the caller then reads the bytes.
// Writes to the file through a RawFile are not promised to show in the view.
//
// A file that another program cuts shorter while it is mapped would end the
// process at the first look at a vanished page (SIGBUS; an in-page error on
// Windows).  Every view is registered with a fault handler (a SIGBUS
// handler natively, a vectored exception handler on Windows, where mingw
// has no __try) that puts zero pages in the place of the whole view and
// marks it Faulted, so the read goes on and its caller, which checks
// Faulted after reading, ends the operation with a message.
class FileView {
 public:
  FileView() = default;
  ~FileView() { Close(); }
  FileView(const FileView &) = delete;
  FileView &operator=(const FileView &) = delete;

  // Maps length bytes from the start of the file at path.  Returns false
  // (and stays empty) when the file cannot be mapped.
  bool Map(const std::string &path, uint64_t length);
  // Maps length bytes from offset (a multiple of 64 KB) of an open file.
  bool Map(const RawFile &file, uint64_t offset, size_t length);
  void Close();
  const uint8_t *Data() const { return data_; }
  uint64_t Length() const { return length_; }
  // The file was found shorter than the view while it was read; the view
  // then shows zeros.
  bool Faulted() const;

 private:
  bool Register();
  uint8_t *data_ = nullptr;
  uint64_t length_ = 0;
  int slot_ = -1;  // in the fault handler's table
};

// Read access to a large file through a few aligned views of it
// ("windows"), mapped on demand and dropped least recently used first, so a
// file larger than the free address space of a 32-bit process is read at
// the speed of a mapping, and a pass over it reads in long sequential steps.
// Where a window cannot be mapped, its bytes are read into memory with one
// read instead.  Each window shows kReach bytes of the next one as well, so
// any range of up to kReach bytes lies whole in one window.
//
// The caller says which part of the file is settled (end): the windows show
// the bytes of the file as they were when mapped, and bytes below end must
// not change afterwards except through writes the caller keeps track of
// itself (the engine holds rewritten records in memory).
class FileWindows {
 public:
  // A 32-bit process keeps four windows of 4 MB: a pass over a file keeps
  // the pages it read mapped, and so in the process's memory, until their
  // window goes, and smaller windows hold less of it (a map costs tens of
  // microseconds, a few hundred of them in a pass over a million jokes'
  // memos).  A 64-bit one has the
  // room to keep the whole of the largest file the format allows (2 GB)
  // mapped, in 32 windows of 64 MB, so that reading in any order (the rows
  // of a sort) never maps the same part twice; only the pages looked at
  // cost anything.
  static const bool kWide = sizeof(void *) >= 8;
  static const uint64_t kStep = kWide ? uint64_t(64) << 20 : uint64_t(4) << 20;
  static const size_t kReach = size_t(64) << 10;
  static const int kCount = kWide ? 32 : 4;

  FileWindows() = default;
  FileWindows(const FileWindows &) = delete;
  FileWindows &operator=(const FileWindows &) = delete;

  // Reads file (named path in messages); drops what was mapped before.
  void Attach(RawFile *file, const std::string &path);
  // Unmaps every window (before the file is closed, replaced or cut).
  void Drop();
  // The count (at most kReach) bytes at pos, all below end; null when they
  // cannot be had (past the end, or the file changed: see Changed).  Valid
  // until the next call of At, Copy or Drop.
  const uint8_t *At(uint64_t pos, size_t count, uint64_t end);
  // Copies count bytes at pos (any number, all below end) to out.
  bool Copy(uint64_t pos, size_t count, uint8_t *out, uint64_t end);
  // Another program cut the file shorter than the settled part while it was
  // being read: what was read since may be zeros.  Stays set until Attach.
  bool Changed() const;
  const std::string &Path() const { return path_; }

 private:
  struct Window {
    uint64_t start = 0, length = 0;
    FileView view;
    std::vector<uint8_t> bytes;  // when the view could not be had
    uint64_t used = 0;
    const uint8_t *Data() const { return view.Data() ? view.Data() : bytes.data(); }
  };
  Window *Get(uint64_t pos, size_t count, uint64_t end);

  RawFile *file_ = nullptr;
  std::string path_;
  Window windows_[kCount];
  uint64_t clock_ = 0;
  bool shrunk_ = false;
};

bool FileExists(const std::string &path);
// What stands at path when it is something the engine must not open as a
// file: "a folder", "a FIFO", "a device" or "not a plain file"; empty when
// path is a plain file (or a link to one, natively) or nothing is there.
// Looked at without opening it for reading, so a FIFO never blocks.
std::string NotAFile(const std::string &path);
// Replaces target by source in one step (source is renamed; target need not
// exist) and, when flushFolder, pushes the change of the folder to the disk.
// On failure target is as it was.  On Windows both must be plain files of
// their folder (see IsPlainFile): a link is never moved in or replaced.
bool RenameOver(const std::string &source, const std::string &target, bool flushFolder = true);
// Pushes the changes of the folder holding path (renames, removals) to the
// disk; a no-op where the system does that itself (Windows).
bool FlushFolderOf(const std::string &path);
// Removes the file at path.  Only a plain file of its folder is removed; a
// link's name goes, never the file it points to (on Windows and under Wine,
// where removing a link through its name would remove its target, a link is
// left alone and the removal fails).
bool RemoveFile(const std::string &path);
// Opens path, pushes its bytes to the disk and closes it.  Others may
// rename or remove the file while it is held for this.
bool FlushFile(const std::string &path);
// Whether path names a plain file itself, in its own folder: not a folder,
// FIFO or device, nor a link to something else.  On Windows the file is
// opened (without following a reparse point) and the name the system gives
// the opened file must be the folder's own name plus this file's: under
// Wine, which shows a Unix link neither in its attributes nor as a reparse
// point, a link resolves to its target's name and so is told apart.
bool IsPlainFile(const std::string &path);
// Whether the existing file at path may be replaced: not marked read-only
// (not writable), and on Windows not held open by a program that forbids
// renaming it over.  A replacement asks before it starts, so that a file it
// could not rename over is found before any other file of a pair is.
bool CanReplace(const std::string &path);

// Test builds only (QW_IO_PROBE): a function called before every change the
// layer makes to the file system: every write, flush, creation, rename and
// removal (and cut), with the path concerned (empty for writes and flushes
// of a file; the path whose folder is flushed for kFlushFolder) and the
// bytes written.  When it returns false the step fails without being done.
// Tests use it to count writes, to make a chosen step fail, and to end the
// process at a chosen step.  Shipped builds have no such hook.
#if defined(QW_IO_PROBE)
enum class IoStep { kCreate, kWrite, kFlush, kRename, kRemove, kTruncate, kFlushFolder };
using IoProbe = bool (*)(IoStep step, const std::string &path, size_t bytes);
void SetIoProbe(IoProbe probe);
#endif
