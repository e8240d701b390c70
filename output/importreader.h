// Reading the records of a text import file.  Pure logic, no windows.h.
//
// A record is the marker line "Type", a type name, "Title", the title,
// "Text", the joke text's lines, "Memo" and the notes' lines, which run up
// to the next "Type" line or the end of the file.  Marker lines hold exactly
// the marker word.  Every content line loses its last character (taken to
// be the line end); text and notes keep every line followed by carriage
// return and line feed.  Lines may end with line feed or carriage return and
// line feed alike.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Longest line, line feed included, and longest text or notes a record may
// hold: what a 32767-byte block holds with its terminating zero.
constexpr size_t kImportBlockSize = 32767;
constexpr size_t kImportMaxChars = kImportBlockSize - 1;

// Lines of the file, each with its line feed when it has one; a carriage
// return before the line feed is dropped.
struct ImportLineSource {
  virtual ~ImportLineSource() = default;
  // False at the end of the file.  A line longer than `limit` bytes is
  // delivered as its first limit + 1 bytes (the caller refuses it).
  virtual bool ReadLine(std::string *line, size_t limit) = 0;
};

// Lines from an open file (binary mode; the reader handles the line ends).
struct FileLineSource : ImportLineSource {
  explicit FileLineSource(std::FILE *f) : file(f) {}
  bool ReadLine(std::string *line, size_t limit) override;
  std::FILE *file;

 private:
  int Get();  // next byte or EOF
  int Peek();
  char buffer_[65536];
  size_t have_ = 0, next_ = 0;
};

// Lines from text in memory (tests, fuzzing).
struct MemoryLineSource : ImportLineSource {
  explicit MemoryLineSource(std::string t) : text(std::move(t)) {}
  bool ReadLine(std::string *line, size_t limit) override;
  std::string text;
  size_t position = 0;
};

struct ImportRecord {
  std::string type;  // the type name
  std::string title;
  std::string text;  // lines each ended by CR LF
  std::string memo;
};

enum class ImportStatus {
  Record,    // `record` holds the next record
  End,       // no more records
  EarlyEnd,  // the file ends where the type name, a marker or the title should be
  Format,    // a line is not the marker it should be, or the text has no "Memo"
  TooLong,   // a line, the text or the notes exceed the block
};

// Which part of a record was too long.
enum class ImportPart { None, Type, Title, Text, Memo };

class ImportReader {
 public:
  explicit ImportReader(ImportLineSource *source) : source_(source) {}

  // Reads the first line.  False for an empty file.
  bool Start();
  // The next record.  After anything but Record the reader stays at its end.
  ImportStatus Next(ImportRecord *record);

  // Position in the file of the record last read or refused (1 = first).
  int32_t recordNumber() const { return number_; }
  ImportPart tooLongPart() const { return tooLong_; }

 private:
  bool Read();
  ImportStatus Collect(std::string *out, const char *endMarker, bool endOfFileIsError, ImportPart part);
  ImportStatus Fail(ImportStatus status);

  ImportLineSource *source_;
  std::string line_;
  bool done_ = false;
  int32_t number_ = 0;
  ImportPart tooLong_ = ImportPart::None;
};
