#include "db/dbf_io.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

// The views the fault handler knows: a fault at an address inside one of
// them is a page of a file another program cut shorter.  Slots are claimed
// and freed by the thread that maps; the handler only reads them.
struct GuardSlot {
  std::atomic<uintptr_t> base{0};
  std::atomic<uintptr_t> length{0};
  std::atomic<int> faulted{0};
  std::atomic<int> anonymous{0};  // the view was replaced by zero pages
};
// Room for every window of several tables and memo files at once.
const int kGuardSlots = sizeof(void *) >= 8 ? 512 : 128;
GuardSlot g_guard[kGuardSlots];

int GuardFind(uintptr_t address) {
  for (int i = 0; i < kGuardSlots; ++i) {
    const uintptr_t b = g_guard[i].base.load(), l = g_guard[i].length.load();
    if (b != 0 && address >= b && address - b < l) return i;
  }
  return -1;
}

int GuardClaim(const void *base, size_t length) {
  for (int i = 0; i < kGuardSlots; ++i) {
    uintptr_t expected = 0;
    if (g_guard[i].base.load() == 0 &&
        g_guard[i].base.compare_exchange_strong(expected, reinterpret_cast<uintptr_t>(base))) {
      g_guard[i].faulted = 0;
      g_guard[i].anonymous = 0;
      g_guard[i].length = length;
      return i;
    }
  }
  return -1;
}

void GuardRelease(int slot) {
  if (slot < 0) return;
  g_guard[slot].length = 0;
  g_guard[slot].base = 0;
}

bool InstallGuard();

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

// "t.dbt is a folder, not a file", for a name found holding kind.
std::string KindProblem(const std::string &path, const std::string &kind) {
  return path + " is " + kind + ", not a file";
}

