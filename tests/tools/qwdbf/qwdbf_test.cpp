// The qwdbf tool: its JSON and code page helpers, and the commands run as a
// script would run them.
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/db/engine/engine_test_util.h"
#include <map>

#include "db/dbf_io.h"
#include "tools/qwdbf/qwdbf_codepage.h"
#include "tools/qwdbf/qwdbf_text.h"

namespace {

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
  EXPECT_DOUBLE_EQ(v.members[0].second.number, -125);
  EXPECT_EQ(v.members[1].second.text, "a\"b\\c\xc3\xa9\xf0\x9f\x98\x80");
  ASSERT_EQ(v.members[2].second.items.size(), 3u);
  EXPECT_TRUE(v.members[2].second.items[0].boolean);
  EXPECT_EQ(v.members[2].second.items[2].kind, JsonValue::Null);
  EXPECT_EQ(v.members[3].second.kind, JsonValue::Object);
}

TEST(QwdbfJson, RefusesWhatIsNotJson) {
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
    EXPECT_FALSE(error.empty()) << text;
  }
}

TEST(QwdbfJson, WritesEscapedStrings) {
  std::string out;
  AppendJsonString(&out, std::string("q\"b\\n\nr\rt\t\x01\x7f\xc3\xa9", 14));
  EXPECT_EQ(out, "\"q\\\"b\\\\n\\nr\\rt\\t\\u0001\\u007f\xc3\xa9\"");
}

// What AppendJsonString writes, one character at a time.
std::string EscapedOneByOne(const std::string &s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Plain bytes are copied many at a time: every byte, at every place of a
// run and after runs of every length, is still found and escaped.
TEST(QwdbfJson, EscapesEveryByteWhereverItStands) {
  for (int c = 0; c < 256; ++c) {
    for (size_t at = 0; at < 43; ++at) {
      std::string s(43, 'a');
      s[at] = static_cast<char>(c);
      const bool plain = c >= 0x20 && c < 0x7F && c != '"' && c != '\\';
      EXPECT_EQ(JsonPlainRun(s.data(), s.size()), plain ? s.size() : at) << c << " at " << at;
      std::string out;
      AppendJsonString(&out, s);
      EXPECT_EQ(out, EscapedOneByOne(s)) << c << " at " << at;
    }
  }
  std::string out = "kept";
  AppendJsonString(&out, std::string("tab\tthen eight plain then \"", 27));
  EXPECT_EQ(out, "kept\"tab\\tthen eight plain then \\\"\"");
}

// A dump writes table text straight as JSON: the same as converting it to
// UTF-8 first and escaping that, in every code page, for every byte.
TEST(QwdbfText, TableTextWrittenAsJsonInOnePass) {
  std::string all;
  for (int k = 0; k < 3; ++k)
    for (int c = 0; c < 256; ++c) all.push_back(static_cast<char>((c * 37 + k * 11) & 0xFF));
  for (int driver = 0; driver < 256; ++driver) {
    const CodePage *page = CodePageOfDriver(driver);
    if (!page) continue;
    const JsonTextWriter writer(*page);
    for (size_t from : {size_t(0), size_t(3), size_t(200)}) {
      const std::string bytes = all.substr(from);
      std::string direct = "x", twice = "x";
      writer.Append(&direct, bytes.data(), bytes.size());
      AppendJsonString(&twice, DecodeText(*page, bytes));
      EXPECT_EQ(direct, twice) << driver << " from " << from;
    }
  }
}

// Field padding is taken off the end, eight bytes at a time where it can.
TEST(QwdbfText, PaddingAtTheEnd) {
  const struct {
    std::string field;
    size_t length;
  } cases[] = {
      {"", 0},
      {"   ", 0},
      {std::string(254, ' '), 0},
      {std::string("\0 \0 ", 4), 0},
      {"a", 1},
      {"ab" + std::string(30, ' '), 2},
      {"a b" + std::string(7, ' '), 3},
      {std::string("x\0y", 3) + std::string(16, ' '), 3},
      {"abcdefgh" + std::string(8, ' '), 8},
      {"a" + std::string(6, ' ') + "!" + std::string(9, ' '), 8},
      {"tab\t", 4},
      {"\xa0\xa0", 2},  // a no-break space of Windows-1252 is text
      {"@" + std::string(15, ' '), 1},
      {"`" + std::string(15, '\0'), 1},
  };
  for (const auto &c : cases)
    EXPECT_EQ(UnpaddedLength(c.field.data(), c.field.size()), c.length) << '"' << c.field << '"';
}

// Stored numbers as JSON numbers.
TEST(QwdbfJson, StoredNumbers) {
  const struct {
    const char *stored, *json;
  } cases[] = {
      {"        12", "12"},
      {"     -0.50", "-0.5"},
      {"+3", "3"},
      {"  007", "7"},
      {"-0", "0"},
      {" -0.000", "0"},
      {"0.0", "0"},
      {"10.250  ", "10.25"},
      {"00.10", "0.1"},
      {"-.5", "-0.5"},
      {"5.", "5"},
      {"", "null"},
      {"          ", "null"},
      {".", "null"},
      {"-", "null"},
      {"1.2.3", "null"},
      {"1 2", "null"},
      {"abc", "null"},
      {"1e5", "null"},
      {"12345678901234567890", "12345678901234567890"},
  };
  for (const auto &c : cases) {
    std::string out = "[";
    AppendJsonNumber(&out, c.stored, std::strlen(c.stored));
    EXPECT_EQ(out, std::string("[") + c.json) << '"' << c.stored << '"';
  }
  std::string out;
  AppendJsonNumber(&out, "1\0002", 3);  // a NUL is no digit
  EXPECT_EQ(out, "null");
}

// Language driver bytes, the code page each names, and a few bytes of it
// with the characters the code page's definition gives them.
const struct CodePageCase {
  int driver;
  int page;
  const char *bytes;
  const char *utf8;
} kCodePageCases[] = {
    {0x00, 1252, "\xe9", "\u00e9"},  // no code page stated: what the program stores
    {0x01, 437, "\x82\x81\xe1\xb0", "\u00e9\u00fc\u00df\u2591"},
    {0x02, 850,
     "Caf\x82 \x81"
     "ber",
     "Caf\u00e9 \u00fc"
     "ber"},
    {0x03, 1252, "\x80\x9f\xe9\x81", "\u20ac\u0178\u00e9\u0081"},
    {0x04, 10000, "\x8e\xa5", "\u00e9\u2022"},
    {0x08, 865, "\x9b\x9d", "\u00f8\u00d8"},
    {0x1F, 852, "\xa5\xe7", "\u0105\u0161"},
    {0x26, 866, "\x80\xef", "\u0410\u044f"},
    {0x57, 1252, "\x80", "\u20ac"},
    {0x64, 852, "\x9f", "\u010d"},
    {0x65, 866, "\xf0", "\u0401"},
    {0x66, 865, "\x86", "\u00e5"},
    {0x6B, 857, "\xd5", "\uf7d5"},  // unassigned in 857; U+00D5 is its 0xE5
    {0xC8, 1250, "\x8a\xb9\x81", "\u0160\u0105\u0081"},
    {0xC9, 1251, "\xc0\xff\x88", "\u0410\u044f\u20ac"},
    {0xCB, 1253, "\xc1\xaa", "\u0391\u00aa"},
};

TEST(QwdbfText, CodePagesByLanguageDriver) {
  for (const CodePageCase &c : kCodePageCases) {
    const CodePage *page = CodePageOfDriver(c.driver);
    ASSERT_NE(page, nullptr) << c.driver;
    EXPECT_EQ(page->number, c.page) << c.driver;
    EXPECT_EQ(DecodeText(*page, c.bytes), c.utf8) << c.driver;
    std::string back, error;
    ASSERT_TRUE(EncodeText(*page, c.utf8, &back, &error)) << c.driver << ": " << error;
    EXPECT_EQ(back, c.bytes) << c.driver;
  }
  // Asian multi-byte code pages, FoxPro's UTF-8 and unlisted bytes are not known.
  for (int driver : {0x13, 0x4D, 0x7B, 0x68, 0xF0, 0x99, 0xFF}) EXPECT_EQ(CodePageOfDriver(driver), nullptr);
}

TEST(QwdbfText, EveryByteRoundTripsInEveryCodePage) {
  std::string all;
  for (int c = 1; c < 256; ++c) all.push_back(static_cast<char>(c));
  for (int driver = 0; driver < 256; ++driver) {
    const CodePage *page = CodePageOfDriver(driver);
    if (!page) continue;
    std::string utf8 = DecodeText(*page, all), back, error;
    ASSERT_TRUE(EncodeText(*page, utf8, &back, &error)) << driver << ": " << error;
    EXPECT_EQ(back, all) << driver;
  }
}

TEST(QwdbfText, EncodingRefusesWhatTheCodePageLacks) {
  std::string out, error;
  EXPECT_FALSE(EncodeText(Windows1252(), "\u4e2d", &out, &error));
  EXPECT_NE(error.find("U+4E2D"), std::string::npos) << error;
  EXPECT_NE(error.find("1252"), std::string::npos) << error;
  EXPECT_FALSE(EncodeText(*CodePageOfDriver(0x02), "\u20ac", &out, &error));  // no euro in 850
  EXPECT_NE(error.find("code page 850"), std::string::npos) << error;
  EXPECT_FALSE(EncodeText(*CodePageOfDriver(0x26), "\u00e9", &out, &error));  // 866 is Cyrillic
  EXPECT_FALSE(EncodeText(Windows1252(), "\xc3", &out, &error));
  EXPECT_NE(error.find("not UTF-8"), std::string::npos) << error;
}

struct Outcome {
  int status;
  std::string out, err;
};

class Qwdbf : public ::testing::Test {
 protected:
  void SetUp() override { dir = ScratchDir(); }
  std::string Path(const std::string &name) { return dir + "/" + name; }
  Outcome Run(const std::string &args, const std::string &input = "") {
    return Shell(std::string(QWDBF_PATH) + " " + args, input);
  }
  Outcome Shell(const std::string &command, const std::string &input = "") {
    WriteBytes(Path("in.txt"), std::vector<uint8_t>(input.begin(), input.end()));
    std::string cmd = command + " <" + Path("in.txt") + " >" + Path("out.txt") + " 2>" + Path("err.txt");
    int raw = std::system(cmd.c_str());
    Outcome o;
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
    EXPECT_EQ(o.err.rfind("qwdbf: ", 0), 0u) << o.err;
    EXPECT_NE(o.err.find(words), std::string::npos) << o.err;
  }
  std::string dir;
};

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
    EngineContext ctx;
    TableHandle *h = TableOpen(&ctx, t.c_str());
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(TableGoFirst(h), 0);
    EXPECT_EQ(Trimmed(FieldString(TableFieldByName(h, "TITL"))), "Caf\xe9 \x80");
    EXPECT_EQ(TableRecordCount(h), 3);
    EngineShutdown(&ctx);
  }
  Outcome dump = Run("dump " + t);
  ASSERT_EQ(dump.status, 0) << dump.err;
  EXPECT_EQ(
      dump.out,
      "{\"NUMB\":3,\"TYPE\":1,\"SUBJ\":null,\"TITL\":\"Caf\xc3\xa9 \xe2\x82\xac\",\"TEXT\":\"two\\nlines\","
      "\"MEMO\":\"n\"}\n"
      "{\"NUMB\":1,\"TYPE\":null,\"SUBJ\":null,\"TITL\":\"Apple\",\"TEXT\":\"\",\"MEMO\":\"\"}\n");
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
  EXPECT_EQ(Run("count " + t + " --filter \"'an' $ TITL\" --deleted").out, "1\n");
  Outcome info = Run("info " + t);
  ASSERT_EQ(info.status, 0);
  EXPECT_NE(info.out.find("version: 0x8B"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("records: 3"), std::string::npos);
  EXPECT_NE(info.out.find("record width: 293"), std::string::npos);
  EXPECT_NE(info.out.find("  TITL       C 254  0"), std::string::npos);
  ASSERT_EQ(Run("pack " + t).status, 0);
  EXPECT_EQ(Run("count " + t + " --deleted").out, "2\n");
  EXPECT_NE(Run("info " + t).out.find("records: 2"), std::string::npos);
  // The last line of the input needs no line end.
  ASSERT_EQ(Run("load " + t, "{\"NUMB\": 7}\r\n{\"NUMB\": 8}").status, 0);
  EXPECT_EQ(Run("count " + t + " --filter \"NUMB > 6\"").out, "2\n");
}

