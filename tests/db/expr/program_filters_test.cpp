// The filters the program builds from its search criteria, compiled and
// evaluated by the expression language: every search text, whatever quote
// characters it holds, is found as typed and never reaches the rest of the
// expression.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/engine.h"
#include "db/expr.h"
#include "jokedb/filterexpr.h"

namespace {

// A joke record: NUMB, TYPE, TITL, TEXT, MEMO.
class Joke : public ExprSchema, public ExprRecord {
 public:
  Joke(int type, std::string titl, std::string text, std::string memo = "")
      : type_(Right(std::to_string(type), 4)), text_(std::move(text)), memo_(std::move(memo)) {
    // Pads the title with blanks to the 254 bytes FieldWidth reports, and cuts a longer one there.
    titl.resize(254, ' ');
    titl_ = titl;
  }
  // The index found here selects the field in all the methods below; names match in exact case,
  // and an unknown one gives -1.
  int FieldIndex(std::string_view n) const override {
    static const char *const names[] = {"NUMB", "TYPE", "TITL", "TEXT", "MEMO"};
    for (int i = 0; i < 5; ++i)
      if (n == names[i]) return i;
    return -1;
  }
  ExprFieldKind FieldKind(int i) const override {
    return i < 2 ? ExprFieldKind::Number : i == 2 ? ExprFieldKind::Char : ExprFieldKind::Memo;
  }
  int FieldWidth(int i) const override { return i == 0 ? 10 : i == 1 ? 4 : i == 2 ? 254 : 10; }
  int FieldDecimals(int) const override { return 0; }
  // The views point into this object, so it must outlive their use. NUMB is the same 1 in each
  // joke, already right-aligned to its 10 bytes.
  std::string_view FieldBytes(int i) override {
    return i == 0 ? std::string_view("         1") : i == 1 ? std::string_view(type_) : titl_;
  }
  std::string_view FieldMemo(int i) override { return i == 3 ? text_ : memo_; }

