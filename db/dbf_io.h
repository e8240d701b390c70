// Small file layer used by the table engine: positioned reads and writes on
// one open file, its size, and replacing one file by another.  Portable
// (stdio only).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class RawFile {
 public:
  RawFile() = default;
  ~RawFile() { Close(); }
  RawFile(const RawFile &) = delete;
  RawFile &operator=(const RawFile &) = delete;

  // Opens an existing file; read-only when readOnly, else for update.
  bool Open(const std::string &path, bool readOnly);
  // Creates the file (emptying an existing one) for update.
  bool Create(const std::string &path);
  void Close();
  bool IsOpen() const { return fp_ != nullptr; }
  bool ReadOnly() const { return readOnly_; }

  uint64_t Size() const { return size_; }
  // Reads up to count bytes at pos; returns the bytes read (0 past the end).
  size_t ReadAt(uint64_t pos, void *buf, size_t count);
  // Reads exactly count bytes at pos or fails.
  bool ReadExact(uint64_t pos, void *buf, size_t count);
  // Writes count bytes at pos in one write and pushes them to the system.
  bool WriteAt(uint64_t pos, const void *buf, size_t count);

 private:
  bool Seek(uint64_t pos);
  FILE *fp_ = nullptr;
  bool readOnly_ = false;
  uint64_t size_ = 0;
};

bool FileExists(const std::string &path);
// Replaces target by source (source is renamed; target need not exist).
// On failure target is as it was.
bool ReplaceFile(const std::string &source, const std::string &target);
// Renames from to a name that does not exist yet.
bool RenameFile(const std::string &from, const std::string &to);
bool RemoveFile(const std::string &path);