TEST_F(Qwdbf, ABadLineAppendsNothing) {
  const std::string t = Path("j.dbf");
  ASSERT_EQ(Run("create " + t).status, 0);
  ASSERT_EQ(Run("load " + t, "{\"NUMB\": 1}\n").status, 0);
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
  std::string longTitle = "{\"TITL\": \"" + std::string(255, 'x') + "\"}\n";
  ExpectFailure(Run("load " + t, longTitle), "longer than its 254 characters");
  // A memo the engine would refuse is found by the check too, not after the
  // lines before it were appended.
  std::string longMemo = "{\"NUMB\": 2}\n{\"TEXT\": \"" + std::string(16 * 1024 * 1024 + 1, 'x') + "\"}\n";
  ExpectFailure(Run("load " + t, longMemo), "line 2: field TEXT is longer than");
  EXPECT_EQ(ReadBytes(t), dbf);
  EXPECT_EQ(ReadBytes(Path("j.dbt")), dbt);
  // Lines are checked as they are appended, a batch written at a time: a
  // bad line after several batches went out takes all of them back.
  std::string many;
  for (int i = 0; i < 6000; ++i)
    many +=
        "{\"NUMB\": " + std::to_string(i + 10) + ", \"TEXT\": \"" + std::string(700, 'a' + i % 26) + "\"}\n";
  ExpectFailure(Run("load " + t, many + "{\"NUMB\": \"x\"}\n"), "line 6001: field NUMB needs a number");
  EXPECT_EQ(ReadBytes(t), dbf);
  EXPECT_EQ(ReadBytes(Path("j.dbt")), dbt);
}

