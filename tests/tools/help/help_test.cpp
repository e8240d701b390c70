// The help compiler: the source parser, the WinHelp writer read back through
// our reader (topics, titles, context strings, keywords), the structure the
// format requires, the HTML page, and the command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "tools/help/helphtml.h"
#include "tools/help/helpsource.h"
#include "tools/help/winhelp_reader.h"
#include "tools/help/winhelp_writer.h"

namespace {

using winhelp::HelpFile;

// Reads four bytes, lowest first: 5C 9A 3D 05 gives 0x053D9A5C. The caller must make sure that
// four bytes are there, as the index is not checked.
uint32_t U32(const std::string &b, size_t at) {
  // Goes through unsigned char because a plain char may be signed, and a byte such as FF would
  // then fill the upper bits of the result.
  auto u = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(b[at + i])); };
  return u(0) | (u(1) << 8) | (u(2) << 16) | (u(3) << 24);
}

// Writes bytes as two-digit numbers with one blank between them, the form in which the expected
// bytes stand in the tests, so a mismatch can be read in the message.
std::string Hex(const std::string &bytes) {
  std::string out;
  // Two digits, a blank and the closing NUL.
  char buf[4];
  for (unsigned char c : bytes) {
    std::snprintf(buf, sizeof buf, "%02X ", c);
    out += buf;
  }
  // Takes off the last blank; an empty string has none, and pop_back on it would be undefined.
  if (!out.empty()) out.pop_back();
  return out;
}

// The three stages of one help file: the parsed source, the bytes written from it, and what the
// reader makes of those bytes. Offsets in file are positions in bytes, so the two belong together.
struct Compiled {
  help::Document doc;
  std::string bytes;
  HelpFile file;
};

// Takes a source through parser, writer and reader. The checks do not stop the test, since gtest's
// ASSERT macros need a function that returns nothing; after a failure the caller gets a partly
// filled result.
Compiled CompileSource(const std::string &source) {
  Compiled c;
  std::string error;
  EXPECT_TRUE(help::ParseSource(source, &c.doc, &error)) << error;
  EXPECT_TRUE(winhelp::Compile(c.doc, &c.bytes, &error)) << error;
  EXPECT_TRUE(winhelp::ReadHelpFile(c.bytes, &c.file, &error)) << error;
  return c;
}

// The data of an internal file.
std::string FileData(const Compiled &c, const std::string &name) {
  const winhelp::InternalFile *f = c.file.File(name);
  if (!f) return "";
  // offset points at the file's 9-byte header, which used does not count, so the data starts 9
  // bytes further on. An unknown name gives an empty string.
  return c.bytes.substr(f->offset + 9, f->used);
}

// ---- Sources of the cases ---------------------------------------------------

// A two-topic reference file whose bytes are known: the introduction's
// heading and two paragraphs take 15 + 57 + 55 characters, so the second
// topic sits at TOPICOFFSET 127.
std::string PrototypeSource() {
  // Each paragraph counts its characters and 3 more: "Introduction" has 12 and takes 15, the 54
  // and 52 letters take 57 and 55. "Both topics" and "both topics" differ in case alone and must
  // become one keyword with two topics. Changing any wording here changes the known bytes.
  return "@title Prototype Help\n"
         "@topic intro Introduction\n"
         "@keywords Apple; Both topics; contents\n" +
         std::string(54, 'a') + "\n\n" + std::string(52, 'b') +
         "\n"
         "@topic second_topic Second Topic\n"
         "@keywords banana; both topics\n"
         "See [the introduction](intro) again.\n";
}

// Enough topics and keywords for trees of several pages.
std::string ManyTopicsSource(int n) {
  // The contents topic is t150, so n must be over 150 for the source to parse. It is not the first
  // topic, which shows that the contents entry is really looked up.
  std::string s = "@title Many\n@contents t150\n";
  for (int i = 0; i < n; ++i) {
    std::string id = std::to_string(i);
    s += "@topic t" + id + " Topic number " + id + "\n";
    // Three sorts of keyword: one of its own for each topic, one shared by all, and seven groups,
    // so the lists of topics differ widely in length.
    s += "@keywords keyword " + id + "; Shared; group " + std::to_string(i % 7) + "\n";
    // The remainder makes the last topic link back to t0; without it that link would have no
    // target and the source would be refused.
    s += "Paragraph of topic " + id + ", linking to [the next](t" + std::to_string((i + 1) % n) + ").\n\n";
    s += "* item " + id + "\n| fixed " + id + "\n";
  }
  return s;
}

// Paragraphs longer than a topic block, so records cross block boundaries.
std::string LongTextSource() {
  std::string s = "@title Long\n@topic first First\n@keywords first\n";
  // Six paragraphs of 1500 to 1505 characters, each of another letter and length, so a piece lost
  // or mixed up at a block's edge shows in the comparison.
  for (int i = 0; i < 6; ++i) s += std::string(1500 + i, static_cast<char>('c' + i)) + "\n\n";
  s += std::string(9000, 'x') + "\n";
  s += "@topic second Second\n@keywords second\nshort text\n";
  return s;
}

// The accented letter is fine in the title and wrong in the context string, so the refusal must
// speak of the latter.
std::string Cp1252Source() {
  return "@title Caf\xC3\xA9 Help\n@topic caf\xC3\xA9_x Bad\n";  // context strings are ASCII only
}

