#include "app/layout.h"

#include <gtest/gtest.h>

namespace {

TEST(Layout, HeaderButtonsFollowTheTabStopsAtBaseUnit8) {
  MainLayout m = ComputeMainLayout(600, 400, 20, 8);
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

TEST(Layout, ProductsAreTakenIn16BitsAndTruncated) {
  struct Case {
    int bx, units, pixels;
  };
  const Case cases[] = {
      {8, 25, 50},       // 200 / 4
      {7, 25, 43},       // 175 / 4 = 43.75, remainder dropped
      {9, 75, 168},      // 675 / 4 = 168.75
      {1000, 75, 2366},  // 75000 keeps its low 16 bits, 9464
      {500, 75, -7009},  // 37500 is -28036 in signed 16 bits
  };
  for (const Case &c : cases)
    EXPECT_EQ(DialogUnitsToPixels(c.bx, c.units), c.pixels) << c.bx << " * " << c.units;
}

TEST(Layout, TitleButtonAloneMatchesTheFullLayout) {
  for (int width : {200, 480, 1200}) {
    LayoutRect alone = TitleButtonRect(width, 6);
    LayoutRect full = ComputeMainLayout(width, 300, 22, 6).header[2];
    EXPECT_EQ(alone.x, full.x);
    EXPECT_EQ(alone.width, full.width);
  }
}

}  // namespace