TEST_F(Qwdbf, DumpTellsOfMemosItCouldNotRead) {
  const std::string t = Path("j.dbf");
  ASSERT_EQ(Run("create " + t).status, 0);
  ASSERT_EQ(Run("load " + t, "{\"NUMB\": 1, \"TEXT\": \"lost\"}\n{\"NUMB\": 2, \"TEXT\": \"kept\"}\n").status,
            0);
  std::vector<uint8_t> b = ReadBytes(t);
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

// A .dbt that is no memo file (too short for its header block, or a header
// whose next free block is 0 or beyond 2 GB) is read, its memos told unreadable,
// but never written: load and pack refuse, saying why, and leave it byte
// for byte.  A header giving block size 0, read as 512, still takes loads.
TEST_F(Qwdbf, AWritingCommandLeavesAFileThatIsNoMemoFileAlone) {
  const std::string t = Path("j.dbf");
  ASSERT_EQ(Run("create " + t).status, 0);
  ASSERT_EQ(Run("load " + t, "{\"NUMB\": 1, \"TEXT\": \"first\"}\n").status, 0);
  const std::vector<uint8_t> good = ReadBytes(Path("j.dbt")), goodDbf = ReadBytes(t);
  ASSERT_EQ(good.size(), 1024u);
  auto withNext = [&](uint32_t next) {
    std::vector<uint8_t> b = good;
    for (int i = 0; i < 4; ++i) b[i] = uint8_t(next >> (8 * i));
    return b;
  };
  const std::string text600(600, 'x');
  struct Case {
    const char *what;
    std::vector<uint8_t> dbt;
    const char *words;
  };
  const Case cases[] = {
      {"an 11-byte text file",
       {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'},
       "j.dbt is shorter than the 512-byte header block of a memo file (11 bytes)"},
      {"an empty file", {}, "j.dbt is shorter than the 512-byte header block of a memo file (0 bytes)"},
      {"a 600-byte text file", std::vector<uint8_t>(text600.begin(), text600.end()),
       "j.dbt does not begin with a memo file's header"},
      {"next free block 0", withNext(0), "its next free block, 0, is the header itself"},
      {"next free block beyond 2 GB", withNext(1u << 22),
       "its next free block, 4194304, lies beyond the 2 GB"},
  };
  for (const Case &c : cases) {
    WriteBytes(Path("j.dbt"), c.dbt);
    const std::vector<uint8_t> dbf = ReadBytes(t);
    ExpectFailure(Run("load " + t, "{\"NUMB\": 2, \"TEXT\": \"second\"}\n"), c.words);
    ExpectFailure(Run("pack " + t), c.words);
    EXPECT_EQ(ReadBytes(Path("j.dbt")), c.dbt) << c.what;
    EXPECT_EQ(ReadBytes(t), dbf) << c.what;
  }
  // Within the file (the head of a free chain may be), at its end and past
  // it (a file cut short), the next free block is believed; block size 0 is
  // read as 512.
  for (uint32_t next : {1u, 2u, 3u, (1u << 22) - 1}) {
    std::vector<uint8_t> b = withNext(next);
    b[20] = b[21] = 0;
    WriteBytes(Path("j.dbt"), b);
    ASSERT_EQ(Run("load " + t, "{\"NUMB\": 2, \"TEXT\": \"second\"}\n").status, 0) << next;
    Outcome dump = Run("dump " + t + " --filter \"NUMB = 2\"");
    EXPECT_EQ(dump.status, 0) << dump.err;
    EXPECT_NE(dump.out.find("\"TEXT\":\"second\""), std::string::npos) << dump.out;
    ASSERT_EQ(Run("pack " + t).status, 0) << next;
    WriteBytes(Path("j.dbt"), good);
    WriteBytes(t, goodDbf);
  }
}

// A sorted dump reads its rows in record order a batch at a time and
// writes them in the sort's order: the lines are those of the unsorted dump
// in the sort's order, over many batches, and of the memos it could not
// read, the first told is the first in the output.
TEST_F(Qwdbf, SortedDumpsOfManyRowsKeepTheirOrder) {
  const std::string t = Path("j.dbf");
  ASSERT_EQ(Run("create " + t).status, 0);
  std::string lines;
  const int count = 3000;
  for (int n = 1; n <= count; ++n)
    lines += "{\"NUMB\": " + std::to_string(n) + ", \"TITL\": \"T" + std::to_string(100000 - n * 7 % 3001) +
             "\", \"TEXT\": \"" + std::string(300 + n % 500, char('a' + n % 26)) + "\\n\\\"" +
             std::to_string(n) + "\"}\n";
  ASSERT_EQ(Run("load " + t, lines).status, 0);
  // The memos of records 813 and 2958 point past the end of the memo file;
  // their rows stand close together in title order, the later record first.
  std::vector<uint8_t> b = ReadBytes(t);
  for (int record : {813, 2958}) std::memcpy(&b[225 + (record - 1) * 293 + 273], "    999999", 10);
  WriteBytes(t, b);
  Outcome plain = Run("dump " + t);
  ASSERT_EQ(plain.status, 1) << plain.err;
  std::vector<std::string> byRecord;
  for (size_t at = 0; at < plain.out.size();) {
    const size_t end = plain.out.find('\n', at);
    ASSERT_NE(end, std::string::npos);
    byRecord.push_back(plain.out.substr(at, end + 1 - at));
    at = end + 1;
  }
  ASSERT_EQ(byRecord.size(), static_cast<size_t>(count));
  EXPECT_NE(plain.err.find("2 memos could not be read"), std::string::npos) << plain.err;
  EXPECT_NE(plain.err.find("TEXT of record 813)"), std::string::npos) << plain.err;
  // Title order: titles fall as n * 7 % 3001 rises.
  std::vector<int> order(count);
  for (int n = 1; n <= count; ++n) order[n - 1] = n;
  std::sort(order.begin(), order.end(), [](int a, int b) { return a * 7 % 3001 > b * 7 % 3001; });
  std::string expected;
  for (int n : order) expected += byRecord[n - 1];
  Outcome sorted = Run("dump " + t + " --sort TITL");
  EXPECT_EQ(sorted.status, 1) << sorted.err;
  EXPECT_TRUE(sorted.out == expected) << "the sorted dump differs from the unsorted one in title order";
  // 2958 * 7 % 3001 = 2700 comes before 813 * 7 % 3001 = 2690.
  EXPECT_NE(sorted.err.find("2 memos could not be read"), std::string::npos) << sorted.err;
  EXPECT_NE(sorted.err.find("TEXT of record 2958)"), std::string::npos) << sorted.err;
}

TEST_F(Qwdbf, FieldNamesTravelAsUtf8) {
  // Another tool's table whose field name has a Windows-1252 letter.
  const std::string t = Path("n.dbf");
  const FieldDescriptor layout[] = {{"NAME", 'C', 5, 0}, {nullptr, 0, 0, 0}};
  {
    EngineContext ctx;
    ASSERT_NE(TableCreate(&ctx, t.c_str(), layout, nullptr), nullptr);
    EngineShutdown(&ctx);
  }
  std::vector<uint8_t> b = ReadBytes(t);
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
  for (int i = 1; i <= 600; ++i)
    lines += "{\"NUMB\": " + std::to_string(i) + ", \"TITL\": \"" + std::string(200, 'x') + "\"}\n";
  ASSERT_EQ(Run("load " + t, lines).status, 0);
  for (const char *command : {"dump ", "info ", "count "}) {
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
    const std::string cmd = std::string(QWDBF_PATH) + " load " + t + " <" + dir + " 2>" + Path("err.txt");
    const int raw = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) != 0);
    auto err = ReadBytes(Path("err.txt"));
    EXPECT_EQ(std::string(err.begin(), err.end()), "qwdbf: standard input cannot be read\n");
  }
  std::filesystem::remove(Path("j.dbt"));
  ExpectFailure(Run("dump " + t), "memo file");
}

