// The fortune converter: entry separation, titles, the code page, long
// texts, the import records it writes, and the tool's files and failures.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tools/fortune2qw/fortune_convert.h"

namespace {

// One row of the splitting table. titles and texts run in parallel, one item per expected joke, so
// both lists must have the same length: the test compares the number of jokes with titles alone
// and then indexes both.
struct SplitCase {
  const char *name;
  std::string content;
  std::vector<std::string> titles;  // of the jokes, in order
  std::vector<std::string> texts;
  // entries counts the empty ones too, so in this table entries less empty is the number of jokes:
  // 4 and 3 in EmptyEntries leave 1. Nothing after a closing separator counts, which is why
  // TwoEntries gives 2 and not 3.
  long entries, empty;
};

class SplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTest, Jokes) {
  const SplitCase &c = GetParam();
  std::vector<FortuneJoke> jokes;
  FortuneReport report;
  ConvertFortuneFile(c.content, "wisdom", FortuneOptions(), &jokes, &report);
  // This has to stop the test on a mismatch, because the loop below indexes the expected lists by
  // the number of jokes found.
  ASSERT_EQ(jokes.size(), c.titles.size());
  for (size_t i = 0; i < jokes.size(); ++i) {
    EXPECT_EQ(jokes[i].title, c.titles[i]) << i;
    EXPECT_EQ(jokes[i].text, c.texts[i]) << i;
  }
  EXPECT_EQ(report.entries, c.entries);
  EXPECT_EQ(report.empty, c.empty);
  EXPECT_EQ(report.jokes, static_cast<long>(c.titles.size()));
}

// The lambda at the end turns the name field into the test's name, so names must be unique and
// made of letters and digits. In EmptyEntries the four entries are the nothing before the first
// separator, the two blank lines, X, and the nothing between the last two separators. In
// Overstruck the three backspaces go back over the three underscores, and "not" takes their
// places.
INSTANTIATE_TEST_SUITE_P(
    Fortunes, SplitTest,
    ::testing::Values(
        SplitCase{
            "TwoEntries", "One\nmore\n%\nTwo\n%\n", {"One", "Two"}, {"One\r\nmore\r\n", "Two\r\n"}, 2, 0},
        SplitCase{"LastWithoutSeparator", "A\n%\nB\nb", {"A", "B"}, {"A\r\n", "B\r\nb\r\n"}, 2, 0},
        SplitCase{"EmptyEntries", "%\n\n  \n%\nX\n%\n%\n", {"X"}, {"X\r\n"}, 4, 3},
        SplitCase{"CrLfLines", "A\r\nb\r\n%\r\n", {"A"}, {"A\r\nb\r\n"}, 1, 0},
        // Only a line of exactly "%" separates; "%%" and " %" are text.
        SplitCase{"NotSeparators", "A\n%%\n %\n", {"A"}, {"A\r\n%%\r\n %\r\n"}, 1, 0},
        // Blank lines around an entry are dropped, the first line with
        // something on it is the title, trimmed; lines keep their blanks.
        SplitCase{"TitleTrimmed",
                  "\n\t  Q: why?  \n  A: because\n\n%\n",
                  {"Q: why?"},
                  {"\t  Q: why?  \r\n  A: because\r\n"},
                  1,
                  0},
        // An overstruck line shows what it prints, in the title and the text.
        SplitCase{"Overstruck",
                  "_\bB_\bo_\bl_\bd\nis *___\b\b\bnot*\a\n",
                  {"Bold"},
                  {"Bold\r\nis *not*\r\n"},
                  1,
                  0},
        SplitCase{"NothingAtAll", "", {}, {}, 0, 0},
        // A text line reading exactly Memo would end the imported text.
        SplitCase{"MemoLine", "Notes\nMemo\nMemos\n", {"Notes"}, {"Notes\r\nMemo \r\nMemos\r\n"}, 1, 0}),
    [](const ::testing::TestParamInfo<SplitCase> &i) { return std::string(i.param.name); });

