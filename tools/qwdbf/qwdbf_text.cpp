#include "tools/qwdbf/qwdbf_text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Does not check cp, so a surrogate would be written as three bytes; callers have to rule those
// out first. Example: 0x20AC takes the three-byte branch and gives E2 82 AC.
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

// *i must be below s.size() on entry. On failure *i and *cp stay untouched, so the parser's error
// column points at the lead byte of the bad sequence.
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
    // The smallest code point that needs this length. C0 80 decodes to 0, which is below 0x80, and
    // is refused as overlong.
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
  // Tests the index of the last continuation byte, so the loop below cannot run past the end of a
  // sequence cut short.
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

// The value methods start with i_ on the first character of their token and on success leave it
// just past the last one. The text is held by reference and must outlive the parser; i_ is never
// rewound, so an instance serves for one document.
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
    // "1 2" is refused here: the value ends after the 1, the blank is skipped and the 2 is
    // reported at column 3.
    if (i_ != s_.size()) {
      *error = At("unexpected text after the value");
      return false;
    }
    return true;
  }

 private:
  // Columns count bytes from 1 over the whole text: a line break does not restart them, and a
  // two-byte character takes two.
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
    // compare() clamps to the end of the text, so a cut-off "tru" simply differs. What follows the
    // word is left to the caller: "truex" passes here and fails on the x.
    if (s_.compare(i_, n, word) != 0) return Fail("unknown word");
    i_ += n;
    return true;
  }
  bool Value(JsonValue *out, int depth) {
    // Bounds the recursion and with it the stack. The outermost value has depth 0, so a scalar
    // inside 64 arrays is still accepted and one inside 65 is not.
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
    // A leading zero ends the integer part, as JSON demands. In "012" the number is 0, and the
    // caller then fails on the 1.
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
    // The literal is kept beside the double so that digits a double cannot hold are not lost.
    out->text = s_.substr(start, i_ - start);
    out->number = std::strtod(out->text.c_str(), nullptr);
    return true;
  }
  // Hides the C library function of this name, which is undefined for negative char values such as
  // UTF-8 bytes may have.
  static bool isdigit(char c) { return c >= '0' && c <= '9'; }
  bool Hex4(uint32_t *v) {
    // Checked once for all four digits, so the loop can read without further tests. i_ stands just
    // after the 'u'.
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
      // Unsigned, since as a negative char a byte of a UTF-8 sequence would pass for a control
      // character below.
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
        // Called for its check and for moving i_; cp is dropped because the run is copied as raw
        // bytes.
        if (!NextUtf8(s_, &i_, &cp)) return Fail("text is not UTF-8");
      }
      out->append(s_, at, i_ - at);
    }
  }
  bool ArrayValue(JsonValue *out, int depth) {
    out->kind = JsonValue::Array;
    ++i_;
    Blanks();
    // An empty array is recognised only here, before the first item. After a comma a value must
    // follow, so "[1,]" fails in Value on the bracket.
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
      // Repeated names are all kept, in the order read; choosing among them is up to whoever
      // searches members.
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

namespace {

// Bytes a JSON string literal holds as they are: printable ASCII but the
// quote and the backslash.
struct PlainBytes {
  bool plain[256];
  PlainBytes() {
    for (int c = 0; c < 256; ++c) plain[c] = c >= 0x20 && c < 0x7F && c != '"' && c != '\\';
  }
};
const PlainBytes kPlain;

// Whether none of the eight bytes of x needs an escape or is past ASCII:
// the usual tests for a zero byte and for a byte below a bound, on all
// eight at once.
inline bool PlainWord(uint64_t x) {
  const uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
  // The high bit of a byte is set when subtracting 1 borrows and the byte had no high bit itself.
  // XOR with a repeated character turns a match into such a zero byte.
  const auto zeroByte = [&](uint64_t v) { return (v - ones) & ~v & highs; };
  // 0x0A - 0x20 wraps to 0xEA and is flagged, 0x41 - 0x20 = 0x21 is not. A borrow can wrongly flag
  // a higher byte, but only above one that is rightly flagged, so the zero or nonzero answer is
  // exact.
  const uint64_t below20 = (x - ones * 0x20) & ~x & highs;
  return (below20 | (x & highs) | zeroByte(x ^ (ones * '"')) | zeroByte(x ^ (ones * '\\')) |
          zeroByte(x ^ (ones * 0x7F))) == 0;
}

}  // namespace

size_t JsonPlainRun(const char *s, size_t n) {
  size_t i = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time.  Taken as signed, every byte from 0x80 on is
  // below 0x20 along with the control characters; above 0x7E is DEL.
  const __m128i space = _mm_set1_epi8(0x20), tilde = _mm_set1_epi8(0x7E);
  const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\');
  // Only whole blocks inside n are loaded; the shorter loops below take the rest.
  while (i + 16 <= n) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
    const __m128i special =
        _mm_or_si128(_mm_or_si128(_mm_cmplt_epi8(x, space), _mm_cmpgt_epi8(x, tilde)),
                     _mm_or_si128(_mm_cmpeq_epi8(x, quote), _mm_cmpeq_epi8(x, backslash)));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(special));
    // Bit k of the mask belongs to byte k, so the lowest set bit is the first special byte: mask
    // 0x0008 gives i + 3. The zero test must come first, as __builtin_ctz(0) is undefined.
    if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(mask));
    i += 16;
  }
