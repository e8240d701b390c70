#include "app/layout.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(Layout, HeaderButtonsFollowTheTabStopsAtAverageWidth8) {
  MainLayout m = ComputeMainLayout(600, 400, 20, 8, TabStopsFor(kMinNumberUnits), 0);
  EXPECT_EQ(m.header[0].x, 10);
  EXPECT_EQ(m.header[0].width, 50);
  EXPECT_EQ(m.header[1].x, 60);
  EXPECT_EQ(m.header[1].width, 100);
  EXPECT_EQ(m.header[2].x, 160);
  // The title button ends 10 pixels from the right edge.
  EXPECT_EQ(m.header[2].x + m.header[2].width, 600 - 10);
  for (const LayoutRect &r : m.header) {
    EXPECT_EQ(r.y, 10);
    EXPECT_EQ(r.height, 25);
  }
}

TEST(Layout, ButtonsStartWhereTheRowsColumnsStartBehindTheListFrame) {
  // A list whose rows begin 3 pixels inside its left edge: the number button
  // still starts at the list's edge, the others at the columns' pixels.
  const int avg = 6;
  TabStops tabs = TabStopsFor(31);
  MainLayout m = ComputeMainLayout(500, 300, 22, avg, tabs, 3);
  EXPECT_EQ(m.header[0].x, m.list.x);
  EXPECT_EQ(m.header[1].x, m.list.x + 3 + ListUnitsToPixels(avg, tabs.units[0]));
  EXPECT_EQ(m.header[2].x, m.list.x + 3 + ListUnitsToPixels(avg, tabs.units[1]));
  // The three buttons meet edge to edge and end at the list's right edge.
  EXPECT_EQ(m.header[0].x + m.header[0].width, m.header[1].x);
  EXPECT_EQ(m.header[1].x + m.header[1].width, m.header[2].x);
  EXPECT_EQ(m.header[2].x + m.header[2].width, m.list.x + m.list.width);
}

TEST(Layout, ListOf600By400ClientWithStatusBar20) {
  LayoutRect r = ListRect(600, 400, 20);
  EXPECT_EQ(r.x, 10);
  EXPECT_EQ(r.y, 35);
  EXPECT_EQ(r.width, 580);
  EXPECT_EQ(r.height, 335);
}

TEST(Layout, MissingStatusBarCountsAsMinusOne) {
  // Without a status bar its height reads -1 and the formula uses it as is.
  EXPECT_EQ(ListRect(600, 400, -1).height, 356);
}

TEST(Layout, UnitsBecomePixelsAsTheListBoxRoundsItsTabStops) {
  struct Case {
    int avg, units, pixels;
  };
  const Case cases[] = {
      {8, 25, 50},    // exact
      {6, 25, 38},    // 37.5 rounds up
      {7, 25, 44},    // 43.75
      {5, 75, 94},    // 93.75
      {7, 125, 219},  // 218.75
      {13, 1, 3},     // 3.25
  };
  for (const Case &c : cases)
    EXPECT_EQ(ListUnitsToPixels(c.avg, c.units), c.pixels) << c.avg << " * " << c.units;
}

TEST(Layout, AverageCharWidthOfTheAlphabet) {
  EXPECT_EQ(AverageCharWidth(52 * 6), 6);
  EXPECT_EQ(AverageCharWidth(300), 6);  // 11 / 2 rounded up
  EXPECT_EQ(AverageCharWidth(285), 5);  // 10 / 2
}

TEST(Layout, NumberColumnHoldsTheWidestNumberWithTheDefaultAsMinimum) {
  const NumberGlyphs g = {6, 6, 4};  // average 6, digits 6, minus 4 pixels
  struct Case {
    int32_t min, max;
    int units;
  };
  const Case cases[] = {
      {1, 34, kMinNumberUnits},     // two digits
      {1, 99999, kMinNumberUnits},  // 30 pixels and the gap fit 25 units (38 px)
      {1, 100000, 28},              // 36 pixels: 24 units and the gap
      {-12, 34, kMinNumberUnits},   // minus and two digits
      {-12, 1234567, 32},           // 42 pixels: 28 units and the gap
      {-1234567, 5, 35},            // 46 pixels: 31 (30.67 up) and the gap
      {INT32_MIN, INT32_MAX, 47},   // 64 pixels: 43 (42.67 up) and the gap
      {0, 0, kMinNumberUnits},
  };
  for (const Case &c : cases) {
    int units = NumberColumnUnits(c.min, c.max, g);
    EXPECT_EQ(units, c.units) << c.min << " .. " << c.max;
    // Whatever the width, the widest number and the gap fit in its pixels.
    EXPECT_GE(ListUnitsToPixels(g.avg, units), WidestNumberPixels(c.min, c.max, g) + g.avg)
        << c.min << " .. " << c.max;
  }
}

TEST(Layout, TabStopsMoveTogetherWithTheNumberColumn) {
  TabStops d = TabStopsFor(kMinNumberUnits);
  EXPECT_EQ(d.units[0], 25);
  EXPECT_EQ(d.units[1], 75);
  EXPECT_EQ(d.units[2], 125);
  TabStops w = TabStopsFor(40);
  EXPECT_EQ(w.units[0], 40);
  EXPECT_EQ(w.units[1], 90);
  EXPECT_EQ(w.units[2], 140);
  // Never narrower than the default.
  EXPECT_EQ(TabStopsFor(3).units[0], 25);
}

}  // namespace