// Tables written by python3-dbf in the code pages most tables carry, and
// a text of each: qwdbf reads the text, finds it with a filter typed in
// UTF-8, and adds a record dbfread reads back.
const struct {
  const char *codepage;
  const char *text;  // UTF-8; every character has a form in the code page
} kPeerCases[] = {
    {"cp437",
     "Caf\u00e9 \u00fc"
     "ber \u00df"},
    {"cp850",
     "Caf\u00e9 \u00fc"
     "ber \u00d8"},
    {"cp852", "\u017elu\u0165ou\u010dk\u00fd k\u016f\u0148"},
    {"cp865",
     "bl\u00e5"
     "b\u00e6r \u00f8l"},
    {"cp866", "\u043f\u0440\u0438\u0432\u0435\u0442 \u0401\u0436"},
    {"cp1250", "Za\u017c\u00f3\u0142\u0107 g\u0119\u015bl\u0105"},
    {"cp1251", "\u0401\u0436 \u0454 \u0411\u0443\u043a\u0432\u0430"},
    {"cp1252", "Caf\u00e9 \u20ac \u0153uvre"},
};

TEST_F(Qwdbf, TablesOfOtherCodePagesReadAndWriteTheirOwnText) {
  for (const auto &c : kPeerCases) {
    const std::string t = Path(std::string("p_") + c.codepage + ".dbf");
    const std::string text = c.text;
    ASSERT_EQ(
        std::system(
            ("/usr/bin/python3 " QWDBF_PEER " write " + t + " " + c.codepage + " \"" + text + "\"").c_str()),
        0)
        << c.codepage;
    Outcome dump = Run("dump " + t);
    EXPECT_EQ(dump.status, 0) << c.codepage << ": " << dump.err;
    EXPECT_EQ(dump.out, "{\"TITL\":\"" + text + "\",\"TEXT\":\"" + text + "\"}\n") << c.codepage;
    EXPECT_EQ(Run("count " + t + " --filter \"'" + text + "' $ TITL .AND. '" + text + "' $ TEXT\"").out,
              "1\n")
        << c.codepage;
    Outcome load = Run("load " + t, "{\"TITL\": \"x" + text + "\", \"TEXT\": \"" + text + "!\"}\n");
    ASSERT_EQ(load.status, 0) << c.codepage << ": " << load.err;
    Outcome peer = Shell(std::string("/usr/bin/python3 ") + QWDBF_PEER + " read " + t);
    EXPECT_EQ(peer.out, "{\"TITL\": \"" + text + "\", \"TEXT\": \"" + text + "\"}\n{\"TITL\": \"x" + text +
                            "\", \"TEXT\": \"" + text + "!\"}\n")
        << c.codepage << ": " << peer.err;
  }
}

TEST_F(Qwdbf, TextACodePageLacksIsRefused) {
  const std::string t = Path("p850.dbf");
  ASSERT_EQ(std::system(("/usr/bin/python3 " QWDBF_PEER " write " + t + " cp850 Caf\u00e9").c_str()), 0);
  const std::vector<uint8_t> dbf = ReadBytes(t), dbt = ReadBytes(Path("p850.dbt"));
  ExpectFailure(Run("load " + t, "{\"TITL\": \"a\"}\n{\"TITL\": \"5 \\u20ac\"}\n"),
                "line 2: field TITL: character U+20AC has no form in code page 850");
  ExpectFailure(Run("count " + t + " --filter \"'\u20ac' $ TITL\""), "filter expression");
  ExpectFailure(Run("dump " + t + " --sort \"TITL + '\u20ac'\""), "U+20AC has no form in code page 850");
  EXPECT_EQ(ReadBytes(t), dbf);
  EXPECT_EQ(ReadBytes(Path("p850.dbt")), dbt);
}

TEST_F(Qwdbf, FiltersAreConvertedLikeValues) {
  const std::string t = Path("j.dbf");
  ASSERT_EQ(Run("create " + t).status, 0);
  ASSERT_EQ(Run("load " + t,
                "{\"NUMB\": 1, \"TITL\": \"Caf\u00e9\", \"TEXT\": \"un caf\u00e9 cr\u00e8me\"}\n"
                "{\"NUMB\": 2, \"TITL\": \"Cafe\", \"TEXT\": \"no accent\"}\n")
                .status,
            0);
  EXPECT_EQ(Run("count " + t + " --filter \"'caf\u00e9' $ TEXT\"").out, "1\n");
  EXPECT_EQ(Run("count " + t + " --filter \"TITL = 'Caf\u00e9'\"").out, "1\n");
  Outcome sorted = Run("dump " + t + " --filter \"'\u00e8' $ TEXT .OR. NUMB = 2\" --sort \"TITL\"");
  ASSERT_EQ(sorted.status, 0) << sorted.err;
  EXPECT_EQ(std::count(sorted.out.begin(), sorted.out.end(), '\n'), 2) << sorted.out;
  EXPECT_EQ(sorted.out.find("\"NUMB\":2"), 1u) << sorted.out;  // "Cafe" before "Caf\xe9"
  ExpectFailure(Run("count " + t + " --filter \"'\u4e2d' $ TEXT\""), "U+4E2D");
}

// UPPER and LOWER follow the letters of the table's code page: a filter
// typed in UTF-8 finds the stored text only when the case mapping is the
// table's own (Windows-1252's makes each of these miss).
const struct {
  const char *codepage;
  const char *title;   // UTF-8, as python3-dbf stores it
  const char *filter;  // UTF-8
} kCaseCases[] = {
    {"cp1251", "\u0447\u0430\u0439 \u0438 \u044f\u0431\u043b\u043e\u043a\u043e",
     "'\u0427\u0410\u0419' $ UPPER(TITL)"},
    {"cp1251", "\u0401\u0416\u0418\u041a", "LOWER(TITL) = '\u0451\u0436\u0438\u043a'"},
    {"cp850", "\u00d3 and \u00f3", "UPPER(TITL) = '\u00d3 AND \u00d3'"},  // 850 keeps 0xE0 "\u00d3" upper
    {"cp850", "\u00c9t\u00e9", "LOWER(TITL) = '\u00e9t\u00e9'"},
    {"cp437", "caf\u00e9 \u00fcber", "'CAF\u00c9 \u00dcBER' $ UPPER(TITL)"},
    {"cp866", "\u043f\u0440\u0438\u0432\u0435\u0442", "'\u041f\u0420\u0418\u0412\u0415\u0422' $ UPPER(TITL)"},
    {"cp852", "\u017elu\u0165ou\u010dk\u00fd", "UPPER(TITL) = '\u017dLU\u0164OU\u010cK\u00dd'"},
};