#if defined(_WIN32)
const DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The folder holding path ("." for a bare name; "C:\" for a file at a root).
std::string FolderOf(const std::string &path) {
  const size_t slash = path.find_last_of("\\/");
  if (slash == std::string::npos) return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : ".";
  if (slash == 0 || (slash == 2 && path[1] == ':')) return path.substr(0, slash + 1);
  return path.substr(0, slash);
}

// Opens the name itself: a reparse point (a Windows link) is not followed,
// and a folder opens too, for a look at what it is.
HANDLE OpenName(const std::string &path, DWORD access) {
  return CreateFileA(path.c_str(), access, kShareAll, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// Whether anything at all stands at path, a dangling link aside.
bool Occupied(const std::string &path) {
  if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  HANDLE h = OpenName(path, 0);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

// The full name the system gives an open file, links resolved
// (GetFinalPathNameByHandle, looked up, as systems before Vista lack it and
// have no links); empty when it cannot be had.
using FinalPathFunction = DWORD(WINAPI *)(HANDLE, LPSTR, DWORD, DWORD);
FinalPathFunction FinalPathLookup() {
  static const FinalPathFunction f = reinterpret_cast<FinalPathFunction>(reinterpret_cast<void *>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetFinalPathNameByHandleA")));
  return f;
}

std::string FinalPath(HANDLE h) {
  char buf[1024];
  const DWORD n = FinalPathLookup()(h, buf, sizeof buf, 0);
  return n == 0 || n >= sizeof buf ? std::string() : std::string(buf, n);
}

// Whether the handle h, opened from path by OpenName, is a plain file that
// is what path names in path's own folder.  The attributes rule out
// folders, devices and Windows links; the names rule out what Wine hides: a
// Unix link opens as its target, so the name the system gives the opened
// file is its target's, not the folder's own name plus the name looked up.
bool IsPlainFileHandle(HANDLE h, const std::string &path) {
  if (GetFileType(h) != FILE_TYPE_DISK) return false;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info) ||
      (info.dwFileAttributes &
       (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)))
    return false;
  if (!FinalPathLookup()) return true;  // a system without links
  if (path.find_first_of("*?") != std::string::npos) return false;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(path.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  // The folder is opened following its links, as the file's own name is
  // resolved up to its last part.
  HANDLE dir = CreateFileA(FolderOf(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (dir == INVALID_HANDLE_VALUE) return false;
  std::string folder = FinalPath(dir);
  CloseHandle(dir);
  const std::string file = FinalPath(h);
  if (folder.empty() || file.empty()) return false;
  if (folder.back() != '\\') folder += '\\';
  return lstrcmpiA(file.c_str(), (folder + found.cFileName).c_str()) == 0;
}

bool DiskFullError(DWORD error) {
  return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL;
}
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
  QW_PROBE(IoStep::kFlushFolder, path, 0);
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
  problem_.clear();
  HANDLE h =
      CreateFileA(path.c_str(), readOnly ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const std::string kind = NotAFile(path);
    if (!kind.empty()) problem_ = KindProblem(path, kind);
    return false;
  }
  // A pipe or a device would be read from, or wait, as if it were a file.
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))) {
    CloseHandle(h);
    const std::string kind = NotAFile(path);
    problem_ = KindProblem(path, kind.empty() ? "not a plain file" : kind);
    return false;
  }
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
  problem_.clear();
  QW_PROBE(IoStep::kCreate, path, 0);
  // What was left at the name goes only when it is a plain file of this
  // folder: removing a link through its name would remove its target.
  if (Occupied(path) && !RemoveFile(path)) {
    const std::string kind = NotAFile(path);
    problem_ = kind.empty() ? path + " is not a plain file of its folder (a link?); it was left alone"
                            : KindProblem(path, kind);
    return false;
  }
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
      problem_ = path + " is taken by something that is not a plain file (a link?); it was left alone";
    else if (DiskFullError(error))
      problem_ = "the disk is full";
    return false;
  }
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
  if (!WriteFile(static_cast<HANDLE>(handle_), buf, static_cast<DWORD>(count), &put, &at) || put != count) {
    if (DiskFullError(GetLastError())) problem_ = "the disk is full";
    if (pos + put > size_) size_ = pos + put;
    return false;
  }
  if (pos + count > size_) size_ = pos + count;
  return true;
}

bool RawFile::Flush() {
  if (!IsOpen()) return false;
  if (readOnly_) return true;
  QW_PROBE(IoStep::kFlush, std::string(), 0);
  return FlushFileBuffers(static_cast<HANDLE>(handle_)) != 0;
}

bool RawFile::Truncate(uint64_t size) {
  if (!IsOpen() || readOnly_) return false;
  QW_PROBE(IoStep::kTruncate, std::string(), 0);
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(size);
  if (!SetFilePointerEx(static_cast<HANDLE>(handle_), at, nullptr, FILE_BEGIN) ||
      !SetEndOfFile(static_cast<HANDLE>(handle_)))
    return false;
  size_ = size;
  return true;
}

bool RawFile::CurrentSize(uint64_t *size) const {
  LARGE_INTEGER s;
  if (!IsOpen() || !GetFileSizeEx(static_cast<HANDLE>(handle_), &s) || s.QuadPart < 0) return false;
  *size = static_cast<uint64_t>(s.QuadPart);
  return true;
}

namespace {

// A read from a view whose page is gone raises an in-page error (an access
// violation under some Wine versions): the view is replaced by committed
// zero pages at the same address and the read is retried.
LONG CALLBACK OnPageFault(EXCEPTION_POINTERS *e) {
  const EXCEPTION_RECORD *r = e->ExceptionRecord;
  if ((r->ExceptionCode != EXCEPTION_IN_PAGE_ERROR && r->ExceptionCode != EXCEPTION_ACCESS_VIOLATION) ||
      r->NumberParameters < 2)
    return EXCEPTION_CONTINUE_SEARCH;
  const int i = GuardFind(static_cast<uintptr_t>(r->ExceptionInformation[1]));
  if (i < 0) return EXCEPTION_CONTINUE_SEARCH;
  void *base = reinterpret_cast<void *>(g_guard[i].base.load());
  const SIZE_T length = g_guard[i].length.load();
  if (g_guard[i].anonymous || !UnmapViewOfFile(base)) return EXCEPTION_CONTINUE_SEARCH;
  if (VirtualAlloc(base, length, MEM_RESERVE | MEM_COMMIT, PAGE_READONLY) != base) return EXCEPTION_CONTINUE_SEARCH;
  g_guard[i].anonymous = 1;
  g_guard[i].faulted = 1;
  return EXCEPTION_CONTINUE_EXECUTION;
}

bool InstallGuard() {
  static const bool installed = AddVectoredExceptionHandler(1, OnPageFault) != nullptr;
  return installed;
}

}  // namespace

bool FileView::Map(const RawFile &file, uint64_t offset, size_t length) {
  Close();
  if (length == 0 || !file.IsOpen() || offset % (64 * 1024) != 0) return false;
  HANDLE mapping = CreateFileMappingA(static_cast<HANDLE>(file.handle_), nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (!mapping) return false;
  void *p = MapViewOfFile(mapping, FILE_MAP_READ, static_cast<DWORD>(offset >> 32), static_cast<DWORD>(offset),
                          static_cast<SIZE_T>(length));
  CloseHandle(mapping);
  if (!p) return false;
  data_ = static_cast<uint8_t *>(p);
  length_ = length;
  return Register();
}

bool FileView::Map(const std::string &path, uint64_t length) {
  Close();
  if (length == 0 || length > kMaxFileSize) return false;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size;
  HANDLE mapping = nullptr;
  if (GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size) &&
      static_cast<uint64_t>(size.QuadPart) >= length)
    mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  CloseHandle(file);
  if (!mapping) return false;
  // The view keeps the mapping alive after its handle is closed.
  void *p = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, static_cast<SIZE_T>(length));
  CloseHandle(mapping);
  if (!p) return false;
  data_ = static_cast<uint8_t *>(p);
  length_ = length;
  return Register();
}