struct ExpectedTopic {
  std::string context, title;
  std::vector<std::string> paragraphs;  // after the heading
};

// ---- Hash and compressed integers -------------------------------------------

TEST(ContextHash, MatchesTheKnownValues) {
  // The values follow from multiplying by 43 and adding the next character's number, with A as 17.
  // A1 is 17 * 43 + 1 = 732 = 0x2DC, and A0 adds 10 instead: 741 = 0x2E5. Upper and lower case
  // count the same, as the first two rows show.
  const struct {
    const char *context;
    uint32_t hash;
  } cases[] = {
      {"intro", 0x053D9A5C},
      {"INTRO", 0x053D9A5C},
      {"second_topic", 0x0EE9D73A},
      {"main.index", 0xF787CD93},
      {"A1", 0x000002DC},
      // The digit 0 counts 10, after 1 ... 9, as the viewers count it.
      {"A0", 0x000002E5},
      {"t10", 0x00010439},
      {"0", 0x0000000A},
  };
  for (const auto &c : cases) EXPECT_EQ(winhelp::ContextHash(c.context), c.hash) << c.context;
}

TEST(CompressedIntegers, EncodeAsTheViewersDecode) {
  // The lowest bit tells the long form from the short one. Unsigned 5 is 5 * 2 = 0A in one byte;
  // 300 is 300 * 2 + 1 = 0x0259, stored as 59 02. Signed values are shifted first: -1 is (-1 + 64)
  // * 2 = 7E. The long kind starts at two bytes: 11 is (11 + 0x4000) * 2 = 0x8016, stored as 16
  // 80. The pairs 127 and 128, 63 and 64 sit on either side of a change of form.
  const struct {
    char kind;  // U unsigned short, S signed short, L signed long
    int32_t value;
    const char *bytes;
  } cases[] = {
      {'U', 5, "0A"},
      {'U', 300, "59 02"},
      {'S', -1, "7E"},
      {'S', 64, "81 80"},
      {'L', 11, "16 80"},
      {'L', -1, "FE 7F"},
      {'L', 16384, "01 80 00 80"},
      {'U', 127, "FE"},
      {'U', 128, "01 01"},
      {'S', -64, "00"},
      {'S', 63, "FE"},
  };
  for (const auto &c : cases) {
    std::string out;
    if (c.kind == 'U') winhelp::PutCUShort(&out, static_cast<uint16_t>(c.value));
    if (c.kind == 'S') winhelp::PutCShort(&out, static_cast<int16_t>(c.value));
    if (c.kind == 'L') winhelp::PutCLong(&out, c.value);
    EXPECT_EQ(Hex(out), c.bytes) << c.kind << " " << c.value;
  }
}

// ---- The source ------------------------------------------------------------------

TEST(HelpSource, RefusesFaultyTextWithTheLine) {
  // Each message is a part of the expected one, with lines counted from 1. A link may point to a
  // topic further down, so a missing target can be found only when all topics are read. "no way"
  // is refused earlier, at its own line, because with its blank it cannot be a context string at
  // all.
  const struct {
    std::string source;
    const char *message;
  } cases[] = {
      {"@title T\nloose text\n", "line 2: text before the first @topic"},
      {"@title T\n@topic bad-name Title\n", "line 2: \"bad-name\" is no context string"},
      {"@title T\n@topic a Title\n@topic A Other\n", "line 3: the context string A is used twice"},
      {"@title T\n@topic a\n", "line 2: the topic a has no title"},
      {"@title T\n@topic a A\nSee [b](nowhere).\n", "links to nowhere, which does not exist"},
      {"@title T\n@topic a A\nSee [b](no way).\n", "line 3: a link to \"no way\""},
      {"@title T\n@topic a A\nChinese \xE4\xB8\xAD.\n", "line 3: a character that Windows-1252 cannot hold"},
      {"@title T\n@topic a A\nbroken \xC3\n", "line 3: a character that Windows-1252 cannot hold"},
      {"@topic a A\ntext\n", "no @title"},
      {"@title T\n@contents zz\n@topic a A\n", "the contents topic zz does not exist"},
      {"@title T\n@topic a A\n@frobnicate\n", "line 3: unknown directive @frobnicate"},
      {"@title T\n", "no @topic at all"},
      {"@title T\n@topic a A\nctl \x01 char\n", "line 3: a control character"},
      {Cp1252Source(), "is no context string"},
  };
  for (const auto &c : cases) {
    help::Document doc;
    std::string error;
    EXPECT_FALSE(help::ParseSource(c.source, &doc, &error)) << c.source;
    EXPECT_NE(error.find(c.message), std::string::npos) << "got: " << error << "\nfor: " << c.source;
  }
}

