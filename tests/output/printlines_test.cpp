// Breaking a text into printed lines, and the framed block of one joke.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/printlines.h"

namespace {

// Runs a whole text through one cursor and returns its printed lines in order. The buffer holds
// fold characters plus the closing zero and is filled with '#', so a line whose zero was not
// written at index n fails the check in the loop.
std::vector<std::string> Lines(const char *text, uint16_t fold) {
  PrintCursor cursor;
  StartPrintCursor(&cursor, text);
  std::vector<std::string> lines;
  std::vector<char> buffer(fold + 1u, '#');
  int16_t n;
  // Zero is a real length, that of an empty line between two line ends, so only -1 ends the loop.
  while ((n = NextPrintLine(&cursor, buffer.data(), fold)) != -1) {
    EXPECT_LE(n, fold);
    EXPECT_EQ(buffer[n], '\0');
    // The string is built from the returned length, not up to the first zero, so a length that
    // disagrees with the text shows in the comparison.
    lines.emplace_back(buffer.data(), n);
    if (lines.size() > 1000) break;  // a cursor that never ends
  }
  return lines;
}

using Strings = std::vector<std::string>;

// One row of the table: Lines(text, fold) must give expected, and what is printed when it does
// not.
struct LineCase {
  const char *what;
  const char *text;
  uint16_t fold;
  Strings expected;
};

class PrintLineTable : public ::testing::TestWithParam<LineCase> {};

TEST_P(PrintLineTable, BreaksTheText) {
  const LineCase &c = GetParam();
  EXPECT_EQ(Lines(c.text, c.fold), c.expected) << c.what;
}

// With fold 11 the space at index 11 is the break, so all of "Hello there" fits. With fold 10
// index 10 falls inside "there", and the break goes back to the space at index 5. "ab cd" with
// fold 5 has a carriage return at index 5, not a space, so it still breaks at index 2. In "
// abcdefgh" the only space is at index 0, which does not count, so the line is cut after exactly 4
// characters.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrintLineTable,
    ::testing::Values(
        LineCase{"fold 11: the space just past the width is the break", "Hello there world", 11,
                 Strings{"Hello there", "world"}},
        LineCase{"fold 10: one word a line", "Hello there world", 10, Strings{"Hello", "there", "world"}},
        LineCase{"a word longer than the fold is cut after exactly fold", "abcdefghijklmnop", 6,
                 Strings{"abcdef", "ghijkl", "mnop"}},
        LineCase{"hard breaks give one printed line per text line", "one\r\ntwo\r\nthree", 20,
                 Strings{"one", "two", "three"}},
        LineCase{"a leading space after a hard break is dropped", "one\r\n two", 20, Strings{"one", "two"}},
        LineCase{"only one leading space is dropped", "one\r\n  two", 20, Strings{"one", " two"}},
        LineCase{"a carriage return alone is a line end", "one\rtwo", 20, Strings{"one", "two"}},
        LineCase{"a line feed alone is printed", "one\ntwo", 20, Strings{"one\ntwo"}},
        LineCase{"a full line before a carriage return still breaks at its last space", "ab cd\r\nef", 5,
                 Strings{"ab", "cd", "ef"}},
        LineCase{"a text ending with a line end prints no extra line", "one\r\n", 20, Strings{"one"}},
        LineCase{"an empty line between two lines", "one\r\n\r\ntwo", 20, Strings{"one", "", "two"}},
        LineCase{"a space at the first position is no break", " abcdefgh", 4, Strings{" abc", "defg", "h"}},
        LineCase{"an empty text has no lines", "", 10, Strings{}}));

// The words are separated by single spaces, and the widths 3 to 29 cover both words cut in the
// middle and breaks at a space. The space at a break must belong to neither line.
TEST(PrintLines, NoPrintedLineEndsWithASpace) {
  const char *text = "The quick brown fox jumps over the lazy dog and keeps on running far away";
  for (uint16_t fold = 3; fold < 30; ++fold) {
    for (const std::string &line : Lines(text, fold)) {
      // Has to be fatal, since back() on an empty string is undefined.
      ASSERT_FALSE(line.empty());
      EXPECT_NE(line.back(), ' ') << "fold " << fold << ": '" << line << "'";
    }
  }
}

// The first call already returns -1, as for an empty text. The buffer has room for 3 characters
// and the zero.
TEST(PrintLines, NullTextIsUsedUpAtOnce) {
  PrintCursor cursor;
  StartPrintCursor(&cursor, nullptr);
  char buffer[4];
  EXPECT_EQ(NextPrintLine(&cursor, buffer, 3), -1);
}

