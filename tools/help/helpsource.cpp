/*
 * Reads the help source line by line into a Document and converts between UTF-8 and Windows-1252.
 * ParseSource feeds the lines to a Parser, which holds one paragraph open until a blank line, a
 * directive or another paragraph ends it; Flush then splits its text into spans and appends it to
 * the newest topic. The first error stops the parse with a line number and a reason. Links and the
 * contents topic are checked in Finish, after the last line, so they may name topics that come
 * later in the source.
 */
#include "tools/help/helpsource.h"

#include <cctype>
#include <map>

#include "tools/help/winhelp_writer.h"

namespace help {

namespace {

// Windows-1252 bytes 0x80 to 0x9F and the characters they stand for (0 where
// the code page has none).
const uint16_t kHigh1252[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

std::string Lower(std::string s) {
  // tolower takes unsigned char values; a negative char would be undefined.
  for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const std::string &s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return s.substr(b, e - b);
}

// While havePending is true there is at least one topic, which Start checks, so Flush can use
// topics.back(). Running text waits in pendingText, but verbatim lines go straight into
// pending.lines.
struct Parser {
  Document *doc = nullptr;
  std::string *error = nullptr;
  int lineNo = 0;
  Paragraph pending;
  bool havePending = false;
  std::string pendingText;  // the raw text of a Body, Heading or Bullet paragraph

  // Returns false so that callers can report and leave in one statement. Finish passes a line of
  // its own, because lineNo stands at the end of the source by then.
  bool Fail(const std::string &what, int line = -1) {
    *error = "line " + std::to_string(line < 0 ? lineNo : line) + ": " + what;
    return false;
  }

  bool Convert(const std::string &utf8, std::string *out) {
    if (!Utf8ToCp1252(utf8, out)) return Fail("a character that Windows-1252 cannot hold");
    // A tab is below 0x20 too and is refused. The unsigned type keeps letters from 0x80 up out of
    // this test.
    for (unsigned char c : *out)
      if (c < 0x20) return Fail("a control character in the text");
    return true;
  }

  // Splits the raw text of a paragraph into plain runs and links.
  bool Spans(const std::string &raw, std::vector<Span> *spans) {
    std::string plain;
    size_t i = 0;
    while (i < raw.size()) {
      if (raw[i] == '[') {
        size_t close = raw.find("](", i);
        size_t end = close == std::string::npos ? std::string::npos : raw.find(')', close);
        // A second '[' before the "](" means the link starts there. In "[a [b](c)" the first
        // bracket becomes plain text "[a " and the link is b to c.
        size_t nested = raw.find('[', i + 1);
        if (close != std::string::npos && end != std::string::npos &&
            (nested == std::string::npos || nested > close)) {
          std::string text = raw.substr(i + 1, close - i - 1);
          std::string target = raw.substr(close + 2, end - close - 2);
          if (text.empty()) return Fail("a link without text");
          if (!ValidContext(target)) return Fail("a link to \"" + target + "\", which is no context string");
          if (!plain.empty()) spans->push_back({plain, ""});
          plain.clear();
          Span link;
          if (!Convert(text, &link.text)) return false;
          link.link = target;
          spans->push_back(link);
          i = end + 1;
          continue;
        }
      }
      // Searching from i + 1 takes in a '[' that opens no link, so the loop moves on. The piece
      // joins plain, which keeps text around such a bracket in one span.
      size_t next = raw.find('[', i + 1);
      if (next == std::string::npos) next = raw.size();
      std::string piece;
      if (!Convert(raw.substr(i, next - i), &piece)) return false;
      plain += piece;
      i = next;
    }
    if (!plain.empty()) spans->push_back({plain, ""});
    return true;
  }

  bool Flush() {
    if (!havePending) return true;
    havePending = false;
    // Verbatim lines were converted as they came in and are not searched for links.
    if (pending.kind != ParaKind::Verbatim && !Spans(pendingText, &pending.spans)) return false;
    doc->topics.back().paragraphs.push_back(pending);
    pending = Paragraph();
    pendingText.clear();
    return true;
  }

  bool Start(ParaKind kind, const std::string &text) {
    // The earlier paragraph is stored before pending is overwritten, which keeps the paragraphs in
    // source order.
    if (!Flush()) return false;
    if (doc->topics.empty()) return Fail("text before the first @topic");
    pending = Paragraph();
    pending.kind = kind;
    pendingText = text;
    havePending = true;
    return true;
  }

  bool Directive(const std::string &line) {
    size_t space = line.find(' ');
    std::string name = line.substr(0, space);
    std::string rest = space == std::string::npos ? "" : Trim(line.substr(space + 1));
    // Must come before @topic adds its topic, or the open paragraph would land in the new one.
    if (!Flush()) return false;
    if (name == "@title") {
      if (rest.empty()) return Fail("@title without a title");
      return Convert(rest, &doc->title);
    }
    if (name == "@contents") {
      if (!ValidContext(rest)) return Fail("@contents needs a context string");
      doc->contents = rest;
      return true;
    }
    if (name == "@topic") {
      size_t cut = rest.find(' ');
      std::string context = rest.substr(0, cut);
      std::string title = cut == std::string::npos ? "" : Trim(rest.substr(cut + 1));
      if (!ValidContext(context))
        return Fail("\"" + context + "\" is no context string (letters, digits, '.' and '_')");
      if (title.empty()) return Fail("the topic " + context + " has no title");
      // Names that differ only in case count as the same. Different names with equal hashes are
      // refused as well, since a help file finds its topics by hash.
      for (const Topic &t : doc->topics) {
        if (Lower(t.context) == Lower(context))
          return Fail("the context string " + context + " is used twice");
        if (winhelp::ContextHash(t.context) == winhelp::ContextHash(context))
          return Fail("the context strings " + t.context + " and " + context + " have the same hash");
      }
      Topic topic;
      topic.context = context;
      // Kept for Finish, which reports a broken link at the line of its topic.
      topic.line = lineNo;
      if (!Convert(title, &topic.title)) return false;
      doc->topics.push_back(topic);
      return true;
    }
    if (name == "@keywords") {
      if (doc->topics.empty()) return Fail("@keywords before the first @topic");
      size_t b = 0;
      // Empty pieces are skipped, so "a; b;;" gives a and b. A further @keywords line adds to the
      // topic's list.
      while (b <= rest.size()) {
        size_t e = rest.find(';', b);
        if (e == std::string::npos) e = rest.size();
        std::string word = Trim(rest.substr(b, e - b));
        if (!word.empty()) {
          std::string converted;
          if (!Convert(word, &converted)) return false;
          doc->topics.back().keywords.push_back(converted);
        }
        b = e + 1;
      }
      return true;
    }
    return Fail("unknown directive " + name);
  }

  bool Line(std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Tested first, so a comment line inside a paragraph does not end it.
    if (line.compare(0, 2, "//") == 0) return true;
    if (!line.empty() && line[0] == '@') return Directive(line);
    if (!line.empty() && line[0] == '|') {
      // One blank after the bar is dropped and the others are kept as indentation: "|   x" gives "
      // x".
      std::string text = line.size() > 1 && line[1] == ' ' ? line.substr(2) : line.substr(1);
      while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
      // Consecutive bar lines extend the same verbatim paragraph; a blank line between them starts
      // another.
      if (!havePending || pending.kind != ParaKind::Verbatim) {
        if (!Start(ParaKind::Verbatim, "")) return false;
      }
      std::string converted;
      if (!Convert(text, &converted)) return false;
      pending.lines.push_back(converted);
      return true;
    }
    std::string t = Trim(line);
    if (t.empty()) return Flush();
    if (havePending && pending.kind == ParaKind::Verbatim && !Flush()) return false;
    // The mark must stand at the start of the line. A heading is stored at once, so the next line
    // cannot run on into it.
    if (line.compare(0, 3, "## ") == 0) {
      if (!Start(ParaKind::Heading, Trim(line.substr(3)))) return false;
      return Flush();
    }
    if (line.compare(0, 2, "* ") == 0) return Start(ParaKind::Bullet, Trim(line.substr(2)));
    if (!havePending) return Start(ParaKind::Body, t);
    if (pending.kind == ParaKind::Heading) return Start(ParaKind::Body, t);
    // Lines are joined by one blank, for bullets as well as body text. Links are looked for at
    // Flush, so one may run across a line end.
    pendingText += " " + t;
    return true;
  }

  bool Finish() {
    if (!Flush()) return false;
    if (doc->topics.empty()) return Fail("no @topic at all");
    if (doc->title.empty()) return Fail("no @title", 1);
    if (!doc->contents.empty() && !doc->Find(doc->contents))
      return Fail("the contents topic " + doc->contents + " does not exist", 1);
    for (const Topic &t : doc->topics) {
      for (const Paragraph &p : t.paragraphs)
        for (const Span &s : p.spans)
          if (!s.link.empty() && !doc->Find(s.link))
            return Fail("the topic " + t.context + " links to " + s.link + ", which does not exist", t.line);
    }
    return true;
  }
};

}  // namespace

// The pointer leads into topics and holds until that vector changes; null means no such topic.
const Topic *Document::Find(const std::string &context) const {
  for (const Topic &t : topics)
    if (Lower(t.context) == Lower(context)) return &t;
  return nullptr;
}

// Falls back to the first topic when no contents topic is named or none matches.
size_t Document::ContentsIndex() const {
  for (size_t i = 0; i < topics.size(); ++i)
    if (!contents.empty() && Lower(topics[i].context) == Lower(contents)) return i;
  return 0;
}

bool ValidContext(const std::string &context) {
  if (context.empty()) return false;
  for (unsigned char c : context)
    if (!std::isalnum(c) && c != '.' && c != '_') return false;
  return true;
}

// Fails at the first character it cannot convert, with the part before it left in *out. C3 A9
// starts as 3 and becomes (3 << 6) | 0x29 = 0xE9, which is kept as it is, while 0x20AC is found at
// position 0 of the table and gives 0x80.
bool Utf8ToCp1252(const std::string &in, std::string *out) {
  out->clear();
  size_t i = 0;
  while (i < in.size()) {
    unsigned char c = static_cast<unsigned char>(in[i]);
    uint32_t cp;
    size_t len;
    if (c < 0x80) {
      cp = c;
      len = 1;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      len = 2;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      len = 3;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      len = 4;
    } else {
      return false;
    }
    if (i + len > in.size()) return false;
    for (size_t k = 1; k < len; ++k) {
      unsigned char d = static_cast<unsigned char>(in[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    i += len;
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      out->push_back(static_cast<char>(cp));
      continue;
    }
    bool found = false;
    for (int k = 0; k < 32; ++k) {
      if (kHigh1252[k] != 0 && kHigh1252[k] == cp) {
        out->push_back(static_cast<char>(0x80 + k));
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  return true;
}

std::string Cp1252ToUtf8(const std::string &in) {
  std::string out;
  for (unsigned char c : in) {
    uint32_t cp = c;
    // A byte without a character becomes U+FFFD. Nothing exceeds that value, so three bytes are
    // enough: 0x80 gives U+20AC and is written as E2 82 AC.
    if (c >= 0x80 && c < 0xA0) cp = kHigh1252[c - 0x80] ? kHigh1252[c - 0x80] : 0xFFFD;
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

// *doc is emptied first and filled as lines are read, so after a failure it holds what was parsed
// up to there. A line end at the close of the source does not count as a further line.
bool ParseSource(const std::string &source, Document *doc, std::string *error) {
  *doc = Document();
  Parser p;
  p.doc = doc;
  p.error = error;
  size_t b = 0;
  while (b < source.size()) {
    size_t e = source.find('\n', b);
    if (e == std::string::npos) e = source.size();
    ++p.lineNo;
    if (!p.Line(source.substr(b, e - b))) return false;
    b = e + 1;
  }
  return p.Finish();
}

}  // namespace help