TEST(HelpSource, RefusesTwoContextStringsWithOneHash) {
  // Distinct strings share a hash only once the arithmetic wraps at 2^32;
  // a few hundred thousand strings of seven characters hold such a pair.
  const std::string alphabet = "abcdefghijklmnopqrstuvwxyz0123456789._";
  // Maps a hash to the first string that gave it. The strings are in lower case, because two
  // spellings that differ in case alone would hash alike and count as the same context.
  std::unordered_map<uint32_t, std::string> seen;
  std::string first, second;
  // A fixed start, so every run draws the same strings and finds the same pair. With 400000 draws
  // about 400000 * 400000 / 2 / 2^32, or some 18 pairs, can be expected.
  uint32_t state = 12345;
  for (int i = 0; i < 400000 && first.empty(); ++i) {
    std::string s;
    for (int k = 0; k < 7; ++k) {
      state = state * 1103515245u + 12345u;
      // Takes the upper bits, as the low bits of such a generator repeat after a short while.
      s += alphabet[(state >> 16) % alphabet.size()];
    }
    // emplace leaves an entry that is already there and returns it. A different string in it
    // therefore means a collision, while the same string drawn twice does not.
    auto it = seen.emplace(winhelp::ContextHash(s), s).first;
    if (it->second != s) {
      first = it->second;
      second = s;
    }
  }
  ASSERT_FALSE(first.empty());
  help::Document doc;
  std::string error;
  EXPECT_FALSE(
      help::ParseSource("@title T\n@topic " + first + " A\n@topic " + second + " B\n", &doc, &error));
  // The message names the earlier topic first and gives the line of the second, where the clash is
  // noticed.
  EXPECT_NE(error.find("line 3: the context strings " + first + " and " + second + " have the same hash"),
            std::string::npos)
      << error;
}

TEST(HelpSource, ReadsParagraphKindsAndLinks) {
  help::Document doc;
  std::string error;
  ASSERT_TRUE(
      help::ParseSource("// comment\n@title T\n@topic a First\n@keywords x; y ;; z\n"
                        "one\ntwo [link](b) three\n\n## Head\n* item\n  more\n* next\n"
                        "| fixed  \n|\n|   indented\nafter\n@topic b Second\n",
                        &doc, &error))
      << error;
  ASSERT_EQ(doc.topics.size(), 2u);
  const help::Topic &t = doc.topics[0];
  // Keywords are split at semicolons and trimmed, and the empty one between the two semicolons is
  // dropped.
  EXPECT_EQ(t.keywords, (std::vector<std::string>{"x", "y", "z"}));
  ASSERT_EQ(t.paragraphs.size(), 6u);
  EXPECT_EQ(t.paragraphs[0].kind, help::ParaKind::Body);
  ASSERT_EQ(t.paragraphs[0].spans.size(), 3u);
  // The two source lines are joined with a blank, and the blank before the link stays with the
  // text, so the spans put together give the sentence back.
  EXPECT_EQ(t.paragraphs[0].spans[0].text, "one two ");
  EXPECT_EQ(t.paragraphs[0].spans[1].text, "link");
  EXPECT_EQ(t.paragraphs[0].spans[1].link, "b");
  EXPECT_EQ(t.paragraphs[0].spans[2].text, " three");
  EXPECT_EQ(t.paragraphs[1].kind, help::ParaKind::Heading);
  EXPECT_EQ(t.paragraphs[2].kind, help::ParaKind::Bullet);
  // An indented line goes on with the bullet, while a new star starts the next one without a blank
  // line between them.
  EXPECT_EQ(t.paragraphs[2].spans[0].text, "item more");
  EXPECT_EQ(t.paragraphs[3].spans[0].text, "next");
  EXPECT_EQ(t.paragraphs[4].kind, help::ParaKind::Verbatim);
  // One blank after the bar belongs to the mark and the rest is kept, so three blanks leave two.
  // Blanks at the end of a line go, and a bare bar is an empty line.
  EXPECT_EQ(t.paragraphs[4].lines, (std::vector<std::string>{"fixed", "", "  indented"}));
  // A line without a bar ends the fixed text and starts a paragraph, again with no blank line
  // needed.
  EXPECT_EQ(t.paragraphs[5].spans[0].text, "after");
}

TEST(HelpSource, TurnsUtf8IntoWindows1252) {
  std::string out;
  // The dash, the bullet and the euro sign lie in the row 0x80 to 0x9F, where Windows-1252 does
  // not match the Unicode numbers, so they need a table and not just a narrowing of the number.
  ASSERT_TRUE(help::Utf8ToCp1252("Caf\xC3\xA9 \xE2\x80\x93 \xE2\x80\xA2 \xE2\x82\xAC", &out));
  EXPECT_EQ(out, "Caf\xE9 \x96 \x95 \x80");
  EXPECT_EQ(help::Cp1252ToUtf8(out), "Caf\xC3\xA9 \xE2\x80\x93 \xE2\x80\xA2 \xE2\x82\xAC");
}

// ---- Read back -----------------------------------------------------------------

struct RoundTrip {
  const char *name;
  std::string source;
};

// The sources that both the read-back test and the structure test go through: known bytes, deep
// trees, long records, and text outside ASCII. The last gives its keywords out of order, so the
// writer has to sort them.
std::vector<RoundTrip> RoundTrips() {
  return {
      {"prototype", PrototypeSource()},
      {"many topics", ManyTopicsSource(400)},
      {"long text", LongTextSource()},
      {"windows-1252",
       "@title Caf\xC3\xA9\n@topic menu Men\xC3\xBC \xE2\x80\x93 items\n@keywords "
       "\xC3\xA9t\xC3\xA9; Zebra; apple\nPrice: 5 \xE2\x82\xAC.\n"},
  };
}

