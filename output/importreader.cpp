/*
 * Turns bytes into lines and lines into joke records. The two line sources apply the same line-end
 * rules, one to a buffered file and one to a string. ImportReader always works one line ahead:
 * Start must run once to load the first line, and each Next expects its "Type" line to be in line_
 * already. A failure or the end of the file sets done_, after which Next returns End.
 */
#include "output/importreader.h"

namespace {

// Appends one content line without its last character, then CR LF.
void AppendContentLine(std::string *out, const std::string &line) {
  // The line must not be empty, or size() - 1 would wrap; ReadLine returns true only for a
  // non-empty one. "abc\n" is appended as "abc\r\n".
  out->append(line, 0, line.size() - 1);
  out->append("\r\n");
}

}  // namespace

int FileLineSource::Peek() {
  if (next_ == have_) {
    have_ = std::fread(buffer_, 1, sizeof buffer_, file);
    next_ = 0;
    if (have_ == 0) return EOF;
  }
  // The cast keeps a byte of 0xFF from being taken for EOF.
  return static_cast<unsigned char>(buffer_[next_]);
}

int FileLineSource::Get() {
  int c = Peek();
  if (c != EOF) ++next_;
  return c;
}

bool FileLineSource::ReadLine(std::string *line, size_t limit) {
  line->clear();
  int c;
  while ((c = Get()) != EOF) {
    // Only a carriage return directly before a line feed is dropped: "ab\r\r\n" becomes "ab\r\n".
    if (c == '\r' && Peek() == '\n') c = Get();
    // Once limit + 1 bytes are held the rest is read but not kept, so the next call still starts
    // at the next line.
    if (line->size() <= limit) line->push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  return !line->empty();
}

bool MemoryLineSource::ReadLine(std::string *line, size_t limit) {
  line->clear();
  while (position < text.size()) {
    char c = text[position++];
    if (c == '\r' && position < text.size() && text[position] == '\n') c = text[position++];
    if (line->size() <= limit) line->push_back(c);
    if (c == '\n') break;
  }
  return !line->empty();
}

bool ImportReader::Read() {
  return source_->ReadLine(&line_, kImportMaxChars);
}

bool ImportReader::Start() {
  done_ = !Read();
  return !done_;
}

ImportStatus ImportReader::Fail(ImportStatus status) {
  done_ = true;
  return status;
}

ImportStatus ImportReader::Collect(std::string *out, const char *endMarker, bool endOfFileIsError,
                                   ImportPart part) {
  out->clear();
  for (;;) {
    if (!Read()) {
      if (endOfFileIsError) return Fail(ImportStatus::Format);
      // The notes may end with the file: this record is still delivered, and the following Next
      // returns End.
      done_ = true;
      return ImportStatus::Record;
    }
    if (line_ == endMarker) return ImportStatus::Record;
    // The line loses one character and gains two.
    if (line_.size() > kImportMaxChars || out->size() + line_.size() + 1 > kImportMaxChars) {
      tooLong_ = part;
      return Fail(ImportStatus::TooLong);
    }
    AppendContentLine(out, line_);
  }
}

ImportStatus ImportReader::Next(ImportRecord *record) {
  if (done_) return ImportStatus::End;
  // Counted before any check, so recordNumber() also names a record that is refused.
  ++number_;
  tooLong_ = ImportPart::None;
  if (line_ != "Type\n") return Fail(ImportStatus::Format);

  // A content line: read, refuse when over-long, cut its last character.
  auto content = [&](std::string *out, ImportPart part) {
    if (!Read()) return Fail(ImportStatus::EarlyEnd);
    if (line_.size() > kImportMaxChars) {
      tooLong_ = part;
      return Fail(ImportStatus::TooLong);
    }
    out->assign(line_, 0, line_.size() - 1);
    return ImportStatus::Record;
  };
  auto marker = [&](const char *word) {
    if (!Read()) return Fail(ImportStatus::EarlyEnd);
    if (line_ != word) return Fail(ImportStatus::Format);
    return ImportStatus::Record;
  };

  ImportStatus s;
  if ((s = content(&record->type, ImportPart::Type)) != ImportStatus::Record) return s;
  if ((s = marker("Title\n")) != ImportStatus::Record) return s;
  if ((s = content(&record->title, ImportPart::Title)) != ImportStatus::Record) return s;
  if ((s = marker("Text\n")) != ImportStatus::Record) return s;
  if ((s = Collect(&record->text, "Memo\n", true, ImportPart::Text)) != ImportStatus::Record) return s;
  // The notes end at the next record's "Type" line, which stays as the
  // current line, or at the end of the file.
  return Collect(&record->memo, "Type\n", false, ImportPart::Memo);
}