// One conversion: UTF-8 in, Windows-1252 out. The strings are std::string and not plain pointers
// because one row holds a NUL byte in the middle.
struct CodeCase {
  const char *name;
  std::string utf8;
  std::string cp1252;
  // The number of question marks put in. A well-formed character costs one however many bytes it
  // has, while malformed input costs one per byte: F0 9F 98 80 gives 1, ED A0 80 gives 3.
  long replaced;
};

class CodePageTest : public ::testing::TestWithParam<CodeCase> {};

TEST_P(CodePageTest, Converts) {
  long replaced = 0;
  EXPECT_EQ(Utf8ToCp1252Lossy(GetParam().utf8, &replaced), GetParam().cp1252);
  EXPECT_EQ(replaced, GetParam().replaced);
}

// Some literals are cut in two because a hex escape takes in every hex digit that follows: \x80
// and a following b would be read as one number. NulAndCtrlZ gives its length of 4, as a string
// made from the bare literal would end at the NUL; the NUL passes through here and only the 1A is
// replaced.
INSTANTIATE_TEST_SUITE_P(
    Fortunes, CodePageTest,
    ::testing::Values(CodeCase{"Ascii", "plain text\t\b", "plain text\t\b", 0},
                      CodeCase{"Latin1", "caf\xC3\xA9 \xC3\xBF\xC2\xA0", "caf\xE9 \xFF\xA0", 0},
                      // The characters 1252 keeps at 0x80 ... 0x9F.
                      CodeCase{"HighRow", "\xE2\x82\xAC \xE2\x80\x9C\xE2\x80\x9D \xC5\xB8 \xE2\x84\xA2",
                               "\x80 \x93\x94 \x9F \x99", 0},
                      // C1 control characters, as a bad re-encoding leaves them.
                      CodeCase{"C1Controls",
                               "a\xC2\x80"
                               "b\xC2\x9D"
                               "c\xC2\x81",
                               "a?b?c?", 3},
                      CodeCase{"NotInCodePage", "\xE2\x86\x92 \xF0\x9F\x98\x80 \xD0\x96", "? ? ?", 3},
                      CodeCase{"NotUtf8",
                               "a\xE9"
                               "b\xC3",
                               "a?b?", 2},
                      CodeCase{"Overlong", "\xC0\xAF", "??", 2},
                      CodeCase{"Surrogate", "\xED\xA0\x80", "???", 3},
                      CodeCase{"NulAndCtrlZ", std::string("a\0b\x1A", 4), std::string("a\0b?", 4), 1}),
    [](const ::testing::TestParamInfo<CodeCase> &i) { return std::string(i.param.name); });

// Lines as they stand after the code page conversion, so accented letters are single bytes such as
// E9. A letter struck over with an accent becomes one character: n, backspace, tilde gives F1. The
// \x65 in the expected text is a plain e, written so that it does not run into the escape before
// it.
const struct {
  const char *line, *shows;
  // overstruck counts the backspaces that had a character to go back over, dropped the control
  // characters taken out. In "ab" with three backspaces two go back over b and a, and the third is
  // at the start of the line: 2 and 1, with the text still "ab". Tab and CR are neither counted
  // nor removed.
  long overstruck, dropped;
} kOverstrikes[] = {
    {"_\bB_\bo", "Bo", 2, 0},
    {"*___\b\b\band*", "*and*", 3, 0},
    {"B\bBo\bold", "Bold", 2, 0},
    {"X\b_", "X", 1, 0},
    {"Caf'\be Mini", "Caf\xE9 Mini", 1, 0},
    {"toup'\bee", "toup\xE9\x65", 1, 0},
    {"n\b~a c\b,a e\b`", "\xF1\x61 \xE7\x61 \xE8", 3, 0},
    {"o/\bx", "ox", 1, 0},  // no letter for this: the later character stays
    {"o you.\a", "o you.", 0, 1},
    {"\a\a\a\t*** S", "\t*** S", 0, 3},
    {"\bx", "x", 0, 1},
    {"ab\b\b\b", "ab", 2, 1},
    {"a\tb\rc", "a\tb\rc", 0, 0},
    {"\x7f\x01\x1b[1mx", "[1mx", 0, 3},
    {"caf\xE9", "caf\xE9", 0, 0},
};

