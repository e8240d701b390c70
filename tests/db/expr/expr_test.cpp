// The expression language over a fake joke record: results of the forms the
// program builds and of what a person may type, and refusal of malformed
// expressions.
#include "db/expr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "db/engine.h"

namespace {

// Compiles expressions against an in-memory joke record and checks what they evaluate to, which
// sort keys they build, which fields they read and which error code a malformed one gets.
// FakeTable plays both sides: the compiler asks it for field names and kinds, and evaluation then
// asks the same object for the bytes. Tests change the record between evaluations, so one compiled
// expression can be run over several records. The parameterised suites compile one expression per
// case through MustCompile, while the refusal tests call the compiler directly because they expect
// no result.
struct FakeField {
  const char *name;
  ExprFieldKind kind;
  int width;
  int decimals;
};

// A field's position here is its number everywhere else: Set and SetRaw store by it, FieldMemo
// tests for 4, and the expected field lists further down use 0, 1, 3, 6 and 7. Add new fields at
// the end, or all of those shift. Names must be upper case, since FieldIndex folds only the name
// it is asked for.
const FakeField kFields[] = {
    {"NUMB", ExprFieldKind::Number, 10, 0}, {"TYPE", ExprFieldKind::Number, 4, 0},
    {"SUBJ", ExprFieldKind::Number, 4, 0},  {"TITL", ExprFieldKind::Char, 254, 0},
    {"TEXT", ExprFieldKind::Memo, 10, 0},   {"MEMO", ExprFieldKind::Memo, 10, 0},
    {"WHEN", ExprFieldKind::Date, 8, 0},    {"DONE", ExprFieldKind::Logical, 1, 0},
    {"PRICE", ExprFieldKind::Number, 8, 2},
};
// Taken from the array, so the name lookup and the byte storage grow with it; a new field still
// needs its own line in Set, or its bytes stay empty.
constexpr int kFieldCount = sizeof kFields / sizeof kFields[0];

// Expressions keep field numbers, not names, so the object they are compiled against and the one
// they are evaluated over must agree on the numbering. Being both at once guarantees that here.
class FakeTable : public ExprSchema, public ExprRecord {
 public:
  // Most logical cases depend on these values: TYPE is 2, TITL is 20 characters before padding,
  // MEMO is empty, and DONE is true. Changing one changes expected results across the suite.
  FakeTable() {
    Set(40000, 2, 0, "The Dog and the Bone", "A dog walks into a bar.", "", "20240131", "T", 12.5);
  }

  // Stores values as a table would: numbers right-aligned, text blank-padded.
  void Set(long numb, int type, int subj, const std::string &titl, const std::string &text,
           const std::string &memo, const std::string &when, const std::string &done, double price) {
    // Clears what an earlier Set or SetRaw left. Entries 4 and 5 stay empty because the two memo
    // fields are served from text_ and memo_ instead.
    bytes_.assign(kFieldCount, std::string());
    bytes_[0] = Pad(std::to_string(numb), 10, true);
    bytes_[1] = Pad(std::to_string(type), 4, true);
    bytes_[2] = Pad(std::to_string(subj), 4, true);
    bytes_[3] = Pad(titl, 254, false);
    bytes_[6] = Pad(when, 8, false);
    bytes_[7] = Pad(done, 1, false);
    char buf[32];
    // Width and decimals repeat the PRICE entry of kFields: 12.5 becomes "   12.50", eight
    // characters.
    std::snprintf(buf, sizeof buf, "%8.2f", price);
    bytes_[8] = buf;
    text_ = text;
    memo_ = memo;
  }
  // Stores the bytes as given, without padding or cutting, so a test can supply forms Set would
  // not produce, such as asterisks or leading zeros. The caller must pass the full field width if
  // the width matters, and an index within kFields. It has no effect on memo text, which FieldMemo
  // takes from elsewhere.
  void SetRaw(int index, const std::string &bytes) { bytes_[index] = bytes; }

