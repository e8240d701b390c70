// Reading the records of a text import file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "output/importreader.h"

namespace {

// What one run over a source produced. `last` starts as End, so a run whose Start() failed also
// shows End; `started` tells the two apart.
struct Result {
  std::vector<ImportRecord> records;
  ImportStatus last = ImportStatus::End;
  int32_t lastNumber = 0;
  ImportPart part = ImportPart::None;
  bool started = false;
};

// Collects records until Next() returns something other than Record, and keeps that status. When
// Start() fails, Next() is not called and the defaults stand.
Result ReadAll(ImportLineSource *source) {
  Result r;
  ImportReader reader(source);
  r.started = reader.Start();
  if (!r.started) return r;
  ImportRecord record;
  while ((r.last = reader.Next(&record)) == ImportStatus::Record) {
    r.records.push_back(record);
    // Keeps a reader that never stops from hanging the test: after 101 records the loop ends with
    // `last` still Record, which fails a check for End.
    if (r.records.size() > 100) break;
  }
  // Read after the loop, so number and part describe the record at which reading stopped, not the
  // last one collected.
  r.lastNumber = reader.recordNumber();
  r.part = reader.tooLongPart();
  return r;
}

Result Read(const std::string &text) {
  MemoryLineSource source(text);
  return ReadAll(&source);
}

// Each marker stands alone on its line. Type and Title take one line each; Text and Memo take all
// lines up to the next marker.
const char kOneRecord[] =
    "Type\nPun\nTitle\nA short one\nText\nfirst line of the joke\nsecond line\nMemo\nheard at work\n";

TEST(ImportReader, OneRecordExample) {
  Result r = Read(kOneRecord);
  ASSERT_EQ(r.last, ImportStatus::End);
  ASSERT_EQ(r.records.size(), 1u);
  EXPECT_EQ(r.records[0].type, "Pun");
  EXPECT_EQ(r.records[0].title, "A short one");
  // Stored lines end with CR LF, the last one too, although the input has bare line feeds.
  EXPECT_EQ(r.records[0].text, "first line of the joke\r\nsecond line\r\n");
  EXPECT_EQ(r.records[0].memo, "heard at work\r\n");
}

// A "Type" line ends the notes of one record and starts the next. A section with no lines gives an
// empty string, not an empty line.
TEST(ImportReader, ThreeRecordsInFileOrder) {
  Result r = Read(
      "Type\nPun\nTitle\nOne\nText\nt1\nMemo\nm1\n"
      "Type\nLimerick\nTitle\nTwo\nText\nMemo\n"
      "Type\nOther\nTitle\nThree\nText\na\nb\nMemo\n");
  ASSERT_EQ(r.last, ImportStatus::End);
  ASSERT_EQ(r.records.size(), 3u);
  EXPECT_EQ(r.records[0].title, "One");
  EXPECT_EQ(r.records[0].memo, "m1\r\n");
  EXPECT_EQ(r.records[1].type, "Limerick");
  EXPECT_EQ(r.records[1].text, "");  // "Text" directly followed by "Memo"
  EXPECT_EQ(r.records[1].memo, "");
  EXPECT_EQ(r.records[2].text, "a\r\nb\r\n");
  EXPECT_EQ(r.records[2].memo, "");  // the file ends right after "Memo"
}

// Puts a carriage return before each line feed of the same data; neither the markers nor the
// stored fields may show a difference.
TEST(ImportReader, CrLfAndLfFilesGiveTheSameRecords) {
  std::string lf = kOneRecord;
  std::string crlf;
  for (char c : lf) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  Result a = Read(lf);
  Result b = Read(crlf);
  ASSERT_EQ(b.records.size(), 1u);
  EXPECT_EQ(a.records[0].type, b.records[0].type);
  EXPECT_EQ(a.records[0].title, b.records[0].title);
  EXPECT_EQ(a.records[0].text, b.records[0].text);
  EXPECT_EQ(a.records[0].memo, b.records[0].memo);
}

// The last character of a line is dropped as if it were the line feed, so "notes" becomes "note",
// and CR LF is still added.
TEST(ImportReader, LastLineWithoutLineEndLosesItsLastCharacter) {
  Result r = Read("Type\nPun\nTitle\nT\nText\nx\nMemo\nnotes");
  ASSERT_EQ(r.records.size(), 1u);
  EXPECT_EQ(r.records[0].memo, "note\r\n");
}

// `recordsBefore` counts the complete records delivered before the error; these stay in the
// result.
struct ErrorCase {
  const char *what;
  std::string text;
  ImportStatus status;
  size_t recordsBefore;
};

class ImportErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ImportErrors, StopsWithTheError) {
  const ErrorCase &c = GetParam();
  Result r = Read(c.text);
  EXPECT_EQ(r.last, c.status) << c.what;
  EXPECT_EQ(r.records.size(), c.recordsBefore) << c.what;
}