// The text a topic's records must show: its title as a heading, then each
// paragraph as the reader puts it together.
std::vector<std::string> ExpectedParagraphs(const help::Topic &t) {
  // The parsed text is already in Windows-1252, as is what the reader returns, so the two compare
  // without conversion.
  std::vector<std::string> out = {t.title};
  for (const help::Paragraph &p : t.paragraphs) {
    // 0x95 is the bullet in Windows-1252. Running text sits in the spans and fixed text in the
    // lines, so the two loops below serve every kind of paragraph.
    std::string text = p.kind == help::ParaKind::Bullet ? "\x95 " : "";
    for (const help::Span &s : p.spans) text += s.text;
    for (size_t i = 0; i < p.lines.size(); ++i) text += (i ? "\n" : "") + p.lines[i];
    out.push_back(text);
  }
  return out;
}

TEST(HelpFileReadBack, TopicsTitlesContextsAndKeywordsAreAsWritten) {
  for (const RoundTrip &rt : RoundTrips()) {
    SCOPED_TRACE(rt.name);
    Compiled c = CompileSource(rt.source);
    const HelpFile &f = c.file;
    EXPECT_EQ(f.title, c.doc.title);
    ASSERT_EQ(f.topics.size(), c.doc.topics.size());
    EXPECT_TRUE(f.trailingHeader);

    for (size_t i = 0; i < c.doc.topics.size(); ++i) {
      const help::Topic &want = c.doc.topics[i];
      const winhelp::ReadTopic &got = f.topics[i];
      EXPECT_EQ(got.title, want.title);
      EXPECT_EQ(got.topicNumber, i);
      std::vector<std::string> texts;
      for (const auto &p : got.paragraphs) texts.push_back(p.text);
      EXPECT_EQ(texts, ExpectedParagraphs(want)) << want.context;
      // Links carry the hash of their target and its text.
      std::vector<uint32_t> wantLinks, gotLinks;
      // Gathered in reading order on both sides, so a link that lands in the wrong place fails as
      // well as a missing one.
      for (const auto &p : want.paragraphs)
        for (const auto &s : p.spans)
          if (!s.link.empty()) wantLinks.push_back(winhelp::ContextHash(s.link));
      for (const auto &p : got.paragraphs) gotLinks.insert(gotLinks.end(), p.links.begin(), p.links.end());
      EXPECT_EQ(gotLinks, wantLinks);

      // The context string leads to this topic, by the stored entries and by
      // a descent through the tree's index pages.
      EXPECT_EQ(f.TopicByContext(want.context), &got) << want.context;
      // A value that is no topic's offset, so a lookup that reports success without setting it is
      // caught.
      uint32_t offset = 0xDEADBEEF;
      EXPECT_TRUE(winhelp::LookupContext(c.bytes, f, winhelp::ContextHash(want.context), &offset));
      EXPECT_EQ(offset, got.topicOffset);
      // Its title in |TTLBTREE.
      auto title = std::find_if(f.titles.begin(), f.titles.end(),
                                [&](const auto &e) { return e.first == got.topicOffset; });
      ASSERT_NE(title, f.titles.end());
      EXPECT_EQ(title->second, want.title);
    }
    // Every topic was found above; equal counts now show that there are no entries besides.
    EXPECT_EQ(f.titles.size(), c.doc.topics.size());
    EXPECT_EQ(f.contexts.size(), c.doc.topics.size());
    uint32_t missing;
    // A hash that is not in the tree must come back as not found, and not as the nearest entry.
    EXPECT_FALSE(winhelp::LookupContext(c.bytes, f, winhelp::ContextHash("not_a_topic_here"), &missing));

    // The contents topic.
    ASSERT_TRUE(f.hasContents);
    // In the 400-topic source this is topic t150; the prototype names no contents topic and still
    // has one.
    EXPECT_EQ(f.contentsOffset, f.topics[c.doc.ContentsIndex()].topicOffset);

    // Keywords: each once whatever its case, with exactly its topics.
    std::vector<std::pair<std::string, std::vector<uint32_t>>> want;
    // Built in the order of the topics, so the spelling of the first use stays and the offsets
    // follow the topics: "Both topics" from the introduction wins over "both topics", with offsets
    // 0 and 0x7F.
    for (size_t i = 0; i < c.doc.topics.size(); ++i) {
      for (const std::string &k : c.doc.topics[i].keywords) {
        auto it = std::find_if(want.begin(), want.end(),
                               [&](const auto &e) { return winhelp::CompareKeywords(e.first, k) == 0; });
        if (it == want.end()) {
          want.push_back({k, {}});
          // push_back may move the vector's storage, so the iterator has to be taken again before
          // it is used.
          it = want.end() - 1;
        }
        it->second.push_back(f.topics[i].topicOffset);
      }
    }
    // Sorted by the same comparison that merged the spellings, so the list can be held against the
    // file's index entry by entry.
    std::sort(want.begin(), want.end(),
              [](const auto &a, const auto &b) { return winhelp::CompareKeywords(a.first, b.first) < 0; });
    ASSERT_EQ(f.keywords.size(), want.size());
    for (size_t k = 0; k < want.size(); ++k) {
      EXPECT_EQ(f.keywords[k].keyword, want[k].first);
      EXPECT_EQ(f.keywords[k].topicOffsets, want[k].second) << want[k].first;
    }
  }
}

