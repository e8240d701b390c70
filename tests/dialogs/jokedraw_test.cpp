// The numbering, stepping and drawing rules of the joke dialogs, and the
// random generator they draw from.
#include "dialogs/jokedraw.h"
#include "dialogs/random.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

JokeExists Among(const std::set<int32_t> &numbers, int *lookups = nullptr) {
  return [&numbers, lookups](int32_t n) {
    if (lookups) ++*lookups;
    return numbers.count(n) > 0;
  };
}

HighestJokeBelow HighestAmong(const std::set<int32_t> &numbers, int *calls = nullptr) {
  return [&numbers, calls](int32_t limit) -> int32_t {
    if (calls) ++*calls;
    auto it = numbers.lower_bound(limit);
    while (it != numbers.begin()) {
      --it;
      if (*it >= 1) return *it;
    }
    return 0;
  };
}

TEST(Random, DrawsFollowTheLinearCongruence) {
  SeedRandomGenerator(0x12345u);  // only the low 16 bits are kept
  EXPECT_EQ(RandomGeneratorState(), 0x2345u);
  uint32_t s = 0x2345u;
  for (int i = 0; i < 5; ++i) {
    s = s * 22695477u + 1u;
    EXPECT_EQ(NextRandom(), static_cast<int>((s >> 16) & 0x7FFF));
  }
}