TEST_F(Qwdbf, UpperAndLowerFollowTheTablesCodePage) {
  int n = 0;
  for (const auto &c : kCaseCases) {
    const std::string t = Path("case" + std::to_string(n++) + ".dbf");
    ASSERT_EQ(
        std::system(("/usr/bin/python3 " QWDBF_PEER " write " + t + " " + c.codepage + " \"" + c.title + "\"")
                        .c_str()),
        0)
        << c.codepage;
    Outcome count = Run("count " + t + " --filter \"" + c.filter + "\"");
    EXPECT_EQ(count.out, "1\n") << c.codepage << " " << c.filter << ": " << count.err;
    // With the other function the literal, all of one case, cannot match.
    std::string other = c.filter;
    const size_t at = other.find("UPPER") != std::string::npos ? other.find("UPPER") : other.find("LOWER");
    other.replace(at, 5, other.compare(at, 5, "UPPER") == 0 ? "LOWER" : "UPPER");
    Outcome none = Run("count " + t + " --filter \"" + other + "\"");
    EXPECT_EQ(none.out, "0\n") << c.codepage << " " << c.filter << ": " << none.err;
  }
}

TEST_F(Qwdbf, AnUnknownLanguageDriverIsToldAndReadAsWindows1252) {
  const std::string t = Path("j.dbf");
  ASSERT_EQ(Run("create " + t).status, 0);
  ASSERT_EQ(Run("load " + t, "{\"NUMB\": 1, \"TITL\": \"Caf\u00e9 \u20ac\"}\n").status, 0);
  std::vector<uint8_t> b = ReadBytes(t);
  b[29] = 0x99;
  WriteBytes(t, b);
  Outcome dump = Run("dump " + t);
  EXPECT_EQ(dump.status, 0);
  EXPECT_NE(dump.out.find("\"TITL\":\"Caf\u00e9 \u20ac\""), std::string::npos) << dump.out;
  EXPECT_EQ(std::count(dump.err.begin(), dump.err.end(), '\n'), 1) << dump.err;
  EXPECT_NE(dump.err.find("language driver 0x99"), std::string::npos) << dump.err;
  EXPECT_NE(dump.err.find("Windows-1252"), std::string::npos) << dump.err;
  EXPECT_NE(Run("info " + t).out.find("language driver: 0x99 (not known"), std::string::npos);
  EXPECT_NE(Run("info " + Path("none")).status, 0);
}

TEST_F(Qwdbf, DbaseFourMemosTakeAnyByteAndDbaseThreeMemosRefuseTheirEnd) {
  // dBASE IV: NUL, 0x1A and every other character round-trip through dump
  // and load.
  const std::string t = Path("j.dbf"), copy = Path("copy.dbf");
  ASSERT_EQ(Run("create " + t).status, 0);
  ASSERT_EQ(Run("create " + copy).status, 0);
  Outcome load =
      Run("load " + t, "{\"NUMB\": 1, \"TEXT\": \"a\\u0000b\\u001ac\\u00ff\", \"MEMO\": \"\\u0000\"}\n");
  ASSERT_EQ(load.status, 0) << load.err;
  Outcome dump = Run("dump " + t);
  EXPECT_NE(dump.out.find("\"TEXT\":\"a\\u0000b\\u001ac\u00ff\",\"MEMO\":\"\\u0000\""), std::string::npos)
      << dump.out;
  ASSERT_EQ(Run("load " + copy, dump.out).status, 0);
  EXPECT_EQ(Run("dump " + copy).out, dump.out);
  ExpectFailure(Run("load " + t, "{\"TITL\": \"a\\u0000b\"}\n"), "field TITL holds a NUL character");

  // dBASE III: a 0x1A would end the memo there, so it is refused, as NUL is.
  const std::string old = Path("p3.dbf");
  ASSERT_EQ(std::system(("/usr/bin/python3 " QWDBF_PEER " write " + old + " cp1252 x").c_str()), 0);
  const std::vector<uint8_t> dbf = ReadBytes(old), dbt = ReadBytes(Path("p3.dbt"));
  ExpectFailure(Run("load " + old, "{\"TEXT\": \"fine\"}\n{\"TEXT\": \"before\\u001aafter\"}\n"),
                "line 2: field TEXT holds the character U+001A");
  ExpectFailure(Run("load " + old, "{\"TEXT\": \"a\\u0000b\"}\n"),
                "line 1: field TEXT holds a NUL character");
  EXPECT_EQ(ReadBytes(old), dbf);
  EXPECT_EQ(ReadBytes(Path("p3.dbt")), dbt);
  // Elsewhere in a dBASE III table the byte is plain text.
  ASSERT_EQ(Run("load " + old, "{\"TITL\": \"a\\u001ab\", \"TEXT\": \"c\"}\n").status, 0);
  EXPECT_NE(Run("dump " + old).out.find("{\"TITL\":\"a\\u001ab\",\"TEXT\":\"c\"}"), std::string::npos);
}

// Runs qwdbf in a child whose files may not grow past limit bytes, as on a
// full disk; returns its exit status (-1 when it did not exit) and what it
// wrote on standard error (through a pipe, which the limit does not touch).
int RunWithFileSizeLimit(rlim_t limit, const std::vector<std::string> &args, std::string *err,
                         const std::string &input = std::string()) {
  int fds[2];
  if (pipe(fds) != 0) return -2;
  pid_t pid = fork();
  if (pid == 0) {
    // Ignored, the signal stays ignored in the program, whose writes then
    // fail with EFBIG as on a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    close(fds[0]);
    struct rlimit rl = {limit, limit};
    if (!input.empty()) {
      int in = open(input.c_str(), O_RDONLY);
      if (in < 0 || dup2(in, 0) < 0) _exit(122);
    }
    if (dup2(fds[1], 2) < 0 || setrlimit(RLIMIT_FSIZE, &rl) != 0) _exit(120);
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(QWDBF_PATH));
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(QWDBF_PATH, argv.data());
    _exit(121);
  }
  close(fds[1]);
  char buf[512];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) err->append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(Qwdbf, CreateOnAFullDiskLeavesNothingBehind) {
  for (rlim_t limit : {rlim_t(0), rlim_t(300)}) {
    const std::string t = Path("full.dbf");
    std::string text;
    const int status = RunWithFileSizeLimit(limit, {"create", t}, &text);
    EXPECT_GT(status, 0) << limit;
    // Created or written: which step fails depends on where the disk fills.
    EXPECT_NE(text.find("full.dbf cannot be "), std::string::npos) << limit << ": " << text;
    std::vector<std::string> left;
    for (const auto &e : std::filesystem::directory_iterator(dir))
      left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{}) << limit;
  }
}

TEST_F(Qwdbf, LoadOnAFullDiskEndsWithAWholeTable) {
  const std::string t = Path("j.dbf"), lines = Path("in.jsonl");
  ASSERT_EQ(Run("create " + t).status, 0);
  {
    std::ofstream in(lines);
    for (int i = 1; i <= 12000; ++i)
      in << "{\"NUMB\": " << i << ", \"TITL\": \"Joke " << i << "\", \"TEXT\": \"" << std::string(300, 'x')
         << "\"}\n";
  }
  std::string text;
  // The memo file fills first, a batch or two in.
  const int status = RunWithFileSizeLimit(3 << 20, {"load", t}, &text, lines);
  EXPECT_GT(status, 0);
  const size_t at = text.find("the table holds ");
  ASSERT_NE(at, std::string::npos) << text;
  const int held = std::atoi(text.c_str() + at + 16);
  EXPECT_GT(held, 0);
  EXPECT_LT(held, 12000);
  // What the table says it holds is what it holds, to our reader and to a peer's.
  Outcome count = Run("count " + t);
  EXPECT_EQ(std::atoi(count.out.c_str()), held) << count.out;
  Outcome dump = Run("dump " + t);
  EXPECT_EQ(std::count(dump.out.begin(), dump.out.end(), '\n'), held);
  EXPECT_EQ(dump.out.find("memos cannot be read"), std::string::npos) << dump.err;
  EXPECT_NE(text.find("cannot be written: the disk is full"), std::string::npos) << text;
  // The memos of the batch that did not fit are cut off again: the memo
  // file holds its header block and one block for each record's text.
  EXPECT_LE(std::filesystem::file_size(Path("j.dbt")), 512u + 512u * held);
}