#endif
  while (i + 8 <= n) {
    uint64_t x;
    std::memcpy(&x, s + i, 8);
    // PlainWord tells that a special byte is present, not where, so the byte loop below finds its
    // place.
    if (!PlainWord(x)) break;
    i += 8;
  }
  while (i < n && kPlain.plain[static_cast<unsigned char>(s[i])]) ++i;
  return i;
}

size_t UnpaddedLength(const char *s, size_t n) {
  // A blank (0x20) or a NUL is a byte with no bit but 0x20 set.
  while (n >= 8) {
    uint64_t x;
    std::memcpy(&x, s + n - 8, 8);
    // The word holds some other byte, so the byte loop finishes. For "ABC" padded with blanks to
    // 20, n goes 20, 12, 4 and then 3.
    if ((x & 0xDFDFDFDFDFDFDFDFULL) != 0) break;
    n -= 8;
  }
  while (n > 0 && (static_cast<unsigned char>(s[n - 1]) & 0xDF) == 0) --n;
  return n;
}

void AppendJsonEscape(std::string *out, unsigned char c) {
  switch (c) {
    case '"': out->append("\\\"", 2); return;
    case '\\': out->append("\\\\", 2); return;
    case '\n': out->append("\\n", 2); return;
    case '\r': out->append("\\r", 2); return;
    case '\t': out->append("\\t", 2); return;
  }
  if (c < 0x20 || c == 0x7F) {
    static const char kHex[] = "0123456789abcdef";
    const char u[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
    out->append(u, 6);
  } else {
    out->push_back(static_cast<char>(c));
  }
}

void AppendJsonString(std::string *out, const char *s, size_t n) {
  out->push_back('"');
  size_t i = 0;
  while (i < n) {
    // May be zero, as between the bytes of a multi-byte character. The loop still advances,
    // because one byte is consumed after the run.
    const size_t run = JsonPlainRun(s + i, n - i);
    out->append(s + i, run);
    i += run;
    if (i == n) break;
    // Bytes of UTF-8 sequences go as they are; the rest is escaped.
    const unsigned char c = static_cast<unsigned char>(s[i++]);
    if (c >= 0x80)
      out->push_back(static_cast<char>(c));
    else
      AppendJsonEscape(out, c);
  }
  out->push_back('"');
}

void AppendJsonString(std::string *out, const std::string &s) {
  AppendJsonString(out, s.data(), s.size());
}

// Works on the digits as text, so nothing is rounded through a double. "  -007.50" has integer
// digits "007" and fraction "50", which are trimmed to "7" and "5" and written as -7.5.
void AppendJsonNumber(std::string *out, const char *s, size_t n) {
  size_t b = 0, e = n;
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  size_t i = b;
  bool negative = false;
  if (i < e && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  const size_t digits = i;
  while (i < e && s[i] >= '0' && s[i] <= '9') ++i;
  // Without a point the fraction stays an empty range, which the tests below rely on.
  size_t digitsEnd = i, fraction = i, fractionEnd = i;
  if (i < e && s[i] == '.') {
    fraction = ++i;
    while (i < e && s[i] >= '0' && s[i] <= '9') ++i;
    fractionEnd = i;
  }
  // Any leftover character, as in "1E5" or "12 3", makes the field null, and so does a lone sign
  // or point. One side of the point may be empty: "5." gives 5 and ".5" gives 0.5.
  if (b == e || i != e || (digitsEnd == digits && fractionEnd == fraction)) {
    out->append("null", 4);
    return;
  }
  size_t lead = digits;
  while (lead < digitsEnd && s[lead] == '0') ++lead;
  while (fractionEnd > fraction && s[fractionEnd - 1] == '0') --fractionEnd;
  // Decided before the sign is written, so "-0.00" comes out as 0.
  if (lead == digitsEnd && fractionEnd == fraction) {
    out->push_back('0');
    return;
  }
  if (negative) out->push_back('-');
  if (lead == digitsEnd)
    out->push_back('0');
  else
    out->append(s + lead, digitsEnd - lead);
  if (fractionEnd > fraction) {
    out->push_back('.');
    out->append(s + fraction, fractionEnd - fraction);
  }
}