void FileView::Close() {
  if (data_) {
    if (slot_ >= 0 && g_guard[slot_].anonymous)
      VirtualFree(data_, 0, MEM_RELEASE);
    else
      UnmapViewOfFile(data_);
  }
  GuardRelease(slot_);
  slot_ = -1;
  data_ = nullptr;
  length_ = 0;
}

bool RenameOver(const std::string &source, const std::string &target, bool flushFolder) {
  QW_PROBE(IoStep::kRename, target, 0);
  // MoveFileEx moves a link's target under Wine: only plain files of the
  // folder are moved, and only over plain files of the folder.
  if (!IsPlainFile(source) || (Occupied(target) && !IsPlainFile(target))) return false;
  return MoveFileExA(source.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | (flushFolder ? MOVEFILE_WRITE_THROUGH : 0)) != 0;
}

bool FlushFolderOf(const std::string &) {
  return true;
}

bool RemoveFile(const std::string &path) {
  QW_PROBE(IoStep::kRemove, path, 0);
  // The file is checked and removed through one handle, so that what is
  // removed is what was checked.
  HANDLE h = OpenName(path, DELETE);
  if (h == INVALID_HANDLE_VALUE) return false;
  if (!IsPlainFileHandle(h, path)) {
    CloseHandle(h);
    return false;
  }
  using SetInfoFunction = BOOL(WINAPI *)(HANDLE, int, void *, DWORD);
  static const SetInfoFunction setInfo = reinterpret_cast<SetInfoFunction>(reinterpret_cast<void *>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "SetFileInformationByHandle")));
  if (setInfo) {
    struct {
      BOOLEAN deleteFile;
    } disposition = {TRUE};
    const int kFileDispositionInfo = 4;
    const bool removed = setInfo(h, kFileDispositionInfo, &disposition, sizeof disposition) != 0;
    CloseHandle(h);
    return removed;
  }
  CloseHandle(h);
  return DeleteFileA(path.c_str()) != 0;
}

bool IsPlainFile(const std::string &path) {
  HANDLE h = OpenName(path, 0);
  if (h == INVALID_HANDLE_VALUE) return false;
  const bool plain = IsPlainFileHandle(h, path);
  CloseHandle(h);
  return plain;
}

