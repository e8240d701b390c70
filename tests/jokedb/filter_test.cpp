// Filter and sort expressions built from the search criteria.
#include "jokedb/filterexpr.h"

#include <gtest/gtest.h>

namespace {

// Checks the text that search criteria turn into: quoted literals, single containment terms, whole
// filter expressions, sort keys and number filters. Most tests compare the exact string, since the
// grouping and order of terms are part of what is expected. Criteria() builds the input for the
// filter and clearing tests, with -1 standing for no type chosen. ReadBack() checks quoting from
// the other side, by parsing a literal back into the text it came from. Building a filter also
// changes the criteria it is given, which has a test of its own.
SearchCriteria Criteria(std::initializer_list<SearchRow> rows, int type0 = -1, int type1 = -1) {
  SearchCriteria c;
  int i = 0;
  for (const SearchRow &r : rows) c.rows[i++] = r;
  c.SearchTypes[0] = type0;
  c.SearchTypes[1] = type1;
  return c;
}

TEST(QuoteLiteral, ChoosesTheQuoteTheTextLacks) {
  struct Case {
    const char *text, *literal;
  } cases[] = {
      {"DOG", "'DOG'"},
      {"", "''"},
      {"DON'T", "\"DON'T\""},
      {"SAY \"HI\"", "'SAY \"HI\"'"},
      {"DON'T SAY \"HI\"", "(\"DON'T SAY \" + '\"HI\"')"},
      {"\"A\" B'S", "('\"A\" B' + \"'S\")"},
      {"'\"'\"", "(\"'\" + '\"' + \"'\" + '\"')"},
  };
  for (const Case &c : cases) EXPECT_EQ(QuoteLiteral(c.text), c.literal) << c.text;
}

// Each piece of a literal, read back the way the expression language reads
// it, gives the text again: no character ends a piece early.
std::string ReadBack(const std::string &literal) {
  std::string out, s = literal;
  size_t i = 0;
  // Only a literal joined from several pieces has parentheses; a single piece starts directly with
  // its quote.
  if (s[0] == '(') i = 1;
  while (i < s.size()) {
    if (s[i] == '\'' || s[i] == '"') {
      char q = s[i];
      // A piece ends at the next quote of the kind that opened it, so the other kind passes
      // through as text: '"A" B' yields "A" B.
      size_t end = s.find(q, i + 1);
      if (end == std::string::npos) return "<unterminated>";
      out += s.substr(i + 1, end - i - 1);
      i = end + 1;
    } else if (s.compare(i, 3, " + ") == 0) {
      i += 3;
    } else if (s[i] == ')' && i == s.size() - 1) {
      // The closing parenthesis counts only as the last character; anywhere else it falls through
      // to the stray character result.
      break;
    } else {
      return "<stray character>";
    }
  }
  return out;
}

TEST(QuoteLiteral, EveryMixOfQuotesReadsBackAsTyped) {
  const char *texts[] = {"'",           "\"",   "'\"", "\"'", "A'B\"C'D\"E", "''\"\"''", "X \"Y\" 'Z' \"",
                         "IT'S \"OK\"", "DON'T"};
  for (const char *t : texts) EXPECT_EQ(ReadBack(QuoteLiteral(t)), t) << t;
}

TEST(TextTerm, ContainmentInTheUpperCasedField) {
  EXPECT_EQ(TextTerm({2, "DOG"}), "('DOG' $ UPPER(TITL))");
  EXPECT_EQ(TextTerm({0, "DON'T"}), "(\"DON'T\" $ UPPER(TEXT))");
  EXPECT_EQ(TextTerm({1, "A"}), "('A' $ UPPER(MEMO))");
}

TEST(BuildFilterExpression, TermOrderAndGrouping) {
  const std::string T1 = "('DOG' $ UPPER(TITL))", T2 = "('CAT' $ UPPER(TEXT))", T3 = "('OWL' $ UPPER(MEMO))";
  struct Case {
    const char *what;
    SearchCriteria c;
    std::string expr;
    bool any;
  } cases[] = {
      {"no criteria", Criteria({}), "", false},
      {"one text term", Criteria({{2, "dog"}}), T1, true},
      {"two text terms", Criteria({{2, "dog"}, {0, "cat"}}), T1 + " .OR. " + T2, true},
      {"rows keep dialog order, gaps skipped",
       Criteria({{2, "dog"}, {0, ""}, {0, "cat"}, {-1, "x"}, {1, "owl"}}), T1 + " .OR. " + T2 + " .OR. " + T3,
       true},
      {"types only", Criteria({}, 3, 5), "((TYPE = 3) .OR. (TYPE = 5))", true},
      {"second type only", Criteria({}, -1, 5), "((TYPE = 5))", true},
      {"same type twice", Criteria({}, 2, 2), "((TYPE = 2) .OR. (TYPE = 2))", true},
      {"one text term and a type", Criteria({{2, "dog"}}, -1, 5), T1 + " .AND. ((TYPE = 5))", true},
      {"two text terms and a type are grouped", Criteria({{2, "dog"}, {0, "cat"}}, -1, 5),
       "(" + T1 + " .OR. " + T2 + ") .AND. ((TYPE = 5))", true},
      {"three text terms and two types", Criteria({{2, "dog"}, {0, "cat"}, {1, "owl"}}, 0, 7),
       "(" + T1 + " .OR. " + T2 + " .OR. " + T3 + ") .AND. ((TYPE = 0) .OR. (TYPE = 7))", true},
      {"a row without a field choice adds no term", Criteria({{-1, "dog"}}), "", false},
      {"field choice out of range adds no term", Criteria({{3, "dog"}}), "", false},
  };
  // Not const, because BuildFilterExpression writes the upper-cased text back into the criteria.
  for (Case &c : cases) {
    // Starts as the opposite of the expected value, so a call that never sets the flag fails the
    // check.
    bool any = !c.any;
    EXPECT_EQ(BuildFilterExpression(c.c, &any), c.expr) << c.what;
    EXPECT_EQ(any, c.any) << c.what;
  }
}

TEST(BuildFilterExpression, UpperCaseIsStoredBackIntoEveryRowWithText) {
  // Windows-1252 text: the accented letters are upper-cased as UPPER() does
  // to the field, else "caf\xE9" could never match "Caf\xE9".
  SearchCriteria c = Criteria({{2, "Dog's caf\xE9 \xF7"}, {-1, "mixed Case"}, {0, ""}});
  BuildFilterExpression(c, nullptr);
  // E9 becomes C9, but F7 is the division sign, which has no upper case; simply subtracting 20 hex
  // would turn it into D7, the multiplication sign.
  EXPECT_EQ(c.rows[0].text, "DOG'S CAF\xC9 \xF7");
  EXPECT_EQ(c.rows[1].text, "MIXED CASE");  // even without a field choice
  EXPECT_EQ(c.rows[2].text, "");
  EXPECT_EQ(c.rows[0].field, 2);
}

TEST(SortExpression, ThreeOrders) {
  // STR pads numbers to a fixed width, so that joined as text they still sort by value: 9 comes
  // before 10.
  EXPECT_STREQ(SortExpression(110), "STR(TYPE, 4, 0) + TITL + STR(NUMB, 10, 0)");
  EXPECT_STREQ(SortExpression(111), "TITL + STR(NUMB, 10, 0)");
  EXPECT_STREQ(SortExpression(109), "NUMB");
  // A value that names no order gets the same key as 109.
  EXPECT_STREQ(SortExpression(0), "NUMB");
}

TEST(NumberFilter, AllThirtyTwoBits) {
  // 40000 does not fit a signed 16-bit number, where it would wrap to -25536.
  EXPECT_EQ(NumberFilter(40000), "NUMB = 40000");
  EXPECT_EQ(NumberFilter(-7), "NUMB = -7");
  EXPECT_EQ(NumberFilter(INT32_MAX), "NUMB = 2147483647");
  EXPECT_EQ(NumberFilter(INT32_MIN), "NUMB = -2147483648");
}

TEST(ClearSearch, RowsAndTypesSeparately) {
  SearchCriteria c = Criteria({{2, "dog"}, {-1, "cat"}}, 3, 4);
  ClearSearchRows(c);
  for (const SearchRow &r : c.rows) {
    // A cleared row goes back to field 0, not to -1, the value for no field choice.
    EXPECT_EQ(r.field, 0);
    EXPECT_TRUE(r.text.empty());
  }
  EXPECT_EQ(c.SearchTypes[0], 3);
  ClearSearchTypes(c);
  EXPECT_EQ(c.SearchTypes[0], -1);
  EXPECT_EQ(c.SearchTypes[1], -1);
}

}  // namespace