TEST(NextFreeJokeNumber, StartsAboveTheCountAndSkipsNumbersInUse) {
  struct Case {
    std::set<int32_t> jokes;
    int32_t expected;
  };
  std::set<int32_t> oneToTen{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  std::set<int32_t> withoutTen{1, 2, 3, 4, 5, 6, 7, 8, 9};
  std::set<int32_t> withoutThree{1, 2, 4, 5, 6, 7, 8, 9, 10};
  const Case cases[] = {
      {{}, 1},             // empty database
      {oneToTen, 11},      // jokes 1 ... 10
      {withoutTen, 10},    // joke 10 deleted: 10 again
      {withoutThree, 11},  // joke 3 deleted: the free 3 is not reused
      {{1, 5, 11}, 4},     // count 3: the first candidate 4 is free
      {{2, 3, 4, 5}, 6},   // count 4: 5 is taken
  };
  for (const Case &c : cases) {
    EXPECT_EQ(NextFreeJokeNumber(static_cast<int32_t>(c.jokes.size()), Among(c.jokes)), c.expected)
        << c.jokes.size() << " jokes";
  }
}

TEST(StepJokes, PreviousAndNextWithJokesOneToFive) {
  std::set<int32_t> jokes{1, 2, 3, 4, 5};
  int32_t found = -7;
  ASSERT_TRUE(FindPreviousJoke(3, Among(jokes), HighestAmong(jokes), &found));
  EXPECT_EQ(found, 2);
  ASSERT_TRUE(FindPreviousJoke(2, Among(jokes), HighestAmong(jokes), &found));
  EXPECT_EQ(found, 1);
  found = -7;
  EXPECT_FALSE(FindPreviousJoke(1, Among(jokes), HighestAmong(jokes), &found));
  EXPECT_EQ(found, -7) << "no joke below 1: the result is left alone";
  ASSERT_TRUE(FindNextJoke(1, Among(jokes), &found));
  EXPECT_EQ(found, 2);
  EXPECT_FALSE(FindNextJoke(5, Among(jokes), &found));
}

TEST(StepJokes, NextLooksNinetyNineNumbersAhead) {
  std::set<int32_t> jokes{1, 150};
  int32_t found = 0;
  int lookups = 0;
  EXPECT_FALSE(FindNextJoke(1, Among(jokes, &lookups), &found));
  EXPECT_EQ(lookups, 99) << "2 ... 100 are tried";
  std::set<int32_t> at100{1, 100}, at101{1, 101};
  ASSERT_TRUE(FindNextJoke(1, Among(at100), &found));
  EXPECT_EQ(found, 100);
  EXPECT_FALSE(FindNextJoke(1, Among(at101), &found));
  // Previous has no such bound.
  ASSERT_TRUE(FindPreviousJoke(150, Among(jokes), HighestAmong(jokes), &found));
  EXPECT_EQ(found, 1);
}

TEST(StepJokes, PreviousAcrossAWideGapAsksOnceInsteadOfPerNumber) {
  std::set<int32_t> jokes{7, 2000000000};
  int lookups = 0, scans = 0;
  int32_t found = 0;
  ASSERT_TRUE(FindPreviousJoke(2000000000, Among(jokes, &lookups), HighestAmong(jokes, &scans), &found));
  EXPECT_EQ(found, 7);
  EXPECT_LE(lookups, 100);
  EXPECT_EQ(scans, 1);
  // Nothing below: the one scan says so.
  std::set<int32_t> alone{5000};
  EXPECT_FALSE(FindPreviousJoke(5000, Among(alone), HighestAmong(alone), &found));
  // Near numbers are found without a scan.
  scans = 0;
  std::set<int32_t> near{400, 450};
  ASSERT_TRUE(FindPreviousJoke(450, Among(near), HighestAmong(near, &scans), &found));
  EXPECT_EQ(found, 400);
  EXPECT_EQ(scans, 0);
  // The stepping ends at the top of the number range.
  std::set<int32_t> top{INT32_MAX - 1};
  EXPECT_FALSE(FindNextJoke(INT32_MAX - 1, Among(top), &found));
}

// A generator replaying a fixed list of 15-bit values.
struct Replay {
  std::vector<int> values;
  size_t at = 0;
  int operator()() { return values[at++ % values.size()]; }
};

TEST(DrawJokePosition, OneDrawForSmallCountsWithTheIncompleteStretchRedrawn) {
  // count 3: 32768 = 3 * 10922 + 2, so 32766 and 32767 are drawn again.
  Replay r{{32767, 32766, 5}};
  EXPECT_EQ(DrawJokePosition(3, std::ref(r)), 5 % 3);
  EXPECT_EQ(r.at, 3u);
  Replay once{{32765}};
  EXPECT_EQ(DrawJokePosition(3, std::ref(once)), 32765 % 3);
  EXPECT_EQ(once.at, 1u);
  Replay whole{{32767}};
  EXPECT_EQ(DrawJokePosition(32768, std::ref(whole)), 32767) << "a power of two needs no redraw";
  EXPECT_EQ(DrawJokePosition(1, std::ref(whole)), 0);
}

// 32768 jokes are exactly what one 15-bit draw covers: one draw, taken as
// it is, never redrawn; one joke more needs a second draw.
TEST(DrawJokePosition, ExactlyOneDrawCovers32768Jokes) {
  const struct {
    int32_t count;
    std::vector<int> values;
    int32_t want;
    size_t draws;
  } cases[] = {
      {32768, {0, 7}, 0, 1}, {32768, {12345, 7}, 12345, 1}, {32768, {32767, 7}, 32767, 1},
      {32769, {0, 0}, 0, 2}, {32769, {1, 0}, 32768, 2},     {32767, {32767, 3}, 3, 2},
  };
  for (const auto &c : cases) {
    Replay r{c.values};
    EXPECT_EQ(DrawJokePosition(c.count, std::ref(r)), c.want) << c.count << " from " << c.values[0];
    EXPECT_EQ(r.at, c.draws) << c.count << " from " << c.values[0];
  }
}

TEST(DrawJokePosition, LargeCountsJoinTwoDraws) {
  // 100000 jokes: two draws give 30 bits, high part first.
  Replay r{{1, 2}};
  EXPECT_EQ(DrawJokePosition(100000, std::ref(r)), (1 * 32768 + 2) % 100000);
  EXPECT_EQ(r.at, 2u);
  // Every position is reachable, including those a 15-bit draw never gives.
  Replay high{{3, 1695}};  // 3 * 32768 + 1695 = 99999
  EXPECT_EQ(DrawJokePosition(100000, std::ref(high)), 99999);
  // More than 2^30 jokes take three draws.
  Replay three{{0, 0, 9}};
  EXPECT_EQ(DrawJokePosition(INT32_MAX, std::ref(three)), 9);
  EXPECT_EQ(three.at, 3u);
}

TEST(DrawJokePosition, EndsEvenWhenEveryDrawIsRejected) {
  Replay stuck{{32767}};
  int32_t p = DrawJokePosition(3, std::ref(stuck));
  EXPECT_GE(p, 0);
  EXPECT_LT(p, 3);
}

TEST(DrawJokePosition, TheProgramsGeneratorReachesEveryPositionEvenly) {
  struct Case {
    int32_t count;
    int draws;
  };
  for (Case c : {Case{2, 20000}, Case{7, 70000}, Case{40000, 800000}}) {
    SeedRandomGenerator(4242);
    std::vector<int> hits(static_cast<size_t>(c.count), 0);
    for (int i = 0; i < c.draws; ++i) ++hits[static_cast<size_t>(DrawJokePosition(c.count, NextRandom))];
    const double mean = static_cast<double>(c.draws) / c.count;
    int lowest = hits[0], highest = hits[0];
    for (int h : hits) {
      lowest = std::min(lowest, h);
      highest = std::max(highest, h);
    }
    EXPECT_GT(lowest, 0) << c.count;
    // Positions above 32767 get their share: the top third of 40000 as much as the rest.
    if (c.count > 32768) {
      long top = 0;
      for (int32_t i = 32768; i < c.count; ++i) top += hits[static_cast<size_t>(i)];
      EXPECT_NEAR(static_cast<double>(top) / (c.count - 32768), mean, mean * 0.1);
    } else {
      EXPECT_NEAR(lowest, mean, mean * 0.1) << c.count;
      EXPECT_NEAR(highest, mean, mean * 0.1) << c.count;
    }
  }
}

}  // namespace
