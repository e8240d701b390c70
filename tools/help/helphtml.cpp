/*
 * Builds the page in one string, from the title and contents list through the topics to the
 * keyword index. The contents list and the topics share one order, with the contents topic in
 * front, while the index is gathered in document order and then sorted. Text from the document
 * passes through Escape, and link targets and topic ids both go through Anchor, which is what
 * makes them meet.
 */
#include "tools/help/helphtml.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "tools/help/winhelp_writer.h"

namespace help {

namespace {

// Converts to UTF-8 first and then looks at single bytes. That works because the bytes of a
// multi-byte character are all 0x80 or above and cannot be mistaken for markup.
std::string Escape(const std::string &cp1252) {
  std::string out;
  for (char c : Cp1252ToUtf8(cp1252)) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string Spans(const std::vector<Span> &spans) {
  std::string out;
  for (const Span &s : spans) {
    if (s.link.empty())
      out += Escape(s.text);
    else
      out += "<a href=\"#" + Anchor(s.link) + "\">" + Escape(s.text) + "</a>";
  }
  return out;
}

}  // namespace

std::string Anchor(const std::string &context) {
  std::string a = context;
  for (char &c : a) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return a;
}

std::string ToHtml(const Document &doc) {
  std::string h;
  h += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  h += "<title>" + Escape(doc.title) + "</title>\n";
  h += "<style>body{font-family:Arial,sans-serif;max-width:48em;margin:1em auto;padding:0 1em}"
       "pre{background:#f4f4f4;padding:.5em}h2{border-top:1px solid #ccc;padding-top:.5em}</style>\n";
  h += "</head>\n<body>\n<h1>" + Escape(doc.title) + "</h1>\n";

  // Contents: the contents topic first, then the others in order.
  size_t first = doc.ContentsIndex();
  // The document must have at least one topic, since ContentsIndex answers 0 even for an empty
  // list and that topic is read below. ParseSource refuses a source without topics.
  std::vector<size_t> order = {first};
  for (size_t i = 0; i < doc.topics.size(); ++i)
    if (i != first) order.push_back(i);
  h += "<ul class=\"contents\">\n";
  for (size_t i : order)
    h += "<li><a href=\"#" + Anchor(doc.topics[i].context) + "\">" + Escape(doc.topics[i].title) +
         "</a></li>\n";
  h += "<li><a href=\"#keyword-index\">Index</a></li>\n</ul>\n";

  for (size_t i : order) {
    const Topic &t = doc.topics[i];
    h += "<h2 id=\"" + Anchor(t.context) + "\">" + Escape(t.title) + "</h2>\n";
    // Neighbouring bullets share one list, opened at the first and closed by the next other
    // paragraph or the end of the topic.
    bool inList = false;
    for (const Paragraph &p : t.paragraphs) {
      if (p.kind == ParaKind::Bullet && !inList) {
        h += "<ul>\n";
        inList = true;
      } else if (p.kind != ParaKind::Bullet && inList) {
        h += "</ul>\n";
        inList = false;
      }
      switch (p.kind) {
        case ParaKind::Heading: h += "<h3>" + Spans(p.spans) + "</h3>\n"; break;
        case ParaKind::Bullet: h += "<li>" + Spans(p.spans) + "</li>\n"; break;
        case ParaKind::Verbatim: {
          h += "<pre>";
          for (size_t k = 0; k < p.lines.size(); ++k) h += (k ? "\n" : "") + Escape(p.lines[k]);
          h += "</pre>\n";
          break;
        }
        case ParaKind::Body:
        default: h += "<p>" + Spans(p.spans) + "</p>\n"; break;
      }
    }
    if (inList) h += "</ul>\n";
  }

  // The keyword index, in the help file's keyword order.
  std::vector<std::pair<std::string, std::vector<size_t>>> keywords;
  for (size_t i = 0; i < doc.topics.size(); ++i) {
    for (const std::string &k : doc.topics[i].keywords) {
      // Keywords that compare equal become one entry under the spelling met first.
      auto it = std::find_if(keywords.begin(), keywords.end(),
                             [&](const auto &e) { return winhelp::CompareKeywords(e.first, k) == 0; });
      if (it == keywords.end()) {
        keywords.push_back({k, {}});
        // push_back may move the vector's storage, so the iterator has to be taken anew.
        it = keywords.end() - 1;
      }
      // A topic that repeats a keyword is still listed once under it.
      if (std::find(it->second.begin(), it->second.end(), i) == it->second.end()) it->second.push_back(i);
    }
  }
  std::sort(keywords.begin(), keywords.end(),
            [](const auto &a, const auto &b) { return winhelp::CompareKeywords(a.first, b.first) < 0; });
  // ValidContext allows no hyphen, so this id cannot clash with the anchor of a parsed topic.
  h += "<h2 id=\"keyword-index\">Index</h2>\n<ul class=\"index\">\n";
  for (const auto &k : keywords) {
    h += "<li>" + Escape(k.first) + ":";
    for (size_t n = 0; n < k.second.size(); ++n) {
      const Topic &t = doc.topics[k.second[n]];
      h += std::string(n ? "," : "") + " <a href=\"#" + Anchor(t.context) + "\">" + Escape(t.title) + "</a>";
    }
    h += "</li>\n";
  }
  h += "</ul>\n</body>\n</html>\n";
  return h;
}

}  // namespace help