// A file that ends where the type's title or the next marker is due gives EarlyEnd, while a wrong
// marker gives Format. Once Text has been read, a missing Memo is Format too. An unterminated
// "Memo" loses its last character, so it is compared as "Mem" and does not match.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImportErrors,
    ::testing::Values(
        ErrorCase{"only the marker and a type name", "Type\nPun\n", ImportStatus::EarlyEnd, 0},
        ErrorCase{"the file ends before the title", "Type\nPun\nTitle\n", ImportStatus::EarlyEnd, 0},
        ErrorCase{"the file ends before Text", "Type\nPun\nTitle\nT\n", ImportStatus::EarlyEnd, 0},
        ErrorCase{"first line is Title", "Title\nT\nText\nMemo\n", ImportStatus::Format, 0},
        ErrorCase{"marker in capitals", "TYPE\nPun\nTitle\nT\nText\nMemo\n", ImportStatus::Format, 0},
        ErrorCase{"marker in small letters", "type\nPun\nTitle\nT\nText\nMemo\n", ImportStatus::Format, 0},
        ErrorCase{"marker with a trailing blank", "Type \nPun\nTitle\nT\nText\nMemo\n", ImportStatus::Format,
                  0},
        ErrorCase{"Title marker wrong", "Type\nPun\ntitle\nT\nText\nMemo\n", ImportStatus::Format, 0},
        ErrorCase{"the text has no Memo", "Type\nPun\nTitle\nT\nText\nline\n", ImportStatus::Format, 0},
        ErrorCase{"a last Memo without a line end is no marker", "Type\nPun\nTitle\nT\nText\nline\nMemo",
                  ImportStatus::Format, 0},
        ErrorCase{"the second record is broken", "Type\nPun\nTitle\nT\nText\nMemo\nType\nPun\nTitle\n",
                  ImportStatus::EarlyEnd, 1}));

// Only the exact line "Type" ends the notes; other case or a trailing blank makes it an ordinary
// line, stored with its blank.
TEST(ImportReader, MarkersInAnotherCaseInsideTheNotesAreNotes) {
  Result r = Read("Type\nPun\nTitle\nT\nText\nMemo\nTYPE\ntype\nType \n");
  ASSERT_EQ(r.last, ImportStatus::End);
  ASSERT_EQ(r.records.size(), 1u);
  EXPECT_EQ(r.records[0].memo, "TYPE\r\ntype\r\nType \r\n");
}

TEST(ImportReader, EmptyFileHasNoRecords) {
  Result r = Read("");
  EXPECT_FALSE(r.started);
  EXPECT_TRUE(r.records.empty());
}

// The first record is complete, so it is delivered before the refusal. Numbers count from 1 and
// include the refused record, hence 2.
TEST(ImportReader, TextLongerThanTheBlockIsRefusedNamingTheRecord) {
  std::string text = "Type\nPun\nTitle\nok\nText\nMemo\n";
  text += "Type\nPun\nTitle\nlong\nText\n";
  // Lines of 99 characters gain one character each: 328 of them exceed
  // 32766 characters.
  std::string line(100, 'x');
  // The line feed replaces the last x, leaving 99 characters plus CR LF, or 101 stored. 328 lines
  // make 33128.
  line.back() = '\n';
  for (int i = 0; i < 328; ++i) text += line;
  text += "Memo\n";
  Result r = Read(text);
  EXPECT_EQ(r.last, ImportStatus::TooLong);
  EXPECT_EQ(r.lastNumber, 2);
  EXPECT_EQ(r.part, ImportPart::Text);
  EXPECT_EQ(r.records.size(), 1u);
}

TEST(ImportReader, TextThatJustFitsIsRead) {
  std::string text = "Type\nPun\nTitle\nfits\nText\n";
  // 327 lines of 100 stored characters and one of 66: 32766 in all.
  std::string line(100, 'x');
  // Leaves 98 x and a line feed, stored as 100 with CR LF. 327 of them make 32700, and 64 y plus
  // CR LF add the last 66.
  line[98] = '\n';
  line.resize(99);
  for (int i = 0; i < 327; ++i) text += line;
  text += std::string(64, 'y') + "\n";
  text += "Memo\n";
  Result r = Read(text);
  ASSERT_EQ(r.last, ImportStatus::End);
  ASSERT_EQ(r.records.size(), 1u);
  EXPECT_EQ(r.records[0].text.size(), 32766u);
}

// A title is a single line, so its own length is what exceeds the limit, and the part named is
// Title.
TEST(ImportReader, OverlongTitleLineIsRefused) {
  std::string text = "Type\nPun\nTitle\n" + std::string(40000, 't') + "\nText\nMemo\n";
  Result r = Read(text);
  EXPECT_EQ(r.last, ImportStatus::TooLong);
  EXPECT_EQ(r.part, ImportPart::Title);
}

