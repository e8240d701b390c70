// The help text's source form and its parsed model.  One source file holds
// the whole help: a title, then topics, each with a context string, a title,
// keywords and paragraphs that may link to other topics.
//
//   // a comment line
//   @title Quipworks Help             title of the help file
//   @contents intro                   the contents topic (default: the first)
//   @topic intro Quipworks at a glance    starts a topic: context string, title
//   @keywords overview; contents      keywords of the current topic
//   Plain lines form a paragraph, up to the next blank line.
//   ## A heading inside the topic
//   * a bullet item (indented lines continue it)
//   | a verbatim line, kept as written (a block of them shows in a
//   | fixed-pitch font)
//   A link reads [text shown](context).
//
// The source is UTF-8; the help file holds Windows-1252, so the text must
// keep to characters that code page has.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace help {

// One run of text inside a paragraph; a non-empty link names the context
// string of the topic it jumps to.
struct Span {
  std::string text;  // Windows-1252
  std::string link;
};

enum class ParaKind { Body, Heading, Bullet, Verbatim };

struct Paragraph {
  ParaKind kind = ParaKind::Body;
  std::vector<Span> spans;         // Body, Heading, Bullet
  std::vector<std::string> lines;  // Verbatim
};

struct Topic {
  std::string context;
  std::string title;  // Windows-1252
  std::vector<std::string> keywords;
  std::vector<Paragraph> paragraphs;
  int line = 0;  // where the topic starts in the source
};

struct Document {
  std::string title;  // Windows-1252
  std::string contents;
  std::vector<Topic> topics;

  // The topic with that context string (compared without case, as the
  // help system does), or null.
  const Topic *Find(const std::string &context) const;
  // Index of the contents topic.
  size_t ContentsIndex() const;
};

// Parses a source text.  False with a message "line N: ..." in *error for the
// first fault: text before the first topic, a bad or repeated context string,
// two context strings with the same hash, a link to an unknown topic, a
// character Windows-1252 lacks, an empty title, a malformed directive.
bool ParseSource(const std::string &source, Document *doc, std::string *error);

// The source's UTF-8 turned into Windows-1252; false when a character has no
// place there or the bytes are not UTF-8.
bool Utf8ToCp1252(const std::string &in, std::string *out);
// And back, for the HTML page.
std::string Cp1252ToUtf8(const std::string &in);

// Context strings consist of letters, digits, '.' and '_' only, and are not
// empty.
bool ValidContext(const std::string &context);

}  // namespace help