  // Matches names in any letter case, which is what lets "numb=40000" compile.
  int FieldIndex(std::string_view name) const override {
    for (int i = 0; i < kFieldCount; ++i) {
      std::string_view n = kFields[i].name;
      // Equal length is required before the characters are compared. This keeps name[k] in range
      // and stops TITLE from matching TITL, a case the refusal list expects to fail with e4field.
      if (n.size() != name.size()) continue;
      bool same = true;
      for (size_t k = 0; k < n.size(); ++k)
        if (std::toupper(static_cast<unsigned char>(name[k])) != n[k]) same = false;
      if (same) return i;
    }
    // Tells the compiler that there is no such field; "NOSUCH = 1" must then be refused with
    // e4field rather than e4expr.
    return -1;
  }
  // This and the next two index kFields unchecked, so they rely on being given a number that
  // FieldIndex returned, never its -1.
  ExprFieldKind FieldKind(int i) const override { return kFields[i].kind; }
  int FieldWidth(int i) const override { return kFields[i].width; }
  int FieldDecimals(int i) const override { return kFields[i].decimals; }

  // The view points into bytes_, so it holds only until the next Set or SetRaw of that field.
  std::string_view FieldBytes(int i) override { return bytes_[i]; }
  std::string_view FieldMemo(int i) override {
    // Counts calls rather than distinct memos, so reading the same memo twice in one evaluation
    // would show up as 2.
    ++memoReads;
    // Index 4 is TEXT; any other index gets the MEMO text, so a third memo field would need its
    // own branch.
    return i == 4 ? text_ : memo_;
  }

  // Public so that a test can both read it and set it back to zero between evaluations. Set does
  // not reset it.
  int memoReads = 0;