TEST(FortuneConvert, OverstrikesShowWhatTheyPrint) {
  for (const auto &c : kOverstrikes) {
    long overstruck = 0, dropped = 0;
    // The line becomes a std::string here and would end at a NUL, so NUL is tried below, through a
    // whole file of given length.
    EXPECT_EQ(ResolveOverstrikes(c.line, &overstruck, &dropped), c.shows) << c.line;
    EXPECT_EQ(overstruck, c.overstruck) << c.line;
    EXPECT_EQ(dropped, c.dropped) << c.line;
  }
  std::vector<FortuneJoke> jokes;
  FortuneReport report;
  // The 19 is the full length with the NUL inside the third entry. In the second entry the BEL
  // goes first, so the backspace after it reaches the b and c takes its place. That makes two
  // overstrikes in the file and three dropped controls: two BELs and the NUL.
  ConvertFortuneFile(std::string("A\b_\a\n%\nb\x07\bc\n%\nn\0ul\n", 19), "t", FortuneOptions(), &jokes, &report);
  ASSERT_EQ(jokes.size(), 3u);
  EXPECT_EQ(jokes[0].text, "A\r\n");
  EXPECT_EQ(jokes[1].text, "c\r\n");
  // NUL is dropped like BEL, not replaced.
  EXPECT_EQ(jokes[2].text, "nul\r\n");
  EXPECT_EQ(report.overstruck, 2);
  EXPECT_EQ(report.controls, 3);
  EXPECT_EQ(report.replaced, 0);
}

// The settings file's type names: what the text becomes, and the numbers.
std::string Builtins() {
  // The 27 is the 25 built-in entries and the two names the NoFile row adds. The row that adds one
  // name replaces the two digits at position 9, just after "NumTypes=", with 26.
  std::string s = "NumTypes=27\r\n";
  const char *named[] = {"Knock Knock", "Limerick", "List", "Other", "Pun", "Ques & Ans", "Quote", "Story"};
  std::string types;
  // Eight real names and 17 times "Reserved". A reserved entry counts as taken, so the first new
  // name gets number 25.
  for (int i = 0; i < 25; ++i)
    types += "Type" + std::to_string(i) + "=" + (i < 8 ? named[i] : "Reserved") + "\r\n";
  return s + types;
}

// One call of AddTypeNamesToSettings: the settings text before and after, and the names asked for.
// The whole text is compared, so line ends, blanks and the spelling of untouched keys matter.
const struct SettingsCase {
  const char *name;
  std::string ini;
  std::vector<std::string> names;
  std::string out;
  // In the order of names, not of the file. In ReusedAndGap art is found at 2, pets fills the
  // nameless entry 1 and Pun is found at 0, which gives 2, 1, 0 and leaves NumTypes at 3.
  std::vector<int> numbers;
  // Counts the names that needed an entry; those found in the table are not in it.
  int added;
} kSettingsCases[] = {
    // No file yet: the built-in names first, as the program's first run writes them.
    {"NoFile",
     "",
     {"art", "pets"},
     "[QWDESK]\r\n" + Builtins() + "Type25=art\r\nType26=pets\r\n",
     {25, 26},
     2},
    // Names there are reused; a new one takes the first entry without a name;
    // other sections and keys stay as they were.
    {"ReusedAndGap",
     "[Other]\nType0=x\n[QWDESK]\nLineLen=60\nNumTypes=3\nType0=Pun\nType1=\nType2=art\n\n[Later]\nk=v\n",
     {"art", "pets", "Pun"},
     "[Other]\nType0=x\n[QWDESK]\nLineLen=60\nNumTypes=3\nType0=Pun\nType1=pets\nType2=art\n\n[Later]\nk=v\n",
     {2, 1, 0},
     1},
    // Keys in any case; entries past NumTypes are not names, and are replaced.
    {"CaseAndStale",
     "[qwdesk]\r\nnumtypes = 2\r\nTYPE0 = art\r\ntype1=Pun\r\nType2=old\r\n",
     {"art", "old"},
     "[qwdesk]\r\nNumTypes=3\r\nTYPE0 = art\r\ntype1=Pun\r\nType2=old\r\n",
     {0, 2},
     1},
    // A section without the table gets the built-in names, the others stay.
    {"SectionWithoutTable",
     "[QWDESK]\r\nSort=110\r\n",
     {"Pun", "law"},
     "[QWDESK]\r\nSort=110\r\n" + Builtins().replace(9, 2, "26") + "Type25=law\r\n",
     {4, 25},
     1},
};

