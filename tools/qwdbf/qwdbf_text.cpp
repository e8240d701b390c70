#include "tools/qwdbf/qwdbf_text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

void AppendUtf8(std::string *out, uint32_t cp) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | cp >> 6));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | cp >> 12));
    out->push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | cp >> 18));
    out->push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

bool NextUtf8(const std::string &s, size_t *i, uint32_t *cp) {
  const unsigned char c = static_cast<unsigned char>(s[*i]);
  int extra;
  uint32_t v, min;
  if (c < 0x80) {
    *cp = c;
    ++*i;
    return true;
  }
  if ((c & 0xE0) == 0xC0) {
    extra = 1;
    v = c & 0x1F;
    min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    extra = 2;
    v = c & 0x0F;
    min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    extra = 3;
    v = c & 0x07;
    min = 0x10000;
  } else
    return false;
  if (*i + extra >= s.size()) return false;
  for (int k = 1; k <= extra; ++k) {
    const unsigned char d = static_cast<unsigned char>(s[*i + k]);
    if ((d & 0xC0) != 0x80) return false;
    v = v << 6 | (d & 0x3F);
  }
  if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return false;
  *i += extra + 1;
  *cp = v;
  return true;
}

namespace {

class Parser {
 public:
  explicit Parser(const std::string &s) : s_(s) {}
  bool Document(JsonValue *out, std::string *error) {
    Blanks();
    if (!Value(out, 0)) {
      *error = error_;
      return false;
    }
    Blanks();
    if (i_ != s_.size()) {
      *error = At("unexpected text after the value");
      return false;
    }
    return true;
  }

