/*
 * Checks the arithmetic and the pane list of a status bar layout without creating a window. The
 * usual start is one shared bar of three panes, which a test changes through the Layout functions
 * before it compares the stored edges, texts and alignments, or the boxes computed from them.
 * StatusLayoutInit has to come first, since it sets the gap and height that later positions build
 * on. Panes store right edges, so a left edge follows from the pane before, and adding or removing
 * a pane shifts those after it.
 */
#include "controls/statuslayout.h"

#include <gtest/gtest.h>

namespace {

// The main window's bar: frame 3, font height 13, panes 300, 60 and 120.
StatusLayout MainWindowBar() {
  StatusLayout l;
  StatusLayoutInit(&l, 3, 13);
  // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile in a
  // function that returns a layout.
  EXPECT_EQ(1, LayoutAddPane(&l, nullptr, 300, -1));
  EXPECT_EQ(1, LayoutAddPane(&l, nullptr, 60, -1));
  EXPECT_EQ(1, LayoutAddPane(&l, nullptr, 120, -1));
  return l;
}

TEST(StatusLayout, GapAndHeight) {
  // The gap is half the frame rounded up, and the height is the font plus four gaps plus 1: frame
  // 3 and font 13 give 2 and 13 + 8 + 1 = 22.
  struct Case {
    int frame, font, gap, height;
  } cases[] = {
      {3, 13, 2, 22}, {4, 13, 2, 22}, {1, 16, 1, 21}, {0, 10, 0, 11}, {5, 20, 3, 33},
  };
  for (const auto &c : cases) {
    StatusLayout l;
    StatusLayoutInit(&l, c.frame, c.font);
    EXPECT_EQ(c.gap, l.gap) << c.frame;
    EXPECT_EQ(c.height, l.height) << c.frame << "/" << c.font;
  }
}

TEST(StatusLayout, FontHeightTruncatesTowardZero) {
  // Points times dpi over 72, negated; rounding to nearest would give -11 here.
  EXPECT_EQ(-10, StatusFontHeight(96, 8));  // -10.67
  EXPECT_EQ(-8, StatusFontHeight(72, 8));
  EXPECT_EQ(-13, StatusFontHeight(120, 8));  // -13.3
  EXPECT_EQ(-20, StatusFontHeight(96, 15));
}

TEST(StatusLayout, MainWindowPanes) {
  StatusLayout l = MainWindowBar();
  ASSERT_EQ(3, l.count);
  // The first pane starts one gap in, at 2. Each later one starts two gaps after the right edge
  // before it: 302 + 4 = 306, and 306 + 60 = 366.
  const int spans[3][2] = {{2, 302}, {306, 366}, {370, 490}};
  for (int i = 0; i < 3; ++i) {
    PaneBox b = PaneFrame(l, i);
    EXPECT_EQ(spans[i][0], b.left) << i;
    EXPECT_EQ(spans[i][1], b.right) << i;
    EXPECT_EQ(3, b.top);
    EXPECT_EQ(20, b.bottom);
  }
  // The text box is the frame drawn in by one gap on each side, which leaves 18 - 5 = 13, exactly
  // the font height.
  PaneBox t = PaneTextBox(l, 1);
  EXPECT_EQ(308, t.left);
  EXPECT_EQ(364, t.right);
  EXPECT_EQ(5, t.top);
  EXPECT_EQ(18, t.bottom);
}

TEST(StatusLayout, EleventhPaneRefused) {
  StatusLayout l;
  StatusLayoutInit(&l, 3, 13);
  for (int i = 0; i < 10; ++i) ASSERT_EQ(1, LayoutAddPane(&l, "x", 10, -1));
  EXPECT_EQ(0, LayoutAddPane(&l, "y", 10, -1));
  EXPECT_EQ(10, l.count);
  EXPECT_EQ("x", l.texts[9]);
}

TEST(StatusLayout, PositionPastTheEndAppends) {
  StatusLayout l = MainWindowBar();
  // Position 5 is beyond the three panes, so the new one takes index 3 and leaves no hole: it runs
  // from 490 + 4 to 494 + 40.
  ASSERT_EQ(1, LayoutAddPane(&l, "five", 40, 5));
  ASSERT_EQ(4, l.count);
  EXPECT_EQ("five", l.texts[3]);
  EXPECT_EQ(494, PaneLeft(l, 3));
  EXPECT_EQ(534, l.rights[3]);
  EXPECT_EQ(490, l.rights[2]);
}

TEST(StatusLayout, InsertMovesLaterPanesRight) {
  StatusLayout l = MainWindowBar();
  LayoutSetPaneText(&l, "path", 0);
  LayoutSetPaneText(&l, "Modified", 1);
  // A nonzero alignment shows that it moves along with its pane, while the inserted pane starts at
  // 0.
  LayoutSetPaneAlign(&l, 1, 1);
  ASSERT_EQ(1, LayoutAddPane(&l, "new", 50, 1));
  ASSERT_EQ(4, l.count);
  EXPECT_EQ("path", l.texts[0]);
  EXPECT_EQ("new", l.texts[1]);
  EXPECT_EQ("Modified", l.texts[2]);
  EXPECT_EQ(0, l.aligns[1]);
  EXPECT_EQ(1, l.aligns[2]);
  EXPECT_EQ(302, l.rights[0]);
  EXPECT_EQ(356, l.rights[1]);       // 306 + 50
  EXPECT_EQ(366 + 54, l.rights[2]);  // grows by 50 + 2 * gap
  EXPECT_EQ(490 + 54, l.rights[3]);
  EXPECT_EQ(60, l.rights[2] - PaneLeft(l, 2));  // keeps its width
}

TEST(StatusLayout, PaneWithoutWidthChangesNothing) {
  StatusLayout l = MainWindowBar();
  LayoutSetPaneText(&l, "a", 0);
  LayoutSetPaneText(&l, "b", 1);
  LayoutSetPaneText(&l, "c", 2);
  const StatusLayout before = l;
  EXPECT_EQ(0, LayoutAddPane(&l, nullptr, -1, 0));
  EXPECT_EQ(3, l.count);
  // Compares the slots past count as well, so a shift done before the width is checked would show.
  for (int i = 0; i < kMaxStatusPanes; ++i) {
    EXPECT_EQ(before.texts[i], l.texts[i]) << i;
    EXPECT_EQ(before.rights[i], l.rights[i]) << i;
  }
}

TEST(StatusLayout, WidthForText) {
  StatusLayout l = MainWindowBar();
  EXPECT_EQ(46, PaneWidthForText(l, 40));  // extent + 3 * gap
}

TEST(StatusLayout, RemoveMovesLaterPanesLeft) {
  struct Case {
    int index;
    int rights[2];
  } cases[] = {
      {0, {60 + 2, 60 + 2 + 4 + 120}},  // 2..62, 66..186
      {1, {302, 306 + 120}},
      {2, {302, 366}},
  };
  for (const auto &c : cases) {
    StatusLayout l = MainWindowBar();
    const char *names[] = {"p0", "p1", "p2"};
    for (int i = 0; i < 3; ++i) LayoutSetPaneText(&l, names[i], i);
    ASSERT_EQ(1, LayoutRemovePane(&l, c.index));
    ASSERT_EQ(2, l.count);
    EXPECT_EQ(c.rights[0], l.rights[0]) << c.index;
    EXPECT_EQ(c.rights[1], l.rights[1]) << c.index;
    EXPECT_EQ(c.index == 0 ? "p1" : "p0", l.texts[0]);
    EXPECT_EQ(c.index == 2 ? "p1" : "p2", l.texts[1]);
    // The slot freed at the end is emptied, so no stale text stays behind count.
    EXPECT_TRUE(l.texts[2].empty());
  }
}

TEST(StatusLayout, BadIndexes) {
  StatusLayout l = MainWindowBar();
  for (int bad : {-1, 3, 10, 99}) {
    EXPECT_EQ(0, LayoutRemovePane(&l, bad));
    EXPECT_EQ(0, LayoutSetPaneText(&l, "x", bad));
    EXPECT_EQ(-1, LayoutSetPaneAlign(&l, bad, 1));
    EXPECT_EQ(-1, LayoutGetPaneAlign(l, bad));
    char buf[8] = "junk";
    EXPECT_EQ(0, LayoutGetPaneText(l, bad, buf, 7));
    EXPECT_STREQ("", buf);
  }
  EXPECT_EQ(3, l.count);
}

TEST(StatusLayout, AlignmentKeepsLowTwoBits) {
  StatusLayout l = MainWindowBar();
  EXPECT_EQ(0, LayoutSetPaneAlign(&l, 1, 1));
  // The setter returns the previous alignment, and 6 is binary 110, of which 2 is kept.
  EXPECT_EQ(1, LayoutSetPaneAlign(&l, 1, 6));
  EXPECT_EQ(2, LayoutGetPaneAlign(l, 1));
  EXPECT_EQ(2, LayoutSetPaneAlign(&l, 1, 7));
  EXPECT_EQ(3, LayoutGetPaneAlign(l, 1));
}

TEST(StatusLayout, PaneTextCopies) {
  StatusLayout l = MainWindowBar();
  char source[] = "C:\\JOKES\\JOKES.DBF";
  LayoutSetPaneText(&l, source, 0);
  source[0] = 'X';
  char buf[32];
  EXPECT_EQ(18, LayoutGetPaneText(l, 0, buf, 31));
  EXPECT_STREQ("C:\\JOKES\\JOKES.DBF", buf);
  // The size counts characters without the terminator, so 5 needs six bytes of buffer and 0 still
  // writes the NUL.
  EXPECT_EQ(5, LayoutGetPaneText(l, 0, buf, 5));
  EXPECT_STREQ("C:\\JO", buf);
  EXPECT_EQ(0, LayoutGetPaneText(l, 0, buf, 0));
  EXPECT_STREQ("", buf);
  for (const char *none : {static_cast<const char *>(nullptr), ""}) {
    LayoutSetPaneText(&l, none, 0);
    EXPECT_EQ(0, LayoutGetPaneText(l, 0, buf, 31));
    EXPECT_STREQ("", buf);
  }
}

TEST(StatusLayout, SimpleText) {
  StatusLayout l = MainWindowBar();
  // An empty text still turns simple mode on and is stored as one space; a null pointer turns it
  // off and leaves the panes alone.
  LayoutSetSimpleText(&l, "");
  EXPECT_TRUE(l.simple);
  EXPECT_EQ(" ", l.simpleText);
  LayoutSetSimpleText(&l, "Printing...");
  EXPECT_EQ("Printing...", l.simpleText);
  LayoutSetSimpleText(&l, nullptr);
  EXPECT_FALSE(l.simple);
  EXPECT_EQ(3, l.count);
  // Two gaps in from either end of the 500 wide bar.
  PaneBox b = SimpleTextBox(l, 500);
  EXPECT_EQ(4, b.left);
  EXPECT_EQ(496, b.right);
  EXPECT_EQ(5, b.top);
  EXPECT_EQ(18, b.bottom);
}

}  // namespace