TEST(FortuneSettings, TypeNamesAreAddedOrReused) {
  for (const SettingsCase &c : kSettingsCases) {
    std::string out, error;
    std::vector<int> numbers;
    // Starts at a value that cannot be a count, so a call that leaves it unset fails the
    // comparison.
    int added = -1;
    ASSERT_TRUE(AddTypeNamesToSettings(c.ini, c.names, &out, &numbers, &added, &error))
        << c.name << ": " << error;
    EXPECT_EQ(out, c.out) << c.name;
    EXPECT_EQ(numbers, c.numbers) << c.name;
    EXPECT_EQ(added, c.added) << c.name;
  }
}

TEST(FortuneSettings, AFullTableIsRefused) {
  // Makes a settings text with the names t0, t1 and so on in entries 0 to count - 1, leaving no
  // gap a new name could take.
  auto table = [](int count) {
    std::string s = "[QWDESK]\nNumTypes=" + std::to_string(count) + "\n";
    for (int i = 0; i < count; ++i) s += "Type" + std::to_string(i) + "=t" + std::to_string(i) + "\n";
    return s;
  };
  std::string out, error;
  std::vector<int> numbers;
  int added = 0;
  // Full, but every name is there already: fine.
  ASSERT_TRUE(AddTypeNamesToSettings(table(1023), {"t5", "t1022"}, &out, &numbers, &added, &error)) << error;
  EXPECT_EQ(numbers, (std::vector<int>{5, 1022}));
  // With nothing to add the text comes back byte for byte.
  EXPECT_EQ(out, table(1023));
  // One entry left and two new names.
  EXPECT_FALSE(AddTypeNamesToSettings(table(1022), {"new1", "t3", "new2"}, &out, &numbers, &added, &error));
  EXPECT_NE(error.find("full"), std::string::npos) << error;
  // The number is how many names are missing, not how many are over: new1 and new2 are missing, t3
  // is there, and one entry is free.
  EXPECT_NE(error.find("2 more names do not fit"), std::string::npos) << error;
  EXPECT_NE(error.find("1 free"), std::string::npos) << error;
  EXPECT_NE(error.find("1023"), std::string::npos) << error;
  // One name missing, given twice, in a full table.
  EXPECT_FALSE(AddTypeNamesToSettings(table(1023), {"t3", "new1", "new1"}, &out, &numbers, &added, &error));
  // new1 is counted once although it is asked for twice, hence "1 more name" in the singular.
  EXPECT_NE(error.find("the type-name table is full: 1 more name does not fit in its 1023 entries (0 free)"),
            std::string::npos)
      << error;
  // The length of 10 takes in the NUL after the nine characters of the section line; a settings
  // text with a NUL in it is refused.
  EXPECT_FALSE(
      AddTypeNamesToSettings(std::string("[QWDESK]\n\0", 10), {"a"}, &out, &numbers, &added, &error));
}