// Joke lines numbered from first, each with a memo of textBytes letters.
std::string JokeLines(int first, int count, size_t textBytes) {
  std::string lines;
  for (int n = first; n < first + count; ++n)
    lines += "{\"NUMB\": " + std::to_string(n) + ", \"TITL\": \"Joke " + std::to_string(n) +
             "\", \"TEXT\": \"" + std::string(textBytes, char('a' + n % 26)) + "\"" +
             (n % 4 == 0 ? ", \"_deleted\": true" : "") + "}\n";
  return lines;
}

// A disk that fills during a load, a pack or a memo compression: the
// command fails with one line saying so, and the table reads as a whole
// table: as it was, or (a load) with whole batches of the new jokes and no
// others, or (a pack whose compression failed) packed with every memo; no
// file is left beside it.
TEST_F(Qwdbf, ADiskThatFillsLeavesAWholeTable) {
  const std::string t = Path("j.dbf");
  const std::string start = JokeLines(1, 50, 1000);
  ASSERT_EQ(Run("create " + t).status, 0);
  ASSERT_EQ(Run("load " + t, start).status, 0);
  const std::string before = Run("dump " + t + " --deleted").out;
  const std::vector<uint8_t> dbf = ReadBytes(t), dbt = ReadBytes(Path("j.dbt"));
  const std::string more = JokeLines(51, 8000, 300);
  WriteBytes(Path("more.jsonl"), std::vector<uint8_t>(more.begin(), more.end()));
  const struct {
    const char *command;
    rlim_t limit;
    const char *words;
  } cases[] = {
      {"load", 2500 * 1024, "cannot be written: the disk is full; "},  // the second batch's memos do not fit
      {"load", 100 * 1024, "cannot be written: the disk is full; the table holds 50 records"},
      {"pack", 1000, "cannot be "},  // the packed table does not fit
      // the packed table fits, its compressed memos do not
      {"pack", 20 * 1024,
       "the deleted records were removed, but the memo file was not compacted: it cannot be "},
  };
  for (const auto &c : cases) {
    WriteBytes(t, dbf);
    WriteBytes(Path("j.dbt"), dbt);
    std::string err;
    const int status = RunWithFileSizeLimit(
        c.limit, {c.command, t}, &err, c.command == std::string("load") ? Path("more.jsonl") : "/dev/null");
    const std::string what = std::string(c.command) + " " + std::to_string(c.limit);
    EXPECT_GT(status, 0) << what;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << what << ": " << err;
    EXPECT_NE(err.find(c.words), std::string::npos) << what << ": " << err;
    std::vector<std::string> files;
    for (const auto &e : std::filesystem::directory_iterator(dir))
      files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files,
              (std::vector<std::string>{"err.txt", "in.txt", "j.dbf", "j.dbt", "more.jsonl", "out.txt"}))
        << what;
    const Outcome dump = Run("dump " + t + " --deleted");
    EXPECT_EQ(dump.status, 0) << what << ": " << dump.err;
    const Outcome count = Run("count " + t + " --deleted");
    EXPECT_EQ(count.out, std::to_string(std::count(dump.out.begin(), dump.out.end(), '\n')) + "\n") << what;
    if (c.command == std::string("load")) {
      // The old jokes, then the new ones in order, as many as the message says.
      const std::string &all = dump.out;
      ASSERT_EQ(all.compare(0, before.size(), before), 0) << what;
      const size_t added = std::count(all.begin() + before.size(), all.end(), '\n');
      EXPECT_NE(err.find("; the table holds " + std::to_string(50 + added) + " records"), std::string::npos)
          << what << ": " << err;
      EXPECT_LT(added, 8000u) << what;
      std::string expected;
      for (size_t n = 0, at = 0; n < added; ++n) {
        const size_t nl = more.find('\n', at);
        expected += more.substr(at, nl + 1 - at);
        at = nl + 1;
      }
      ASSERT_EQ(Run("create " + Path("again.dbf")).status, 0);
      ASSERT_EQ(Run("load " + Path("again.dbf"), start + expected).status, 0);
      EXPECT_EQ(all, Run("dump " + Path("again.dbf") + " --deleted").out) << what;
      std::filesystem::remove(Path("again.dbf"));
      std::filesystem::remove(Path("again.dbt"));
    } else if (c.limit == 1000) {
      EXPECT_EQ(ReadBytes(t), dbf) << what;
      EXPECT_EQ(ReadBytes(Path("j.dbt")), dbt) << what;
    } else {
      // Packed, every live joke with its own memo.
      std::string live;
      for (size_t at = 0, nl; (nl = before.find('\n', at)) != std::string::npos; at = nl + 1)
        if (before.substr(at, nl - at).find("\"_deleted\":false") != std::string::npos)
          live += before.substr(at, nl + 1 - at);
      EXPECT_EQ(dump.out, live) << what;
      EXPECT_EQ(ReadBytes(Path("j.dbt")), dbt) << what << ": the memo file stays as it was";
    }
  }
}

// Where the engine knows why a table cannot be opened or packed, the one
// line says it; the files are left as they were.
TEST_F(Qwdbf, FailuresTellTheEnginesReason) {
  const std::string t = Path("j.dbf");
  ASSERT_EQ(Run("create " + t).status, 0);
  ASSERT_EQ(Run("load " + t, kJokes).status, 0);
  const std::vector<uint8_t> dbf = ReadBytes(t);
  WriteBytes(t + ".pair", {'Q', 'W', '\n'});
  ExpectFailure(Run("dump " + t), "j.dbf cannot be opened: the record of an unfinished replacement");
  ExpectFailure(Run("pack " + t), "is damaged");
  EXPECT_EQ(ReadBytes(t), dbf);
  EXPECT_TRUE(std::filesystem::exists(t + ".pair"));
  std::filesystem::remove(t + ".pair");
}

TEST_F(Qwdbf, CreateKeepsAMemoFileWithoutItsTable) {
  const std::vector<uint8_t> texts(1024, 'm');
  WriteBytes(Path("j.dbt"), texts);
  ExpectFailure(Run("create " + Path("j.dbf")), "j.dbt: already exists");
  EXPECT_EQ(ReadBytes(Path("j.dbt")), texts);
  EXPECT_FALSE(std::filesystem::exists(Path("j.dbf")));
}

