// The names of a table's files: one splitter of a path into folder, name
// and extension for the engine (either slash separates folders).
#pragma once

#include <string>

// Where the file name starts in path (after the last slash or backslash).
inline size_t TableNameStart(const std::string &path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? 0 : slash + 1;
}

// Where the file name's extension starts (at its dot), or npos without one.
inline size_t TableExtensionStart(const std::string &path) {
  const size_t dot = path.find_last_of('.');
  return dot != std::string::npos && dot >= TableNameStart(path) ? dot : std::string::npos;
}

// The path with ".dbf" added when its file name has no extension.
inline std::string WithDbfExtension(const std::string &path) {
  return TableExtensionStart(path) == std::string::npos ? path + ".dbf" : path;
}

// The memo file beside a table: its extension replaced by .dbt, or .DBT.
inline std::string MemoPathOf(const std::string &dbfPath, bool upper) {
  const size_t dot = TableExtensionStart(dbfPath);
  return dbfPath.substr(0, dot) + (upper ? ".DBT" : ".dbt");
}

// True when the extension's first letter is upper case (TABLE.DBF).
inline bool ExtensionIsUpper(const std::string &path) {
  const size_t dot = TableExtensionStart(path);
  return dot != std::string::npos && dot + 1 < path.size() && path[dot + 1] >= 'A' && path[dot + 1] <= 'Z';
}

// The file name without folder and extension.
inline std::string TableBaseName(const std::string &path) {
  const size_t start = TableNameStart(path), dot = TableExtensionStart(path);
  return path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
}