TEST(FortuneConvert, BadCharactersAreCountedAndTheRestGoesOn) {
  std::vector<FortuneJoke> jokes;
  FortuneReport report;
  // C2 85 is well-formed UTF-8 for one control character, so two bytes become a single question
  // mark.
  ConvertFortuneFile("ok\n%\nbad \xC2\x85 one\n%\nlast\n", "law", FortuneOptions(), &jokes, &report);
  ASSERT_EQ(jokes.size(), 3u);
  EXPECT_EQ(jokes[1].title, "bad ? one");
  EXPECT_EQ(report.replaced, 1);
  EXPECT_EQ(jokes[2].title, "last");
  // Entries are numbered from 1, and the name passed to the converter appears in the memo.
  EXPECT_EQ(jokes[1].memo, "From the fortune file law, entry 2.\r\n");
}

TEST(FortuneConvert, LongFirstLineIsCutToTheTitleWidth) {
  std::vector<FortuneJoke> jokes;
  FortuneReport report;
  FortuneOptions options;
  options.titleWidth = 10;
  ConvertFortuneFile(std::string(300, 'x') + "\n%\nshort\n", "t", options, &jokes, &report);
  ASSERT_EQ(jokes.size(), 2u);
  EXPECT_EQ(jokes[0].title, std::string(10, 'x'));
  // The width limits the title alone; the text keeps all 300 characters.
  EXPECT_EQ(jokes[0].text, std::string(300, 'x') + "\r\n");
  EXPECT_EQ(jokes[1].title, "short");
  EXPECT_EQ(report.cutTitles, 1);
  jokes.clear();
  ConvertFortuneFile(std::string(254, 'y') + "\n", "t", FortuneOptions(), &jokes, &report);
  ASSERT_EQ(jokes.size(), 1u);
  EXPECT_EQ(jokes[0].title.size(), 254u);
  // Still the 1 of the first conversion: the report was not reset between the runs, and the
  // converter adds to it. A title of 254 characters is not cut under the default options.
  EXPECT_EQ(report.cutTitles, 1);
}

// The import gathers a text in 32766 characters with CR LF after every
// line: a text of exactly that fits, one more is refused and counted, and
// the entries after it still come through.
TEST(FortuneConvert, TextsLongerThanTheImportBlockAreRefused) {
  const std::string fits = std::string(32764, 'a') + "\n";     // 32766 with CR LF
  const std::string tooLong = std::string(32765, 'b') + "\n";  // 32767
  const std::string manyLines = [] {
    std::string s;
    for (int i = 0; i < 8192; ++i) s += "abc\n";  // 8192 * 5 = 40960
    return s;
  }();
  std::vector<FortuneJoke> jokes;
  FortuneReport report;
  // Each text already ends in a line end, so the separator can follow it directly and stands on a
  // line of its own.
  ConvertFortuneFile(fits + "%\n" + tooLong + "%\n" + manyLines + "%\nafter\n", "art", FortuneOptions(),
                     &jokes, &report);
  ASSERT_EQ(jokes.size(), 2u);
  EXPECT_EQ(jokes[0].text.size(), 32766u);
  EXPECT_EQ(jokes[1].title, "after");
  EXPECT_EQ(report.refused, 2);
  // Refused entries are named by their place in the file, and they stay in the count of entries:
  // two jokes and two refusals make the 4 below.
  EXPECT_EQ(report.refusedEntries, (std::vector<std::string>{"art #2", "art #3"}));
  EXPECT_EQ(report.entries, 4);
}

TEST(FortuneConvert, ImportRecordLayout) {
  // The fields are title, text and memo. Text and memo bring their own final CR LF, while the
  // title has none and gets it from the record.
  FortuneJoke j{"A short one", "first line\r\nsecond line\r\n", "heard at work\r\n"};
  std::string out;
  AppendImportRecord(&out, "Pun", j);
  // An empty text or memo still gets its label line, with nothing before the next label. The
  // record is added to the same string, so the expected value below holds both.
  AppendImportRecord(&out, "Pun", FortuneJoke{"t", "", ""});
  EXPECT_EQ(out,
            "Type\r\nPun\r\nTitle\r\nA short one\r\nText\r\nfirst line\r\nsecond line\r\nMemo\r\nheard at "
            "work\r\n"
            "Type\r\nPun\r\nTitle\r\nt\r\nText\r\nMemo\r\n");
}