TEST(HelpFileReadBack, MatchesTheKnownTwoTopicFile) {
  Compiled c = CompileSource(PrototypeSource());
  ASSERT_EQ(c.file.topics.size(), 2u);
  EXPECT_EQ(c.file.topics[0].topicOffset, 0u);
  EXPECT_EQ(c.file.topics[1].topicOffset, 0x7Fu);
  // The position is 12 although the offset is 0: the position counts bytes and so includes the
  // header of the topic block, while the offset counts characters.
  EXPECT_EQ(c.file.topics[0].topicPos, 0x0Cu);
  // |CONTEXT's leaf, |KWDATA and the keyword leaf hold exactly the bytes of
  // the reference file.
  std::string context = FileData(c, "|CONTEXT");
  // Stops here when the data is too short, since substr throws when its start lies past the end.
  ASSERT_GE(context.size(), 38u + 24u);
  // 38 bytes of tree header and the first two of the leaf are skipped. Then come the count of 2,
  // two page numbers of -1 because the leaf has no neighbours, and the pairs of hash and offset:
  // intro at 0, second_topic at 0x7F.
  EXPECT_EQ(Hex(context.substr(38 + 2, 22)),
            "02 00 FF FF FF FF 5C 9A 3D 05 00 00 00 00 3A D7 E9 0E 7F 00 00 00");
  // Five offsets of four bytes, in the order of the sorted keywords: Apple 0, banana 7F, Both
  // topics 0 and 7F, contents 0.
  EXPECT_EQ(Hex(FileData(c, "|KWDATA")), "00 00 00 00 7F 00 00 00 00 00 00 00 7F 00 00 00 00 00 00 00");
  std::string kw = FileData(c, "|KWBTREE");
  EXPECT_EQ(kw.substr(6, 3), std::string("F24"));
  // 0x07BE is 1982 unused bytes and 4 the number of keywords. The leaf uses 66: 8 for this header,
  // and for each keyword its letters, a NUL, a 2-byte count and a 4-byte offset, which makes 12 +
  // 13 + 18 + 15. Together that is 2048.
  EXPECT_EQ(Hex(kw.substr(38, 8)), "BE 07 04 00 FF FF FF FF");
  // The length is given so that the closing NUL is part of the comparison.
  EXPECT_EQ(kw.substr(46, 6), std::string("Apple\0", 6));
  // One leaf page, whose first keyword is number 0 and whose page number is 0.
  EXPECT_EQ(Hex(FileData(c, "|KWMAP")), "01 00 00 00 00 00 00 00");
  EXPECT_EQ(Hex(FileData(c, "|CTXOMAP")), "00 00");
  std::string system = FileData(c, "|SYSTEM");
  // After the two magic bytes come 15 00 and 01 00, the minor 21 and the major 1 that the reader
  // reports.
  EXPECT_EQ(Hex(system.substr(0, 12)), "6C 03 15 00 01 00 00 00 00 00 00 00");
}

// The viewer captions its main window with the caption of the window the
// file defines as "main"; a title longer than the caption's 50 characters
// gives its first 50.
TEST(HelpFileStructure, DefinesTheMainWindowCaptionedWithTheTitle) {
  const std::string longTitle(60, 'T');
  struct Case {
    std::string title, caption;
  } cases[] = {{"Quipworks Help", "Quipworks Help"}, {longTitle, longTitle.substr(0, 50)}};
  for (const Case &k : cases) {
    Compiled c = CompileSource("@title " + k.title + "\n@topic a A\nText.\n");
    ASSERT_EQ(c.file.windows.size(), 1u);
    // Compared as a whole, so any further flag fails too.
    EXPECT_EQ(c.file.windows[0].flags, winhelp::kWindowHasName | winhelp::kWindowHasCaption);
    EXPECT_EQ(c.file.windows[0].name, "main");
    EXPECT_EQ(c.file.windows[0].caption, k.caption);
    // The title is stored apart from the caption and keeps all 60 characters when the caption is
    // cut to 50.
    EXPECT_EQ(c.file.title, k.title);
  }
}

