// The qwdbf tool: its JSON and code page helpers, and the commands run as a
// script would run them.
#include <cstdio>
#include <cstring>
#include <sys/wait.h>

#include "engine_test_util.h"
#include "qwdbf_text.h"

namespace {

// The document has blanks at both ends and covers nested values, an empty object and each JSON
// literal. Members are checked by position, so the parser has to keep them in the order written.
TEST(QwdbfJson, ParsesWhatALineHolds) {
  JsonValue v;
  std::string error;
  ASSERT_TRUE(ParseJson(
      R"( {"NUMB": -12.5e1, "TITL": "a\"b\\c\u00e9\ud83d\ude00", "X": [true, false, null], "E": {}} )", &v,
      &error))
      << error;
  ASSERT_EQ(v.kind, JsonValue::Object);
  ASSERT_EQ(v.members.size(), 4u);
  EXPECT_EQ(v.members[0].first, "NUMB");
  EXPECT_EQ(v.members[0].second.kind, JsonValue::Number);
  // -12.5e1 is -12.5 times 10, so sign, fraction and exponent all have to be read.
  EXPECT_DOUBLE_EQ(v.members[0].second.number, -125);
  EXPECT_EQ(v.members[1].second.text, "a\"b\\c\xc3\xa9\xf0\x9f\x98\x80");
  ASSERT_EQ(v.members[2].second.items.size(), 3u);
  EXPECT_TRUE(v.members[2].second.items[0].boolean);
  EXPECT_EQ(v.members[2].second.items[2].kind, JsonValue::Null);
  EXPECT_EQ(v.members[3].second.kind, JsonValue::Object);
}

TEST(QwdbfJson, RefusesWhatIsNotJson) {
  // Near misses of JSON: trailing commas, bare or single-quoted keys, leading zeros, a raw tab
  // inside a string, a lone surrogate, text after the value, and byte sequences that are not UTF-8
  // (a stray ff, a cut-off c3, the overlong e0 80 80). The last entry is a hundred open brackets
  // with no close.
  const std::string bad[] = {"",
                             "{",
                             "{\"a\":}",
                             "{\"a\":1,}",
                             "{a:1}",
                             "{'a':1}",
                             "[1 2]",
                             "01",
                             "1.",
                             "-",
                             "\"unterminated",
                             "\"tab\there\"",
                             "\"\\x\"",
                             "\"\\ud800\"",
                             "\"\\u12\"",
                             "nul",
                             "{} {}",
                             "\"\xff\"",
                             "\"\xc3\"",
                             "\"\xe0\x80\x80\"",
                             std::string(100, '[')};
  for (const std::string &text : bad) {
    JsonValue v;
    std::string error;
    EXPECT_FALSE(ParseJson(text, &v, &error)) << text;
    // A refusal must also give a reason, since the load command reports bad lines to the user.
    EXPECT_FALSE(error.empty()) << text;
  }
}

TEST(QwdbfJson, WritesEscapedStrings) {
  std::string out;
  // The length 14 counts the bytes by hand: twelve ASCII ones up to \x7f, then the two bytes of an
  // e-acute. It has to be changed together with the literal.
  AppendJsonString(&out, std::string("q\"b\\n\nr\rt\t\x01\x7f\xc3\xa9", 14));
  EXPECT_EQ(out, "\"q\\\"b\\\\n\\nr\\rt\\t\\u0001\\u007f\xc3\xa9\"");
}

