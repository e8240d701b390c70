// The numbering and stepping rules of the joke dialogs, free of the table
// and the windows: they ask whether a joke number exists through a callback,
// so they are tested natively and the dialogs feed them the working table.
#pragma once

#include <cstdint>
#include <functional>

// True when a joke with that number exists.
using JokeExists = std::function<bool(int32_t number)>;
// The highest existing joke number below `limit` (and at least 1), or 0.
using HighestJokeBelow = std::function<int32_t(int32_t limit)>;

// The number of a new joke: the first number from recordCount + 1 upward
// that no joke has.  A number freed below the count is not reused; a free
// one above it is (jokes 1, 5 and 11: 4).
int32_t NextFreeJokeNumber(int32_t recordCount, const JokeExists &exists);

// Previous Joke: the next lower existing number below `shown`, however far
// down.  The nearest numbers are tried one by one; below them the search
// asks `highestBelow` once, so a wide gap costs one pass instead of one
// lookup per missing number.  False when there is none (*found untouched).
bool FindPreviousJoke(int32_t shown, const JokeExists &exists, const HighestJokeBelow &highestBelow,
                      int32_t *found);

// Next Joke: the next higher existing number among shown + 1 ... shown + 99.
// False when none of those exists.
constexpr int32_t kNextJokeReach = 99;
bool FindNextJoke(int32_t shown, const JokeExists &exists, int32_t *found);

// A position 0 ... count - 1, each equally likely, from a generator of 15-bit
// values (0 ... 32767): as many draws are joined as the count needs, and a
// joined value from the incomplete last stretch of the range is drawn again,
// so no position is favoured.  The redraws are bounded: past them (which
// the generator does not produce in practice) the last value is taken as it
// is.  count must be at least 1.
int32_t DrawJokePosition(int32_t count, const std::function<int()> &next15);
