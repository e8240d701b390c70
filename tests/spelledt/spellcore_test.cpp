// The spell checker's pure pieces and its Hunspell wrapper, natively.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "spelledt/spellcore.h"
#include "spelledt/speller.h"

using spell::Box;
using spell::Speller;
using spell::WordList;

namespace {

// Collects the words by calling NextWord again from the end of each one found, as a caller walking
// through a text would.
std::vector<std::string> Words(const std::string &text) {
  std::vector<std::string> out;
  size_t from = 0, s, n;
  while (spell::NextWord(text, from, &s, &n)) {
    out.push_back(text.substr(s, n));
    from = s + n;
  }
  return out;
}

}  // namespace

TEST(NextWord, LettersAndInnerApostrophesMakeWords) {
  // A word with a digit in it is dropped whole: "mp3" does not leave "mp". The literal with \xD7
  // is cut into pieces because a hex escape takes in every hex digit that follows, so the b and d
  // after the signs would become part of the number.
  struct Case {
    std::string text;
    std::vector<std::string> words;
  } cases[] = {
      {"Hello, world!", {"Hello", "world"}},
      {"don't 'quoted' rock'n'roll", {"don't", "quoted", "rock'n'roll"}},
      {"the 42nd mp3 of 2024 ends", {"the", "of", "ends"}},
      {"caf\xE9 na\xEFve \xC6sop", {"caf\xE9", "na\xEFve", "\xC6sop"}},
      {"a\xD7"
       "b c\xF7"
       "d",
       {"a", "b", "c", "d"}},  // multiplication and division signs
      {"line\r\nnext\ttab", {"line", "next", "tab"}},
      {"'''  ' -- 123", {}},
      {"", {}},
  };
  for (const Case &c : cases) EXPECT_EQ(Words(c.text), c.words) << c.text;
}

// Goes through each byte but 0. The five unassigned bytes must turn into the replacement
// character, bytes EF BF BD, and that character must not convert back, so a hole can never return
// as some other byte.
TEST(Cp1252, EveryAssignedByteRoundTripsThroughUtf8) {
  const unsigned char unassigned[] = {0x81, 0x8D, 0x8F, 0x90, 0x9D};
  for (int b = 1; b < 256; ++b) {
    bool hole = false;
    for (unsigned char u : unassigned) hole = hole || b == u;
    std::string one(1, static_cast<char>(b)), back;
    std::string utf8 = spell::Cp1252ToUtf8(one);
    if (hole) {
      EXPECT_EQ(utf8, "\xEF\xBF\xBD") << b;
      EXPECT_FALSE(spell::Utf8ToCp1252(utf8, &back)) << b;
      continue;
    }
    // Fatal on failure, because back would hold nothing worth comparing.
    ASSERT_TRUE(spell::Utf8ToCp1252(utf8, &back)) << b;
    EXPECT_EQ(back, one) << b;
  }
  // Fixes one known value, since a table that is wrong the same way in both directions would still
  // pass the round trip.
  EXPECT_EQ(spell::Cp1252ToUtf8("\x80"), "\xE2\x82\xAC");  // the euro sign
}

TEST(Cp1252, TextsItCannotHoldAreRefused) {
  const char *refused[] = {
      "\xC4\x81",          // a with macron: no such letter in the code page
      "\xF0\x9F\x98\x80",  // beyond the basic plane
      "ab\xC3",            // cut short
      "\xC3(",             // a lead byte without its follower
      "\xC0\xAF",          // an over-long slash
      "\xFF",
  };
  // A fresh output string for each text, so no case can lean on the result of the one before.
  for (const char *t : refused) {
    std::string out;
    EXPECT_FALSE(spell::Utf8ToCp1252(t, &out)) << t;
  }
}

// Adding a word twice succeeds without a second entry, so Add tells whether the word is acceptable
// and not whether it is new. Empty text, a space, an equals sign and one letter over the limit are
// refused.
TEST(WordList, TakesWordsOnlyAndKnowsCase) {
  WordList list;
  EXPECT_TRUE(list.Add("Quipworks"));
  EXPECT_TRUE(list.Add("Quipworks"));  // again: still one word
  EXPECT_EQ(list.Size(), 1u);
  EXPECT_TRUE(list.Contains("Quipworks"));
  EXPECT_FALSE(list.Contains("quipworks"));
  for (const std::string &bad : {std::string(), std::string("two words"), std::string("x=y"),
                                 std::string(WordList::kMaxWordLength + 1, 'a')})
    EXPECT_FALSE(list.Add(bad)) << bad;
  list.Remove("Quipworks");
  EXPECT_EQ(list.Size(), 0u);
}

TEST(DictionaryNames, OnlyCompletePairsCount) {
  // de_DE has no .dic, and "dic" and ".aff" have no name in front of the extension, so none of
  // them counts. The x pair shows that the case of the extension does not matter.
  std::vector<std::string> files = {"en_US.aff", "en_US.dic",  "de_DE.aff", "x.DIC",
                                    "x.AFF",     "readme.txt", "dic",       ".aff"};
  EXPECT_EQ(spell::DictionaryNames(files), (std::vector<std::string>{"en_US", "x"}));
}

// ---- the Hunspell wrapper -------------------------------------------------

class SpellerTest : public ::testing::Test {
 public:
  // Public because the plain Speller tests below use it from outside the fixture. The tests need
  // the en_US Hunspell dictionary installed in this folder.
  static constexpr const char *kDictFolder = "/usr/share/hunspell";

 protected:
  // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a speller
  // without a dictionary.
  void SetUp() override { ASSERT_TRUE(speller.Load(kDictFolder, "en_US")) << "the en_US dictionary"; }
  Speller speller;
};