 private:
  // Blanks go in front when right is true, otherwise behind: 7 in width 10 becomes nine blanks and
  // "7". A value that is too long loses its end, so a number wider than its field would lose its
  // low digits; test values have to fit.
  static std::string Pad(const std::string &s, size_t width, bool right) {
    if (s.size() >= width) return s.substr(0, width);
    std::string blanks(width - s.size(), ' ');
    return right ? blanks + s : s + blanks;
  }
  std::vector<std::string> bytes_;
  std::string text_, memo_;
};

// Reports a failed compile with the expression and message but still returns the null pointer,
// because gtest's ASSERT macros cannot be used in a function that returns a value. Callers that
// want to stop at that point assert the pointer themselves.
std::unique_ptr<Expr> MustCompile(const std::string &text, const ExprSchema &schema) {
  // Starts nonzero so that the check for 0 below proves that a successful compile writes the code.
  int error = 1;
  std::string message;
  auto e = Expr::Compile(text, schema, &error, &message);
  EXPECT_TRUE(e) << text << ": " << message;
  EXPECT_EQ(error, 0) << text;
  return e;
}

// ---------------------------------------------------------------- logical results

struct LogicalCase {
  const char *expr;
  bool expected;
};

class LogicalResults : public ::testing::TestWithParam<LogicalCase> {};

TEST_P(LogicalResults, EvaluatesOverTheFakeJoke) {
  FakeTable t;
  auto e = MustCompile(GetParam().expr, t);
  ASSERT_TRUE(e);
  // IsTrue is meaningful only for a logical result, so a case that compiles to another type stops
  // here.
  ASSERT_EQ(e->ResultType(), ExprType::Logical);
  EXPECT_EQ(e->IsTrue(t), GetParam().expected) << GetParam().expr;
}

// Some cases pin down grouping. "10 - 3 - 2 = 5" holds only when subtraction groups from the left,
// as the other way gives 9. "!TYPE != 2" is true because the comparison is made first: 2 != 2 is
// false, then negated. In the last case the minus joins two texts and moves the left one's three
// trailing blanks to the end.
INSTANTIATE_TEST_SUITE_P(
    Forms, LogicalResults,
    ::testing::Values(
        // Text terms as the program builds them, both quote kinds.
        LogicalCase{"('DOG' $ UPPER(TITL))", true}, LogicalCase{"(\"DOG\" $ UPPER(TITL))", true},
        LogicalCase{"('CAT' $ UPPER(TITL))", false},
        LogicalCase{"('dog' $ UPPER(TITL))", false},  // upper-cased text never holds 'dog'
        LogicalCase{"('DOG' $ TITL)", false}, LogicalCase{"('Dog' $ TITL)", true},
        LogicalCase{"('BAR.' $ UPPER(TEXT))", true}, LogicalCase{"('BONE' $ UPPER(MEMO))", false},
        // A text with both quote kinds, cut into pieces joined inside parentheses.
        LogicalCase{"(('A \"' + \"'B\") $ UPPER('x a \"' + \"'b y\"))", true},
        // Type terms and their combinations.
        LogicalCase{"((TYPE = 3) .OR. (TYPE = 5))", false}, LogicalCase{"((TYPE = 2) .OR. (TYPE = 2))", true},
        LogicalCase{"('DOG' $ UPPER(TITL)) .AND. ((TYPE = 2))", true},
        LogicalCase{"('DOG' $ UPPER(TITL)) .AND. ((TYPE = 5))", false}, LogicalCase{"NUMB = 40000", true},
        LogicalCase{"NUMB = 40001", false}, LogicalCase{"numb=40000", true},
        LogicalCase{"NUMB = -40000", false},
        // Precedence: .AND. binds tighter than .OR., .NOT. tighter than .AND.
        LogicalCase{".T. .OR. .T. .AND. .F.", true}, LogicalCase{"(.T. .OR. .T.) .AND. .F.", false},
        LogicalCase{".NOT. .T. .AND. .F.", false}, LogicalCase{".NOT. .F. .AND. .T.", true},
        LogicalCase{".NOT. TYPE = 3", true}, LogicalCase{"!DONE", false}, LogicalCase{"TYPE + 1 = 3", true},
        LogicalCase{"TYPE = 1 + 1", true}, LogicalCase{"-TYPE = -2", true},
        LogicalCase{"10 - 3 - 2 = 5", true},
        // Overflowing numbers: infinity minus infinity equals nothing.
        LogicalCase{"9999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
                    "9999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
                    "9999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
                    "9999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
                    "999999999999999999999999999999999999999999999999 - "
                    "9999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
                    "9999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
                    "9999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
                    "9999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
                    "999999999999999999999999999999999999999999999999 = 0",
                    false},
        LogicalCase{"9999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
                    "9999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
                    "9999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
                    "9999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
                    "999999999999999999999999999999999999999999999999 - "
                    "9999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
                    "9999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
                    "9999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
                    "9999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
                    "999999999999999999999999999999999999999999999999 <> 0",
                    true},
        LogicalCase{"9999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
                    "9999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
                    "9999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
                    "9999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
                    "999999999999999999999999999999999999999999999999 > 1",
                    true},
        LogicalCase{"'AB' + 'CD' = 'ABCD'", true}, LogicalCase{"type = 2 .and. numb > 39999 .Or. .f.", true},
        // String = compares over the length of the right side.
        LogicalCase{"TITL = 'The Dog'", true}, LogicalCase{"TITL = 'The Cat'", false},
        LogicalCase{"TITL = ''", true}, LogicalCase{"'AB' = 'ABC'", false}, LogicalCase{"'ABC' = 'AB'", true},
        LogicalCase{"'ABC' <> 'AB'", false}, LogicalCase{"'ABC' # 'AX'", true},
        LogicalCase{"'ABC' != 'AX'", true}, LogicalCase{"!TYPE != 2", true},
        LogicalCase{"'ABC' == 'AB'", false}, LogicalCase{"TRIM(TITL) == 'The Dog and the Bone'", true},
        LogicalCase{"'ABC' < 'ABD'", true}, LogicalCase{"'AB' < 'ABC'", true},
        LogicalCase{"'ABC' >= 'AB'", true}, LogicalCase{"'ABC' > 'AB'", false},
        LogicalCase{"'b' > 'a'", true}, LogicalCase{"'\xE9' > 'z'", true},  // bytes compare unsigned
        // Containment edge cases.
        LogicalCase{"'' $ 'abc'", true}, LogicalCase{"'abc' $ ''", false},
        LogicalCase{"'c ' $ 'abc  '", true}, LogicalCase{"'DOG ' $ UPPER(TITL)", true},
        LogicalCase{"'BONE ' $ UPPER(TITL)", true},  // the padding holds the blank
        LogicalCase{"'BONEX' $ UPPER(TITL)", false},
        // The search anchors on the rarest byte of the text: matches at either
        // end, anchors first and last, texts longer than the field.
        LogicalCase{"'XYZ' $ UPPER('xyz')", true}, LogicalCase{"'QA' $ UPPER('aaq')", false},
        LogicalCase{"'AQ' $ UPPER('aaq')", true}, LogicalCase{"'QA' $ UPPER('qaa')", true},
        LogicalCase{"'EQ' $ UPPER('q')", false}, LogicalCase{"'ZEBRA' $ UPPER('zebr')", false},
        LogicalCase{"'ZEBRA' $ UPPER('a zebrzebra')", true},
        LogicalCase{"'\xC9T\xC9' $ UPPER('l\xE9t\xE9')", true},
        // Field kinds: dates as text, logicals, decimals.
        LogicalCase{"WHEN = '2024'", true}, LogicalCase{"WHEN > '20231231'", true}, LogicalCase{"DONE", true},
        LogicalCase{"DONE = .T.", true}, LogicalCase{"DONE <> .F.", true}, LogicalCase{"PRICE = 12.5", true},
        LogicalCase{"PRICE > 12.49 .AND. PRICE < 12.51", true},
        // Functions.
        LogicalCase{"UPPER('\xE9t\xE9 \xFF\x9A') = '\xC9T\xC9 \x9F\x8A'", true},
        LogicalCase{"LOWER('ABC\xC9') = 'abc\xE9'", true}, LogicalCase{"'\xF7' = UPPER('\xF7')", true},
        LogicalCase{"LTRIM('  x ') == 'x '", true}, LogicalCase{"ALLTRIM('  x ') == 'x'", true},
        LogicalCase{"RTRIM('  x ') == '  x'", true}, LogicalCase{"LEN(TRIM(TITL)) = 20", true},
        LogicalCase{"LEN(TITL) = 254", true}, LogicalCase{"SUBSTR(TITL, 5, 3) == 'Dog'", true},
        LogicalCase{"SUBSTR(TITL, 300) == ''", true}, LogicalCase{"LEFT(TITL, 3) == 'The'", true},
        LogicalCase{"RIGHT(TRIM(TITL), 4) == 'Bone'", true}, LogicalCase{"VAL(' 12.50') = 12.5", true},
        LogicalCase{"IIF(TYPE = 2, 'two', 'other') == 'two'", true},
        LogicalCase{"('ab   ' - 'cd') == 'abcd   '", true}));

// ---------------------------------------------------------------- text results

struct TextCase {
  const char *expr;
  const char *expected;
};

class TextResults : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextResults, EvaluatesOverTheFakeJoke) {
  FakeTable t;
  // Replaces the default record: NUMB 7 and TYPE 12 are short enough for the padding in the STR
  // results to be visible.
  t.Set(7, 12, 0, "Knock knock", "", "", "", " ", 0);
  auto e = MustCompile(GetParam().expr, t);
  ASSERT_TRUE(e);
  ASSERT_EQ(e->ResultType(), ExprType::Char);
  EXPECT_EQ(std::string(e->Text(t)), GetParam().expected) << GetParam().expr;
}

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. A value that rounds to zero loses
// its sign, so -0.4 gives "  0". 123.456 with two decimals needs six places, so in width 5 it
// falls back to one decimal, "123.5". 12345 in width 4 has no decimals to give up and becomes
// asterisks. 2.675 must give 2.68 although the nearest double lies slightly below it.
INSTANTIATE_TEST_SUITE_P(
    Str, TextResults,
    ::testing::Values(TextCase{"STR(NUMB, 10, 0)", "         7"}, TextCase{"STR(TYPE, 4, 0)", "  12"},
                      TextCase{"STR(NUMB)", "         7"}, TextCase{"STR(-5, 4)", "  -5"},
                      TextCase{"STR(2.5, 3)", "  3"}, TextCase{"STR(-2.5, 3)", " -3"},
                      TextCase{"STR(0.4, 3)", "  0"}, TextCase{"STR(-0.4, 3)", "  0"},
                      TextCase{"STR(3.14159, 6, 2)", "  3.14"}, TextCase{"STR(2.675, 6, 2)", "  2.68"},
                      TextCase{"STR(0.5, 5, 1)", "  0.5"}, TextCase{"STR(0.05, 5, 1)", "  0.1"},
                      TextCase{"STR(123.456, 5, 2)", "123.5"}, TextCase{"STR(12345, 4)", "****"},
                      TextCase{"STR(-999, 3)", "***"}, TextCase{"STR(99999, 5, 0)", "99999"},
                      TextCase{"STR(1234567890, 10, 0)", "1234567890"},
                      TextCase{"STR(-2147483648, 11, 0)", "-2147483648"}, TextCase{"STR(7, 3 + 2)", "    7"},
                      TextCase{"UPPER(TRIM(TITL)) + '!'", "KNOCK KNOCK!"}, TextCase{"\"It's\"", "It's"},
                      TextCase{"('it' + \"'\" + 's \"x\"')", "it's \"x\""}));