TEST(HelpFileStructure, HoldsWhatTheViewersCheck) {
  for (const RoundTrip &rt : RoundTrips()) {
    SCOPED_TRACE(rt.name);
    Compiled c = CompileSource(rt.source);
    const HelpFile &f = c.file;
    // In the file these are the bytes 3F 5F 03 00, as the number is stored lowest byte first.
    EXPECT_EQ(U32(c.bytes, 0), 0x00035F3Fu);
    EXPECT_EQ(f.entireFileSize, c.bytes.size());
    EXPECT_EQ(f.firstFreeBlock, -1);
    EXPECT_EQ(f.minor, 21);
    EXPECT_EQ(f.major, 1);
    EXPECT_EQ(f.flags, 0);

    // The directory: the nine files in strcmp order; every file's reserved
    // space is its used space plus the 9-byte header, inside the file, and
    // no two files overlap.
    std::vector<std::string> names;
    for (const auto &file : f.files) names.push_back(file.name);
    EXPECT_EQ(names, (std::vector<std::string>{"|CONTEXT", "|CTXOMAP", "|FONT", "|KWBTREE", "|KWDATA",
                                               "|KWMAP", "|SYSTEM", "|TOPIC", "|TTLBTREE"}));
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [](const auto &a, const auto &b) {
      return std::strcmp(a.c_str(), b.c_str()) < 0;
    }));
    // Start and end of every piece of the file, the end being the first byte after it.
    std::vector<std::pair<uint32_t, uint32_t>> spans;
    for (const auto &file : f.files) {
      EXPECT_EQ(file.reserved, file.used + 9) << file.name;
      EXPECT_LE(file.offset + file.reserved, f.entireFileSize) << file.name;
      EXPECT_EQ(file.flags, 0) << file.name;
      spans.push_back({file.offset, file.offset + file.reserved});
    }
    uint32_t dirUsed = U32(c.bytes, f.directoryStart + 4);
    // The directory has the same 9-byte header as the files: four bytes of reserved space, four of
    // used space and one of flags, which is why the used space is read at +4.
    EXPECT_EQ(U32(c.bytes, f.directoryStart), dirUsed + 9);
    EXPECT_EQ(static_cast<unsigned char>(c.bytes[f.directoryStart + 8]), 4);
    // The directory is not among the listed files, so its own space is added by hand; without it
    // the check for gaps would fail.
    spans.push_back({f.directoryStart, f.directoryStart + dirUsed + 9});
    std::sort(spans.begin(), spans.end());
    // The file's own header takes the first 16 bytes. From there each piece must begin where the
    // one before it ends, up to the file's size, so every byte belongs to exactly one piece.
    EXPECT_EQ(spans.front().first, 16u);
    for (size_t i = 1; i < spans.size(); ++i)
      EXPECT_EQ(spans[i].first, spans[i - 1].second) << "gap or overlap";
    EXPECT_EQ(spans.back().second, f.entireFileSize);

    // Trees: page sizes, structures, and entries in the order lookups need.
    EXPECT_EQ(f.directoryTree.pageSize, 1024);
    EXPECT_EQ(f.directoryTree.structure, "z4");
    EXPECT_EQ(f.contextTree.structure, "L4");
    EXPECT_EQ(f.titleTree.structure, "Lz");
    EXPECT_EQ(f.keywordTree.structure, "F24");
    // Strictly ascending, which rules out double entries as well as a wrong order.
    for (size_t i = 1; i < f.contexts.size(); ++i) EXPECT_LT(f.contexts[i - 1].first, f.contexts[i].first);
    for (size_t i = 1; i < f.titles.size(); ++i) EXPECT_LT(f.titles[i - 1].first, f.titles[i].first);
    for (size_t i = 1; i < f.keywords.size(); ++i)
      EXPECT_LT(winhelp::CompareKeywords(f.keywords[i - 1].keyword, f.keywords[i].keyword), 0);
    // |KWMAP names every keyword leaf and the index of its first keyword.
    ASSERT_FALSE(f.keywordMap.empty());
    EXPECT_EQ(f.keywordMap.front().first, 0u);
    for (size_t i = 1; i < f.keywordMap.size(); ++i) {
      EXPECT_GT(f.keywordMap[i].first, f.keywordMap[i - 1].first);
      // The leaves are numbered from 0 in the order of their keywords, so the i-th entry names
      // page i.
      EXPECT_EQ(f.keywordMap[i].second, i);
    }
    // Every stored topic offset is the recomputed offset of a topic.
    for (const auto &e : f.contexts) EXPECT_NE(f.TopicAt(e.second), nullptr);
    for (const auto &k : f.keywords)
      for (uint32_t o : k.topicOffsets) EXPECT_NE(f.TopicAt(o), nullptr);
    // |TOPIC is whole 4096-byte blocks.
    EXPECT_EQ(f.File("|TOPIC")->used % 4096, 0u);
  }
}

TEST(HelpFileStructure, LargeHelpMakesTreesOfSeveralLevelsAndRecordsCrossBlocks) {
  Compiled many = CompileSource(ManyTopicsSource(400));
  EXPECT_GE(many.file.contextTree.levels, 2);
  EXPECT_GE(many.file.titleTree.levels, 2);
  EXPECT_GE(many.file.keywordTree.levels, 2);
  // Only with more than one leaf does the map say anything, so the small sources cannot test it.
  EXPECT_GT(many.file.keywordMap.size(), 1u);
  Compiled longText = CompileSource(LongTextSource());
  EXPECT_GE(longText.file.File("|TOPIC")->used / 4096, 4u);
  // The second topic starts in a later block: its offset carries the block.
  EXPECT_GE(longText.file.topics[1].topicOffset, 0x8000u);
}

// ---- Damaged files -------------------------------------------------------------

