// Splitting file names: the one place that knows where a path's folder, file
// name and extension begin.  Names are taken in Windows form: '\' or '/'
// between folders and "C:" before a drive-relative name.  Portable and
// header-only (no windows.h), so the database modules, the tools and the
// native tests use it too.
#pragma once

#include <sys/stat.h>

#include <cctype>
#include <cstddef>
#include <cstring>
#include <string>

namespace paths {

inline bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// Index of the file name: just past the last '\', '/' or ':' (0 when the
// path has none).
inline size_t NameStart(const std::string &path) {
  size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? 0 : cut + 1;
}

// The folder with its trailing separator ("C:\JOKES\"); "" for a bare name.
// A drive alone ("C:") stands for that drive's current folder ("C:.\").
inline std::string FolderPart(const std::string &path) {
  size_t start = NameStart(path);
  std::string folder = path.substr(0, start);
  if (!folder.empty() && folder.back() == ':') folder += ".\\";
  return folder;
}

// The file name with its extension.
inline std::string NamePart(const std::string &path) {
  return path.substr(NameStart(path));
}

// Index of the dot that begins the file name's extension (the first dot of
// the name, as the file dialogs count it); npos when the name has none.
inline size_t ExtensionDot(const std::string &path) {
  size_t start = NameStart(path);
  size_t dot = path.find('.', start);
  return dot;
}

// True when the file name ends in "." + ext, in any letter case.
inline bool HasExtension(const std::string &path, const char *ext) {
  const size_t n = std::strlen(ext);
  const size_t start = NameStart(path);
  if (path.size() < start + n + 1 || path[path.size() - n - 1] != '.') return false;
  for (size_t i = 0; i < n; ++i) {
    unsigned char a = static_cast<unsigned char>(path[path.size() - n + i]);
    if (std::tolower(a) != std::tolower(static_cast<unsigned char>(ext[i]))) return false;
  }
  return true;
}

// `path` with "." + ext added when its file name has no extension at all.
inline std::string WithDefaultExtension(const std::string &path, const char *ext) {
  if (ExtensionDot(path) != std::string::npos || NameStart(path) == path.size()) return path;
  return path + "." + ext;
}

// The two files of a table pair differ only in their last three characters
// ("dbf", "dbt"): writes `ext` over them in place.  False when the name is
// shorter than that.
inline bool SetPairExtension(char *name, const char *ext) {
  size_t len = std::strlen(name);
  if (len < 3) return false;
  std::memcpy(name + len - 3, ext, 3);
  return true;
}

inline std::string PairFile(const std::string &name, const char *ext) {
  if (name.size() < 3) return name;
  return name.substr(0, name.size() - 3) + std::string(ext, 3);
}

// True when something (a file or a folder) exists under that name.
inline bool FileExists(const char *path) {
  struct stat st;
  return path && *path && stat(path, &st) == 0;
}

}  // namespace paths