// STR(9.99, 3, 1) rounds to 10.0, which needs four places; one decimal
// fewer gives "10", right-aligned in three.  Check the helper directly too.
TEST(ExprFormatStr, DropsDecimalsBeforeGivingAsterisks) {
  std::string s;
  ExprFormatStr(9.99, 3, 1, &s);
  EXPECT_EQ(s, " 10");
  // 1e300 has 301 digits before the point, so even without decimals it cannot fit and the whole
  // width is filled with asterisks.
  ExprFormatStr(1e300, 10, 0, &s);
  EXPECT_EQ(s, "**********");
  ExprFormatStr(5, 0, 0, &s);  // width kept at 1 or more
  EXPECT_EQ(s, "5");
}

// ---------------------------------------------------------------- sort keys

struct Row {
  long numb;
  int type;
  const char *titl;
};

// Returns the NUMB values in the order of their keys. The expression is compiled once and
// evaluated over the same table, refilled for each row; each key is copied into the list before
// the next refill.
std::vector<long> SortedBy(const char *key, const std::vector<Row> &rows) {
  FakeTable t;
  auto e = MustCompile(key, t);
  std::vector<std::pair<std::string, long>> keyed;
  for (const Row &r : rows) {
    t.Set(r.numb, r.type, 0, r.titl, "", "", "", " ", 0);
    std::string k;
    e->BuildKey(t, &k);
    keyed.emplace_back(k, r.numb);
  }
  // Comparing std::string orders bytes as unsigned values, which the binary number keys need, as
  // their bytes may be above 0x7F. Rows with equal keys would keep their input order.
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto &a, const auto &b) { return a.first < b.first; });
  std::vector<long> order;
  for (auto &k : keyed) order.push_back(k.second);
  return order;
}