// The tool on files in a scratch folder.
class ToolTest : public ::testing::Test {
 protected:
  // Without a slash at the end. It is set in SetUp, and every helper below builds its path from
  // it.
  std::string dir;
  void SetUp() override {
    // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the X
    // characters.
    char pattern[] = "/tmp/fortune2qw.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { EXPECT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0); }
  std::string Path(const std::string &name) { return dir + "/" + name; }
  // Binary, so CR LF and single bytes arrive unchanged. The stream is a temporary that closes at
  // the end of the statement, before the tool is run.
  void Write(const std::string &name, const std::string &data) {
    std::ofstream(Path(name), std::ios::binary) << data;
  }
  // Gives an empty string for a file that is not there; Exists tells a missing file from an empty
  // one.
  std::string Read(const std::string &name) {
    std::ifstream in(Path(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool Exists(const std::string &name) {
    struct stat st;
    return stat(Path(name).c_str(), &st) == 0;
  }
  // Returns the raw status of std::system, so compare it with 0 only. Each run overwrites "out"
  // and "err", which must be read before the next one. The arguments go through the shell as they
  // are.
  int Run(const std::string &args) {
    return std::system(
        (std::string(FORTUNE2QW) + " " + args + " >'" + Path("out") + "' 2>'" + Path("err") + "'").c_str());
  }
};

TEST_F(ToolTest, WritesImportTypesAndJsonl) {
  Write("pets", "Dogs\n%\nCats\n");
  Write("work", "Caf\xC3\xA9 \xC2\x80\n");
  // The types are numbered in the order of the input files, starting at 25: pets is 25 and work
  // 26.
  ASSERT_EQ(Run("--import " + Path("all.txt") + " --types " + Path("all.types") + " --jsonl " +
                Path("all.jsonl") + " --first-type 25 " + Path("pets") + " " + Path("work")),
            0)
      << Read("err");
  EXPECT_EQ(
      Read("all.txt"),
      "Type\r\npets\r\nTitle\r\nDogs\r\nText\r\nDogs\r\nMemo\r\nFrom the fortune file pets, entry 1.\r\n"
      "Type\r\npets\r\nTitle\r\nCats\r\nText\r\nCats\r\nMemo\r\nFrom the fortune file pets, entry 2.\r\n"
      "Type\r\nwork\r\nTitle\r\nCaf\xE9 ?\r\nText\r\nCaf\xE9 ?\r\nMemo\r\nFrom the fortune file work, entry "
      "1.\r\n");
  EXPECT_EQ(Read("all.types"), "pets\nwork\n");
  const std::string jsonl = Read("all.jsonl");
  EXPECT_NE(jsonl.find("{\"NUMB\":1,\"TYPE\":25,\"SUBJ\":0,\"TITL\":\"Dogs\",\"TEXT\":\"Dogs\\r\\n\""),
            std::string::npos)
      << jsonl;
  // The same text in two encodings: E9 in the import file, C3 A9 in the JSON lines. NUMB runs on
  // across the input files, so the first joke of the second file is number 3.
  EXPECT_NE(jsonl.find("{\"NUMB\":3,\"TYPE\":26,\"SUBJ\":0,\"TITL\":\"Caf\xC3\xA9 ?\""), std::string::npos)
      << jsonl;
  // Counted once, although the question mark shows in both the title and the text.
  EXPECT_NE(Read("out").find("characters replaced by '?' 1"), std::string::npos) << Read("out");
  EXPECT_FALSE(Exists("all.txt.part"));
}

// A file that cannot be read stops the run before anything is written, and
// an earlier output stays as it was.
TEST_F(ToolTest, MissingInputWritesNothing) {
  Write("all.txt", "earlier");
  // The readable file comes before the missing one, so a tool that wrote as it went would spoil
  // all.txt and fail the last check.
  Write("pets", "Dogs\n");
  EXPECT_NE(Run("--import " + Path("all.txt") + " " + Path("pets") + " " + Path("nothere")), 0);
  EXPECT_NE(Read("err").find("nothere: cannot be opened"), std::string::npos) << Read("err");
  EXPECT_EQ(Read("all.txt"), "earlier");
}

TEST_F(ToolTest, BadArgumentsAreRefused) {
  Write("pets", "Dogs\n");
  // The table of type names has 1023 entries numbered from 0, so 1022 is the last number and 1023
  // is the first one refused.
  struct {
    std::string args, message;
  } cases[] = {
      {Path("pets"), "--import OUT.txt is needed"},
      {"--import " + Path("x.txt"), "no fortune file given"},
      {"--import " + Path("x.txt") + " --first-type 1023 " + Path("pets"), "--first-type needs a number"},
      {"--import " + Path("x.txt") + " --title-width 0 " + Path("pets"), "--title-width needs a number"},
      {"--import " + Path("x.txt") + " --bogus " + Path("pets"), "unknown option"},
      {"--import " + Path("nofolder/x.txt") + " " + Path("pets"), "cannot be created"}};
  for (const auto &c : cases) {
    EXPECT_NE(Run(c.args), 0) << c.args;
    EXPECT_NE(Read("err").find(c.message), std::string::npos) << c.args << ": " << Read("err");
  }
  // One check is enough for all rows that name x.txt, since none of them may create it.
  EXPECT_FALSE(Exists("x.txt"));
}

TEST_F(ToolTest, TypeNamesGoIntoTheSettingsFile) {
  Write("pets", "Dogs\n%\nCats\n");
  Write("work", "Boss\n");
  Write("qwdesk.ini", "[QWDESK]\r\nNumTypes=2\r\nType0=Pun\r\nType1=work\r\n");
  ASSERT_EQ(Run("--import " + Path("all.txt") + " --jsonl " + Path("all.jsonl") + " --settings " +
                Path("qwdesk.ini") + " " + Path("pets") + " " + Path("work")),
            0)
      << Read("err");
  EXPECT_EQ(Read("qwdesk.ini"), "[QWDESK]\r\nNumTypes=3\r\nType0=Pun\r\nType1=work\r\nType2=pets\r\n");
  const std::string jsonl = Read("all.jsonl");
  // The numbers are those of the settings file and not of the command line: pets comes first but
  // is new and gets entry 2, while work is found at entry 1.
  EXPECT_NE(jsonl.find("{\"NUMB\":2,\"TYPE\":2,"), std::string::npos) << jsonl;
  EXPECT_NE(jsonl.find("{\"NUMB\":3,\"TYPE\":1,"), std::string::npos) << jsonl;
  EXPECT_NE(Read("out").find("type names added to " + Path("qwdesk.ini") + " 1, already there 1"),
            std::string::npos)
      << Read("out");
  EXPECT_FALSE(Exists("qwdesk.ini.part"));

  // A table with no room left: a clear message, and nothing is written.
  std::string full = "[QWDESK]\nNumTypes=1023\n";
  // The names n0 to n1022 fill every entry and none of them is "pets", so one entry is missing.
  for (int i = 0; i < 1023; ++i) full += "Type" + std::to_string(i) + "=n" + std::to_string(i) + "\n";
  Write("full.ini", full);
  EXPECT_NE(Run("--import " + Path("new.txt") + " --settings " + Path("full.ini") + " " + Path("pets")), 0);
  EXPECT_NE(Read("err").find("type-name table is full"), std::string::npos) << Read("err");
  EXPECT_EQ(Read("full.ini"), full);
  // The settings are refused before the import file is made, so a failed run leaves no import
  // whose types have no entry.
  EXPECT_FALSE(Exists("new.txt"));
  // The numbers come from the file, so --first-type cannot go with it.
  EXPECT_NE(Run("--import " + Path("new.txt") + " --first-type 3 --settings " + Path("qwdesk.ini") + " " +
                Path("pets")),
            0);
  EXPECT_NE(Read("err").find("exclude each other"), std::string::npos) << Read("err");
}

}  // namespace
