#include "app/shellrules.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

int32_t LeadingNumber(const char *text) {
  if (!text) return 0;
  long long value = std::strtoll(text, nullptr, 10);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

int HeaderIndexOfSort(int sort) {
  return (sort >= 109 && sort <= 111) ? sort - 109 : -1;
}

JokeTimerStep JokeTimerTick(int16_t *hits, const char *autoRand) {
  *hits = static_cast<int16_t>(*hits + 1);
  if (!autoRand || std::strcmp(autoRand, "0") == 0) return {true, false};
  int32_t minutes = LeadingNumber(autoRand);
  if (*hits >= minutes) {
    *hits = 0;
    return {false, true};
  }
  return {false, false};
}

bool HasDbfExtension(const char *path) {
  if (!path) return false;
  const char *name = path;
  for (const char *p = path; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  const char *dot = std::strrchr(name, '.');
  if (!dot) return false;
  const char *ext = dot + 1;
  return std::strlen(ext) == 3 && std::tolower(static_cast<unsigned char>(ext[0])) == 'd' &&
         std::tolower(static_cast<unsigned char>(ext[1])) == 'b' &&
         std::tolower(static_cast<unsigned char>(ext[2])) == 'f';
}

NewDatabaseName CheckNewDatabaseName(std::string &path) {
  size_t slash = path.find_last_of("\\/:");
  size_t name = slash == std::string::npos ? 0 : slash + 1;
  if (path.find('.', name) == std::string::npos && name < path.size()) path += ".dbf";
  return HasDbfExtension(path.c_str()) ? NewDatabaseName::Ok : NewDatabaseName::WrongExtension;
}
