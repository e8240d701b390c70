// The dBASE expression language used for query filters and sort keys.
//
// An expression is compiled once against a table's layout (ExprSchema) and
// then evaluated for many records (ExprRecord).  Compilation checks names,
// function arity and types, so evaluation cannot fail.
//
// Language:
//   field names (case-insensitive), string literals in '...' or "..." (a
//   literal ends at the next quote of its kind; there are no escapes),
//   numbers (123, 1.5, .5; a minus sign is the unary operator), .T. .F.
//   (also .Y. .N.)
//   + - (numbers: add, subtract; strings: concatenate, and "-" moves the
//   trailing blanks of the left side to the end of the result)
//   $ (left contained in right)
//   = == <> # != < <= > >=  (numbers, strings, dates as text; = and <> also
//   logicals; == compares strings exactly; != is <>)
//   .NOT. (also !), .AND., .OR.; parentheses
//   functions UPPER LOWER TRIM RTRIM LTRIM ALLTRIM STR VAL LEN SUBSTR LEFT
//   RIGHT IIF
// Precedence, loosest first: .OR., .AND., .NOT., comparisons and $, + -,
// unary - +, primaries.  Keywords and function names are case-insensitive.
// Nesting deeper than 200 (parentheses, calls, unary operators, or a tree
// that deep) is refused as malformed rather than risking the stack.
//
// String comparison works as dBASE with SET EXACT OFF: the strings are
// compared byte by byte (unsigned) over the length of the right side, so
// "ABCD" = "AB" is true, "AB" = "ABCD" is false and anything = "" is true;
// a left side that is a proper prefix of the right side is less.
// <> and # are the negation of =, and <, <=, >, >= follow the same rule.
// "" $ s is true.
//
// Field values: C fields are their stored text, blanks included; N and F
// fields are numbers (blank = 0); M fields are the memo text, fetched only
// when evaluation reaches the field; D fields are the text YYYYMMDD; L fields
// are logical (T, t, Y, y true).
//
// UPPER and LOWER map the letters of the code page the schema names
// (ExprSchema::Cases): ASCII a-z and the page's own letter pairs.  By
// default that is Windows-1252: 0xE0-0xFE except 0xF7 <-> 0xC0-0xDE except
// 0xD7, 0x9A <-> 0x8A, 0x9C <-> 0x8C, 0x9E <-> 0x8E, 0xFF <-> 0x9F.
//
// STR(n[, width[, decimals]]): width 10 and decimals 0 by default; the
// number is rounded half away from zero and right-aligned.  When the digits
// before the point do not fit, the result is width asterisks; when only the
// decimals do not fit, fewer decimals are shown.  Width is kept within
// 1..255 and decimals within 0..18.
//
// Portable C++17; no windows.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include <string_view>
#include <vector>

#include "db/codepage.h"

enum class ExprFieldKind { Char, Number, Memo, Date, Logical };
enum class ExprType { Char, Number, Logical };

// The layout of the table an expression is compiled against.
class ExprSchema {
 public:
  virtual ~ExprSchema() = default;
  // 0-based index of the field with this name (case-insensitive), or -1.
  virtual int FieldIndex(std::string_view name) const = 0;
  virtual ExprFieldKind FieldKind(int index) const = 0;
  virtual int FieldWidth(int index) const = 0;
  virtual int FieldDecimals(int index) const = 0;
  // The letter cases of the text (UPPER, LOWER); Windows-1252's unless
  // overridden.  Must outlive the compiled expression.
  virtual const CaseMap &Cases() const;
};

// The current record, as evaluation reads it.  The views returned stay valid
// until the evaluation call that asked for them returns.
class ExprRecord {
 public:
  virtual ~ExprRecord() = default;
  // The stored bytes of a C, N, F, D or L field (its whole width).
  virtual std::string_view FieldBytes(int index) = 0;
  // The value of an N or F field.  The default parses FieldBytes.
  virtual double FieldNumber(int index);
  // The text of an M field (empty when the record has no memo).  Called only
  // when evaluation needs the value, at most once per field per evaluation.
  virtual std::string_view FieldMemo(int index) = 0;
};

