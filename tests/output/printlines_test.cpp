// Breaking a text into printed lines, and the framed block of one joke.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/printlines.h"

namespace {

std::vector<std::string> Lines(const char *text, uint16_t fold) {
  PrintCursor cursor;
  StartPrintCursor(&cursor, text);
  std::vector<std::string> lines;
  std::vector<char> buffer(fold + 1u, '#');
  int16_t n;
  while ((n = NextPrintLine(&cursor, buffer.data(), fold)) != -1) {
    EXPECT_LE(n, fold);
    EXPECT_EQ(buffer[n], '\0');
    lines.emplace_back(buffer.data(), n);
    if (lines.size() > 1000) break;  // a cursor that never ends
  }
  return lines;
}

using Strings = std::vector<std::string>;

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

TEST(PrintLines, NoPrintedLineEndsWithASpace) {
  const char *text = "The quick brown fox jumps over the lazy dog and keeps on running far away";
  for (uint16_t fold = 3; fold < 30; ++fold) {
    for (const std::string &line : Lines(text, fold)) {
      ASSERT_FALSE(line.empty());
      EXPECT_NE(line.back(), ' ') << "fold " << fold << ": '" << line << "'";
    }
  }
}

TEST(PrintLines, NullTextIsUsedUpAtOnce) {
  PrintCursor cursor;
  StartPrintCursor(&cursor, nullptr);
  char buffer[4];
  EXPECT_EQ(NextPrintLine(&cursor, buffer, 3), -1);
}

TEST(JokeBlock, FramesTheHeadingWithDashLines) {
  std::string block = JokeBlock("12", "A title   ", "line one\r\nline two");
  EXPECT_EQ(block, "\r" + std::string(17, '-') + "\rJoke #12: A title\r" + std::string(17, '-') +
                       "\rline one\r\nline two\r");
  // The buffer Print Jokes sizes for the block holds it and its zero.
  std::string heading = "12: A title";
  EXPECT_LE(block.size() + 1, 3 * heading.size() + 24 + std::string("line one\r\nline two").size());
}

TEST(JokeBlock, PrintsAsEmptyLineDashesHeadingDashesText) {
  std::string block = JokeBlock("7", "Pun", "Text\r\n");
  EXPECT_EQ(Lines(block.c_str(), 60),
            (Strings{"", "------------", "Joke #7: Pun", "------------", "Text", ""}));
}

TEST(PageGeometry, LinesPerPageFromTheMetrics) {
  PageGeometry g = MakePageGeometry(50, 4, 6600);
  EXPECT_EQ(g.lineHeight, 54);
  EXPECT_EQ(g.linesPerPage, 122);
  EXPECT_EQ(g.lastLine, 120);
}

TEST(PrintFoldWidth, BelowOnePrintsAtSixty) {
  EXPECT_EQ(PrintFoldWidth(0), 60);
  EXPECT_EQ(PrintFoldWidth(1), 1);
  EXPECT_EQ(PrintFoldWidth(72), 72);
}

}  // namespace
