#include "dialogs/jokedraw.h"

namespace {

// How many numbers below the shown one Previous tries one by one before it
// asks for the highest existing number below them.
constexpr int32_t kPreviousNearby = 100;
// Redraws of a position before the last value is taken as it is; each
// redraw happens with a chance below one half.
constexpr int kMaxRedraws = 200;

}  // namespace

int32_t NextFreeJokeNumber(int32_t recordCount, const JokeExists &exists) {
  int64_t n = static_cast<int64_t>(recordCount) + 1;
  while (n < INT32_MAX && exists(static_cast<int32_t>(n))) ++n;
  return static_cast<int32_t>(n);
}

bool FindPreviousJoke(int32_t shown, const JokeExists &exists, const HighestJokeBelow &highestBelow,
                      int32_t *found) {
  int64_t n = static_cast<int64_t>(shown) - 1;
  int64_t nearbyEnd = static_cast<int64_t>(shown) - kPreviousNearby;
  for (; n >= 1 && n > nearbyEnd; --n) {
    if (exists(static_cast<int32_t>(n))) {
      *found = static_cast<int32_t>(n);
      return true;
    }
  }
  if (n < 1) return false;
  int32_t below = highestBelow(static_cast<int32_t>(n + 1));
  if (below < 1 || below > n) return false;
  *found = below;
  return true;
}

bool FindNextJoke(int32_t shown, const JokeExists &exists, int32_t *found) {
  for (int64_t n = static_cast<int64_t>(shown) + 1; n <= static_cast<int64_t>(shown) + kNextJokeReach; ++n) {
    if (n > INT32_MAX) break;
    if (exists(static_cast<int32_t>(n))) {
      *found = static_cast<int32_t>(n);
      return true;
    }
  }
  return false;
}

int32_t DrawJokePosition(int32_t count, const std::function<int()> &next15) {
  if (count <= 1) return 0;
  const uint64_t n = static_cast<uint64_t>(count);
  uint64_t range = 32768;
  int draws = 1;
  while (range < n) {
    range *= 32768;
    ++draws;
  }
  // The largest multiple of count within the range: values from there up
  // would favour the low positions.
  const uint64_t limit = range - range % n;
  uint64_t value = 0;
  for (int attempt = 0; attempt <= kMaxRedraws; ++attempt) {
    value = 0;
    for (int i = 0; i < draws; ++i) value = value * 32768 + static_cast<uint64_t>(next15() & 0x7FFF);
    if (value < limit) break;
  }
  return static_cast<int32_t>(value % n);
}