TEST_F(Qwdbf, OtherKindsOfTableAreNamed) {
  const std::string t = Path("j.dbf");
  ASSERT_EQ(Run("create " + t).status, 0);
  const std::vector<uint8_t> good = ReadBytes(t);
  const struct {
    size_t at;
    uint8_t value;
    const char *words;
  } cases[] = {
      {0, 0x30, "is a Visual FoxPro table, which Quipworks does not read"},
      {0, 0x32, "is a Visual FoxPro table"},
      {0, 0xF5, "is a FoxPro table, which Quipworks does not read"},
      {0, 0x8C, "is a dBASE 7 table, which Quipworks does not read"},
      {0, 0x04, "is a dBASE 7 table"},
      {15, 0x01, "is encrypted"},
      {0, 0x77, "is not a dBASE table, or its header is damaged"},
  };
  for (const auto &c : cases) {
    std::vector<uint8_t> b = good;
    b[c.at] = c.value;
    WriteBytes(Path("k.dbf"), b);
    std::filesystem::copy_file(Path("j.dbt"), Path("k.dbt"),
                               std::filesystem::copy_options::overwrite_existing);
    ExpectFailure(Run("info " + Path("k.dbf")), c.words);
  }
}

// Runs a command of qwdbf that must end within seconds (a FIFO in the way
// must not make it wait for ever).
Outcome RunInTime(const std::string &args, int seconds = 10) {
  Outcome o;
  const std::string cmd = "timeout " + std::to_string(seconds) + " " + std::string(QWDBF_PATH) + " " + args +
                          " </dev/null >/dev/null 2>" + args.substr(args.rfind(' ') + 1) + ".err";
  const int raw = std::system(cmd.c_str());
  o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  auto err = ReadBytes(args.substr(args.rfind(' ') + 1) + ".err");
  o.err.assign(err.begin(), err.end());
  return o;
}

TEST_F(Qwdbf, AFifoOrFolderAtANameOfThePairIsRefusedAtOnce) {
  const std::string t = Path("j.dbf");
  ASSERT_EQ(Run("create " + t).status, 0);
  ASSERT_EQ(Run("load " + t, kJokes).status, 0);
  const std::vector<uint8_t> dbf = ReadBytes(t), dbt = ReadBytes(Path("j.dbt"));
  const struct {
    const char *name;
    bool fifo;
    const char *words;
  } cases[] = {
      {"j.dbf", true, "j.dbf is a FIFO, not a file"},
      {"j.dbt", true, "j.dbt is a FIFO, not a file"},
      {"j.dbf.pair", true, "j.dbf.pair is a FIFO"},
      {"j.dbt", false, "j.dbt is a folder, not a file"},
      {"j.dbt.new", true, "j.dbt.new is a FIFO, not a file"},
      {"j.dbt.new", false, "j.dbt.new is a folder"},
  };
  for (const auto &c : cases) {
    std::filesystem::remove(Path(c.name));
    if (c.fifo)
      ASSERT_EQ(mkfifo(Path(c.name).c_str(), 0600), 0);
    else
      std::filesystem::create_directory(Path(c.name));
    const bool newName = std::string(c.name).find(".new") != std::string::npos;
    for (const char *command : {"info ", "dump ", "count ", "load ", "pack "}) {
      if (newName && std::string(command) != "pack ") continue;  // only a pack writes it
      const Outcome o = RunInTime(command + t);
      EXPECT_EQ(o.status, 1) << command << c.name << ": " << o.err;
      EXPECT_NE(o.err.find(c.words), std::string::npos) << command << c.name << ": " << o.err;
      // The file that is still a file is as it was.
      const bool atDbf = std::string(c.name) == "j.dbf";
      EXPECT_EQ(ReadBytes(atDbf ? Path("j.dbt") : t), atDbf ? dbt : dbf) << command << c.name;
    }
    std::filesystem::remove_all(Path(c.name));
    WriteBytes(t, dbf);
    WriteBytes(Path("j.dbt"), dbt);
  }
}

// A FIFO or folder at a name a create writes before it puts the pair in
// place: the create fails at once naming that file, and leaves no table.
TEST_F(Qwdbf, CreateNamesTheFifoOrFolderInItsWay) {
  const std::string t = Path("j.dbf");
  for (const char *name : {"j.dbf.new", "j.dbt.new", "j.dbf.pair.new"}) {
    for (const bool fifo : {true, false}) {
      if (fifo)
        ASSERT_EQ(mkfifo(Path(name).c_str(), 0600), 0);
      else
        std::filesystem::create_directory(Path(name));
      const Outcome o = RunInTime("create " + t);
      const std::string words =
          std::string(name) + (fifo ? " is a FIFO, not a file" : " is a folder, not a file");
      EXPECT_EQ(o.status, 1) << name << ": " << o.err;
      EXPECT_NE(o.err.find(words), std::string::npos) << name << ": " << o.err;
      EXPECT_FALSE(std::filesystem::exists(t)) << name;
      EXPECT_FALSE(std::filesystem::exists(Path("j.dbt"))) << name;
      std::filesystem::remove_all(Path(name));
    }
  }
}

// A memo file whose block size was changed: dump warns, and pack refuses
// before it writes anything, saying how many memos it could not read; put
// right again, the table holds every memo it held.
TEST_F(Qwdbf, PackRefusesToLoseMemosItCannotRead) {
  const std::string t = Path("j.dbf");
  ASSERT_EQ(Run("create " + t).status, 0);
  ASSERT_EQ(Run("load " + t, JokeLines(1, 60, 700)).status, 0);
  const std::string before = Run("dump " + t + " --deleted").out;
  const std::vector<uint8_t> dbf = ReadBytes(t), dbt = ReadBytes(Path("j.dbt"));
  std::vector<uint8_t> damaged = dbt;
  damaged[21] = 0x04;  // 1024
  WriteBytes(Path("j.dbt"), damaged);
  EXPECT_NE(Run("dump " + t).status, 0);
  const Outcome pack = Run("pack " + t);
  ExpectFailure(pack, "memos could not be read");
  EXPECT_NE(pack.err.find("nothing was changed"), std::string::npos) << pack.err;
  EXPECT_EQ(ReadBytes(t), dbf);
  EXPECT_EQ(ReadBytes(Path("j.dbt")), damaged);
  WriteBytes(Path("j.dbt"), dbt);
  EXPECT_EQ(Run("dump " + t + " --deleted").out, before);
}

TEST_F(Qwdbf, JokeNumbersBeyond32BitsAreRefused) {
  const std::string t = Path("j.dbf");
  ASSERT_EQ(Run("create " + t).status, 0);
  const std::vector<uint8_t> dbf = ReadBytes(t);
  // NUMB is N(10): below -999999999 a number does not fit the field at all.
  for (const char *n : {"2147483648", "9999999999"}) {
    ExpectFailure(Run("load " + t, std::string("{\"NUMB\": ") + n + "}\n"),
                  std::string("field NUMB: ") + n + " is outside the joke numbers -2147483648 to 2147483647");
    EXPECT_EQ(ReadBytes(t), dbf) << n;
  }
  ExpectFailure(Run("load " + t, "{\"NUMB\": -2147483649}\n"), "does not fit NUMB");
  ASSERT_EQ(Run("load " + t, "{\"NUMB\": 2147483647}\n{\"NUMB\": -999999999}\n").status, 0);
  EXPECT_EQ(Run("count " + t).out, "2\n");
  // Another table's NUMB field is no joke number and takes what fits.
  const std::string other = Path("o.dbf");
  const FieldDescriptor layout[] = {{"NUMB", 'N', 10, 0}, {nullptr, 0, 0, 0}};
  {
    EngineContext ctx;
    ASSERT_NE(TableCreate(&ctx, other.c_str(), layout, nullptr), nullptr);
    EngineShutdown(&ctx);
  }
  ASSERT_EQ(Run("load " + other, "{\"NUMB\": 9999999999}\n").status, 0);
  EXPECT_EQ(Run("dump " + other).out, "{\"NUMB\":9999999999}\n");
}