// The trailing spaces of the title are dropped before the dashes are counted: "Joke #12: A title"
// has 17 characters, hence 17 dashes above and below.
TEST(JokeBlock, FramesTheHeadingWithDashLines) {
  std::string block = JokeBlock("12", "A title   ", "line one\r\nline two");
  EXPECT_EQ(block, "\r" + std::string(17, '-') + "\rJoke #12: A title\r" + std::string(17, '-') +
                       "\rline one\r\nline two\r");
  // The buffer Print Jokes sizes for the block holds it and its zero.
  std::string heading = "12: A title";
  // The bound is met exactly here. The block has 74 characters, 75 with its zero, and 3 * 11 + 24
  // + 18 is also 75, so one more character in the frame needs a larger buffer.
  EXPECT_LE(block.size() + 1, 3 * heading.size() + 24 + std::string("line one\r\nline two").size());
}

// Feeds the block through the line breaker. Its first carriage return gives the empty line at the
// top, and the one it adds after a text that already ends with a line end gives the empty line at
// the bottom.
TEST(JokeBlock, PrintsAsEmptyLineDashesHeadingDashesText) {
  std::string block = JokeBlock("7", "Pun", "Text\r\n");
  EXPECT_EQ(Lines(block.c_str(), 60),
            (Strings{"", "------------", "Joke #7: Pun", "------------", "Text", ""}));
}

// A line is 50 + 4 = 54 high, 6600 / 54 gives 122 whole lines, and lastLine lies two below that
// count.
TEST(PageGeometry, LinesPerPageFromTheMetrics) {
  PageGeometry g = MakePageGeometry(50, 4, 6600);
  EXPECT_EQ(g.lineHeight, 54);
  EXPECT_EQ(g.linesPerPage, 122);
  EXPECT_EQ(g.lastLine, 120);
}

// Zero stands for no usable width and gives 60; 1 is the smallest width kept as it is.
TEST(PrintFoldWidth, BelowOnePrintsAtSixty) {
  EXPECT_EQ(PrintFoldWidth(0), 60);
  EXPECT_EQ(PrintFoldWidth(1), 1);
  EXPECT_EQ(PrintFoldWidth(72), 72);
}

}  // namespace

// The heading has 9 + 70 = 79 characters. Only the dash lines are limited to the 40 passed as
// fourth argument; the heading itself stays whole and is left for the line breaker to fold.
TEST(JokeBlock, DashLinesStopAtTheFoldWidth) {
  std::string title(70, 'x');
  std::string block = JokeBlock("3", title.c_str(), "t", 40);
  EXPECT_EQ(block,
            "\r" + std::string(40, '-') + "\rJoke #3: " + title + "\r" + std::string(40, '-') + "\rt\r");
  // Short headings keep their own length.
  EXPECT_EQ(JokeBlock("7", "Pun", "x", 40), JokeBlock("7", "Pun", "x"));
}

// At 300 dots an inch the margin is 150 on each side, so 2400 becomes 2100 and 3200 becomes 2900.
// On the small page such margins would leave no height at all, so a tenth of each dimension is
// used instead: 40 and 30.
TEST(PrintArea, HalfAnInchInsideThePrintableArea) {
  PrintArea a = MakePrintArea(2400, 3200, 300, 300);
  EXPECT_EQ(a.left, 150);
  EXPECT_EQ(a.top, 150);
  EXPECT_EQ(a.width, 2100);
  EXPECT_EQ(a.height, 2900);
  // A page too small for half an inch keeps a tenth on each side.
  PrintArea small = MakePrintArea(400, 300, 300, 300);
  EXPECT_EQ(small.left, 40);
  EXPECT_EQ(small.top, 30);
  EXPECT_EQ(small.width, 320);
  EXPECT_EQ(small.height, 240);
}

// The two functions work as a pair: first the font height is reduced towards its minimum, then the
// fold is cut to the characters that fit at the width reached.
TEST(FittingFont, ShrinksUntilTheFoldFitsThenFoldsAtWhatFits) {
  // The scaled height is rounded down: 50 * 2100 / 2400 is 43.75 and gives 43. In the fourth row
  // 50 * 2100 / 6000 would be 17, so the minimum of 25 applies.
  const struct {
    uint16_t fold;
    int width, height, charWidth, minHeight, wantHeight;
  } cases[] = {
      {60, 2100, 50, 30, 25, 50},   // 60 x 30 = 1800 fits
      {60, 2100, 50, 40, 25, 43},   // 2400 too wide: scaled to 50 * 2100 / 2400
      {60, 2100, 30, 36, 25, 29},   // 2160, just too wide: one smaller
      {200, 2100, 50, 30, 25, 25},  // never below the smallest
      {200, 2100, 25, 15, 25, 25},  // at the smallest it stays
  };
  for (const auto &c : cases)
    EXPECT_EQ(FittingFontHeight(c.fold, c.width, c.height, c.charWidth, c.minHeight), c.wantHeight)
        << c.fold << " x " << c.charWidth;
  // 2100 / 30 leaves room for 70, so the wanted 60 stays; 2100 / 15 allows only 140 of 200. A
  // width of 10 holds no whole character of 30, yet the fold never drops to 0.
  EXPECT_EQ(FittingFold(60, 2100, 30), 60);
  EXPECT_EQ(FittingFold(200, 2100, 15), 140);
  EXPECT_EQ(FittingFold(60, 10, 30), 1);
}