std::string NotAFile(const std::string &path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return "a folder";
  HANDLE h =
      CreateFileA(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::string();
  const DWORD type = GetFileType(h);
  BY_HANDLE_FILE_INFORMATION info;
  const bool known = GetFileInformationByHandle(h, &info) != 0;
  CloseHandle(h);
  if (type == FILE_TYPE_PIPE) return "a FIFO";
  if (type == FILE_TYPE_CHAR) return "a device";
  if (type != FILE_TYPE_DISK) return "not a plain file";
  if (known && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return "a folder";
  if (known && (info.dwFileAttributes & FILE_ATTRIBUTE_DEVICE)) return "a device";
  return std::string();
}

bool CanReplace(const std::string &path) {
  if (!IsPlainFile(path)) return false;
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
  problem_.clear();
  // Opened without waiting: opening a FIFO waits for a writer, and only the
  // check after it tells that it is no file.
  int fd = ::open(path.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    const std::string kind = NotAFile(path);
    if (!kind.empty()) problem_ = KindProblem(path, kind);
    return false;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    const std::string kind = NotAFile(path);
    problem_ = KindProblem(path, kind.empty() ? "not a plain file" : kind);
    return false;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  handle_ = fd;
  readOnly_ = readOnly;
  size_ = static_cast<uint64_t>(st.st_size);
  return true;
}

bool RawFile::Create(const std::string &path) {
  Close();
  problem_.clear();
  QW_PROBE(IoStep::kCreate, path, 0);
  ::unlink(path.c_str());
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int error = errno;
    const std::string kind = NotAFile(path);
    if (!kind.empty())
      problem_ = KindProblem(path, kind);
    else if (error == ENOSPC || error == EDQUOT || error == EFBIG)
      problem_ = "the disk is full";
    return false;
  }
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
    // A short write is what a full disk gives first; the next write's
    // error then tells it.
    const int error = put < 0 ? errno : ENOSPC;
    if (error == ENOSPC || error == EDQUOT || error == EFBIG) problem_ = "the disk is full";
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

bool RawFile::Truncate(uint64_t size) {
  if (!IsOpen() || readOnly_) return false;
  QW_PROBE(IoStep::kTruncate, std::string(), 0);
  if (::ftruncate(handle_, static_cast<off_t>(size)) != 0) return false;
  size_ = size;
  return true;
}

bool RawFile::CurrentSize(uint64_t *size) const {
  struct stat st;
  if (!IsOpen() || ::fstat(handle_, &st) != 0) return false;
  *size = static_cast<uint64_t>(st.st_size);
  return true;
}

namespace {

struct sigaction g_previousBus;

// A read from a view whose page is gone raises SIGBUS: the whole view is
// replaced by zero pages at the same address (one mmap, which may be called
// here), and the read is retried.  A fault elsewhere goes to what handled
// SIGBUS before.
void OnBus(int signal, siginfo_t *info, void *context) {
  const int i = GuardFind(reinterpret_cast<uintptr_t>(info->si_addr));
  if (i >= 0) {
    void *base = reinterpret_cast<void *>(g_guard[i].base.load());
    if (::mmap(base, g_guard[i].length.load(), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) ==
        base) {
      g_guard[i].anonymous = 1;
      g_guard[i].faulted = 1;
      return;
    }
  }
  if ((g_previousBus.sa_flags & SA_SIGINFO) && g_previousBus.sa_sigaction) {
    g_previousBus.sa_sigaction(signal, info, context);
    return;
  }
  if (g_previousBus.sa_handler != SIG_DFL && g_previousBus.sa_handler != SIG_IGN && g_previousBus.sa_handler) {
    g_previousBus.sa_handler(signal);
    return;
  }
  // The fault happens again on return, now with the default action.
  ::sigaction(SIGBUS, &g_previousBus, nullptr);
}

bool InstallGuard() {
  static const bool installed = [] {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_sigaction = OnBus;
    sa.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&sa.sa_mask);
    return ::sigaction(SIGBUS, &sa, &g_previousBus) == 0;
  }();
  return installed;
}

}  // namespace

bool FileView::Map(const RawFile &file, uint64_t offset, size_t length) {
  Close();
  if (length == 0 || !file.IsOpen() || offset % (64 * 1024) != 0) return false;
  void *p = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, file.handle_, static_cast<off_t>(offset));
  if (p == MAP_FAILED) return false;
  data_ = static_cast<uint8_t *>(p);
  length_ = length;
  return Register();
}

bool FileView::Map(const std::string &path, uint64_t length) {
  Close();
  if (length == 0 || length > kMaxFileSize) return false;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) < length) {
    ::close(fd);
    return false;
  }
  void *p = ::mmap(nullptr, static_cast<size_t>(length), PROT_READ, MAP_SHARED, fd, 0);
  ::close(fd);
  if (p == MAP_FAILED) return false;
  data_ = static_cast<uint8_t *>(p);
  length_ = length;
  return Register();
}

void FileView::Close() {
  if (data_) ::munmap(data_, static_cast<size_t>(length_));
  GuardRelease(slot_);
  slot_ = -1;
  data_ = nullptr;
  length_ = 0;
}

bool RenameOver(const std::string &source, const std::string &target, bool flushFolder) {
  QW_PROBE(IoStep::kRename, target, 0);
  if (::rename(source.c_str(), target.c_str()) != 0) return false;
  if (flushFolder) FlushFolder(target);
  return true;
}