// Apple occurs with both types and, within type 2, with two numbers, so each part of the combined
// key decides at least one position. "Apple pie" checks that a blank-padded shorter title sorts
// before a longer one.
const std::vector<Row> kRows = {
    {40000, 10, "Banana"}, {3, 2, "Zebra"}, {-7, 2, "Apple"},
    {12, 10, "Apple"},     {2, 2, "Apple"}, {100, 2, "Apple pie"},
};

// The number is formatted as text, so as in dBASE "         2" sorts before
// "        -7" (blank before minus); type 2 comes before type 10 because the
// type is right-aligned in four places.
TEST(SortKeys, TypeThenTitleThenNumber) {
  // Type 2 comes first: Apple with 2 and -7, Apple pie with 100, Zebra with 3. Type 10 follows
  // with Apple 12 and Banana 40000.
  EXPECT_EQ(SortedBy("STR(TYPE, 4, 0) + TITL + STR(NUMB, 10, 0)", kRows),
            (std::vector<long>{2, -7, 100, 3, 12, 40000}));
}

TEST(SortKeys, TitleThenNumber) {
  // Among the three Apples the number text decides: at the ninth place the blank of 2 comes before
  // the minus of -7, which comes before the 1 of 12.
  EXPECT_EQ(SortedBy("TITL + STR(NUMB, 10, 0)", kRows), (std::vector<long>{2, -7, 12, 100, 40000, 3}));
}

TEST(SortKeys, NumberKeysOrderNumerically) {
  // A numeric expression on its own gets an eight-byte key that sorts by value, so -7 now precedes
  // 2, unlike in the two text keys above.
  EXPECT_EQ(SortedBy("NUMB", kRows), (std::vector<long>{-7, 2, 3, 12, 100, 40000}));
  unsigned char a[8], b[8], c[8];
  // The two zeros are equal as numbers but differ in their sign bit, so the encoding has to merge
  // them; otherwise equal values would get different keys.
  ExprEncodeNumberKey(-0.0, a);
  ExprEncodeNumberKey(0.0, b);
  EXPECT_EQ(std::memcmp(a, b, 8), 0);
  // Among negatives the larger magnitude must sort first, so -1.5 precedes -1.25, and both precede
  // even the tiniest positive value.
  ExprEncodeNumberKey(-1.5, a);
  ExprEncodeNumberKey(-1.25, b);
  ExprEncodeNumberKey(1e-300, c);
  EXPECT_LT(std::memcmp(a, b, 8), 0);
  EXPECT_LT(std::memcmp(b, c, 8), 0);
}