// Mixes both line ends within one file, so the reader has to decide for each line separately.
TEST(ImportReader, FileSourceReadsBothLineEnds) {
  std::FILE *f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  const char data[] = "Type\r\nPun\nTitle\r\nT\r\nText\r\na\r\nMemo\r\nm";
  // The - 1 leaves out the string's terminating zero, which would otherwise become the last
  // character of the file.
  std::fwrite(data, 1, sizeof data - 1, f);
  // Moves back to the start; C also requires a repositioning between writing and reading the same
  // stream.
  std::rewind(f);
  FileLineSource source(f);
  Result r = ReadAll(&source);
  std::fclose(f);
  ASSERT_EQ(r.last, ImportStatus::End);
  ASSERT_EQ(r.records.size(), 1u);
  EXPECT_EQ(r.records[0].type, "Pun");
  EXPECT_EQ(r.records[0].text, "a\r\n");
  // The unterminated "m" loses its only character, leaving an empty line that is stored as CR LF.
  EXPECT_EQ(r.records[0].memo, "\r\n");
}

// The limits, one character either side of each, through the file reader
// as the import uses it (a buffer of 64K, so a line may cross its refills)
// and through the reader of text in memory, with both kinds of line end.
// A title line holds at most 32765 characters (32766 with its line feed);
// a text or notes at most 32766 stored characters, CR LF included.
TEST(ImportReader, LimitsHoldThroughTheFileReaderAndInMemory) {
  // Text and notes gain two characters for CR LF: 32764 is stored as 32766 and fits, 32765 as
  // 32767 and does not. `storedText` is compared only for rows that end with End; the 3 there is
  // one character plus CR LF.
  const struct {
    const char *name;
    size_t title, text, memo;  // characters of the one line of each
    ImportStatus want;
    ImportPart part;
    size_t storedText;  // characters stored when read
  } cases[] = {
      {"title of 32765", 32765, 1, 1, ImportStatus::End, ImportPart::None, 3},
      {"title of 32766", 32766, 1, 1, ImportStatus::TooLong, ImportPart::Title, 0},
      {"title of 70000, over the file buffer", 70000, 1, 1, ImportStatus::TooLong, ImportPart::Title, 0},
      {"text stored as 32766", 1, 32764, 1, ImportStatus::End, ImportPart::None, 32766},
      {"text stored as 32767", 1, 32765, 1, ImportStatus::TooLong, ImportPart::Text, 0},
      {"text line of 100000", 1, 100000, 1, ImportStatus::TooLong, ImportPart::Text, 0},
      {"notes stored as 32767", 1, 1, 32765, ImportStatus::TooLong, ImportPart::Memo, 0},
  };
  for (const auto &c : cases) {
    // The expected results are the same for both line ends, so the carriage return of a CR LF file
    // must not count toward the title's limit.
    for (const char *end : {"\n", "\r\n"}) {
      const std::string e = end;
      std::string data = "Type" + e + "Pun" + e + "Title" + e + std::string(c.title, 't') + e + "Text" + e +
                         std::string(c.text, 'x') + e + "Memo" + e + std::string(c.memo, 'm') + e;
      // A record after the refused one is never reached.
      data += "Type" + e + "Pun" + e + "Title" + e + "next" + e + "Text" + e + "Memo" + e;
      for (bool fromFile : {true, false}) {
        // Names the row, source and line end in a failure, since the same checks run for every
        // combination.
        SCOPED_TRACE(std::string(c.name) + (fromFile ? ", file" : ", memory") +
                     (e.size() == 2 ? ", CR LF" : ", LF"));
        Result r;
        if (fromFile) {
          std::FILE *f = std::tmpfile();
          ASSERT_NE(f, nullptr);
          ASSERT_EQ(std::fwrite(data.data(), 1, data.size(), f), data.size());
          std::rewind(f);
          FileLineSource source(f);
          r = ReadAll(&source);
          // Closed only after ReadAll, because the source reads from `f` until then.
          std::fclose(f);
        } else {
          r = Read(data);
        }
        EXPECT_EQ(r.last, c.want);
        EXPECT_EQ(r.part, c.part);
        if (c.want == ImportStatus::End) {
          // The second record shows that the reader is still in step after a line of the greatest
          // allowed length.
          ASSERT_EQ(r.records.size(), 2u);
          EXPECT_EQ(r.records[0].title.size(), c.title);
          EXPECT_EQ(r.records[0].text.size(), c.storedText);
          EXPECT_EQ(r.records[1].title, "next");
        } else {
          EXPECT_TRUE(r.records.empty());
          EXPECT_EQ(r.lastNumber, 1);
        }
      }
    }
  }
}

}  // namespace
