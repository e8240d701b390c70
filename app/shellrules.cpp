/*
 * Turns settings texts, sort commands and file names into plain answers; the only state is the
 * tick count, which the caller keeps.
 */
#include "app/shellrules.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "common/paths.h"
#include "resources/qwdesk_res.h"

int32_t LeadingNumber(const char *text) {
  if (!text) return 0;
  // Parsed in 64 bits, so that 3000000000 is seen as too large and clamped instead of wrapping.
  long long value = std::strtoll(text, nullptr, 10);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

int HeaderIndexOfSort(int sort) {
  return (sort >= CMD_SORT_NUMBER && sort <= CMD_SORT_TITLE) ? sort - CMD_SORT_NUMBER : -1;
}

JokeTimerStep JokeTimerTick(int16_t *hits, const char *autoRand) {
  *hits = static_cast<int16_t>(*hits + 1);
  if (!autoRand || std::strcmp(autoRand, "0") == 0) return {true, false};
  int32_t minutes = LeadingNumber(autoRand);
  // Counting from 0 with "5", the fifth tick is due; a text without a number reads as 0 minutes,
  // which makes a joke due at once.
  if (*hits >= minutes) {
    *hits = 0;
    return {false, true};
  }
  return {false, false};
}

bool HasDbfExtension(const char *path) {
  return path && paths::HasExtension(path, "dbf");
}

NewDatabaseName CheckNewDatabaseName(std::string &path) {
  path = paths::WithDefaultExtension(path, "dbf");
  return HasDbfExtension(path.c_str()) ? NewDatabaseName::Ok : NewDatabaseName::WrongExtension;
}
