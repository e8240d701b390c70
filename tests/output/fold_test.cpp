// Folding a text into the lines of an output file.
#include <gtest/gtest.h>

#include <string>

#include "output/fold.h"

namespace {

// Passes the size explicitly, so the fold works from the character count rather than from a
// terminator. The result is the pieces joined, each followed by a line feed.
std::string Fold(const std::string &text, uint16_t width) {
  return FoldedText(text.data(), static_cast<int32_t>(text.size()), width);
}

// `what` is shown only when a row fails; `expected` is the whole output, line feeds included.
struct FoldCase {
  const char *what;
  std::string text;
  uint16_t width;
  std::string expected;
};

class FoldTable : public ::testing::TestWithParam<FoldCase> {};

TEST_P(FoldTable, WritesThePieces) {
  const FoldCase &c = GetParam();
  EXPECT_EQ(Fold(c.text, c.width), c.expected) << c.what;
}

// The window is width + 1 characters. At width 10, 23 letters without a blank come out as 11 + 11
// + 1. With "ab\r\ncdef gh" at 5, the line feed and "cdef" make five, so the blank after them is
// the sixth and still ends the piece.
INSTANTIATE_TEST_SUITE_P(
    Cases, FoldTable,
    ::testing::Values(
        FoldCase{"three words and a hard break at 10", "Hello there world\r\nBye", 10,
                 "Hello \nthere \nworld\r\nBye\n"},
        FoldCase{"exactly the width, no break", "abcdefghij", 10, "abcdefghij\n"},
        FoldCase{"a word longer than the width is cut after width + 1", "abcdefghijklmnopqrstuvw", 10,
                 "abcdefghijk\nlmnopqrstuv\nw\n"},
        FoldCase{"a text ending with a line end", "one\r\n", 10, "one\r\n\n"},
        FoldCase{"a carriage return just past the width still breaks", "abcdefghij\r\nxy", 10,
                 "abcdefghij\r\nxy\n"},
        FoldCase{"the space just past the width ends the piece", "abcdefghij klm", 10, "abcdefghij \nklm\n"},
        FoldCase{"a space at the first position is no break", " bcdefghijklm", 5, " bcdef\nghijkl\nm\n"},
        FoldCase{"the line feed after a hard break counts toward the next line", "ab\r\ncdef gh", 5,
                 "ab\r\ncdef \ngh\n"},
        FoldCase{"width 0 writes every character as a piece", "abc", 0, "a\nb\nc\n"},
        FoldCase{"a wide width leaves the text unfolded", "Hello there world", 65535, "Hello there world\n"},
        FoldCase{"an empty text writes nothing", "", 10, ""}));

// The 259 characters fold at 60 into four pieces of 61, leaving 15 for the last piece, which must
// keep its "!".
TEST(Fold, LastCharacterOfTheTextIsWritten) {
  std::string text(250, 'x');
  text += " the end!";
  std::string out = Fold(text, 60);
  // Without two characters, size() - 2 would wrap around and substr would throw.
  ASSERT_GE(out.size(), 2u);
  EXPECT_EQ(out.substr(out.size() - 2), "!\n");
}

// Accepts the first piece and refuses the second, counting both calls through `context`.
bool FailSecond(void *context, const char *, uint32_t, bool) {
  int *calls = static_cast<int *>(context);
  return ++*calls < 2;
}

// At width 5 the text has four pieces, one per word, so a fold that ignored the refusal would make
// four calls instead of two.
TEST(Fold, StopsAtTheFirstRefusedPiece) {
  int calls = 0;
  std::string text = "aaaa bbbb cccc dddd";
  EXPECT_FALSE(FoldPieces(text.data(), static_cast<int32_t>(text.size()), 5, FailSecond, &calls));
  EXPECT_EQ(calls, 2);
}

}  // namespace
