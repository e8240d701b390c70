#include "db/dbf_io.h"

#include <sys/stat.h>

#include <cstdio>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

// Files of the engine stay below 2 GB, the limit of the format's 32-bit
// positions.
const uint64_t kMaxFileSize = 0x7FFFFFFFu;

#if defined(QW_IO_PROBE)
IoProbe g_probe = nullptr;
bool Probe(IoStep step, const std::string &path, size_t bytes) {
  return !g_probe || g_probe(step, path, bytes);
}
// Lets the test's probe see the step, and fail it.
#define QW_PROBE(step, path, bytes)              \
  do {                                           \
    if (!Probe(step, path, bytes)) return false; \
  } while (0)
#else
#define QW_PROBE(step, path, bytes) ((void)0)
#endif

#if !defined(_WIN32)
// The folder holding path, so that a rename in it can be pushed to the disk.
std::string FolderOf(const std::string &path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool FlushFolder(const std::string &path) {
  int fd = ::open(FolderOf(path).c_str(), O_RDONLY);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}
#endif

}  // namespace

#if defined(QW_IO_PROBE)
void SetIoProbe(IoProbe probe) {
  g_probe = probe;
}
#endif

#if defined(_WIN32)

bool RawFile::Open(const std::string &path, bool readOnly) {
  Close();
  HANDLE h =
      CreateFileA(path.c_str(), readOnly ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(h, &size) || size.QuadPart < 0) {
    CloseHandle(h);
    return false;
  }
  handle_ = h;
  readOnly_ = readOnly;
  size_ = static_cast<uint64_t>(size.QuadPart);
  return true;
}

bool RawFile::Create(const std::string &path) {
  Close();
  QW_PROBE(IoStep::kCreate, path, 0);
  DeleteFileA(path.c_str());
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  handle_ = h;
  readOnly_ = false;
  size_ = 0;
  return true;
}

void RawFile::Close() {
  if (handle_ != kNoHandle) CloseHandle(static_cast<HANDLE>(handle_));
  handle_ = kNoHandle;
  size_ = 0;
}

size_t RawFile::ReadAt(uint64_t pos, void *buf, size_t count) {
  if (!IsOpen() || pos >= size_ || count == 0) return 0;
  if (count > size_ - pos) count = static_cast<size_t>(size_ - pos);
  size_t done = 0;
  while (done < count) {
    OVERLAPPED at = {};
    const uint64_t p = pos + done;
    at.Offset = static_cast<DWORD>(p);
    at.OffsetHigh = static_cast<DWORD>(p >> 32);
    DWORD got = 0;
    if (!ReadFile(static_cast<HANDLE>(handle_), static_cast<char *>(buf) + done,
                  static_cast<DWORD>(count - done), &got, &at) ||
        got == 0)
      break;
    done += got;
  }
  return done;
}

bool RawFile::WriteAt(uint64_t pos, const void *buf, size_t count) {
  if (!IsOpen() || readOnly_) return false;
  if (pos > kMaxFileSize || count > kMaxFileSize - pos) return false;
  if (count == 0) return true;
  QW_PROBE(IoStep::kWrite, std::string(), count);
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(pos);
  at.OffsetHigh = static_cast<DWORD>(pos >> 32);
  DWORD put = 0;
  if (!WriteFile(static_cast<HANDLE>(handle_), buf, static_cast<DWORD>(count), &put, &at) || put != count)
    return false;
  if (pos + count > size_) size_ = pos + count;
  return true;
}

bool RawFile::Flush() {
  if (!IsOpen()) return false;
  if (readOnly_) return true;
  QW_PROBE(IoStep::kFlush, std::string(), 0);
  return FlushFileBuffers(static_cast<HANDLE>(handle_)) != 0;
}

bool FileView::Map(const std::string &path, uint64_t length) {
  Close();
  if (length == 0 || length > kMaxFileSize) return false;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size;
  HANDLE mapping = nullptr;
  if (GetFileSizeEx(file, &size) && static_cast<uint64_t>(size.QuadPart) >= length)
    mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  CloseHandle(file);
  if (!mapping) return false;
  // The view keeps the mapping alive after its handle is closed.
  void *p = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, static_cast<SIZE_T>(length));
  CloseHandle(mapping);
  if (!p) return false;
  data_ = static_cast<uint8_t *>(p);
  length_ = length;
  return true;
}