TEST_F(SpellerTest, FindsTheMisspelledWordsAndSuggestsTheRightOne) {
  EXPECT_TRUE(speller.Check("test"));
  EXPECT_FALSE(speller.Check("tset"));
  std::vector<std::string> s = speller.Suggest("tset");
  EXPECT_NE(std::find(s.begin(), s.end(), "test"), s.end());

  const std::string text = "This is a tset of the speling checker.";
  size_t start, length;
  // Fatal on failure, as start and length have no initial value and are used in the next lines.
  ASSERT_TRUE(speller.NextMisspelled(text, 0, &start, &length));
  EXPECT_EQ(text.substr(start, length), "tset");
  // Searching on from the end of the last find is what moves through the text; the final call
  // finds nothing and returns false.
  ASSERT_TRUE(speller.NextMisspelled(text, start + length, &start, &length));
  EXPECT_EQ(text.substr(start, length), "speling");
  EXPECT_FALSE(speller.NextMisspelled(text, start + length, &start, &length));
}

// Two separate ways to accept a word are tested together: the personal list for one and IgnoreAll
// for the other. The scan passes only if both work, since each word alone would stop it.
TEST_F(SpellerTest, PersonalAndIgnoredWordsPass) {
  const std::string text = "Quipworks tells a zorkle";
  size_t start, length;
  ASSERT_TRUE(speller.NextMisspelled(text, 0, &start, &length));
  EXPECT_EQ(text.substr(start, length), "Quipworks");
  speller.Personal().Add("Quipworks");
  speller.IgnoreAll("zorkle");
  EXPECT_FALSE(speller.NextMisspelled(text, 0, &start, &length));
}

// Covers a missing folder and a missing name in a folder that exists.
TEST(Speller, MissingDictionaryIsRefused) {
  Speller speller;
  EXPECT_FALSE(speller.Load("/nonexistent", "en_US"));
  EXPECT_FALSE(speller.Loaded());
  EXPECT_FALSE(speller.Load(SpellerTest::kDictFolder, "xx_NONE"));
}

TEST(Speller, WindowsTextMeetsAUtf8Dictionary) {
  // A dictionary of one accented word, in UTF-8 as Hunspell dictionaries
  // are; the checker's texts are Windows-1252.
  std::string folder = ::testing::TempDir();
  // Each stream is a temporary that is closed at the end of its statement, so both files are
  // complete before Load reads them. The .dic file begins with its number of words, as the
  // Hunspell format requires.
  std::ofstream(folder + "/qwcafe.aff") << "SET UTF-8\nTRY ea\n";
  std::ofstream(folder + "/qwcafe.dic") << "2\ncaf\xC3\xA9\nna\xC3\xAFve\n";
  Speller speller;
  ASSERT_TRUE(speller.Load(folder, "qwcafe"));
  EXPECT_TRUE(speller.Check("caf\xE9"));
  EXPECT_FALSE(speller.Check("cafe"));
  // The suggestion has to come back in Windows-1252, with the accent as the single byte E9 and not
  // as the two bytes in the dictionary file.
  std::vector<std::string> s = speller.Suggest("cafe");
  EXPECT_NE(std::find(s.begin(), s.end(), "caf\xE9"), s.end());
}

TEST(PlaceClear, TheDialogNeverCoversTheControlWhenItFitsBesideIt) {
  // Boxes exclude their right and bottom edges, so a dialog with its top at 300 only touches a
  // control with its bottom at 300. In the last case the left edge 900 would put the right one at
  // 1200, so the dialog moves back to 1024 - 300 = 724.
  const Box work = {0, 0, 1024, 768};
  const struct {
    Box avoid;
    int w, h;
    Box want;
  } cases[] = {
      // Room below: below, lined up with the control's left edge.
      {{100, 100, 400, 300}, 300, 200, {100, 300, 400, 500}},
      // No room below: above.
      {{100, 500, 400, 700}, 300, 200, {100, 300, 400, 500}},
      // Tall control, no room above or below: to its right.
      {{100, 20, 400, 700}, 300, 200, {400, 20, 700, 220}},
      // Tall control at the right edge: to its left.
      {{700, 20, 1000, 700}, 300, 200, {400, 20, 700, 220}},
      // Lined up but kept on the work area.
      {{900, 100, 1000, 200}, 300, 200, {724, 200, 1024, 400}},
  };
  for (const auto &c : cases) {
    Box got = spell::PlaceClear(work, c.avoid, c.w, c.h);
    EXPECT_EQ(got.left, c.want.left) << c.avoid.left << "," << c.avoid.top;
    EXPECT_EQ(got.top, c.want.top) << c.avoid.left << "," << c.avoid.top;
    EXPECT_EQ(got.right - got.left, c.w);
    EXPECT_EQ(got.bottom - got.top, c.h);
    // Strict comparisons, so boxes that share an edge do not count as overlapping.
    bool overlaps = got.left < c.avoid.right && c.avoid.left < got.right && got.top < c.avoid.bottom &&
                    c.avoid.top < got.bottom;
    EXPECT_FALSE(overlaps);
  }
  // A control filling the screen leaves no room: the dialog stays on the
  // work area.
  Box got = spell::PlaceClear(work, {0, 0, 1024, 768}, 300, 200);
  // Overlap cannot be avoided here, so only the limits of the work area are checked and the exact
  // place is left open.
  EXPECT_GE(got.left, 0);
  EXPECT_GE(got.top, 0);
  EXPECT_LE(got.right, 1024);
  EXPECT_LE(got.bottom, 768);
}