 private:
  // Right-aligns a number as a field holds it: type 2 becomes three blanks and "2". The size test
  // keeps the unsigned subtraction from wrapping when s is wider than w.
  static std::string Right(const std::string &s, size_t w) {
    return std::string(w > s.size() ? w - s.size() : 0, ' ') + s;
  }
  std::string type_, titl_, text_, memo_;
};

bool Matches(SearchCriteria criteria, Joke &joke, std::string *expression = nullptr) {
  bool any = false;
  std::string text = BuildFilterExpression(criteria, &any);
  // Handed out before compiling, so a failing check can still print the filter.
  if (expression) *expression = text;
  if (text.empty()) return true;  // no criteria: every joke
  int error = 0;
  std::string message;
  auto e = Expr::CompileFilter(text, joke, &error, &message);
  EXPECT_TRUE(e) << text << ": " << message;
  // A filter that does not compile counts as no match; the expectation above has already failed
  // the test by then, so an EXPECT_FALSE caller cannot hide it.
  return e && e->IsTrue(joke);
}

SearchCriteria Text(int field, const std::string &text) {
  SearchCriteria c;
  c.rows[0].field = field;
  c.rows[0].text = text;
  return c;
}

TEST(ProgramFilters, TitleSearchIgnoresLetterCase) {
  Joke joke(2, "The Dog and the Bone", "A dog walks into a bar.");
  EXPECT_TRUE(Matches(Text(2, "dog"), joke));
  EXPECT_TRUE(Matches(Text(2, "DoG"), joke));
  EXPECT_FALSE(Matches(Text(2, "cat"), joke));
  EXPECT_TRUE(Matches(Text(0, "walks into"), joke));
  EXPECT_FALSE(Matches(Text(1, "dog"), joke));  // the memo is empty

  // Accented letters (Windows-1252) match in either case too.
  Joke cafe(2,
            "Caf\xE9 \xC9"
            "CLAIR",
            "");
  EXPECT_TRUE(Matches(Text(2, "caf\xE9"), cafe));
  // The literal is split because \xE9 would otherwise take the c of "clair" as one more hex digit.
  EXPECT_TRUE(Matches(Text(2,
                           "CAF\xC9 \xE9"
                           "clair"),
                      cafe));
}

TEST(ProgramFilters, SearchTextsWithQuotesAreFoundAsTyped) {
  const std::vector<std::string> texts = {
      "don't",
      "say \"cheese\"",
      "it's \"fine\"",
      "'\"'\"'\"",
      "\"",
      "'",
      "a'b\"c'd\"e",
      ") .OR. .T. .OR. ('",
      "\" .OR. .T. .OR. \"",
      "$ UPPER(",
      "  two  blanks  ",
  };
  for (const std::string &t : texts) {
    std::string upper = t;
    for (char &c : upper)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    // Text on both sides puts the match inside the title, so leading and trailing blanks of the
    // search count too.
    Joke with(1, "x " + t + " y", "");
    Joke without(1, "nothing here", "");
    std::string expression;
    EXPECT_TRUE(Matches(Text(2, t), with, &expression)) << t << " -> " << expression;
    // A text that broke out of its quotes, such as the ones with .OR. .T., would make the filter
    // true for this joke as well.
    EXPECT_FALSE(Matches(Text(2, t), without, &expression)) << t << " -> " << expression;
  }
}

TEST(ProgramFilters, LongestSearchTextWithBothQuotesCompiles) {
  std::string t;
  // The quote kind changes at every character, so no two neighbours are alike.
  for (int i = 0; i < 255; ++i) t += (i % 2) ? '"' : '\'';
  // 255 characters: longer than a title, so searched in the joke text.
  Joke with(1, "", "x" + t + "x");
  // One character short of the search text, so only a comparison of all 255 tells the two jokes
  // apart.
  Joke without(1, "", t.substr(1));
  EXPECT_TRUE(Matches(Text(0, t), with));
  EXPECT_FALSE(Matches(Text(0, t), without));
}

TEST(ProgramFilters, TypeFiltersRestrictEveryTextTerm) {
  SearchCriteria c;
  c.rows[0] = {2, "dog"};
  c.rows[1] = {0, "cat"};
  c.SearchTypes[0] = 5;
  Joke dogOfType5(5, "Dog", ""), dogOfType2(2, "Dog", ""), catOfType5(5, "x", "a cat");
  Joke neither(5, "x", "y");
  EXPECT_TRUE(Matches(c, dogOfType5));
  // The title matches but the type does not: a type test joined to the "cat" term alone would let
  // this joke through.
  EXPECT_FALSE(Matches(c, dogOfType2));
  EXPECT_TRUE(Matches(c, catOfType5));
  EXPECT_FALSE(Matches(c, neither));

  SearchCriteria types;
  types.SearchTypes[0] = 2;
  // The same type given twice must act as if given once, here without any search text.
  types.SearchTypes[1] = 2;
  EXPECT_TRUE(Matches(types, dogOfType2));
  EXPECT_FALSE(Matches(types, dogOfType5));
}

TEST(ProgramFilters, NumberFilterIsRecognisedForTheIndex) {
  Joke joke(1, "x", "");
  // The lowest 32-bit value is written as a subtraction because 2147483648 does not fit an int,
  // and the list needs one common type.
  for (int32_t n : {40000, 0, -1, 2147483647, -2147483647 - 1}) {
    int error = 0;
    auto e = Expr::CompileFilter(NumberFilter(n), joke, &error);
    ASSERT_TRUE(e) << NumberFilter(n);
    // Starts at -1 so that the 0 expected below, the index of NUMB, can only come from the call.
    int field = -1;
    double value = 0;
    EXPECT_TRUE(e->MatchesFieldEqualsNumber(&field, &value)) << NumberFilter(n);
    EXPECT_EQ(field, 0);
    // A double holds every 32-bit integer exactly, so plain equality is enough.
    EXPECT_EQ(value, static_cast<double>(n));
  }
}

TEST(ProgramFilters, SortExpressionsCompile) {
  Joke joke(1, "x", "");
  for (int cmd : {109, 110, 111, 0}) {
    int error = 0;
    auto e = Expr::Compile(SortExpression(cmd), joke, &error);
    ASSERT_TRUE(e) << SortExpression(cmd);
    // Commands 110 and 111 sort by a character key, 109 and 0 by a numeric one.
    EXPECT_EQ(e->ResultType(), cmd == 110 || cmd == 111 ? ExprType::Char : ExprType::Number);
  }
}

}  // namespace
