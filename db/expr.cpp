// Compiler and evaluator of the dBASE expression language (see expr.h).
//
// The text is parsed by recursive descent into a typed tree.  Chains of +,
// .AND. and .OR. become one node with many children, so long generated
// expressions stay shallow; nodes whose children are all constants are
// folded.  Every node owns a scratch buffer for its string result, reused
// from record to record, so evaluation allocates nothing once the buffers
// have grown.
#include "db/expr.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "db/engine.h"
#include "db/name_compare.h"

namespace {

// Nest counts this in ParseOr, ParseNot and ParseUnary, the places where the parser can re-enter
// itself, so a text of thousands of opening parentheses ends in an error instead of exhausting the
// stack.
constexpr int kMaxNesting = 200;    // parser recursion (parentheses, unary, calls)
// Needed beside kMaxNesting because loops deepen the tree without recursion: in L = L = L = ...
// each pass of ParseCompare puts the former result under a new node. Evaluation, CollectFields and
// the destruction of the tree all recurse to this depth.
constexpr int kMaxTreeDepth = 200;  // depth of the compiled tree

// The letter cases UPPER and LOWER use when the schema names none.
const CaseMap &DefaultCases() {
  return CaseMapOf(&Windows1252());
}

// ---------------------------------------------------------------- tree

enum class Op {
  // The type of a node decides which of Evaluator's Num, Bool and Str may be asked for it. A new
  // operation needs a case in the function of its type, as the default there yields 0, false or an
  // empty string without an error.
  Const,
  FieldChar,     // C and D fields: stored bytes
  FieldNum,      // N and F fields
  FieldMemo,     // M fields, through the memo cache
  FieldLogical,  // L fields
  Concat,        // string + string + ...
  ConcatMove,    // string - string
  Sum,           // number +/- number ...
  Neg,
  CmpNum,
  CmpStr,
  CmpBool,
  Contains,       // a $ b
  ContainsUpper,  // constant $ UPPER(x): searched without copying x
  And,
  Or,
  Not,
  Upper,
  Lower,
  RTrim,
  LTrim,
  AllTrim,
  Str,
  Val,
  Len,
  Substr,
  Left,
  Right,
  Iif,
};

// Exact is the == operator. It differs from Eq for strings alone: ParseCompare turns it into Eq
// for numbers and logical values.
enum class Cmp { Eq, Exact, Ne, Lt, Le, Gt, Ge };

// One node of the compiled tree. Evaluation writes into buf, so a tree cannot be evaluated by two
// threads at once, and a string a node returned may change when that node is evaluated again.
struct Node {
  Op op = Op::Const;
  ExprType type = ExprType::Logical;
  std::vector<std::unique_ptr<Node>> kids;
  // Runs parallel to kids: A - B + C has the signs +1, -1, +1. Whoever adds a child to a Sum must
  // add its sign too, as Num indexes both lists alike.
  std::vector<signed char> signs;  // Sum: +1 / -1 per child
  Cmp cmp = Cmp::Eq;
  // The meaning depends on op, so code that walks the tree must test op before it takes this for a
  // field index.
  int field = -1;  // field index; memo cache slot (FieldMemo); anchor (ContainsUpper)
  int depth = 1;
  // Constant value (Op::Const), or the folded needle of ContainsUpper.
  double num = 0;
  bool logical = false;
  std::string text;
  // Settled once at compile time: the output of UPPER holds no byte that the case table would
  // still change, so such a needle cannot match and the record need not be read at all.
  bool needleImpossible = false;  // ContainsUpper: needle has lower-case letters
  std::string buf;                // scratch for string results
};

using NodePtr = std::unique_ptr<Node>;

// The memo text of one field for one record. The value counts as current while generation equals
// that of the running evaluation. Expr raises its counter before each evaluation, so the 0 here
// means not read yet.
struct MemoSlot {
  int field;
  uint64_t generation = 0;
  std::string_view value;
};

// ---------------------------------------------------------------- evaluation

// STR(field, width, 0) of a numeric field whose stored text is a whole
// number in plain digits: blanks, an optional minus sign, then digits to the
// end without a leading zero (at most 15, so the value is exact).  Writes
// the result and returns true then; false for any other text, which takes
// the general way.
bool PlainIntegerStr(std::string_view bytes, int width, std::string *out) {
  size_t i = 0;
  while (i < bytes.size() && bytes[i] == ' ') ++i;
  const bool minus = i < bytes.size() && bytes[i] == '-';
  const size_t from = minus ? i + 1 : i;
  const size_t digits = bytes.size() - from;
  if (digits == 0 || digits > 15) return false;
  for (size_t k = from; k < bytes.size(); ++k)
    if (bytes[k] < '0' || bytes[k] > '9') return false;
  // "007" must print as 7 and "-0" as 0, so neither may be copied as it stands. A single "0"
  // passes.
  if (bytes[from] == '0' && (digits > 1 || minus)) return false;
  const size_t length = digits + (minus ? 1 : 0);
  if (length > static_cast<size_t>(width)) return false;
  out->assign(static_cast<size_t>(width) - length, ' ');
  out->append(bytes.data() + (minus ? i : from), length);
  return true;
}

// Stands in for a record while Fold evaluates constants. Its answers do not reach a result,
// because Fold takes nodes whose children are all constants and which therefore read no field.
class NullRecord : public ExprRecord {
 public:
  std::string_view FieldBytes(int) override { return {}; }
  double FieldNumber(int) override { return 0; }
  std::string_view FieldMemo(int) override { return {}; }
};

// Length of s without its trailing blanks.
size_t TrimmedLength(std::string_view s) {
  size_t n = s.size();
  const char *p = s.data();
  constexpr uint64_t kBlanks = 0x2020202020202020ULL;
  while (n >= 8) {
    uint64_t w;
    std::memcpy(&w, p + n - 8, 8);
    if (w != kBlanks) break;
    n -= 8;
  }
  while (n > 0 && p[n - 1] == ' ') --n;
  return n;
}

// The comparison of =, <> and the order operators: the right side decides how many bytes count.
// "ABC" = "AB" is true, "AB" = "ABC" is false, and an empty right side equals everything. The
// result is therefore not symmetric, so the operands must not be swapped, and it is no ordering to
// sort by.
int CompareStr(std::string_view l, std::string_view r) {
  size_t n = std::min(l.size(), r.size());
  int c = n ? std::memcmp(l.data(), r.data(), n) : 0;
  if (c != 0) return c < 0 ? -1 : 1;
  if (l.size() >= r.size()) return 0;
  return -1;
}

// The comparison of ==: the lengths must agree as well, and trailing blanks count, so "AB " ==
// "AB" is false. When one string begins the other, the shorter one is the lesser.
int CompareExact(std::string_view l, std::string_view r) {
  size_t n = std::min(l.size(), r.size());
  int c = n ? std::memcmp(l.data(), r.data(), n) : 0;
  if (c != 0) return c < 0 ? -1 : 1;
  if (l.size() == r.size()) return 0;
  return l.size() < r.size() ? -1 : 1;
}

// Turns a three-way result (negative, zero, positive) into the answer of the operator. Eq and
// Exact are alike here since their difference was already made when c was computed.
bool CmpResult(Cmp cmp, int c) {
  switch (cmp) {
    case Cmp::Eq:
    case Cmp::Exact: return c == 0;
    case Cmp::Ne: return c != 0;
    case Cmp::Lt: return c < 0;
    case Cmp::Le: return c <= 0;
    case Cmp::Gt: return c > 0;
    case Cmp::Ge: return c >= 0;
  }
  return false;
}

// An empty needle is found in any text, an empty one included. ContainsFolded keeps the same rule,
// so both forms of $ agree.
bool Contains(std::string_view needle, std::string_view hay) {
  if (needle.empty()) return true;
  return hay.find(needle) != std::string_view::npos;
}

// How common a byte is in English text, roughly (letters by their usual
// frequency, blanks most common); the search anchors on the rarest byte of
// the needle, so fewer candidate positions need checking.
int Commonness(const CaseMap &cases, unsigned char c) {
  static const short kLetters[26] = {// A    B    C    D     E    F    G    H    I    J   K   L    M
                                     800, 129, 280, 430, 1000, 223, 202, 610, 700, 15, 77, 400, 240,
                                     // N    O    P   Q    R    S    T    U    V    W   X    Y   Z
                                     690, 750, 193, 10, 600, 630, 900, 276, 98, 236, 15, 197, 7};
  unsigned char u = cases.upper[c];
  if (u >= 'A' && u <= 'Z') return kLetters[u - 'A'];
  if (c == ' ') return 1800;
  if (c >= '0' && c <= '9') return 100;
  return 50;
}

// Gives the offset of the rarest byte; among equals the first wins. In "BOX 7" the scores are 129,
// 750, 15, 1800 and 100, so the X at offset 2 is the anchor. An empty needle gives 0, which
// ContainsFolded does not use, as it returns before looking at the anchor.
size_t AnchorOf(const CaseMap &cases, std::string_view needle) {
  size_t best = 0;
  for (size_t i = 1; i < needle.size(); ++i)
    if (Commonness(cases, static_cast<unsigned char>(needle[i])) <
        Commonness(cases, static_cast<unsigned char>(needle[best])))
      best = i;
  return best;
}

// Is the upper-case needle in UPPER(hay)?  The anchor byte of the needle has
// at most two forms in hay (itself and its lower-case letter); both are found
// with memchr, the whole needle then compared through the case table.
// (Cutting the blank padding of a field off first, or a hand-written SSE2
// scan, measured slower than the C library's vectorised memchr.)
bool ContainsFolded(const CaseMap &cases, std::string_view needle, size_t anchor, std::string_view hay) {
  if (needle.empty()) return true;
  const size_t m = needle.size();
  // Must come before end is computed, where hay.size() - m would wrap around for a needle longer
  // than the text.
  if (hay.size() < m) return false;
  const unsigned char *up = cases.upper;
  const unsigned char *h = reinterpret_cast<const unsigned char *>(hay.data());
  const unsigned char *nd = reinterpret_cast<const unsigned char *>(needle.data());
  const unsigned char c1 = nd[anchor];
  const unsigned char c2 = cases.lower[c1];
  // The anchor byte of a match lies in [h + anchor, end).
  const unsigned char *end = h + (hay.size() - m + 1) + anchor;
  auto find = [end](const unsigned char *from, unsigned char c) -> const unsigned char * {
    if (from >= end) return nullptr;
    return static_cast<const unsigned char *>(std::memchr(from, c, end - from));
  };
  const unsigned char *p1 = find(h + anchor, c1);
  // A byte without a separate lower-case form needs one search only; a second one would find the
  // same places again.
  const unsigned char *p2 = c2 != c1 ? find(h + anchor, c2) : nullptr;
  while (p1 || p2) {
    const unsigned char *p;
    bool first;
    // Candidates of both forms are taken in order of position. Only the form just used is searched
    // further, so the pending hit of the other one is kept and no stretch is scanned twice for the
    // same byte.
    if (p1 && (!p2 || p1 < p2)) {
      p = p1;
      first = true;
    } else {
      p = p2;
      first = false;
    }
    const unsigned char *start = p - anchor;
    size_t j = 0;
    while (j < m && up[start[j]] == nd[j]) ++j;
    if (j == m) return true;
    if (first)
      p1 = find(p + 1, c1);
    else
      p2 = find(p + 1, c2);
  }
  return false;
}

// The powers up to 1e22 are exactly representable as doubles, so dividing or multiplying by a
// table entry adds a single rounding. Beyond the table std::pow serves.
double Pow10(int n) {
  static const double kTable[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                  1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  if (n >= 0 && n <= 22) return kTable[n];
  return std::pow(10.0, n);
}

// The bounds are tested on the double, because converting a double outside the range of int is
// undefined. The fraction is cut off: 3.9 becomes 3. NaN gives lo.
int ClampInt(double v, int lo, int hi) {
  if (!(v >= lo)) return lo;  // also NaN
  if (v > hi) return hi;
  return static_cast<int>(v);
}

// Walks the tree for one record, with Num, Bool and Str calling each other where an operand has
// another type. It is made anew for each evaluation and holds references only; what lasts between
// records is in the nodes' buffers and the memo slots.
class Evaluator {
 public:
  Evaluator(const CaseMap &cases, ExprRecord &rec, std::vector<MemoSlot> &memos, uint64_t generation)
      : cases_(cases), rec_(rec), memos_(memos), generation_(generation) {}

  double Num(Node &n) {
    switch (n.op) {
      case Op::Const: return n.num;
      case Op::FieldNum: return rec_.FieldNumber(n.field);
      case Op::Sum: {
        double s = 0;
        for (size_t i = 0; i < n.kids.size(); ++i) {
          double v = Num(*n.kids[i]);
          s = n.signs[i] > 0 ? s + v : s - v;
        }
        return s;
      }
      case Op::Neg: return -Num(*n.kids[0]);
      // The number at the start of the string counts and what follows is ignored: VAL("12AB") is
      // 12, and a string without a leading number gives 0.
      case Op::Val: return ExprParseNumber(Str(*n.kids[0]));
      // Counts bytes as they come, so the padding of a character field is included unless the
      // expression trims it.
      case Op::Len: return static_cast<double>(Str(*n.kids[0]).size());
      // Only the chosen branch is evaluated, here and in the IIF cases of Bool and Str, so a memo
      // in the other branch is not fetched by it.
      case Op::Iif: return Bool(*n.kids[0]) ? Num(*n.kids[1]) : Num(*n.kids[2]);
      default: return 0;
    }
  }

  bool Bool(Node &n) {
    switch (n.op) {
      case Op::Const: return n.logical;
      case Op::FieldLogical: {
        std::string_view b = rec_.FieldBytes(n.field);
        return !b.empty() && (b[0] == 'T' || b[0] == 't' || b[0] == 'Y' || b[0] == 'y');
      }
      case Op::CmpNum: {
        double l = Num(*n.kids[0]), r = Num(*n.kids[1]);
        // NaN is neither less nor greater than anything, so the three-way test below would call it
        // equal. It is made unequal to all numbers instead, itself included.
        if (std::isnan(l) || std::isnan(r)) return n.cmp == Cmp::Ne;  // e.g. huge - huge
        int c = l < r ? -1 : (l > r ? 1 : 0);
        return CmpResult(n.cmp, c);
      }
      case Op::CmpStr: {
        std::string_view l = Str(*n.kids[0]);
        std::string_view r = Str(*n.kids[1]);
        int c = n.cmp == Cmp::Exact ? CompareExact(l, r) : CompareStr(l, r);
        return CmpResult(n.cmp, c);
      }
      case Op::CmpBool: {
        bool l = Bool(*n.kids[0]), r = Bool(*n.kids[1]);
        // ParseCompare lets only Eq and Ne through for logical values, so everything that is not
        // Ne is a test for equality.
        return n.cmp == Cmp::Ne ? l != r : l == r;
      }
      case Op::Contains: {
        std::string_view l = Str(*n.kids[0]);
        std::string_view r = Str(*n.kids[1]);
        return Contains(l, r);
      }
      case Op::ContainsUpper:
        if (n.needleImpossible) return false;
        // The child is the argument of the former UPPER, not UPPER itself: the case table is
        // applied during the search, and no upper-case copy of a long memo is made.
        return ContainsFolded(cases_, n.text, static_cast<size_t>(n.field), Str(*n.kids[0]));
      case Op::And:
        // Stops at the first false operand. Operands further right are then not evaluated, so a
        // cheap field test written before a memo search spares reading the memo for records that
        // fail it.
        for (auto &k : n.kids)
          if (!Bool(*k)) return false;
        return true;
      case Op::Or:
        for (auto &k : n.kids)
          if (Bool(*k)) return true;
        return false;
      case Op::Not: return !Bool(*n.kids[0]);
      case Op::Iif: return Bool(*n.kids[0]) ? Bool(*n.kids[1]) : Bool(*n.kids[2]);
      default: return false;
    }
  }

  // The view returned points into a constant, a node's buffer, a memo slot or storage of the
  // record. It holds until the same node is evaluated again or the record behind it changes; a
  // caller that keeps the text must copy it.
  std::string_view Str(Node &n) {
    switch (n.op) {
      case Op::Const: return n.text;
      case Op::FieldChar: return rec_.FieldBytes(n.field);
      case Op::FieldMemo: {
        // n.field is a slot number here; the index of the field is in the slot. All mentions of
        // one memo field share the slot, so the memo is fetched at most once per evaluation.
        MemoSlot &slot = memos_[n.field];
        if (slot.generation != generation_) {
          slot.value = rec_.FieldMemo(slot.field);
          slot.generation = generation_;
        }
        return slot.value;
      }
      case Op::Concat: {
        // clear keeps the capacity, so after the longest result so far no further allocation is
        // needed. Appending from the children is possible because their strings live in buffers
        // other than this one.
        n.buf.clear();
        for (auto &k : n.kids) {
          std::string_view v = Str(*k);
          n.buf.append(v.data(), v.size());
        }
        return n.buf;
      }
      case Op::ConcatMove: {
        std::string_view l = Str(*n.kids[0]);
        std::string_view r = Str(*n.kids[1]);
        // The trailing blanks of the left string move to the end, and the total length stays the
        // same: "AB  " - "CD" gives "ABCD  ".
        size_t keep = TrimmedLength(l);
        n.buf.assign(l.data(), keep);
        n.buf.append(r.data(), r.size());
        n.buf.append(l.size() - keep, ' ');
        return n.buf;
      }
      case Op::Upper:
      case Op::Lower: {
        std::string_view v = Str(*n.kids[0]);
        const unsigned char *table = n.op == Op::Upper ? cases_.upper : cases_.lower;
        n.buf.resize(v.size());
        for (size_t i = 0; i < v.size(); ++i)
          n.buf[i] = static_cast<char>(table[static_cast<unsigned char>(v[i])]);
        return n.buf;
      }
      case Op::RTrim: {
        std::string_view v = Str(*n.kids[0]);
        return v.substr(0, TrimmedLength(v));
      }
      case Op::LTrim: {
        std::string_view v = Str(*n.kids[0]);
        size_t i = 0;
        while (i < v.size() && v[i] == ' ') ++i;
        return v.substr(i);
      }
      case Op::AllTrim: {
        std::string_view v = Str(*n.kids[0]);
        v = v.substr(0, TrimmedLength(v));
        size_t i = 0;
        while (i < v.size() && v[i] == ' ') ++i;
        return v.substr(i);
      }
      case Op::Str: {
        // Without further arguments the result is 10 wide with no decimals. Out-of-range arguments
        // are drawn to the nearest bound, not refused. AddKeyPieces repeats these bounds and
        // defaults and must be changed together with them.
        int width = n.kids.size() > 1 ? ClampInt(Num(*n.kids[1]), 1, 255) : 10;
        int dec = n.kids.size() > 2 ? ClampInt(Num(*n.kids[2]), 0, 18) : 0;
        // A whole number stored as plain digits (the usual N field of a
        // sort key such as STR(NUMB, 10, 0)) is its own text: it is padded,
        // not parsed and formatted again.
        if (dec == 0 && n.kids[0]->op == Op::FieldNum &&
            PlainIntegerStr(rec_.FieldBytes(n.kids[0]->field), width, &n.buf))
          return n.buf;
        double v = Num(*n.kids[0]);
        ExprFormatStr(v, width, dec, &n.buf);
        return n.buf;
      }
      case Op::Substr: {
        std::string_view v = Str(*n.kids[0]);
        double start = Num(*n.kids[1]);
        // Positions count from 1, and a start below 1 is taken as 1. SUBSTR("ABCDE", 2, 3) has
        // from = 1, leaves "BCDE" and cuts it to "BCD". A start behind the end gives an empty
        // string, tested before substr, which would throw.
        size_t from = static_cast<size_t>(ClampInt(start, 1, 0x7fffffff)) - 1;
        if (from >= v.size()) return {};
        v = v.substr(from);
        if (n.kids.size() > 2) v = v.substr(0, ClampInt(Num(*n.kids[2]), 0, 0x7fffffff));
        return v;
      }
      case Op::Left: {
        std::string_view v = Str(*n.kids[0]);
        return v.substr(0, ClampInt(Num(*n.kids[1]), 0, 0x7fffffff));
      }
      case Op::Right: {
        std::string_view v = Str(*n.kids[0]);
        size_t k = static_cast<size_t>(ClampInt(Num(*n.kids[1]), 0, 0x7fffffff));
        // A count of the whole length or more gives the whole string; without this test v.size() -
        // k would wrap around.
        return k >= v.size() ? v : v.substr(v.size() - k);
      }
      case Op::Iif: return Bool(*n.kids[0]) ? Str(*n.kids[1]) : Str(*n.kids[2]);
      default: return {};
    }
  }

 private:
  const CaseMap &cases_;
  ExprRecord &rec_;
  std::vector<MemoSlot> &memos_;
  uint64_t generation_;
};

// ---------------------------------------------------------------- lexer

enum class Tok {
  End,
  Ident,
  String,
  Number,
  LParen,
  RParen,
  Comma,
  Plus,
  Minus,
  Dollar,
  Eq,
  EqEq,
  Ne,
  Lt,
  Le,
  Gt,
  Ge,
  And,
  Or,
  Not,
  True,
  False,
};

// The text is a view into the expression being parsed, without the quotes in the case of a string.
// It costs no copy, and a view taken from it stays good after Next has moved on.
struct Token {
  Tok kind = Tok::End;
  std::string_view text;  // identifier, literal contents, number text
  size_t pos = 0;
};

// Compares ASCII ranges directly, so names do not depend on the locale of the C library.
bool IsIdentStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsIdentChar(char c) {
  return IsIdentStart(c) || (c >= '0' && c <= '9');
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

struct CompileError {
  int code;
  std::string message;
};

// ---------------------------------------------------------------- parser

class Parser {
 public:
  // The parser enters the memo fields it meets directly into the caller's list, whose positions
  // the nodes then store. The list must therefore go with the tree it was filled for.
  Parser(std::string_view text, const ExprSchema &schema, std::vector<MemoSlot> &memos)
      : text_(text), schema_(schema), cases_(schema.Cases()), memos_(memos) {}

  // ParseOr stops at the first token it cannot use, so anything left over is an error; a stray
  // closing parenthesis gets a message of its own. After a failure the returned node is a remnant,
  // and failed() must be asked before it is used.
  NodePtr ParseAll() {
    Next();
    if (tok_.kind == Tok::End) Fail(e4expr, "empty expression");
    NodePtr n = ParseOr();
    if (tok_.kind == Tok::RParen) Fail(e4expr, "unbalanced ')'");
    if (tok_.kind != Tok::End) Fail(e4expr, "unexpected text");
    return n;
  }

  bool failed() const { return failed_; }
  const CompileError &error() const { return error_; }
  bool usesMemo() const { return usesMemo_; }

 private:
  // Errors unwind through a flag rather than exceptions: the first failure is
  // kept and every caller returns a placeholder until the top.
  // The error is placed at the current token.
  void Fail(int code, std::string message) { FailAt(tok_.pos, code, std::move(message)); }

  // The error is placed at pos, the offset of the token it is about (an
  // operator, a name); at the end when the text ended first.
  void FailAt(size_t pos, int code, std::string message) {
    // Later errors mostly follow from the first one, for example a type complaint about a
    // placeholder, so they are dropped. This lets callers check the types of their operands
    // without asking first whether something failed.
    if (failed_) return;
    failed_ = true;
    error_.code = code;
    error_.message = std::move(message) + (pos >= text_.size() ? std::string(" at the end")
                                                               : " at position " + std::to_string(pos + 1));
    // Setting the token to End and moving to the end of the text makes the loops of the parse
    // functions stop and ParsePrimary return placeholders, which unwinds the recursion.
    tok_.kind = Tok::End;
    pos_ = text_.size();
  }

  // Gives callers a real node after a failure, so they can read its type without a null check.
  NodePtr Placeholder(ExprType type) {
    auto n = std::make_unique<Node>();
    n->op = Op::Const;
    n->type = type;
    return n;
  }

  // Reads the next token into tok_, whose pos is set before anything can fail, as Fail places its
  // message there. At the end of the text it keeps giving End, however often it is called.
  void Next() {
    if (failed_) {
      tok_.kind = Tok::End;
      return;
    }
    while (pos_ < text_.size() &&
           (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\r' || text_[pos_] == '\n'))
      ++pos_;
    tok_.pos = pos_;
    tok_.text = {};
    if (pos_ >= text_.size()) {
      tok_.kind = Tok::End;
      return;
    }
    char c = text_[pos_];
    auto one = [this](Tok k, size_t len) {
      tok_.kind = k;
      pos_ += len;
    };
    char c1 = pos_ + 1 < text_.size() ? text_[pos_ + 1] : '\0';
    if (IsIdentStart(c)) {
      size_t start = pos_;
      while (pos_ < text_.size() && IsIdentChar(text_[pos_])) ++pos_;
      tok_.kind = Tok::Ident;
      tok_.text = text_.substr(start, pos_ - start);
      return;
    }
    // A point belongs to a number only when a digit follows. So ".5" is a number, while in
    // "1.AND." the number ends at 1 and the point starts the operator. Signs are left to
    // ParseUnary, and exponents are not known.
    if (IsDigit(c) || (c == '.' && IsDigit(c1))) {
      size_t start = pos_;
      while (pos_ < text_.size() && IsDigit(text_[pos_])) ++pos_;
      if (pos_ < text_.size() && text_[pos_] == '.' && pos_ + 1 < text_.size() && IsDigit(text_[pos_ + 1])) {
        ++pos_;
        while (pos_ < text_.size() && IsDigit(text_[pos_])) ++pos_;
      }
      tok_.kind = Tok::Number;
      tok_.text = text_.substr(start, pos_ - start);
      return;
    }
    switch (c) {
      case '\'':
      case '"': {
        // The string runs to the next quote of the same kind; there is no escape. A text with one
        // kind of quote in it has to be written between quotes of the other kind.
        size_t close = text_.find(c, pos_ + 1);
        if (close == std::string_view::npos) {
          Fail(e4expr, "unterminated string");
          return;
        }
        tok_.kind = Tok::String;
        tok_.text = text_.substr(pos_ + 1, close - pos_ - 1);
        pos_ = close + 1;
        return;
      }
      case '(': one(Tok::LParen, 1); return;
      case ')': one(Tok::RParen, 1); return;
      case ',': one(Tok::Comma, 1); return;
      case '+': one(Tok::Plus, 1); return;
      case '-': one(Tok::Minus, 1); return;
      case '$': one(Tok::Dollar, 1); return;
      case '#': one(Tok::Ne, 1); return;
      case '!':
        if (c1 == '=')
          one(Tok::Ne, 2);
        else
          one(Tok::Not, 1);  // != as people type it
        return;
      case '=':
        if (c1 == '=')
          one(Tok::EqEq, 2);
        else
          one(Tok::Eq, 1);
        return;
      case '<':
        if (c1 == '>')
          one(Tok::Ne, 2);
        else if (c1 == '=')
          one(Tok::Le, 2);
        else
          one(Tok::Lt, 1);
        return;
      case '>':
        if (c1 == '=')
          one(Tok::Ge, 2);
        else
          one(Tok::Gt, 1);
        return;
      case '.': {
        // Takes a run of letters and underscores which must be closed by a second point, so ".AND"
        // alone is refused. Case does not matter; .Y. and .N. are taken as .T. and .F.
        size_t end = pos_ + 1;
        while (end < text_.size() && IsIdentStart(text_[end])) ++end;
        if (end < text_.size() && text_[end] == '.') {
          std::string_view word = text_.substr(pos_ + 1, end - pos_ - 1);
          Tok k = Tok::End;
          if (SameNameNoCase(word, "AND"))
            k = Tok::And;
          else if (SameNameNoCase(word, "OR"))
            k = Tok::Or;
          else if (SameNameNoCase(word, "NOT"))
            k = Tok::Not;
          else if (SameNameNoCase(word, "T") || SameNameNoCase(word, "Y"))
            k = Tok::True;
          else if (SameNameNoCase(word, "F") || SameNameNoCase(word, "N"))
            k = Tok::False;
          if (k != Tok::End) {
            tok_.kind = k;
            pos_ = end + 1;
            return;
          }
        }
        Fail(e4expr, "unknown operator");
        return;
      }
      default: Fail(e4expr, "unexpected character"); return;
    }
  }

  // Sets the depth of a freshly built node and refuses trees that are too deep.
  NodePtr Finish(NodePtr n) {
    int d = 0;
    for (auto &k : n->kids) d = std::max(d, k->depth);
    n->depth = d + 1;
    if (n->depth > kMaxTreeDepth) {
      Fail(e4expr, "expression nested too deeply");
      return Placeholder(n->type);
    }
    return Fold(std::move(n));
  }

  // Replaces a node whose children are all constants by its value.
  NodePtr Fold(NodePtr n) {
    if (n->kids.empty() || failed_) return n;
    // A single child that is not constant keeps the whole node: the chain 1 + 2 + N stays a Sum of
    // three children.
    for (auto &k : n->kids)
      if (k->op != Op::Const) return n;
    NullRecord none;
    std::vector<MemoSlot> noMemos;
    Evaluator ev(cases_, none, noMemos, 1);
    auto c = std::make_unique<Node>();
    c->op = Op::Const;
    c->type = n->type;
    switch (n->type) {
      case ExprType::Number: c->num = ev.Num(*n); break;
      case ExprType::Logical: c->logical = ev.Bool(*n); break;
      case ExprType::Char: {
        std::string_view v = ev.Str(*n);
        // Copied while n still exists, because v may point into the buffer of n or the text of one
        // of its children, which go away when this function returns.
        c->text.assign(v.data(), v.size());
        break;
      }
    }
    return c;
  }

  NodePtr Make(Op op, ExprType type) {
    auto n = std::make_unique<Node>();
    n->op = op;
    n->type = type;
    return n;
  }

  // Counts the recursion for as long as the calling parse function runs; the destructor takes the
  // count back on every return path. Going over the limit needs no special exit, since Fail ends
  // the token stream.
  struct Nest {
    Parser &p;
    explicit Nest(Parser &parser) : p(parser) {
      if (++p.nesting_ > kMaxNesting) p.Fail(e4expr, "expression nested too deeply");
    }
    ~Nest() { --p.nesting_; }
  };

  // Lowest level of precedence. Each parse function calls the next tighter one: .OR., .AND.,
  // .NOT., comparisons, + and -, signs, operands. Parentheses and function arguments start here
  // again. An operand without the operator is passed through, with no node made for it.
  NodePtr ParseOr() {
    Nest guard(*this);
    NodePtr left = ParseAnd();
    if (tok_.kind != Tok::Or) return left;
    const size_t at = tok_.pos;
    NodePtr n = Make(Op::Or, ExprType::Logical);
    n->kids.push_back(std::move(left));
    while (tok_.kind == Tok::Or && !failed_) {
      Next();
      n->kids.push_back(ParseAnd());
    }
    // The types are checked after the whole chain is read, so an operand's own error is reported
    // rather than this one. The message points at the first .OR. of the chain.
    for (auto &k : n->kids)
      if (k->type != ExprType::Logical) FailAt(at, e4type, ".OR. needs logical operands");
    return Finish(std::move(n));
  }

  NodePtr ParseAnd() {
    NodePtr left = ParseNot();
    if (tok_.kind != Tok::And) return left;
    const size_t at = tok_.pos;
    NodePtr n = Make(Op::And, ExprType::Logical);
    n->kids.push_back(std::move(left));
    while (tok_.kind == Tok::And && !failed_) {
      Next();
      n->kids.push_back(ParseNot());
    }
    for (auto &k : n->kids)
      if (k->type != ExprType::Logical) FailAt(at, e4type, ".AND. needs logical operands");
    return Finish(std::move(n));
  }

  // Binds looser than a comparison, so .NOT. A = B means .NOT. (A = B). The recursion allows
  // several in a row.
  NodePtr ParseNot() {
    if (tok_.kind != Tok::Not) return ParseCompare();
    Nest guard(*this);
    const size_t at = tok_.pos;
    Next();
    NodePtr operand = ParseNot();
    if (operand->type != ExprType::Logical) FailAt(at, e4type, ".NOT. needs a logical operand");
    NodePtr n = Make(Op::Not, ExprType::Logical);
    n->kids.push_back(std::move(operand));
    return Finish(std::move(n));
  }

  static bool IsCompareToken(Tok k) {
    return k == Tok::Eq || k == Tok::EqEq || k == Tok::Ne || k == Tok::Lt || k == Tok::Le || k == Tok::Gt ||
           k == Tok::Ge || k == Tok::Dollar;
  }

  NodePtr ParseCompare() {
    NodePtr left = ParseAdd();
    // Comparisons group from the left: A = B = C compares the logical result of A = B with C,
    // which fails with a type error unless C is logical.
    while (IsCompareToken(tok_.kind) && !failed_) {
      Tok k = tok_.kind;
      const size_t at = tok_.pos;
      Next();
      NodePtr right = ParseAdd();
      if (failed_) return left;
      if (k == Tok::Dollar) {
        if (left->type != ExprType::Char || right->type != ExprType::Char) {
          FailAt(at, e4type, "$ needs string operands");
          return left;
        }
        left = MakeContains(std::move(left), std::move(right));
        continue;
      }
      Cmp cmp = Cmp::Eq;
      switch (k) {
        case Tok::Eq: cmp = Cmp::Eq; break;
        case Tok::EqEq: cmp = Cmp::Exact; break;
        case Tok::Ne: cmp = Cmp::Ne; break;
        case Tok::Lt: cmp = Cmp::Lt; break;
        case Tok::Le: cmp = Cmp::Le; break;
        case Tok::Gt: cmp = Cmp::Gt; break;
        default: cmp = Cmp::Ge; break;
      }
      Op op;
      if (left->type != right->type) {
        FailAt(at, e4type, "comparison of different types");
        return left;
      }
      if (left->type == ExprType::Number) {
        op = Op::CmpNum;
        if (cmp == Cmp::Exact) cmp = Cmp::Eq;
      } else if (left->type == ExprType::Char) {
        op = Op::CmpStr;
      } else {
        if (cmp == Cmp::Exact) cmp = Cmp::Eq;
        if (cmp != Cmp::Eq && cmp != Cmp::Ne) {
          FailAt(at, e4type, "logical values can only be compared with = or <>");
          return left;
        }
        op = Op::CmpBool;
      }
      NodePtr n = Make(op, ExprType::Logical);
      n->cmp = cmp;
      n->kids.push_back(std::move(left));
      n->kids.push_back(std::move(right));
      left = Finish(std::move(n));
    }
    return left;
  }

  NodePtr MakeContains(NodePtr left, NodePtr right) {
    // Catches searches like "SMITH" $ UPPER(NAME). The UPPER node is dropped and its argument
    // becomes the child. When that argument is a constant this form does not arise, since UPPER
    // was already folded into a constant.
    if (left->op == Op::Const && right->op == Op::Upper) {
      NodePtr n = Make(Op::ContainsUpper, ExprType::Logical);
      n->text = left->text;
      n->field = static_cast<int>(AnchorOf(cases_, n->text));  // the search's anchor byte
      for (unsigned char ch : n->text)
        if (cases_.upper[ch] != ch) n->needleImpossible = true;
      n->kids.push_back(std::move(right->kids[0]));
      return Finish(std::move(n));
    }
    NodePtr n = Make(Op::Contains, ExprType::Logical);
    n->kids.push_back(std::move(left));
    n->kids.push_back(std::move(right));
    return Finish(std::move(n));
  }

  // Chains of + become one Sum or Concat node; they are finished (depth
  // checked, constants folded) once, when the chain ends, so long generated
  // chains cost linear time.
  NodePtr ParseAdd() {
    NodePtr left = ParseUnary();
    // Only a chain begun in this loop is extended. A sum in parentheses arrives as a finished node
    // and becomes a child: (A + B) + C is a Sum holding a Sum.
    bool open = false;  // left is a chain still being extended
    while ((tok_.kind == Tok::Plus || tok_.kind == Tok::Minus) && !failed_) {
      bool plus = tok_.kind == Tok::Plus;
      const size_t at = tok_.pos;
      Next();
      NodePtr right = ParseUnary();
      if (failed_) return left;
      if (left->type != right->type || left->type == ExprType::Logical) {
        FailAt(at, e4type,
               plus ? "+ needs two numbers or two strings" : "- needs two numbers or two strings");
        return left;
      }
      // For numbers minus joins the chain as a sign of -1. For strings it is another operation, so
      // it ends the chain: A + B - C becomes a ConcatMove of Concat(A, B) and C, and a + after
      // that starts a new chain around the result.
      if (left->type == ExprType::Number || plus) {
        Op chain = left->type == ExprType::Number ? Op::Sum : Op::Concat;
        if (!open) {
          NodePtr s = Make(chain, left->type);
          s->kids.push_back(std::move(left));
          if (chain == Op::Sum) s->signs.push_back(1);
          left = std::move(s);
          open = true;
        }
        left->kids.push_back(std::move(right));
        if (chain == Op::Sum) left->signs.push_back(plus ? 1 : -1);
      } else {
        // The chain must be finished before it becomes a child: until then its depth is still the
        // initial 1, and the depth check of the new node would count it too low.
        if (open) left = Finish(std::move(left));
        open = false;
        NodePtr s = Make(Op::ConcatMove, ExprType::Char);
        s->kids.push_back(std::move(left));
        s->kids.push_back(std::move(right));
        left = Finish(std::move(s));
      }
    }
    if (open) left = Finish(std::move(left));
    return left;
  }

  NodePtr ParseUnary() {
    if (tok_.kind != Tok::Minus && tok_.kind != Tok::Plus) return ParsePrimary();
    Nest guard(*this);
    bool minus = tok_.kind == Tok::Minus;
    const size_t at = tok_.pos;
    Next();
    NodePtr operand = ParseUnary();
    if (operand->type != ExprType::Number) {
      FailAt(at, e4type, "unary sign needs a number");
      return operand;
    }
    // A plus sign needs no node. A minus before a constant is folded at once, so -5 is a constant
    // to the code that looks for one, such as the width of STR in AddKeyPieces.
    if (!minus) return operand;
    NodePtr n = Make(Op::Neg, ExprType::Number);
    n->kids.push_back(std::move(operand));
    return Finish(std::move(n));
  }

  NodePtr ParsePrimary() {
    if (failed_) return Placeholder(ExprType::Logical);
    switch (tok_.kind) {
      case Tok::Number: {
        NodePtr n = Make(Op::Const, ExprType::Number);
        n->num = ExprParseNumber(tok_.text);
        Next();
        return n;
      }
      case Tok::String: {
        NodePtr n = Make(Op::Const, ExprType::Char);
        n->text.assign(tok_.text.data(), tok_.text.size());
        Next();
        return n;
      }
      case Tok::True:
      case Tok::False: {
        NodePtr n = Make(Op::Const, ExprType::Logical);
        n->logical = tok_.kind == Tok::True;
        Next();
        return n;
      }
      case Tok::LParen: {
        Next();
        NodePtr n = ParseOr();
        if (tok_.kind != Tok::RParen) {
          Fail(e4expr, "missing ')'");
          return n;
        }
        Next();
        return n;
      }
      case Tok::Ident: {
        std::string_view name = tok_.text;
        const size_t at = tok_.pos;
        Next();
        // A name followed by a parenthesis is a function, whatever fields there are, so a field
        // that shares a function's name can still be used without one.
        if (tok_.kind == Tok::LParen) return ParseCall(name, at);
        return MakeField(name, at);
      }
      case Tok::End: Fail(e4expr, "expression ends too early"); return Placeholder(ExprType::Logical);
      case Tok::RParen: Fail(e4expr, "unexpected ')'"); return Placeholder(ExprType::Logical);
      default: Fail(e4expr, "operand expected"); return Placeholder(ExprType::Logical);
    }
  }

  NodePtr MakeField(std::string_view name, size_t at) {
    int index = schema_.FieldIndex(name);
    if (index < 0) {
      FailAt(at, e4field, "unknown field " + std::string(name));
      return Placeholder(ExprType::Logical);
    }
    NodePtr n;
    switch (schema_.FieldKind(index)) {
      case ExprFieldKind::Char:
      // Dates are handled as the characters stored in the record, so they are compared with
      // strings and may be used in string functions.
      case ExprFieldKind::Date: n = Make(Op::FieldChar, ExprType::Char); break;
      case ExprFieldKind::Number: n = Make(Op::FieldNum, ExprType::Number); break;
      case ExprFieldKind::Logical: n = Make(Op::FieldLogical, ExprType::Logical); break;
      case ExprFieldKind::Memo: {
        n = Make(Op::FieldMemo, ExprType::Char);
        int slot = -1;
        // Looks for a slot another mention of the same field has made. Sharing it is what keeps
        // the memo from being read twice for one record.
        for (size_t i = 0; i < memos_.size(); ++i)
          if (memos_[i].field == index) slot = static_cast<int>(i);
        if (slot < 0) {
          memos_.push_back(MemoSlot{index, 0, {}});
          slot = static_cast<int>(memos_.size()) - 1;
        }
        usesMemo_ = true;
        n->field = slot;
        return n;
      }
    }
    n->field = index;
    return n;
  }

  // One row of the function table. args has room for three arguments, so maxArgs must not exceed
  // 3. For IIF the result and the argument types are settled in ParseCall, not by the table.
  struct Function {
    const char *name;
    Op op;
    ExprType result;
    int minArgs, maxArgs;
    ExprType args[3];
  };

  NodePtr ParseCall(std::string_view name, size_t at) {
    static const Function kFunctions[] = {
        {"UPPER", Op::Upper, ExprType::Char, 1, 1, {ExprType::Char}},
        {"LOWER", Op::Lower, ExprType::Char, 1, 1, {ExprType::Char}},
        {"TRIM", Op::RTrim, ExprType::Char, 1, 1, {ExprType::Char}},
        {"RTRIM", Op::RTrim, ExprType::Char, 1, 1, {ExprType::Char}},
        {"LTRIM", Op::LTrim, ExprType::Char, 1, 1, {ExprType::Char}},
        {"ALLTRIM", Op::AllTrim, ExprType::Char, 1, 1, {ExprType::Char}},
        {"STR", Op::Str, ExprType::Char, 1, 3, {ExprType::Number, ExprType::Number, ExprType::Number}},
        {"VAL", Op::Val, ExprType::Number, 1, 1, {ExprType::Char}},
        {"LEN", Op::Len, ExprType::Number, 1, 1, {ExprType::Char}},
        {"SUBSTR", Op::Substr, ExprType::Char, 2, 3, {ExprType::Char, ExprType::Number, ExprType::Number}},
        {"LEFT", Op::Left, ExprType::Char, 2, 2, {ExprType::Char, ExprType::Number}},
        {"RIGHT", Op::Right, ExprType::Char, 2, 2, {ExprType::Char, ExprType::Number}},
        {"IIF", Op::Iif, ExprType::Logical, 3, 3, {ExprType::Logical}},
    };
    const Function *fn = nullptr;
    for (const Function &f : kFunctions)
      if (SameNameNoCase(name, f.name)) fn = &f;
    if (!fn) {
      FailAt(at, e4expr, "unknown function " + std::string(name));
      return Placeholder(ExprType::Logical);
    }
    Next();  // the '('
    NodePtr n = Make(fn->op, fn->result);
    if (tok_.kind != Tok::RParen) {
      n->kids.push_back(ParseOr());
      while (tok_.kind == Tok::Comma && !failed_) {
        Next();
        n->kids.push_back(ParseOr());
      }
    }
    // Must precede the checks below: after a failure arguments may be absent or placeholders.
    if (failed_) return n;
    if (tok_.kind != Tok::RParen) {
      Fail(e4expr, "missing ')' after the arguments of " + std::string(fn->name));
      return n;
    }
    Next();
    int count = static_cast<int>(n->kids.size());
    // The count is checked before the types, because the IIF branch reads kids[0] to kids[2] and
    // the other branch indexes args with the number of the child.
    if (count < fn->minArgs || count > fn->maxArgs) {
      FailAt(at, e4expr, "wrong number of arguments to " + std::string(fn->name));
      return n;
    }
    if (fn->op == Op::Iif) {
      if (n->kids[0]->type != ExprType::Logical || n->kids[1]->type != n->kids[2]->type) {
        FailAt(at, e4type, "IIF needs a logical condition and two values of one type");
        return n;
      }
      // IIF has the type of its two values, so it can stand wherever such a value can. Evaluator
      // has an IIF case in each of its three functions for this reason.
      n->type = n->kids[1]->type;
    } else {
      for (int i = 0; i < count; ++i)
        if (n->kids[i]->type != fn->args[i]) {
          FailAt(at, e4type, "argument " + std::to_string(i + 1) + " of " + fn->name + " has the wrong type");
          return n;
        }
    }
    return Finish(std::move(n));
  }

  std::string_view text_;
  const ExprSchema &schema_;
  const CaseMap &cases_;
  std::vector<MemoSlot> &memos_;
  size_t pos_ = 0;
  Token tok_;
  int nesting_ = 0;
  bool failed_ = false;
  bool usesMemo_ = false;
  CompileError error_;
};

}  // namespace

// ---------------------------------------------------------------- Expr

struct Expr::Impl {
  // Compile replaces this by the map of the schema. Only a pointer is kept, so the map must live
  // as long as the expression; the schema itself is not needed after compiling.
  const CaseMap *cases = &DefaultCases();
  NodePtr root;
  std::vector<MemoSlot> memos;
  // Raised before each evaluation, which makes all memo slots stale at once without touching them.
  uint64_t generation = 0;
  bool usesMemo = false;
};

Expr::Expr() : impl_(new Impl) {}
Expr::~Expr() = default;

// The general way to a number: the stored characters are parsed anew on each call. A record that
// can supply the value faster may override it.
double ExprRecord::FieldNumber(int index) {
  return ExprParseNumber(FieldBytes(index));
}

std::unique_ptr<Expr> Expr::Compile(std::string_view text, const ExprSchema &schema, int *error,
                                    std::string *message) {
  std::unique_ptr<Expr> e(new Expr);
  // Works on the memo list of the new expression itself, so the slot numbers in the tree fit
  // without a copying step. On failure the list goes away with e.
  Parser parser(text, schema, e->impl_->memos);
  NodePtr root = parser.ParseAll();
  if (parser.failed()) {
    if (error) *error = parser.error().code;
    if (message) *message = parser.error().message;
    return nullptr;
  }
  e->impl_->root = std::move(root);
  e->impl_->cases = &schema.Cases();
  e->impl_->usesMemo = parser.usesMemo();
  if (error) *error = 0;
  if (message) message->clear();
  return e;
}

std::unique_ptr<Expr> Expr::CompileFilter(std::string_view text, const ExprSchema &schema, int *error,
                                          std::string *message) {
  std::unique_ptr<Expr> e = Compile(text, schema, error, message);
  // The type is known after compiling, so a filter such as NAME or A + 1 is refused here and not
  // taken as false for each record later. On this path the error code of Compile, which had
  // succeeded, is overwritten.
  if (e && e->ResultType() != ExprType::Logical) {
    if (error) *error = e4type;
    if (message) *message = "a filter must be a logical expression";
    return nullptr;
  }
  return e;
}

ExprType Expr::ResultType() const {
  return impl_->root->type;
}
bool Expr::UsesMemo() const {
  return impl_->usesMemo;
}

// Memo nodes and ContainsUpper are left out because their field member is a slot number or an
// anchor offset. The field that ContainsUpper searches is found through its child.
static void CollectFields(const Node &n, std::vector<int> *fields) {
  if (n.op == Op::FieldChar || n.op == Op::FieldNum || n.op == Op::FieldLogical) fields->push_back(n.field);
  for (const auto &k : n.kids) CollectFields(*k, fields);
}

bool Expr::FieldsRead(std::vector<int> *fields) const {
  fields->clear();
  // False means the list says nothing, not that no field is read: a memo's text is outside the
  // record's fields, so a caller cannot rely on a list of them.
  if (impl_->usesMemo) return false;
  CollectFields(*impl_->root, fields);
  std::sort(fields->begin(), fields->end());
  fields->erase(std::unique(fields->begin(), fields->end()), fields->end());
  return true;
}

int Expr::NumericField() const {
  // Only a bare numeric field counts; N + 0 or -N gives -1.
  return impl_->root->op == Op::FieldNum ? impl_->root->field : -1;
}

bool Expr::IsTrue(ExprRecord &rec) {
  // An expression of another type gives false here, 0 in Number and an empty string in Text,
  // without an error; a caller that must tell the difference asks ResultType first.
  if (impl_->root->type != ExprType::Logical) return false;
  Evaluator ev(*impl_->cases, rec, impl_->memos, ++impl_->generation);
  return ev.Bool(*impl_->root);
}

double Expr::Number(ExprRecord &rec) {
  if (impl_->root->type != ExprType::Number) return 0;
  Evaluator ev(*impl_->cases, rec, impl_->memos, ++impl_->generation);
  return ev.Num(*impl_->root);
}

// The result may point into the tree or the record, so it must be used or copied before the next
// evaluation. BuildKey copies it for this reason.
std::string_view Expr::Text(ExprRecord &rec) {
  if (impl_->root->type != ExprType::Char) return {};
  Evaluator ev(*impl_->cases, rec, impl_->memos, ++impl_->generation);
  return ev.Str(*impl_->root);
}

// Makes a key whose order is that of its bytes: strings as they are, numbers through
// ExprEncodeNumberKey as 8 bytes, logical values as one byte with false before true.
void Expr::BuildKey(ExprRecord &rec, std::string *out) {
  switch (impl_->root->type) {
    case ExprType::Char: {
      std::string_view v = Text(rec);
      out->assign(v.data(), v.size());
      break;
    }
    case ExprType::Number: {
      unsigned char key[8];
      ExprEncodeNumberKey(Number(rec), key);
      out->assign(reinterpret_cast<const char *>(key), 8);
      break;
    }
    case ExprType::Logical: out->assign(1, IsTrue(rec) ? '\1' : '\0'); break;
  }
}

namespace {

// The pieces of the chain n into *out; false when some part is not one.
bool AddKeyPieces(const Node &n, const CaseMap &cases, std::vector<ExprKeyPiece> *out) {
  ExprKeyPiece piece;
  switch (n.op) {
    case Op::Concat:
      for (const NodePtr &k : n.kids)
        if (!AddKeyPieces(*k, cases, out)) return false;
      return true;
    case Op::Const:
      if (n.type != ExprType::Char) return false;
      piece.kind = ExprKeyPiece::Kind::Text;
      piece.text = n.text;
      break;
    case Op::FieldChar:
      piece.kind = ExprKeyPiece::Kind::Field;
      piece.field = n.field;
      break;
    case Op::Upper:
    case Op::Lower:
      // Only the case change of a bare field can be done byte by byte on the record.
      // UPPER(TRIM(NAME)), for one, is refused, and the key then has to come from BuildKey.
      if (n.kids[0]->op != Op::FieldChar) return false;
      piece.kind = ExprKeyPiece::Kind::Mapped;
      piece.field = n.kids[0]->field;
      piece.map = n.op == Op::Upper ? cases.upper : cases.lower;
      break;
    case Op::Str:
      if (n.kids[0]->op != Op::FieldNum) return false;
      // Width and decimals must be the same for every record, so they have to be constants. A
      // width of -5 arrives as the folded constant -5 and is drawn to 1, as the evaluator does it.
      for (size_t i = 1; i < n.kids.size(); ++i)
        if (n.kids[i]->op != Op::Const) return false;
      piece.kind = ExprKeyPiece::Kind::Str;
      piece.field = n.kids[0]->field;
      piece.width = n.kids.size() > 1 ? ClampInt(n.kids[1]->num, 1, 255) : 10;
      piece.decimals = n.kids.size() > 2 ? ClampInt(n.kids[2]->num, 0, 18) : 0;
      break;
    default: return false;
  }
  out->push_back(std::move(piece));
  return true;
}

}  // namespace

bool Expr::KeyPieces(std::vector<ExprKeyPiece> *out) const {
  out->clear();
  const Node &root = *impl_->root;
  // A bare numeric field is the one numeric key that can be given as a piece; it stands for the
  // 8-byte form of BuildKey, not for text. Computed numbers and logical keys are refused below.
  if (root.op == Op::FieldNum) {
    ExprKeyPiece piece;
    piece.kind = ExprKeyPiece::Kind::NumberKey;
    piece.field = root.field;
    out->push_back(piece);
    return true;
  }
  if (root.type != ExprType::Char || !AddKeyPieces(root, *impl_->cases, out)) {
    out->clear();
    return false;
  }
  return true;
}

// Recognises N = 5 and also 5 = N, so that a caller can look the value up instead of testing each
// record. N == 5 matches too, since the parser has made it Eq. A test that is part of a larger
// .AND. does not match.
bool Expr::MatchesFieldEqualsNumber(int *fieldIndex, double *value) const {
  const Node &n = *impl_->root;
  if (n.op != Op::CmpNum || n.cmp != Cmp::Eq) return false;
  const Node *a = n.kids[0].get(), *b = n.kids[1].get();
  if (a->op == Op::Const) std::swap(a, b);
  if (a->op != Op::FieldNum || b->op != Op::Const) return false;
  if (fieldIndex) *fieldIndex = a->field;
  if (value) *value = b->num;
  return true;
}

// ---------------------------------------------------------------- helpers

double ExprParseNumber(std::string_view s) {
  size_t i = 0, n = s.size();
  while (i < n && s[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (s[i] == '-' || s[i] == '+')) {
    negative = s[i] == '-';
    ++i;
    while (i < n && s[i] == ' ') ++i;
  }
  uint64_t mantissa = 0;
  int digits = 0, scale = 0;  // value = mantissa * 10^scale
  bool any = false;
  for (; i < n && IsDigit(s[i]); ++i) {
    any = true;
    if (digits < 19) {
      mantissa = mantissa * 10 + static_cast<uint64_t>(s[i] - '0');
      // Leading zeros do not use up the 19 digits, which is as many as fit a uint64_t whatever
      // they are. In "0.001" the mantissa becomes 1 with scale -3.
      if (mantissa) ++digits;
    } else {
      // An integer digit beyond the 19 is not stored, but it still makes the number ten times
      // larger. Fraction digits beyond them are dropped altogether and leave the scale alone.
      ++scale;
    }
  }
  if (i < n && s[i] == '.') {
    for (++i; i < n && IsDigit(s[i]); ++i) {
      any = true;
      if (digits < 19) {
        mantissa = mantissa * 10 + static_cast<uint64_t>(s[i] - '0');
        if (mantissa) ++digits;
        --scale;
      }
    }
  }
  if (!any) return 0;
  double v = static_cast<double>(mantissa);
  if (scale < 0)
    v /= Pow10(-scale);
  else if (scale > 0)
    v *= Pow10(scale);
  return negative ? -v : v;
}

namespace {

// The digits of |value| rounded half away from zero to dec decimals, with a
// point and a sign; no padding.  Written without printf: sort keys format
// two numbers per record.
void FormatFixed(double value, int dec, std::string *out) {
  bool negative = value < 0;
  double a = std::fabs(value);
  double scaled = a * Pow10(dec);
  out->clear();
  // Below this bound, just under 2 to the 53rd, a double holds whole numbers exactly and the
  // digits can be taken from an integer. Larger values go through snprintf, whose buffer has room
  // for the largest double with 18 decimals.
  if (scaled < 9e15) {
    // A nudge of a few units in the last place, so 2.675 (stored as
    // 2.67499999...) rounds up as a person expects.
    double r = std::floor(scaled + 0.5 + scaled * 4e-16);
    uint64_t v = static_cast<uint64_t>(r);
    // A value that rounds to zero loses its sign: -0.001 with 2 decimals is written 0.00.
    if (v == 0) negative = false;
    char buf[48];
    char *end = buf + sizeof buf;
    char *p = end;
    int digits = 0;
    do {
      *--p = static_cast<char>('0' + v % 10);
      v /= 10;
      // The digits are produced from the last one, so the point goes in once dec digits stand
      // behind it. For 0.05 with 2 decimals v is 5: the loop writes 5, then 0, then the point, and
      // the line after the loop puts the 0 in front. With dec 0 no point is written.
      if (++digits == dec) *--p = '.';
    } while (v != 0 || digits < dec);
    if (dec > 0 && digits == dec) *--p = '0';  // 0.xx
    if (negative) *--p = '-';
    out->assign(p, static_cast<size_t>(end - p));
  } else {
    char buf[400];
    int len = std::snprintf(buf, sizeof buf, "%.*f", dec, a);
    if (len < 0) len = 0;
    if (len >= static_cast<int>(sizeof buf)) len = sizeof buf - 1;
    if (negative) out->push_back('-');
    out->append(buf, static_cast<size_t>(len));
  }
}
}  // namespace

// Gives exactly width characters, right-aligned. When the number is too long, decimals are given
// up one at a time, rounding the original value afresh: 123.456 with width 5 and 3 decimals is
// tried as 123.456 and 123.46, and fits as 123.5. If even the whole number does not fit, or the
// value is infinite or NaN, the result is asterisks.
void ExprFormatStr(double value, int width, int decimals, std::string *out) {
  width = std::clamp(width, 1, 255);
  decimals = std::clamp(decimals, 0, 18);
  if (!std::isfinite(value)) {
    out->assign(static_cast<size_t>(width), '*');
    return;
  }
  std::string s;
  for (int d = decimals;; --d) {
    FormatFixed(value, d, &s);
    if (static_cast<int>(s.size()) <= width) {
      out->assign(static_cast<size_t>(width) - s.size(), ' ');
      out->append(s);
      return;
    }
    if (d == 0) break;
  }
  out->assign(static_cast<size_t>(width), '*');
}

// For keys put together from pieces: it has to give the same bytes as STR in the evaluator, or
// keys built in the two ways would not sort together.
void ExprFormatFieldStr(std::string_view bytes, int width, int decimals, std::string *out) {
  width = std::clamp(width, 1, 255);
  decimals = std::clamp(decimals, 0, 18);
  // As the evaluator does it: plain digits are padded, anything else parsed
  // and formatted.
  if (decimals == 0 && PlainIntegerStr(bytes, width, out)) return;
  ExprFormatStr(ExprParseNumber(bytes), width, decimals, out);
}

// Turns a double into 8 bytes whose memcmp order is the numeric order. Both zeros must give one
// key, and NaN, which has no place in the order, is filed as 0.
void ExprEncodeNumberKey(double value, unsigned char out[8]) {
  if (value == 0) value = 0;  // -0 -> +0
  if (std::isnan(value)) value = 0;
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  // Positive numbers get the sign bit set, which puts them above the negative ones. Negative
  // numbers are inverted whole, as their bits grow with the magnitude: -2 begins with 3F FF, -1
  // with 40 0F, 0 with 80 00 and 1 with BF F0.
  if (bits & 0x8000000000000000ULL)
    bits = ~bits;
  else
    bits |= 0x8000000000000000ULL;
  // The most significant byte goes first, whatever the byte order of the machine, since a bytewise
  // comparison decides at the first difference.
  for (int i = 7; i >= 0; --i) {
    out[i] = static_cast<unsigned char>(bits & 0xFF);
    bits >>= 8;
  }
}

const CaseMap &ExprSchema::Cases() const {
  return DefaultCases();
}

// Uses the Windows-1252 cases whatever map a schema supplies, and so does ExprLowerByte; for the
// text of a table with another code page the result can differ from UPPER in its expressions.
unsigned char ExprUpperByte(unsigned char c) {
  return DefaultCases().upper[c];
}
unsigned char ExprLowerByte(unsigned char c) {
  return DefaultCases().lower[c];
}