 private:
  std::string At(const char *what) const {
    return std::string(what) + " at column " + std::to_string(i_ + 1);
  }
  bool Fail(const char *what) {
    if (error_.empty()) error_ = At(what);
    return false;
  }
  void Blanks() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\r' || s_[i_] == '\n')) ++i_;
  }
  bool Literal(const char *word) {
    size_t n = std::strlen(word);
    if (s_.compare(i_, n, word) != 0) return Fail("unknown word");
    i_ += n;
    return true;
  }
  bool Value(JsonValue *out, int depth) {
    if (depth > 64) return Fail("nesting too deep");
    if (i_ >= s_.size()) return Fail("value missing");
    const char c = s_[i_];
    if (c == '{') return ObjectValue(out, depth);
    if (c == '[') return ArrayValue(out, depth);
    if (c == '"') {
      out->kind = JsonValue::String;
      return StringValue(&out->text);
    }
    if (c == 't') {
      out->kind = JsonValue::Bool;
      out->boolean = true;
      return Literal("true");
    }
    if (c == 'f') {
      out->kind = JsonValue::Bool;
      out->boolean = false;
      return Literal("false");
    }
    if (c == 'n') {
      out->kind = JsonValue::Null;
      return Literal("null");
    }
    if (c == '-' || (c >= '0' && c <= '9')) return NumberValue(out);
    return Fail("unexpected character");
  }
  bool NumberValue(JsonValue *out) {
    const size_t start = i_;
    if (s_[i_] == '-') ++i_;
    if (i_ >= s_.size() || !isdigit(s_[i_])) return Fail("bad number");
    if (s_[i_] == '0')
      ++i_;
    else
      while (i_ < s_.size() && isdigit(s_[i_])) ++i_;
    if (i_ < s_.size() && s_[i_] == '.') {
      ++i_;
      if (i_ >= s_.size() || !isdigit(s_[i_])) return Fail("bad number");
      while (i_ < s_.size() && isdigit(s_[i_])) ++i_;
    }
    if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      ++i_;
      if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
      if (i_ >= s_.size() || !isdigit(s_[i_])) return Fail("bad number");
      while (i_ < s_.size() && isdigit(s_[i_])) ++i_;
    }
    out->kind = JsonValue::Number;
    out->text = s_.substr(start, i_ - start);
    out->number = std::strtod(out->text.c_str(), nullptr);
    return true;
  }
  static bool isdigit(char c) { return c >= '0' && c <= '9'; }
  bool Hex4(uint32_t *v) {
    if (i_ + 4 > s_.size()) return Fail("bad \\u escape");
    *v = 0;
    for (int k = 0; k < 4; ++k) {
      char h = s_[i_++];
      *v <<= 4;
      if (h >= '0' && h <= '9')
        *v |= h - '0';
      else if (h >= 'a' && h <= 'f')
        *v |= h - 'a' + 10;
      else if (h >= 'A' && h <= 'F')
        *v |= h - 'A' + 10;
      else
        return Fail("bad \\u escape");
    }
    return true;
  }
  bool StringValue(std::string *out) {
    ++i_;  // the opening quote
    out->clear();
    while (true) {
      if (i_ >= s_.size()) return Fail("unterminated string");
      const unsigned char c = static_cast<unsigned char>(s_[i_]);
      if (c == '"') {
        ++i_;
        return true;
      }
      if (c < 0x20) return Fail("control character in string");
      if (c == '\\') {
        if (++i_ >= s_.size()) return Fail("unterminated string");
        const char e = s_[i_++];
        switch (e) {
          case '"': out->push_back('"'); break;
          case '\\': out->push_back('\\'); break;
          case '/': out->push_back('/'); break;
          case 'b': out->push_back('\b'); break;
          case 'f': out->push_back('\f'); break;
          case 'n': out->push_back('\n'); break;
          case 'r': out->push_back('\r'); break;
          case 't': out->push_back('\t'); break;
          case 'u': {
            uint32_t v;
            if (!Hex4(&v)) return false;
            if (v >= 0xD800 && v <= 0xDBFF) {
              uint32_t lo;
              if (s_.compare(i_, 2, "\\u") != 0) return Fail("lone surrogate");
              i_ += 2;
              if (!Hex4(&lo)) return false;
              if (lo < 0xDC00 || lo > 0xDFFF) return Fail("lone surrogate");
              v = 0x10000 + ((v - 0xD800) << 10) + (lo - 0xDC00);
            } else if (v >= 0xDC00 && v <= 0xDFFF) {
              return Fail("lone surrogate");
            }
            AppendUtf8(out, v);
            break;
          }
          default: return Fail("bad escape");
        }
        continue;
      }
      // A run of plain characters is copied in one piece.
      const size_t at = i_;
      while (i_ < s_.size()) {
        const unsigned char d = static_cast<unsigned char>(s_[i_]);
        if (d == '"' || d == '\\' || d < 0x20) break;
        if (d < 0x80) {
          ++i_;
          continue;
        }
        uint32_t cp;
        if (!NextUtf8(s_, &i_, &cp)) return Fail("text is not UTF-8");
      }
      out->append(s_, at, i_ - at);
    }
  }
  bool ArrayValue(JsonValue *out, int depth) {
    out->kind = JsonValue::Array;
    ++i_;
    Blanks();
    if (i_ < s_.size() && s_[i_] == ']') {
      ++i_;
      return true;
    }
    while (true) {
      JsonValue item;
      Blanks();
      if (!Value(&item, depth + 1)) return false;
      out->items.push_back(std::move(item));
      Blanks();
      if (i_ < s_.size() && s_[i_] == ',') {
        ++i_;
        continue;
      }
      if (i_ < s_.size() && s_[i_] == ']') {
        ++i_;
        return true;
      }
      return Fail("',' or ']' expected");
    }
  }
  bool ObjectValue(JsonValue *out, int depth) {
    out->kind = JsonValue::Object;
    ++i_;
    Blanks();
    if (i_ < s_.size() && s_[i_] == '}') {
      ++i_;
      return true;
    }
    while (true) {
      Blanks();
      if (i_ >= s_.size() || s_[i_] != '"') return Fail("member name expected");
      std::string name;
      if (!StringValue(&name)) return false;
      Blanks();
      if (i_ >= s_.size() || s_[i_] != ':') return Fail("':' expected");
      ++i_;
      Blanks();
      JsonValue v;
      if (!Value(&v, depth + 1)) return false;
      out->members.emplace_back(std::move(name), std::move(v));
      Blanks();
      if (i_ < s_.size() && s_[i_] == ',') {
        ++i_;
        continue;
      }
      if (i_ < s_.size() && s_[i_] == '}') {
        ++i_;
        return true;
      }
      return Fail("',' or '}' expected");
    }
  }
  const std::string &s_;
  size_t i_ = 0;
  std::string error_;
};

}  // namespace

bool ParseJson(const std::string &text, JsonValue *out, std::string *error) {
  *out = JsonValue();
  return Parser(text).Document(out, error);
}

void AppendJsonString(std::string *out, const std::string &s) {
  out->push_back('"');
  for (unsigned char c : s) {
    switch (c) {
      case '"': *out += "\\\""; break;
      case '\\': *out += "\\\\"; break;
      case '\n': *out += "\\n"; break;
      case '\r': *out += "\\r"; break;
      case '\t': *out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          *out += buf;
        } else {
          out->push_back(static_cast<char>(c));
        }
    }
  }
  out->push_back('"');
}