TEST_F(Qwdbf, AnEncodedSurrogateIsNotUtf8) {
  const std::string t = Path("j.dbf");
  ASSERT_EQ(Run("create " + t).status, 0);
  const std::vector<uint8_t> dbf = ReadBytes(t);
  ExpectFailure(Run("load " + t, "{\"TITL\": \"a\xed\xa0\x80z\"}\n"), "line 1: not valid JSON");
  EXPECT_EQ(ReadBytes(t), dbf);
}

int g_step = 0, g_killAt = 0;
bool KillAt(IoStep, const std::string &, size_t) {
  if (++g_step == g_killAt) _exit(42);
  return true;
}

// The files of the table t.* in the test's folder, by name.
std::map<std::string, std::vector<uint8_t>> TableFiles(const std::string &dir) {
  std::map<std::string, std::vector<uint8_t>> files;
  for (const auto &e : std::filesystem::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("t.", 0) == 0) files[name] = ReadBytes(e.path().string());
  }
  return files;
}

// A create killed at any step: every command first finishes or undoes what
// the kill left, even with no .dbf in place, and leaves the table whole or
// nothing at all; a create then succeeds.
TEST_F(Qwdbf, EveryCommandRecoversAKilledCreate) {
  const std::string t = Path("t.dbf");
  int k = 1;
  for (; k < 100; ++k) {
    for (const auto &f : TableFiles(dir)) std::filesystem::remove(Path(f.first));
    pid_t pid = fork();
    if (pid == 0) {
      EngineContext c;
      EngineStart(&c);
      c.safety = 1;
      g_killAt = k;
      SetIoProbe(KillAt);
      TableHandle *h = CreateJokeTable(&c, t.c_str());
      _exit(h && TableClose(h) == 0 ? 0 : 3);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 42)) << k;
    const bool killed = WEXITSTATUS(status) == 42;
    const auto left = TableFiles(dir);
    for (const char *command : {"info", "dump", "count", "load", "pack", "create"}) {
      // A create that finished made the table: creating it again is refused.
      if (!killed && command == std::string("create")) {
        ExpectFailure(Run("create " + t), "already exists; not overwritten");
        continue;
      }
      for (const auto &f : TableFiles(dir)) std::filesystem::remove(Path(f.first));
      for (const auto &f : left) WriteBytes(Path(f.first), f.second);
      const Outcome o = Run(std::string(command) + " " + t);
      const auto after = TableFiles(dir);
      std::vector<std::string> names;
      for (const auto &f : after) names.push_back(f.first);
      const std::vector<std::string> pair = {"t.dbf", "t.dbt"};
      if (command == std::string("create") || o.status == 0) {
        EXPECT_EQ(o.status, 0) << command << ", killed at step " << k << ": " << o.err;
        EXPECT_EQ(names, pair) << command << ", killed at step " << k;
        EXPECT_EQ(Run("count " + t).out, "0\n") << command << ", killed at step " << k;
      } else {
        EXPECT_NE(o.err.find("t.dbf: no such file"), std::string::npos)
            << command << ", killed at step " << k << ": " << o.err;
        EXPECT_TRUE(names.empty()) << command << ", killed at step " << k << ": " << names.size();
      }
    }
    if (!killed) break;
  }
  EXPECT_GT(k, 5);
  EXPECT_LT(k, 100);
}

// A damaged marker is discarded only when the user asks; a whole one is
// finished, never discarded.
TEST_F(Qwdbf, ADamagedMarkerIsDiscardedOnRequest) {
  const std::string t = Path("j.dbf");
  ASSERT_EQ(Run("create " + t).status, 0);
  ASSERT_EQ(Run("load " + t, kJokes).status, 0);
  const std::string before = Run("dump " + t).out;
  ExpectFailure(Run("discard-marker " + t), "there is no record of an unfinished replacement");
  WriteBytes(t + ".pair", {'Q', 'W', 'P', 'A', 'I', 'R', '\n', 'x', '\n'});
  WriteBytes(t + ".new", {'n', 'o', 't', ' ', 'a', ' ', 't', 'a', 'b', 'l', 'e'});
  ExpectFailure(Run("dump " + t), "qwdbf discard-marker " + t + " removes it");
  EXPECT_TRUE(std::filesystem::exists(t + ".pair"));
  const Outcome discard = Run("discard-marker " + t);
  ASSERT_EQ(discard.status, 0) << discard.err;
  EXPECT_NE(discard.out.find("was removed"), std::string::npos) << discard.out;
  EXPECT_FALSE(std::filesystem::exists(t + ".pair"));
  EXPECT_FALSE(std::filesystem::exists(t + ".new"));
  EXPECT_EQ(Run("dump " + t).out, before);
  // A whole marker, naming a whole new table, is finished by any command.
  WriteBytes(t + ".new", ReadBytes(t));
  const std::string marker = "QWPAIR 1\nj.dbf.new\nj.dbf\nEND\n";
  WriteBytes(t + ".pair", std::vector<uint8_t>(marker.begin(), marker.end()));
  ExpectFailure(Run("discard-marker " + t), "is whole; it is finished, not discarded");
  EXPECT_EQ(Run("dump " + t).out, before);
  EXPECT_FALSE(std::filesystem::exists(t + ".pair"));
}

// A table another program cuts shorter while a dump reads it: the dump
// ends with one line naming the file, not with SIGBUS.  The dump is held
// up mid-way by a full pipe while the file is cut.
TEST_F(Qwdbf, DumpOfAFileCutMeanwhileEndsWithAMessage) {
  for (const char *cut : {"j.dbt", "j.dbf"}) {
    const std::string t = Path("j.dbf");
    std::filesystem::remove(t);
    std::filesystem::remove(Path("j.dbt"));
    ASSERT_EQ(Run("create " + t).status, 0);
    ASSERT_EQ(Run("load " + t, JokeLines(1, 4000, 700)).status, 0);
    FILE *p = popen((std::string(QWDBF_PATH) + " dump " + t + " 2>" + Path("err.txt")).c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::vector<char> buf(256 * 1024);
    size_t got = std::fread(buf.data(), 1, buf.size(), p);
    ASSERT_EQ(got, buf.size()) << cut;
    ASSERT_TRUE(CutFile(Path(cut), 4096)) << cut;
    while (std::fread(buf.data(), 1, buf.size(), p) > 0) {}
    const int status = pclose(p);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << cut << ": status " << status;
    const std::vector<uint8_t> e = ReadBytes(Path("err.txt"));
    EXPECT_EQ(std::string(e.begin(), e.end()),
              "qwdbf: " + Path(cut) + " changed by another program while being read\n")
        << cut;
  }
}

}  // namespace