TEST(SortKeys, TitleKeyKeepsTheFieldWidth) {
  FakeTable t;
  auto e = MustCompile("TITL + STR(NUMB, 10, 0)", t);
  std::string k;
  e->BuildKey(t, &k);
  // 254 bytes of title plus 10 of number. The title's padding has to stay in the key, or the
  // number would start at a different place in each row.
  EXPECT_EQ(k.size(), 264u);
  EXPECT_EQ(k.substr(254), "     40000");
}

// ---------------------------------------------------------------- field values

TEST(FieldValues, BlankAndUnreadableNumbersAreZero) {
  FakeTable t;
  auto e = MustCompile("NUMB", t);
  t.SetRaw(0, "          ");
  EXPECT_EQ(e->Number(t), 0);
  t.SetRaw(0, "**********");
  EXPECT_EQ(e->Number(t), 0);
  t.SetRaw(0, "    -12.50");
  EXPECT_EQ(e->Number(t), -12.5);
  // Parsing stops at the first character that cannot belong to the number and keeps what came
  // before it, here 12.
  t.SetRaw(0, "  12a     ");
  EXPECT_EQ(e->Number(t), 12);
}

TEST(FieldValues, LogicalFieldAcceptsTAndY) {
  FakeTable t;
  auto e = MustCompile("DONE", t);
  const char *values[] = {"T", "t", "Y", "y", "F", "n", "?", " "};
  const bool expected[] = {true, true, true, true, false, false, false, false};
  for (int i = 0; i < 8; ++i) {
    t.SetRaw(7, values[i]);
    EXPECT_EQ(e->IsTrue(t), expected[i]) << values[i];
  }
}

TEST(FieldValues, MemoIsReadOnlyWhenEvaluationNeedsIt) {
  FakeTable t;
  auto e = MustCompile("TYPE = 3 .AND. 'DOG' $ UPPER(TEXT)", t);
  EXPECT_TRUE(e->UsesMemo());
  EXPECT_FALSE(e->IsTrue(t));
  EXPECT_EQ(t.memoReads, 0);  // the type term was false, so TEXT was not read

  // TEXT is mentioned three times and holds "dog", so the first term already makes the result
  // true, with a single read.
  auto twice = MustCompile("'DOG' $ UPPER(TEXT) .OR. 'CAT' $ TEXT .OR. TEXT = 'x'", t);
  EXPECT_TRUE(twice->IsTrue(t));
  EXPECT_EQ(t.memoReads, 1);
  // Reset so that the second evaluation is counted alone. It must read the memo again: text kept
  // from the evaluation before could belong to another record.
  t.memoReads = 0;
  twice->IsTrue(t);
  EXPECT_EQ(t.memoReads, 1);  // once per evaluation, not once per mention

  auto title = MustCompile("'DOG' $ UPPER(TITL)", t);
  EXPECT_FALSE(title->UsesMemo());
}