bool FlushFolderOf(const std::string &path) {
  return FlushFolder(path);
}

std::string NotAFile(const std::string &path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return std::string();
  if (S_ISDIR(st.st_mode)) return "a folder";
  if (S_ISFIFO(st.st_mode)) return "a FIFO";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
  return "not a plain file";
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
#if defined(_WIN32)
  // Opened so that others may rename or remove the file meanwhile: a flush
  // running beside the engine must not make its replacement of the file fail.
  QW_PROBE(IoStep::kFlush, std::string(), 0);
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const bool flushed = GetFileType(h) == FILE_TYPE_DISK && FlushFileBuffers(h) != 0;
  CloseHandle(h);
  return flushed;
#else
  RawFile f;
  return f.Open(path, false) && f.Flush();
#endif
}

// A view is only handed out when the fault handler knows it; one it cannot
// know is given back, and the caller reads the bytes instead.
bool FileView::Register() {
  slot_ = InstallGuard() ? GuardClaim(data_, static_cast<size_t>(length_)) : -1;
  if (slot_ >= 0) return true;
  Close();
  return false;
}

bool FileView::Faulted() const {
  return slot_ >= 0 && g_guard[slot_].faulted.load() != 0;
}

void FileWindows::Attach(RawFile *file, const std::string &path) {
  Drop();
  file_ = file;
  path_ = path;
  shrunk_ = false;
}

void FileWindows::Drop() {
  for (Window &w : windows_) {
    if (w.view.Faulted()) shrunk_ = true;  // remembered past the view
    w.view.Close();
    std::vector<uint8_t>().swap(w.bytes);
    w.start = w.length = w.used = 0;
  }
}

bool FileWindows::Changed() const {
  if (shrunk_) return true;
  for (const Window &w : windows_)
    if (w.view.Faulted()) return true;
  return false;
}

FileWindows::Window *FileWindows::Get(uint64_t pos, size_t count, uint64_t end) {
  if (!file_ || !file_->IsOpen() || count == 0 || pos > end || count > end - pos) return nullptr;
  const uint64_t start = pos / kStep * kStep;
  if (pos + count > start + kStep + kReach) return nullptr;
  Window *pick = nullptr;
  for (Window &w : windows_) {
    if (w.length != 0 && w.start == start) {
      if (pos + count <= w.start + w.length) {
        w.used = ++clock_;
        return &w;
      }
      pick = &w;  // too short: the file has grown since
    }
  }
  if (!pick) {
    pick = &windows_[0];
    for (Window &w : windows_)
      if (w.used < pick->used) pick = &w;
  }
  if (pick->view.Faulted()) shrunk_ = true;
  pick->view.Close();
  pick->length = 0;
  // Only settled bytes are shown; a file now shorter than them was cut by
  // another program.
  uint64_t size = 0;
  if (!file_->CurrentSize(&size) || size < end) {
    shrunk_ = true;
    return nullptr;
  }
  const uint64_t length = std::min<uint64_t>(kStep + kReach, end - start);
  if (!pick->view.Map(*file_, start, static_cast<size_t>(length))) {
    pick->bytes.resize(static_cast<size_t>(length));
    if (!file_->ReadExact(start, pick->bytes.data(), pick->bytes.size())) {
      std::vector<uint8_t>().swap(pick->bytes);
      shrunk_ = true;
      return nullptr;
    }
  } else {
    std::vector<uint8_t>().swap(pick->bytes);
  }
  pick->start = start;
  pick->length = length;
  pick->used = ++clock_;
  return pick;
}

const uint8_t *FileWindows::At(uint64_t pos, size_t count, uint64_t end) {
  Window *w = Get(pos, count, end);
  return w ? w->Data() + (pos - w->start) : nullptr;
}

bool FileWindows::Copy(uint64_t pos, size_t count, uint8_t *out, uint64_t end) {
  while (count > 0) {
    const uint64_t start = pos / kStep * kStep;
    const size_t part = static_cast<size_t>(std::min<uint64_t>(count, start + kStep - pos));
    Window *w = Get(pos, part, end);
    if (!w) return false;
    std::memcpy(out, w->Data() + (pos - w->start), part);
    pos += part;
    out += part;
    count -= part;
  }
  return true;
}