TEST(HelpFileReader, RefusesDamagedFilesWithAMessage) {
  Compiled c = CompileSource(PrototypeSource());
  HelpFile f;
  std::string error;
  // Cuts the file at every seventh length, from nothing at all upwards; none of the pieces may
  // pass as a whole file. The message is cleared each time so that an old one cannot stand in for
  // a new one.
  for (size_t n = 0; n < c.bytes.size(); n += 7) {
    error.clear();
    EXPECT_FALSE(winhelp::ReadHelpFile(c.bytes.substr(0, n), &f, &error)) << n;
    EXPECT_FALSE(error.empty());
  }
  // Bytes changed anywhere: either still readable or refused with a message,
  // never a crash.
  size_t refused = 0;
  // Every third byte is set to each of three values. The byte may have had that value before, and
  // some changes do no harm, so success is allowed and only a refusal without a message fails.
  for (size_t at = 0; at < c.bytes.size(); at += 3) {
    for (unsigned char v : {0x00, 0xFF, 0x7F}) {
      std::string bad = c.bytes;
      bad[at] = static_cast<char>(v);
      error.clear();
      if (!winhelp::ReadHelpFile(bad, &f, &error)) {
        EXPECT_FALSE(error.empty());
        ++refused;
      }
    }
  }
  // Keeps the loop from proving nothing: at least one change must have been noticed.
  EXPECT_GT(refused, 0u);
  std::string noMagic = c.bytes;
  noMagic[0] = 0;
  EXPECT_FALSE(winhelp::ReadHelpFile(noMagic, &f, &error));
  EXPECT_EQ(error, "not a WinHelp file");
}

// ---- The program's own help ---------------------------------------------------------

std::string ReadFile(const std::string &path) {
  // A file that cannot be opened gives an empty string and no error, so callers check for that
  // where it matters.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ProgramHelp, CoversTheProgramAndItsLinksResolve) {
  std::string source = ReadFile(QW_HELP_SOURCE);
  // A wrong path would give an empty source; stopping here says so more clearly than the parser's
  // message.
  ASSERT_FALSE(source.empty());
  Compiled c = CompileSource(source);
  EXPECT_EQ(c.file.title, "Quipworks Help");
  ASSERT_NE(c.file.TopicByContext("contents"), nullptr);
  EXPECT_EQ(c.file.contentsOffset, c.file.TopicByContext("contents")->topicOffset);

  // Each subject has its topic, found by its context string, and a keyword
  // of the index leads there.
  const struct {
    // A context may stand in several rows, as joke_display and settings do, each with another
    // keyword that must lead to it.
    const char *context, *keyword, *text;
  } cases[] = {
      {"main_window", "header buttons", "Alt+N, Alt+Y and Alt+T"},
      {"file_menu", "Save Database As", "Print Jokes"},
      {"display_menu", "Display menu", "random"},
      {"joke_display", "Tell me a joke", "Next Joke"},
      {"options_menu", "Options menu", "Type Names"},
      {"help_menu", "qwdesk.htm", "web browser"},
      {"joke_editor", "Check Spelling", "Delete"},
      {"joke_display", "previous joke", "Next Joke"},
      {"search", "Full Database", "Clear"},
      {"import_layout", "Import Text File", "I used to be a banker,\nbut I lost interest."},
      {"settings", "qwdesk.ini", "%APPDATA%\\Quipworks\\qwdesk.ini"},
      {"settings", "QWDESK_INI", "OptAutoRand"},
      {"working_copy", "working copy", "qwk"},
      {"printing", "Print Jokes", "Printed by Quipworks"},
      {"export_append", "Append Database", "Export to Database"},
      {"joke_types", "type names", "Reserved"},
      {"startup_options", "OptDefDB", "Tell me one joke upon startup"},
      {"output_options", "LineLen", "Fold on"},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.context);
    const winhelp::ReadTopic *t = c.file.TopicByContext(k.context);
    ASSERT_NE(t, nullptr);
    // Paragraphs are joined with line ends, and fixed text has its own, so an expected text may
    // run over a line, as in the import_layout row.
    std::string all;
    for (const auto &p : t->paragraphs) all += p.text + "\n";
    EXPECT_NE(all.find(k.text), std::string::npos);
    auto kw = std::find_if(c.file.keywords.begin(), c.file.keywords.end(), [&](const auto &e) {
      return winhelp::CompareKeywords(e.keyword, k.keyword) == 0;
    });
    // Must stop the test when the keyword is missing, because the next check reads through the
    // iterator.
    ASSERT_NE(kw, c.file.keywords.end()) << k.keyword;
    EXPECT_NE(std::find(kw->topicOffsets.begin(), kw->topicOffsets.end(), t->topicOffset),
              kw->topicOffsets.end())
        << k.keyword;
  }
  // Every keyword leads to one topic: Wine's viewer cannot offer a choice
  // of topics for one keyword ("count > 1 not supported yet").
  for (const auto &k : c.file.keywords) EXPECT_EQ(k.topicOffsets.size(), 1u) << k.keyword;
  // Every hotspot of the file jumps to a topic of the file.
  for (const auto &t : c.file.topics)
    for (const auto &p : t.paragraphs)
      for (uint32_t hash : p.links) {
        uint32_t offset;
        // offset has no value until the lookup succeeds, so a failure has to stop the test before
        // it is used.
        ASSERT_TRUE(winhelp::LookupContext(c.bytes, c.file, hash, &offset)) << t.title;
        EXPECT_NE(c.file.TopicAt(offset), nullptr);
      }
}