TEST(QwdbfText, Cp1252RoundTripsEveryByte) {
  std::string all;
  // Starts at 1, leaving out NUL. The range includes the bytes to which Windows-1252 assigns no
  // character, such as 0x81, and they must survive the trip too.
  for (int c = 1; c < 256; ++c) all.push_back(static_cast<char>(c));
  std::string utf8 = Cp1252ToUtf8(all), back, error;
  ASSERT_TRUE(Utf8ToCp1252(utf8, &back, &error)) << error;
  EXPECT_EQ(back, all);
  // 0x80 is the euro sign U+20AC (three bytes in UTF-8), 0x9f is U+0178 and 0xe9 is U+00E9 (two
  // bytes each). The first two would come out wrong if the bytes were taken as Latin-1.
  EXPECT_EQ(Cp1252ToUtf8("\x80\x9f\xe9"), "\xe2\x82\xac\xc5\xb8\xc3\xa9");
  EXPECT_FALSE(Utf8ToCp1252("\xe4\xb8\xad", &back, &error));  // U+4E2D
  EXPECT_NE(error.find("U+4E2D"), std::string::npos);
  // A lead byte with nothing after it is an error, not a character to drop.
  EXPECT_FALSE(Utf8ToCp1252("\xc3", &back, &error));
}

// What one run of the tool left behind: its exit status, or -1 if it did not exit by itself, and
// all it wrote to the two output streams.
struct Outcome {
  int status;
  std::string out, err;
};