// One piece of a sort key made of pieces of fixed widths (Expr::KeyPieces).
struct ExprKeyPiece {
  enum class Kind {
    Field,      // the field's stored bytes, its whole width
    Mapped,     // the same, each byte through map (UPPER, LOWER)
    Text,       // text, always the same
    Str,        // ExprFormatFieldStr of the field's stored bytes: width bytes
    NumberKey,  // the 8 bytes of ExprEncodeNumberKey of the field's value
  };
  Kind kind = Kind::Text;
  int field = -1;  // the field's index (not for Text)
  int width = 0;   // Str: the width asked for (within 1..255)
  int decimals = 0;                     // Str: within 0..18
  const unsigned char *map = nullptr;   // Mapped: 256 bytes
  std::string text;                     // Text
};

class Expr {
 public:
  // Compiles text against schema.  On failure returns null, stores a negative
  // code in *error (e4expr -80 malformed, e4type -85 type mismatch, e4field
  // -70 unknown field; see EngineError in engine.h) and, when message is
  // given, a one-line description.  On success *error is 0.
  // An empty or blank text is refused with e4expr: the caller decides what an
  // empty filter or key means.
  static std::unique_ptr<Expr> Compile(std::string_view text, const ExprSchema &schema, int *error,
                                       std::string *message = nullptr);
  // As Compile, and also refuses (e4type) an expression that is not logical.
  static std::unique_ptr<Expr> CompileFilter(std::string_view text, const ExprSchema &schema, int *error,
                                             std::string *message = nullptr);
  ~Expr();
  Expr(const Expr &) = delete;
  Expr &operator=(const Expr &) = delete;

  ExprType ResultType() const;
  // True when the expression reads a memo field.
  bool UsesMemo() const;
  // The fields the expression reads (indexes, each once, in ascending
  // order); false for one that reads a memo.  Its value depends on their
  // bytes alone: every function of the language is a function of its
  // arguments.
  bool FieldsRead(std::vector<int> *fields) const;
  // The field's index when the expression is a numeric field alone
  // ("NUMB"), else -1: its value is then ExprParseNumber of the bytes.
  int NumericField() const;

  // Evaluation.  An Expr keeps scratch buffers, so evaluate one Expr from one
  // thread at a time.  The view returned by Text stays valid until the next
  // evaluation of this Expr.
  bool IsTrue(ExprRecord &rec);            // Logical result
  double Number(ExprRecord &rec);          // Number result
  std::string_view Text(ExprRecord &rec);  // Char result

  // A sort key whose bytes compare (memcmp, shorter first on a tie) in the
  // expression's order: a Char result gives its bytes, a Number result the 8
  // bytes of ExprEncodeNumberKey, a Logical result one byte (0 or 1).
  // Replaces *out.
  void BuildKey(ExprRecord &rec, std::string *out);

  // A key that is a chain (+) of pieces each as wide for every record: C
  // and D fields, UPPER or LOWER of one, text constants, STR of an N or F
  // field with a constant width and decimals; or a numeric field alone.
  // Such a key can be made straight from the stored bytes of a record,
  // which a sort does a million times.  Fills *out, in key order, and
  // returns true then; false for any other key.
  bool KeyPieces(std::vector<ExprKeyPiece> *out) const;

  // Recognises a filter of exactly the form NUMERICFIELD = number (either
  // order, parentheses allowed, a negative number too), so a caller can use an
  // index of the field.  Fills the field's index and the number.
  bool MatchesFieldEqualsNumber(int *fieldIndex, double *value) const;

 private:
  Expr();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Helpers shared with the engine and its tests.

// The value of an N/F field's stored text: leading blanks, an optional sign,
// digits with an optional point.  Blank, "*" filled or otherwise unreadable
// text gives 0; text after the number is ignored.
double ExprParseNumber(std::string_view bytes);

// STR(value, width, decimals) as described above; replaces *out.
void ExprFormatStr(double value, int width, int decimals, std::string *out);

// STR(field, width, decimals) of an N or F field whose stored text is
// bytes: the same bytes as the expression gives, had quickly for a whole
// number in plain digits; replaces *out.
void ExprFormatFieldStr(std::string_view bytes, int width, int decimals, std::string *out);

// Writes 8 bytes that compare with memcmp in the numeric order of value
// (-0 equals 0).
void ExprEncodeNumberKey(double value, unsigned char out[8]);

// Case mapping of one Windows-1252 byte, as UPPER and LOWER use it by default.
unsigned char ExprUpperByte(unsigned char c);
unsigned char ExprLowerByte(unsigned char c);