TEST(ProgramHelp, TheHtmlPageHoldsTheSameTopicsAndLinks) {
  help::Document doc;
  std::string error;
  ASSERT_TRUE(help::ParseSource(ReadFile(QW_HELP_SOURCE), &doc, &error)) << error;
  std::string html = help::ToHtml(doc);
  for (const help::Topic &t : doc.topics) {
    EXPECT_NE(
        html.find("<h2 id=\"" + help::Anchor(t.context) + "\">" + help::Cp1252ToUtf8(t.title) + "</h2>"),
        std::string::npos)
        << t.context;
  }
  // Every link within the page has its target.
  size_t at = 0, links = 0;
  while ((at = html.find("href=\"#", at)) != std::string::npos) {
    // Steps over the seven characters of the search text, so that the target begins at the
    // position and the next search does not find the same link again.
    at += 7;
    std::string target = html.substr(at, html.find('"', at) - at);
    EXPECT_NE(html.find("id=\"" + target + "\""), std::string::npos) << target;
    ++links;
  }
  // Also keeps the loop from passing on a page without links: there must be more of them than
  // there are topics.
  EXPECT_GT(links, doc.topics.size());
}

TEST(HelpHtml, EscapesMarkupAndWritesUtf8) {
  help::Document doc;
  std::string error;
  ASSERT_TRUE(help::ParseSource(
      "@title A & B\n@topic One <One>\n@keywords k\nCaf\xC3\xA9 <b> & [x](One)\n| a<b\n", &doc, &error))
      << error;
  std::string html = help::ToHtml(doc);
  EXPECT_NE(html.find("<title>A &amp; B</title>"), std::string::npos);
  // The context One becomes the anchor "one" in the link as well as in the heading below. Both
  // must go through the same change, as a browser tells upper from lower case in an id.
  EXPECT_NE(html.find("<p>Caf\xC3\xA9 &lt;b&gt; &amp; <a href=\"#one\">x</a></p>"), std::string::npos)
      << html;
  EXPECT_NE(html.find("<pre>a&lt;b</pre>"), std::string::npos);
  EXPECT_NE(html.find("<h2 id=\"one\">&lt;One&gt;</h2>"), std::string::npos);
}

// ---- The command line ------------------------------------------------------------

struct Scratch {
  // A folder that lives as long as the object. The destructor removes it, so it goes even when an
  // ASSERT leaves the test early.
  std::string dir;
  Scratch() {
    // A writable array, since mkdtemp fills in the X characters in place.
    char tmpl[] = "/tmp/qwhelp-XXXXXX";
    dir = mkdtemp(tmpl);
  }
  ~Scratch() { std::system(("rm -rf '" + dir + "'").c_str()); }
  std::string File(const std::string &name) const { return dir + "/" + name; }
};

int RunCompiler(const std::string &args, std::string *err) {
  std::string errFile = std::string(QW_HELPC) + ".err";
  // The raw status of std::system, to be compared with 0 only. The argument string goes to the
  // shell unquoted, so the paths in it may hold no blanks.
  int rc = std::system((std::string(QW_HELPC) + " " + args + " 2>" + errFile).c_str());
  *err = ReadFile(errFile);
  std::remove(errFile.c_str());
  return rc;
}

TEST(HelpCompiler, WritesBothFilesAndKeepsOldOnesOnAFault) {
  Scratch s;
  {
    std::ofstream(s.File("good.txt")) << PrototypeSource();
    // Fails on its link, after the title and the topic have been read without fault.
    std::ofstream(s.File("bad.txt")) << "@title T\n@topic a A\nSee [x](missing).\n";
  }
  std::string err;
  ASSERT_EQ(
      RunCompiler(s.File("good.txt") + " --hlp " + s.File("out.hlp") + " --htm " + s.File("out.htm"), &err),
      0)
      << err;
  // Kept to compare with after the failing run.
  std::string hlp = ReadFile(s.File("out.hlp")), htm = ReadFile(s.File("out.htm"));
  HelpFile f;
  std::string error;
  EXPECT_TRUE(winhelp::ReadHelpFile(hlp, &f, &error)) << error;
  EXPECT_NE(htm.find("Second Topic"), std::string::npos);

  // Writes to the same two names as the good run, so unchanged contents below show that a refused
  // source touches neither file.
  EXPECT_NE(
      RunCompiler(s.File("bad.txt") + " --hlp " + s.File("out.hlp") + " --htm " + s.File("out.htm"), &err),
      0);
  EXPECT_NE(err.find("links to missing, which does not exist"), std::string::npos) << err;
  EXPECT_EQ(ReadFile(s.File("out.hlp")), hlp);
  EXPECT_EQ(ReadFile(s.File("out.htm")), htm);

  EXPECT_NE(RunCompiler(s.File("nothing.txt") + " --hlp " + s.File("x.hlp"), &err), 0);
  EXPECT_NE(err.find("cannot read"), std::string::npos) << err;
  EXPECT_NE(RunCompiler(s.File("good.txt") + " --hlp " + s.File("no/such/folder/x.hlp"), &err), 0);
  EXPECT_NE(err.find("cannot write"), std::string::npos) << err;
  // A source text is given where a help file is expected, so the reader must turn it down by its
  // first bytes.
  EXPECT_NE(RunCompiler("--dump " + s.File("good.txt"), &err), 0);
  EXPECT_NE(err.find("not a WinHelp file"), std::string::npos) << err;
}

}  // namespace