// Runs the real qwdbf program through the shell, with its three standard streams tied to files in
// a scratch directory. Tests prepare or damage tables there, call Run and compare the Outcome.
// Each Run overwrites in.txt, out.txt and err.txt, so results are kept in the Outcome and not in
// the files.
class Qwdbf : public ::testing::Test {
 protected:
  void SetUp() override { dir = ScratchDir(); }
  std::string Path(const std::string &name) { return dir + "/" + name; }
  Outcome Run(const std::string &args, const std::string &input = "") {
    // The file is written even for empty input, so a command that reads standard input gets an end
    // of file and does not wait on the terminal.
    WriteBytes(Path("in.txt"), std::vector<uint8_t>(input.begin(), input.end()));
    // The shell parses args, so callers must quote filter and sort expressions themselves. Paths
    // are put in unquoted.
    std::string cmd = std::string(QWDBF_PATH) + " " + args + " <" + Path("in.txt") + " >" + Path("out.txt") +
                      " 2>" + Path("err.txt");
    int raw = std::system(cmd.c_str());
    Outcome o;
    // std::system returns a wait status, not the exit code. A run killed by a signal becomes -1 so
    // that it cannot pass for a success.
    o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    auto out = ReadBytes(Path("out.txt")), err = ReadBytes(Path("err.txt"));
    o.out.assign(out.begin(), out.end());
    o.err.assign(err.begin(), err.end());
    return o;
  }
  // A failure: non-zero exit, nothing on standard output, one line on
  // standard error holding the given words.
  void ExpectFailure(const Outcome &o, const std::string &words) {
    EXPECT_NE(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    // Searching backwards from position 0 can only match at the very start, so this tests for the
    // prefix.
    EXPECT_EQ(o.err.rfind("qwdbf: ", 0), 0u) << o.err;
    EXPECT_NE(o.err.find(words), std::string::npos) << o.err;
  }
  std::string dir;
};

// Three records, deliberately not in NUMB order (3, 1, 2), with a blank line and a CRLF ending
// between them. They cover escapes beyond ASCII, a line break in a memo, absent fields, a null, an
// empty memo and a record loaded as deleted.
const char kJokes[] =
    "{\"NUMB\": 3, \"TYPE\": 1, \"TITL\": \"Caf\\u00e9 \\u20ac\", \"TEXT\": \"two\\nlines\", \"MEMO\": "
    "\"n\"}\n"
    "\n"
    "{\"NUMB\": 1, \"TITL\": \"Apple\"}\r\n"
    "{\"NUMB\": 2, \"TYPE\": null, \"TITL\": \"Banana\", \"TEXT\": \"\", \"_deleted\": true}\n";

TEST_F(Qwdbf, CreateLoadDumpCount) {
  const std::string t = Path("j.dbf");
  ASSERT_EQ(Run("create " + t).status, 0);
  Outcome load = Run("load " + t, kJokes);
  ASSERT_EQ(load.status, 0) << load.err;
  EXPECT_EQ(load.err, "");
  // The table holds the Windows-1252 bytes.
  {
    // Reads the table through the engine itself, so that a code page mistake made alike by load
    // and dump would not cancel out. The context is shut down before the tool opens the table
    // again.
    EngineContext ctx;
    TableHandle *h = TableOpen(&ctx, t.c_str());
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(TableGoFirst(h), 0);
    EXPECT_EQ(Trimmed(FieldString(TableFieldByName(h, "TITL"))), "Caf\xe9 \x80");
    // The record count includes the deleted one.
    EXPECT_EQ(TableRecordCount(h), 3);
    EngineShutdown(&ctx);
  }
  Outcome dump = Run("dump " + t);
  ASSERT_EQ(dump.status, 0) << dump.err;
  // Without options, dump leaves out the deleted record and keeps the order of the file. Blank
  // numbers come out as null, but blank texts and memos as empty strings.
  EXPECT_EQ(
      dump.out,
      "{\"NUMB\":3,\"TYPE\":1,\"SUBJ\":null,\"TITL\":\"Caf\xc3\xa9 \xe2\x82\xac\",\"TEXT\":\"two\\nlines\","
      "\"MEMO\":\"n\"}\n"
      "{\"NUMB\":1,\"TYPE\":null,\"SUBJ\":null,\"TITL\":\"Apple\",\"TEXT\":\"\",\"MEMO\":\"\"}\n");
  // The double quotes keep the shell from taking <> as redirections. The filter drops record 1 and
  // the sort puts 2 before 3; with --deleted, each line also says whether its record is deleted.
  Outcome sorted = Run("dump " + t + " --deleted --sort NUMB --filter \"TITL <> 'Apple'\"");
  ASSERT_EQ(sorted.status, 0) << sorted.err;
  EXPECT_EQ(
      sorted.out,
      "{\"NUMB\":2,\"TYPE\":null,\"SUBJ\":null,\"TITL\":\"Banana\",\"TEXT\":\"\",\"MEMO\":\"\",\"_deleted\":"
      "true}\n"
      "{\"NUMB\":3,\"TYPE\":1,\"SUBJ\":null,\"TITL\":\"Caf\xc3\xa9 \xe2\x82\xac\",\"TEXT\":\"two\\nlines\","
      "\"MEMO\":\"n\",\"_deleted\":false}\n");
  EXPECT_EQ(Run("count " + t).out, "2\n");
  EXPECT_EQ(Run("count " + t + " --deleted").out, "3\n");
  // $ is the dBASE operator for "is contained in"; followed by a space it is left alone by the
  // shell. Only Banana contains "an", and it is deleted, so it counts only because of --deleted.
  EXPECT_EQ(Run("count " + t + " --filter \"'an' $ TITL\" --deleted").out, "1\n");
  Outcome info = Run("info " + t);
  ASSERT_EQ(info.status, 0);
  EXPECT_NE(info.out.find("version: 0x8B"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("records: 3"), std::string::npos);
  EXPECT_NE(info.out.find("record width: 293"), std::string::npos);
  EXPECT_NE(info.out.find("  TITL       C 254  0"), std::string::npos);
  ASSERT_EQ(Run("pack " + t).status, 0);
  // Packing removes the deleted record for good, so even --deleted now finds two.
  EXPECT_EQ(Run("count " + t + " --deleted").out, "2\n");
  EXPECT_NE(Run("info " + t).out.find("records: 2"), std::string::npos);
}

TEST_F(Qwdbf, ABadLineAppendsNothing) {
  const std::string t = Path("j.dbf");
  ASSERT_EQ(Run("create " + t).status, 0);
  ASSERT_EQ(Run("load " + t, "{\"NUMB\": 1}\n").status, 0);
  // Both files are kept byte for byte, because a refused load must leave neither a record in the
  // table nor a stray memo block.
  const std::vector<uint8_t> dbf = ReadBytes(t), dbt = ReadBytes(Path("j.dbt"));
  struct {
    const char *lines;
    const char *words;
  } cases[] = {
      {"{\"NUMB\": 2}\n{\"NUMB\": \"3\"}\n", "line 2: field NUMB needs a number"},
      {"{\"NUMB\": 2}\n\n{\"NOPE\": 1}\n", "line 3: the table has no field \"NOPE\""},
      {"{\"NUMB\": 2, \"numb\": 3}\n", "line 1: field \"numb\" given twice"},
      {"{\"NUMB\": 12345678901}\n", "does not fit NUMB"},
      {"{\"NUMB\": 1.5}\n", "more decimals"},
      {"{\"NUMB\": 1e400}\n", "1e400 does not fit NUMB"},
      {"{\"TYPE\": -1e400}\n", "-1e400 does not fit TYPE"},
      {"{\"TITL\": 5}\n", "TITL needs a string"},
      {"{\"TEXT\": \"\\u4e2d\"}\n", "U+4E2D"},
      {"{\"TITL\": \"a\\u0000b\"}\n", "NUL"},
      {"[1, 2]\n", "a JSON object is expected"},
      {"{\"NUMB\": 2}\n{\"NUMB\": 3\n", "line 2: not valid JSON"},
      {"{\"_deleted\": 1}\n", "_deleted must be true or false"},
  };
  for (auto &c : cases) {
    ExpectFailure(Run("load " + t, c.lines), c.words);
    EXPECT_EQ(ReadBytes(t), dbf) << c.lines;
    EXPECT_EQ(ReadBytes(Path("j.dbt")), dbt) << c.lines;
  }
  // One character more than TITL's width of 254.
  std::string longTitle = "{\"TITL\": \"" + std::string(255, 'x') + "\"}\n";
  ExpectFailure(Run("load " + t, longTitle), "longer than its 254 characters");
  // A memo the engine would refuse is found by the check too, not after the
  // lines before it were appended.
  std::string longMemo = "{\"NUMB\": 2}\n{\"TEXT\": \"" + std::string(16 * 1024 * 1024 + 1, 'x') + "\"}\n";
  ExpectFailure(Run("load " + t, longMemo), "line 2: field TEXT is longer than");
  EXPECT_EQ(ReadBytes(t), dbf);
  EXPECT_EQ(ReadBytes(Path("j.dbt")), dbt);
}

TEST_F(Qwdbf, DumpTellsOfMemosItCouldNotRead) {
  const std::string t = Path("j.dbf");
  ASSERT_EQ(Run("create " + t).status, 0);
  ASSERT_EQ(Run("load " + t, "{\"NUMB\": 1, \"TEXT\": \"lost\"}\n{\"NUMB\": 2, \"TEXT\": \"kept\"}\n").status,
            0);
  std::vector<uint8_t> b = ReadBytes(t);
  // Overwrites the first record's TEXT reference. The header takes 225 bytes: 32, six field
  // descriptors of 32 and an end mark. Within the 293-byte record, the two memo references of 10
  // bytes fill the end, so TEXT starts at 293 - 20 = 273. The new value is a block number far
  // beyond the end of the small memo file.
  std::memcpy(&b[225 + 273], "     99999", 10);
  WriteBytes(t, b);
  Outcome o = Run("dump " + t);
  EXPECT_NE(o.status, 0);
  // Every record is still written; the damage is one line at the end.
  EXPECT_EQ(o.out,
            "{\"NUMB\":1,\"TYPE\":null,\"SUBJ\":null,\"TITL\":\"\",\"TEXT\":\"\",\"MEMO\":\"\"}\n"
            "{\"NUMB\":2,\"TYPE\":null,\"SUBJ\":null,\"TITL\":\"\",\"TEXT\":\"kept\",\"MEMO\":\"\"}\n");
  EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
  EXPECT_NE(o.err.find("1 memo could not be read"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("TEXT of record 1"), std::string::npos) << o.err;
}

TEST_F(Qwdbf, FieldNamesTravelAsUtf8) {
  // Another tool's table whose field name has a Windows-1252 letter.
  const std::string t = Path("n.dbf");
  // The entry with a null name ends the layout.
  const FieldDescriptor layout[] = {{"NAME", 'C', 5, 0}, {nullptr, 0, 0, 0}};
  {
    EngineContext ctx;
    ASSERT_NE(TableCreate(&ctx, t.c_str(), layout, nullptr), nullptr);
    EngineShutdown(&ctx);
  }
  std::vector<uint8_t> b = ReadBytes(t);
  // The first field descriptor follows the 32-byte file header and begins with the name, so this
  // is the name's second letter.
  b[32 + 1] = 0xC9;  // NAME -> N\xc9ME
  WriteBytes(t, b);
  Outcome load = Run("load " + t, "{\"N\u00c9ME\": \"abc\"}\n");
  ASSERT_EQ(load.status, 0) << load.err;
  EXPECT_EQ(Run("dump " + t).out, "{\"N\xc3\x89ME\":\"abc\"}\n");
  EXPECT_NE(Run("info " + t).out.find("  N\xc3\x89ME"), std::string::npos);
}

TEST_F(Qwdbf, AFullOutputIsAFailure) {
  const std::string t = Path("j.dbf");
  ASSERT_EQ(Run("create " + t).status, 0);
  // Enough records that the dump writes in several pieces before its end.
  std::string lines;
  // About 120 KB of titles alone, so dump meets the write error midway. The short outputs of info
  // and count may not meet it until they are flushed at the end.
  for (int i = 1; i <= 600; ++i)
    lines += "{\"NUMB\": " + std::to_string(i) + ", \"TITL\": \"" + std::string(200, 'x') + "\"}\n";
  ASSERT_EQ(Run("load " + t, lines).status, 0);
  for (const char *command : {"dump ", "info ", "count "}) {
    // Every write to /dev/full fails as on a full disk. Run cannot be used here, because it sends
    // standard output to a file of its own.
    const std::string cmd = std::string(QWDBF_PATH) + " " + command + t + " >/dev/full 2>" + Path("err.txt");
    const int raw = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) != 0) << command;
    auto err = ReadBytes(Path("err.txt"));
    EXPECT_EQ(std::string(err.begin(), err.end()), "qwdbf: standard output cannot be written\n") << command;
  }
}

TEST_F(Qwdbf, FailuresAreOneLine) {
  const std::string t = Path("j.dbf");
  ASSERT_EQ(Run("create " + t).status, 0);
  // The file exists but holds no table header, which must be told apart from a missing file.
  WriteBytes(Path("junk.dbf"), std::vector<uint8_t>(100, 'j'));
  ExpectFailure(Run("info " + Path("none.dbf")), "no such file");
  ExpectFailure(Run("dump " + Path("junk.dbf")), "not a dBASE table");
  ExpectFailure(Run("dump " + t + " --filter \"NUMB =\""), "bad filter expression");
  ExpectFailure(Run("dump " + t + " --sort \"STR(\""), "bad sort expression");
  ExpectFailure(Run("count " + t + " --filter"), "--filter needs an expression");
  ExpectFailure(Run("count " + t + " --sort NUMB"), "count takes no --sort");
  ExpectFailure(Run("info " + t + " --deleted"), "unknown argument");
  ExpectFailure(Run("frobnicate " + t), "unknown command");
  ExpectFailure(Run(""), "usage");
  ExpectFailure(Run("create " + t), "already exists");
  ExpectFailure(Run("create " + Path("no/such/dir/x.dbf")), "cannot be created");
  {
    // The shell can open a directory for reading, but reading from it fails, which gives load a
    // real input error instead of an empty input.
    const std::string cmd = std::string(QWDBF_PATH) + " load " + t + " <" + dir + " 2>" + Path("err.txt");
    const int raw = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) != 0);
    auto err = ReadBytes(Path("err.txt"));
    EXPECT_EQ(std::string(err.begin(), err.end()), "qwdbf: standard input cannot be read\n");
  }
  // Done last, because the cases above need the table whole.
  std::filesystem::remove(Path("j.dbt"));
  ExpectFailure(Run("dump " + t), "memo file");
}

}  // namespace