void FileView::Close() {
  if (data_) UnmapViewOfFile(data_);
  data_ = nullptr;
  length_ = 0;
}

bool RenameOver(const std::string &source, const std::string &target) {
  QW_PROBE(IoStep::kRename, target, 0);
  return MoveFileExA(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool RemoveFile(const std::string &path) {
  QW_PROBE(IoStep::kRemove, path, 0);
  return DeleteFileA(path.c_str()) != 0;
}

bool IsPlainFile(const std::string &path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE));
}

bool CanReplace(const std::string &path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
    return false;
  // Renaming over a file needs the right to delete it, which another
  // program's handle without FILE_SHARE_DELETE takes away.
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE | DELETE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

#else  // POSIX

bool RawFile::Open(const std::string &path, bool readOnly) {
  Close();
  int fd = ::open(path.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  handle_ = fd;
  readOnly_ = readOnly;
  size_ = static_cast<uint64_t>(st.st_size);
  return true;
}

bool RawFile::Create(const std::string &path) {
  Close();
  QW_PROBE(IoStep::kCreate, path, 0);
  ::unlink(path.c_str());
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  handle_ = fd;
  readOnly_ = false;
  size_ = 0;
  return true;
}

void RawFile::Close() {
  if (handle_ != kNoHandle) ::close(handle_);
  handle_ = kNoHandle;
  size_ = 0;
}

size_t RawFile::ReadAt(uint64_t pos, void *buf, size_t count) {
  if (!IsOpen() || pos >= size_ || count == 0) return 0;
  if (count > size_ - pos) count = static_cast<size_t>(size_ - pos);
  size_t done = 0;
  while (done < count) {
    ssize_t got =
        ::pread(handle_, static_cast<char *>(buf) + done, count - done, static_cast<off_t>(pos + done));
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

bool RawFile::WriteAt(uint64_t pos, const void *buf, size_t count) {
  if (!IsOpen() || readOnly_) return false;
  if (pos > kMaxFileSize || count > kMaxFileSize - pos) return false;
  if (count == 0) return true;
  QW_PROBE(IoStep::kWrite, std::string(), count);
  // One pwrite: a short write (a full disk) is a failure, not a reason to
  // send the rest in a second call that a kill could separate from the first.
  ssize_t put = ::pwrite(handle_, buf, count, static_cast<off_t>(pos));
  if (put < 0 || static_cast<size_t>(put) != count) {
    if (put > 0 && pos + static_cast<size_t>(put) > size_) size_ = pos + static_cast<size_t>(put);
    return false;
  }
  if (pos + count > size_) size_ = pos + count;
  return true;
}

bool RawFile::Flush() {
  if (!IsOpen()) return false;
  if (readOnly_) return true;
  QW_PROBE(IoStep::kFlush, std::string(), 0);
  return ::fsync(handle_) == 0;
}

bool FileView::Map(const std::string &path, uint64_t length) {
  Close();
  if (length == 0 || length > kMaxFileSize) return false;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || static_cast<uint64_t>(st.st_size) < length) {
    ::close(fd);
    return false;
  }
  void *p = ::mmap(nullptr, static_cast<size_t>(length), PROT_READ, MAP_SHARED, fd, 0);
  ::close(fd);
  if (p == MAP_FAILED) return false;
  data_ = static_cast<uint8_t *>(p);
  length_ = length;
  return true;
}

void FileView::Close() {
  if (data_) ::munmap(data_, static_cast<size_t>(length_));
  data_ = nullptr;
  length_ = 0;
}

bool RenameOver(const std::string &source, const std::string &target) {
  QW_PROBE(IoStep::kRename, target, 0);
  if (::rename(source.c_str(), target.c_str()) != 0) return false;
  FlushFolder(target);
  return true;
}

bool RemoveFile(const std::string &path) {
  QW_PROBE(IoStep::kRemove, path, 0);
  return ::unlink(path.c_str()) == 0;
}

bool IsPlainFile(const std::string &path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool CanReplace(const std::string &path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), W_OK) == 0;
}

#endif

bool RawFile::ReadExact(uint64_t pos, void *buf, size_t count) {
  if (count == 0) return true;
  if (pos > size_ || count > size_ - pos) return false;
  return ReadAt(pos, buf, count) == count;
}

bool FileExists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

bool FlushFile(const std::string &path) {
  RawFile f;
  return f.Open(path, false) && f.Flush();
}