// The recognised form is one numeric field compared for equality with one constant, in either
// order, with parentheses or a minus sign allowed. Further conditions, other comparisons,
// arithmetic on the field and text fields must not match.
TEST(FieldValues, MatchesFieldEqualsNumber) {
  FakeTable t;
  struct {
    const char *text;
    bool matches;
    int field;
    double value;
  } cases[] = {
      {"NUMB = 40000", true, 0, 40000}, {"(NUMB = -12)", true, 0, -12},
      {"12 = TYPE", true, 1, 12},       {"NUMB = 40000 .AND. TYPE = 2", false, 0, 0},
      {"NUMB >= 40000", false, 0, 0},   {"NUMB + 1 = 40000", false, 0, 0},
      {"TITL = 'x'", false, 0, 0},
  };
  for (auto &c : cases) {
    auto e = MustCompile(c.text, t);
    int field = -1;
    double value = 0;
    EXPECT_EQ(e->MatchesFieldEqualsNumber(&field, &value), c.matches) << c.text;
    // Field and value are compared only on a match; the zeros in the other rows are fillers.
    if (c.matches) {
      EXPECT_EQ(field, c.field) << c.text;
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

// What a sort reads of each record: the fields an expression reads, and
// whether it is a numeric field alone.
TEST(FieldValues, FieldsReadAndANumericFieldAlone) {
  FakeTable t;
  struct {
    const char *text;
    bool read;  // false: it reads a memo
    // Expected in ascending order without repeats, whatever the order of mention: TYPE, TITL, NUMB
    // gives 0, 1, 3, and TYPE + TYPE lists 1 once.
    std::vector<int> fields;
    // The field's number if the expression is that numeric field alone, parentheses allowed,
    // otherwise -1.
    int numeric;
  } cases[] = {
      {"NUMB", true, {0}, 0},
      {"(TYPE)", true, {1}, 1},
      {"NUMB + 1", true, {0}, -1},
      {"STR(TYPE, 4, 0) + TITL + STR(NUMB, 10, 0)", true, {0, 1, 3}, -1},
      {"IIF(DONE, WHEN, TITL) + STR(TYPE + TYPE, 4, 0)", true, {1, 3, 6, 7}, -1},
      {"'abc'", true, {}, -1},
      {"TITL + TEXT", false, {}, -1},
  };
  for (auto &c : cases) {
    auto e = MustCompile(c.text, t);
    // Starts with a stale entry, so the constant 'abc', which reads no field, passes only if
    // FieldsRead empties the list.
    std::vector<int> fields = {99};
    EXPECT_EQ(e->FieldsRead(&fields), c.read) << c.text;
    if (c.read) {
      EXPECT_EQ(fields, c.fields) << c.text;
    }
    EXPECT_EQ(e->NumericField(), c.numeric) << c.text;
  }
}

TEST(FieldValues, LongGeneratedPiecesStayCheap) {
  // A 255-character search text alternating both quote kinds becomes 255
  // pieces joined by +; it must compile (and fold) without deep recursion.
  FakeTable t;
  std::string text = "((";
  for (int i = 0; i < 255; ++i) {
    if (i) text += " + ";
    // A piece holding one kind of quote has to be enclosed in the other kind: even pieces are an
    // apostrophe in double quotes, odd ones a double quote in apostrophes.
    text += (i % 2) ? "'\"'" : "\"'\"";
  }
  text += ") $ UPPER(TITL))";
  auto e = MustCompile(text, t);
  ASSERT_TRUE(e);
  // The title contains no quotes, so the joined text cannot be found in it.
  EXPECT_FALSE(e->IsTrue(t));
}

// ---------------------------------------------------------------- refused

struct BadCase {
  const char *expr;
  int code;
};

class Refused : public ::testing::TestWithParam<BadCase> {};

TEST_P(Refused, WithANegativeCode) {
  FakeTable t;
  // Starts at 0, so the expected code can only have been written by Compile.
  int error = 0;
  std::string message;
  auto e = Expr::Compile(GetParam().expr, t, &error, &message);
  EXPECT_FALSE(e) << GetParam().expr;
  EXPECT_EQ(error, GetParam().code) << GetParam().expr << ": " << message;
  EXPECT_FALSE(message.empty());
}

// The code depends on the kind of mistake: e4expr for wrong form, e4field for an unknown field,
// e4type for operands of the wrong kind. An unknown function such as FOO counts as wrong form, as
// does a wrong number of arguments. A doubled quote is no escape, so 'It''s' is refused.
INSTANTIATE_TEST_SUITE_P(
    Malformed, Refused,
    ::testing::Values(
        BadCase{"", e4expr}, BadCase{"   ", e4expr}, BadCase{"(NUMB = 1", e4expr},
        BadCase{"NUMB = 1)", e4expr}, BadCase{"((TYPE = 3) .OR. (TYPE = 5)", e4expr}, BadCase{"'abc", e4expr},
        BadCase{"'It''s'", e4expr}, BadCase{"\"abc' $ TITL", e4expr}, BadCase{"NUMB =", e4expr},
        BadCase{"= 3", e4expr}, BadCase{"NUMB 3", e4expr}, BadCase{"NUMB = 1 .AN. TYPE = 2", e4expr},
        BadCase{"NUMB = 1 .AND.", e4expr}, BadCase{"FOO(TITL)", e4expr}, BadCase{"UPPER(TITL", e4expr},
        BadCase{"UPPER()", e4expr}, BadCase{"UPPER(TITL, TITL)", e4expr}, BadCase{"STR(1, 2, 3, 4)", e4expr},
        BadCase{"NUMB = 1 ; TYPE", e4expr}, BadCase{"NUMB = 1,2", e4expr}, BadCase{"NOSUCH = 1", e4field},
        BadCase{"'x' $ UPPER(TITLE)", e4field}, BadCase{"'a' + 1", e4type}, BadCase{"NUMB = 'x'", e4type},
        BadCase{"'x' $ NUMB", e4type}, BadCase{"UPPER(NUMB)", e4type}, BadCase{"STR(TITL)", e4type},
        BadCase{".NOT. NUMB", e4type}, BadCase{"NUMB .AND. .T.", e4type}, BadCase{"-TITL", e4type},
        BadCase{"DONE < .T.", e4type}, BadCase{".T. + .T.", e4type}, BadCase{"IIF(NUMB, 1, 2)", e4type},
        BadCase{"IIF(.T., 1, 'x')", e4type}));

TEST(Refused, DeepNestingIsRefusedNotOverflowed) {
  FakeTable t;
  int error = 0;
  // Each unit is a different way to nest. A run of minus signs before 1 is otherwise well formed,
  // so only a depth limit can refuse it. The .NOT. run would also be a type error, but e4expr is
  // expected, so depth has to be noticed first.
  for (const char *unit : {"(", "-", ".NOT. ", "UPPER("}) {
    std::string text;
    for (int i = 0; i < 100000; ++i) text += unit;
    text += "1";
    EXPECT_FALSE(Expr::Compile(text, t, &error)) << unit;
    EXPECT_EQ(error, e4expr) << unit;
  }
  // A long flat chain of comparisons is refused by the depth of its tree.
  std::string chain = "DONE";
  // Every link compares a logical with a logical, so the types are valid throughout. Comparisons
  // group from the left, so each link makes the tree one level deeper without any nesting in the
  // text.
  for (int i = 0; i < 5000; ++i) chain += " = .T.";
  EXPECT_FALSE(Expr::Compile(chain, t, &error));
  EXPECT_EQ(error, e4expr);
  // Moderate nesting is fine.
  std::string ok;
  for (int i = 0; i < 50; ++i) ok += "(";
  ok += "NUMB = 40000";
  for (int i = 0; i < 50; ++i) ok += ")";
  EXPECT_TRUE(Expr::Compile(ok, t, &error));
}

// Both refused texts are valid expressions that give a text and a number; only the demand for a
// logical result turns them down.
TEST(Refused, FilterMustBeLogical) {
  FakeTable t;
  int error = 0;
  EXPECT_FALSE(Expr::CompileFilter("TITL", t, &error));
  EXPECT_EQ(error, e4type);
  EXPECT_FALSE(Expr::CompileFilter("NUMB + 1", t, &error));
  EXPECT_EQ(error, e4type);
  EXPECT_TRUE(Expr::CompileFilter("NUMB = 1", t, &error));
  // The variable still holds e4type from the call before, so this shows that success writes 0.
  EXPECT_EQ(error, 0);
}

}  // namespace

// STR of a numeric field gives what formatting the field's value gives,
// whatever form the stored digits take: a stored text of plain digits is
// padded as it stands, any other (leading zeros, a minus zero, blanks after
// the digits, decimals, too wide for the result) is parsed and formatted.
TEST(StrOfAField, MatchesFormattingTheStoredValue) {
  // Each text is exactly ten characters, the width of NUMB, because SetRaw does not pad.
  const char *stored[] = {"     40000", "        -7", "         0", "0000000012", "        -0",
                          "12        ", "      12.5", "1234567890", "-123456789", "          ",
                          "      +12 ", "  1 2     ", "         7"};
  // Width and decimals repeat what the key asks for, with the defaults written out: STR(NUMB)
  // means 10 and 0. Width 4 is too narrow for 40000, and width 12 is wider than the stored text.
  const struct {
    const char *key;
    int width, decimals;
  } keys[] = {{"STR(NUMB, 10, 0)", 10, 0}, {"STR(NUMB, 4, 0)", 4, 0}, {"STR(NUMB)", 10, 0},
              {"STR(NUMB, 12)", 12, 0},    {"STR(NUMB, 1, 0)", 1, 0}, {"STR(NUMB, 10, 2)", 10, 2}};
  for (const char *bytes : stored) {
    FakeTable t;
    t.SetRaw(0, bytes);
    for (const auto &k : keys) {
      const char *key = k.key;
      auto e = MustCompile(key, t);
      ASSERT_TRUE(e);
      std::string want;
      // The expected text comes from parsing and formatting the stored bytes directly, so a
      // shortcut inside STR cannot hide a difference. For "0000000012" at width 10 it is eight
      // blanks and "12", not the stored zeros.
      ExprFormatStr(ExprParseNumber(bytes), k.width, k.decimals, &want);
      EXPECT_EQ(std::string(e->Text(t)), want) << key << " of \"" << bytes << "\"";
    }
  }
}
