#include "dbf_io.h"

#include <sys/stat.h>

namespace {

// Files of the engine stay below 2 GB, which every stdio handles with long.
const uint64_t kMaxFileSize = 0x7FFFFFFFu;

uint64_t MeasureSize(FILE *fp) {
  if (std::fseek(fp, 0, SEEK_END) != 0) return 0;
  long end = std::ftell(fp);
  return end < 0 ? 0 : static_cast<uint64_t>(end);
}

}  // namespace

bool RawFile::Open(const std::string &path, bool readOnly) {
  Close();
  fp_ = std::fopen(path.c_str(), readOnly ? "rb" : "r+b");
  if (!fp_) return false;
  readOnly_ = readOnly;
  size_ = MeasureSize(fp_);
  return true;
}

bool RawFile::Create(const std::string &path) {
  Close();
  fp_ = std::fopen(path.c_str(), "w+b");
  if (!fp_) return false;
  readOnly_ = false;
  size_ = 0;
  return true;
}

void RawFile::Close() {
  if (fp_) std::fclose(fp_);
  fp_ = nullptr;
  size_ = 0;
}

bool RawFile::Seek(uint64_t pos) {
  if (!fp_ || pos > kMaxFileSize) return false;
  return std::fseek(fp_, static_cast<long>(pos), SEEK_SET) == 0;
}

size_t RawFile::ReadAt(uint64_t pos, void *buf, size_t count) {
  if (!fp_ || pos >= size_ || count == 0) return 0;
  if (count > size_ - pos) count = static_cast<size_t>(size_ - pos);
  if (!Seek(pos)) return 0;
  return std::fread(buf, 1, count, fp_);
}

bool RawFile::ReadExact(uint64_t pos, void *buf, size_t count) {
  if (count == 0) return true;
  if (pos > size_ || count > size_ - pos) return false;
  return ReadAt(pos, buf, count) == count;
}

bool RawFile::WriteAt(uint64_t pos, const void *buf, size_t count) {
  if (!fp_ || readOnly_) return false;
  if (pos + count > kMaxFileSize) return false;
  if (!Seek(pos)) return false;
  if (std::fwrite(buf, 1, count, fp_) != count) {
    std::clearerr(fp_);
    return false;
  }
  if (std::fflush(fp_) != 0) {
    std::clearerr(fp_);
    return false;
  }
  if (pos + count > size_) size_ = pos + count;
  return true;
}

bool FileExists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

bool ReplaceFile(const std::string &source, const std::string &target) {
#if defined(_WIN32)
  // rename() does not replace an existing file here: the old file steps
  // aside first and comes back if the new one cannot take its name.
  const std::string aside = target + ".old.tmp";
  std::remove(aside.c_str());
  const bool existed = FileExists(target);
  if (existed && std::rename(target.c_str(), aside.c_str()) != 0) return false;
  if (std::rename(source.c_str(), target.c_str()) != 0) {
    if (existed) std::rename(aside.c_str(), target.c_str());
    return false;
  }
  if (existed) std::remove(aside.c_str());
  return true;
#else
  return std::rename(source.c_str(), target.c_str()) == 0;
#endif
}

bool RenameFile(const std::string &from, const std::string &to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

bool RemoveFile(const std::string &path) {
  return std::remove(path.c_str()) == 0;
}
