// Queries: filters, the program's three sort keys, row access, the numeric
// lookup and refused expressions.
#include <cstdio>

#include "tests/db/engine/engine_test_util.h"
#include "db/table.h"

namespace {

class Query : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    t = CreateJokeTable(&ctx, Path("q.dbf").c_str());
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(BindJokeFields(t, &f), 1);
    // numb, type, title, text
    struct {
      int32_t numb;
      int type;
      const char *titl, *text;
    } rows[] = {{10, 2, "Banana", "yellow memo"},
                {9, 1, "apple", "red"},
                {100, 2, "Banana", "split"},
                {-3, 1, "Cherry", "dark memo"},
                {55, 12, "Banana", "bread"},
                {7, 1, "Zebra's joke", "stripes"},
                {8, 3, "Ban", "short"}};
    for (auto &r : rows) ASSERT_EQ(AddJoke(t, r.numb, r.type, r.titl, r.text, ""), 0);
  }
  // The NUMB values of the query's rows in order, walked with First/Skip.
  std::vector<int32_t> Walk(const char *filter, const char *sort) {
    std::vector<int32_t> out;
    QueryHandle *q = QueryCreate(t);
    EXPECT_NE(q, nullptr);
    EXPECT_EQ(QuerySetFilter(q, filter), 0) << filter;
    EXPECT_EQ(QuerySetSort(q, sort), 0) << sort;
    for (int rc = QueryFirst(q); rc == 0; rc = QuerySkip(q, 1)) out.push_back(FieldLong(f.numb));
    EXPECT_EQ(QueryCount(q), static_cast<int32_t>(out.size()));
    EXPECT_EQ(QueryFree(q, 0), 0);
    return out;
  }
  TableHandle *t = nullptr;
  JokeFields f;
};

using V = std::vector<int32_t>;

TEST_F(Query, TheProgramsSortKeys) {
  EXPECT_EQ(Walk("", "NUMB"), (V{-3, 7, 8, 9, 10, 55, 100}));
  // Byte order of the stored, blank-padded titles: "Ban" before "Banana",
  // upper case before lower case.
  EXPECT_EQ(Walk("", "TITL + STR(NUMB, 10, 0)"), (V{8, 10, 55, 100, -3, 7, 9}));
  EXPECT_EQ(Walk("", "STR(TYPE, 4, 0) + TITL + STR(NUMB, 10, 0)"), (V{-3, 7, 9, 10, 100, 8, 55}));
  EXPECT_EQ(Walk("", ""), (V{10, 9, 100, -3, 55, 7, 8}));
}

TEST_F(Query, EqualKeysKeepRecordOrder) {
  EXPECT_EQ(Walk("", "TYPE"), (V{9, -3, 7, 10, 100, 8, 55}));
  EXPECT_EQ(Walk("", "TITL"), (V{8, 10, 100, 55, -3, 7, 9}));
}

TEST_F(Query, FiltersTheProgramBuilds) {
  struct {
    const char *filter;
    V want;
  } cases[] = {
      {"NUMB = 100", {100}},
      {"NUMB = -3", {-3}},
      {"NUMB = 4", {}},
      {"'an' $ TITL", {8, 10, 55, 100}},
      {"\"an\" $ TITL", {8, 10, 55, 100}},
      {"'AN' $ UPPER(TITL)", {8, 10, 55, 100}},
      {"\"'s\" $ TITL", {7}},
      {"'memo' $ TEXT", {-3, 10}},
      {"TYPE = 1 .OR. TYPE = 3", {-3, 7, 8, 9}},
      {"'an' $ TITL .AND. (TYPE = 2 .OR. TYPE = 12)", {10, 55, 100}},
      {".NOT. 'an' $ TITL", {-3, 7, 9}},
      {"TITL = 'Ban'", {8, 10, 55, 100}},
      {"TRIM(TITL) = 'Banana'", {10, 55, 100}},
  };
  for (auto &c : cases) EXPECT_EQ(Walk(c.filter, "NUMB"), c.want) << c.filter;
  // The lookup by number with the sort the list uses.
  EXPECT_EQ(Walk("NUMB = 55", "TITL + STR(NUMB, 10, 0)"), (V{55}));
}

TEST_F(Query, RowsCountAndMovingTheTable) {
  QueryHandle *q = QueryCreate(t);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->table, t);
  EXPECT_EQ(q->code_base, &ctx);
  ASSERT_EQ(QuerySetFilter(q, "'an' $ TITL"), 0);
  ASSERT_EQ(QuerySetSort(q, "NUMB"), 0);
  EXPECT_EQ(QueryCount(q), 4);
  ASSERT_EQ(QueryGoRow(q, 3), 0);
  EXPECT_EQ(t->rec_num, 3);  // NUMB 100 is record 3
  EXPECT_EQ(FieldLong(f.numb), 100);
  EXPECT_NE(QuerySkip(q, 1), 0);
  EXPECT_EQ(QuerySkip(q, -2), 0);
  EXPECT_EQ(FieldLong(f.numb), 10);
  EXPECT_NE(QueryGoRow(q, 4), 0);
  EXPECT_NE(QueryGoRow(q, -1), 0);
  ASSERT_EQ(QueryFirst(q), 0);
  EXPECT_EQ(FieldLong(f.numb), 8);
  EXPECT_EQ(t->rec_num, 7);
  ASSERT_EQ(QueryRelease(q), 0);
  EXPECT_EQ(QueryCount(q), 4);  // built again on demand
  ASSERT_EQ(QuerySetFilter(q, "NUMB = 12345"), 0);
  EXPECT_NE(QueryFirst(q), 0);
  EXPECT_EQ(QueryCount(q), 0);
  EXPECT_EQ(QueryFree(q, 0), 0);
}

TEST_F(Query, MalformedExpressionsAreRefusedWithANegativeCode) {
  QueryHandle *q = QueryCreate(t);
  ASSERT_NE(q, nullptr);
  const char *bad[] = {"NUMB =",      "'open",          "NOSUCH = 1", "TITL + 1 = 2",
                       "((NUMB = 1)", "NUMB = 1 .AND.", "STR(NUMB",   "TITL"};
  for (const char *expr : bad) {
    EXPECT_NE(QuerySetFilter(q, expr), 0) << expr;
    EXPECT_LT(q->code_base->error_code, 0) << expr;
    EXPECT_EQ(QueryCount(q), 0) << expr;
    EXPECT_NE(QueryFirst(q), 0) << expr;
  }
  ASSERT_EQ(QuerySetFilter(q, "NUMB = 9"), 0);
  EXPECT_EQ(ctx.error_code, 0);
  EXPECT_EQ(QueryCount(q), 1);
  EXPECT_NE(QuerySetSort(q, "STR(NUMB,"), 0);
  EXPECT_LT(ctx.error_code, 0);
  EXPECT_EQ(QueryCount(q), 0);
  ASSERT_EQ(QuerySetSort(q, "NUMB"), 0);
  EXPECT_EQ(QueryCount(q), 1);
  EXPECT_EQ(QueryFree(q, 0), 0);
}

// A refused expression is placed at the token it is about, or at the end
// when the text ends too early; never one past the text.
TEST_F(Query, ErrorsNameThePlaceOfTheFault) {
  QueryHandle *q = QueryCreate(t);
  ASSERT_NE(q, nullptr);
  const struct {
    const char *expression, *message;
  } cases[] = {
      {"1 .AND. 2", ".AND. needs logical operands at position 3"},
      {"NUMB = 1 .OR. 7", ".OR. needs logical operands at position 10"},
      {"NUMB = 'a'", "comparison of different types at position 6"},
      {"TITL + 1 = 2", "+ needs two numbers or two strings at position 6"},
      {"NUMB = 1 .AND. NOSUCH = 2", "unknown field NOSUCH at position 16"},
      {"UPPER(NUMB) = 'A'", "argument 1 of UPPER has the wrong type at position 1"},
      {"NUMB =", "expression ends too early at the end"},
      {"(NUMB = 1", "missing ')' at the end"},
  };
  for (const auto &c : cases) {
    EXPECT_NE(QuerySetFilter(q, c.expression), 0) << c.expression;
    EXPECT_STREQ(QueryErrorText(q), c.message) << c.expression;
  }
  EXPECT_EQ(QueryFree(q, 0), 0);
}

TEST_F(Query, LookupByNumberFollowsAppendsEditsAndPacks) {
  EXPECT_EQ(Walk("NUMB = 55", ""), (V{55}));  // builds the index
  ASSERT_EQ(AddJoke(t, 56, 1, "New", "", ""), 0);
  EXPECT_EQ(Walk("NUMB = 56", ""), (V{56}));
  ASSERT_EQ(TableGo(t, 5), 0);  // NUMB 55
  FieldAssignLong(f.numb, 57);
  ASSERT_EQ(TableFlush(t), 0);
  EXPECT_EQ(Walk("NUMB = 55", ""), (V{}));
  EXPECT_EQ(Walk("NUMB = 57", ""), (V{57}));
  ASSERT_EQ(TableGo(t, 1), 0);  // NUMB 10, now two records with 57
  FieldAssignLong(f.numb, 57);
  ASSERT_EQ(TableFlush(t), 0);
  QueryHandle *q = QueryCreate(t);
  ASSERT_EQ(QuerySetFilter(q, "NUMB = 57"), 0);
  ASSERT_EQ(QueryCount(q), 2);
  ASSERT_EQ(QueryFirst(q), 0);
  EXPECT_EQ(t->rec_num, 1);  // record order
  ASSERT_EQ(QuerySkip(q, 1), 0);
  EXPECT_EQ(t->rec_num, 5);
  TableDelete(t);
  ASSERT_EQ(TableFlush(t), 0);
  EXPECT_EQ(QueryCount(q), 1);  // a deleted record is not a row
  ASSERT_EQ(TablePack(t), 0);
  ASSERT_EQ(QueryFirst(q), 0);
  EXPECT_EQ(t->rec_num, 1);
  EXPECT_EQ(Walk("NUMB = 56", ""), (V{56}));
  ASSERT_EQ(QueryGoRow(q, 0), 0);
  EXPECT_EQ(FieldLong(f.numb), 57);
  EXPECT_EQ(QueryFree(q, 0), 0);
}

TEST_F(Query, LookupByNumberLooksOnlyAtTheMatches) {
  for (int i = 0; i < 500; ++i) ASSERT_EQ(AddJoke(t, 1000 + i, 1, "more", "", ""), 0);
  struct {
    const char *filter;
    uint32_t examined;
    int32_t rows;
  } cases[] = {{"NUMB = 1250", 1, 1},      {"(1250 = NUMB)", 1, 1},
               {"NUMB = 99999", 0, 0},     {"NUMB = 1250 .OR. NUMB = 1251", 507, 2},
               {"NUMB >= 1250", 507, 250}, {"TYPE = 3", 1, 1},
               {"TYPE = 1", 503, 503},     {"'more' $ TITL", 507, 500}};
  for (auto &c : cases) {
    QueryHandle *q = QueryCreate(t);
    ASSERT_EQ(QuerySetFilter(q, c.filter), 0) << c.filter;
    EXPECT_EQ(QueryCount(q), c.rows) << c.filter;
    EXPECT_EQ(QueryRecordsExamined(q), c.examined) << c.filter;
    EXPECT_EQ(QueryFree(q, 0), 0);
  }
  // Kept up to date by an edit: still one record looked at.
  ASSERT_EQ(TableGo(t, 8), 0);
  FieldAssignLong(f.numb, 77777);
  ASSERT_EQ(TableFlush(t), 0);
  QueryHandle *q = QueryCreate(t);
  ASSERT_EQ(QuerySetFilter(q, "NUMB = 77777"), 0);
  ASSERT_EQ(QueryFirst(q), 0);
  EXPECT_EQ(t->rec_num, 8);
  EXPECT_EQ(QueryRecordsExamined(q), 1u);
  EXPECT_EQ(QueryFree(q, 0), 0);
}

TEST_F(Query, AChangedTableIsQueriedAgainOnTheNextStart) {
  QueryHandle *q = QueryCreate(t);
  ASSERT_EQ(QuerySetFilter(q, "'Banana' $ TITL"), 0);
  ASSERT_EQ(QuerySetSort(q, "NUMB"), 0);
  EXPECT_EQ(QueryCount(q), 3);
  ASSERT_EQ(AddJoke(t, 1, 1, "Banana bread", "", ""), 0);
  EXPECT_EQ(QueryCount(q), 4);
  ASSERT_EQ(QueryFirst(q), 0);
  EXPECT_EQ(FieldLong(f.numb), 1);
  // An edit of the current row made through the table shows at the next start.
  FieldAssignString(f.titl, "Plain");
  ASSERT_EQ(QueryFirst(q), 0);
  EXPECT_EQ(FieldLong(f.numb), 10);
  EXPECT_EQ(QueryCount(q), 3);
  EXPECT_EQ(QueryFree(q, 0), 0);
}

TEST_F(Query, CountingAfterAChangeKeepsTheWalkOnItsRecord) {
  QueryHandle *q = QueryCreate(t);
  ASSERT_EQ(QuerySetSort(q, "NUMB"), 0);  // -3 7 8 9 10 55 100
  ASSERT_EQ(QueryFirst(q), 0);
  ASSERT_EQ(QuerySkip(q, 1), 0);
  ASSERT_EQ(FieldLong(f.numb), 7);
  // Another record changes; the count rebuilds the rows.
  ASSERT_EQ(TableGo(t, 1), 0);  // joke 10
  FieldAssignString(f.titl, "Changed");
  ASSERT_EQ(TableFlush(t), 0);
  ASSERT_EQ(QueryGoRow(q, 1), 0);
  ASSERT_EQ(FieldLong(f.numb), 7);
  ASSERT_EQ(AddJoke(t, 2, 1, "New", "", ""), 0);  // now -3 2 7 8 ...
  ASSERT_EQ(TableGo(t, 6), 0);                    // back on joke 7
  EXPECT_EQ(QueryCount(q), 8);
  ASSERT_EQ(QuerySkip(q, 1), 0);
  EXPECT_EQ(FieldLong(f.numb), 8);
  EXPECT_EQ(QueryFree(q, 0), 0);
}

TEST_F(Query, DeletedRecordsAreNotRows) {
  ASSERT_EQ(TableGo(t, 2), 0);
  TableDelete(t);
  ASSERT_EQ(TableFlush(t), 0);
  EXPECT_EQ(Walk("", "NUMB"), (V{-3, 7, 8, 10, 55, 100}));
  EXPECT_EQ(Walk("NUMB = 9", ""), (V{}));
}

TEST_F(Query, FreeingWithTheTableAndAfterIt) {
  QueryHandle *q1 = QueryCreate(t);
  QueryHandle *q2 = QueryCreate(t);
  ASSERT_NE(q1, nullptr);
  ASSERT_NE(q2, nullptr);
  ASSERT_EQ(QueryFirst(q1), 0);
  ASSERT_EQ(TableClose(t), 0);
  t = nullptr;
  // A query of a closed table refuses to move and is still freed.
  EXPECT_NE(QueryFirst(q1), 0);
  EXPECT_EQ(QueryCount(q1), 0);
  EXPECT_EQ(QueryFree(q1, 0), 0);
  EXPECT_EQ(QueryFree(q2, 1), 0);
  t = TableOpen(&ctx, Path("q.dbf").c_str());
  ASSERT_NE(t, nullptr);
  QueryHandle *q3 = QueryCreate(t);
  EXPECT_EQ(QueryCount(q3), 7);
  EXPECT_EQ(QueryFree(q3, 1), 0);
}

TEST_F(Query, ManyRecordsSortByNumberNumerically) {
  for (int i = 0; i < 2000; ++i)
    ASSERT_EQ(AddJoke(t, 5000 - i, i % 7, "T" + std::to_string(i % 13), "", ""), 0);
  QueryHandle *q = QueryCreate(t);
  ASSERT_EQ(QuerySetSort(q, "NUMB"), 0);
  ASSERT_EQ(QueryCount(q), 2007);
  int32_t last = INT32_MIN;
  for (int32_t row = 0; row < QueryCount(q); ++row) {
    ASSERT_EQ(QueryGoRow(q, row), 0);
    int32_t n = FieldLong(f.numb);
    ASSERT_LE(last, n);
    last = n;
  }
  ASSERT_EQ(QuerySetFilter(q, "NUMB = 4000"), 0);
  ASSERT_EQ(QueryFirst(q), 0);
  EXPECT_EQ(Trimmed(FieldString(f.titl)), "T" + std::to_string(1000 % 13));
  EXPECT_EQ(QueryFree(q, 0), 0);
}

}  // namespace

namespace {

// Sort keys around the 32 bytes a sort keeps of each key: a key of exactly
// 32 bytes goes before the longer keys that begin with it, and rows whose
// keys share their first 32 bytes are ordered by the rest, also when there
// are just two of them.
TEST_F(EngineFixture, SortKeysAroundThe32BytesKeptOfEach) {
  const std::string base(32, 'k');
  struct Case {
    const char *what;
    std::vector<std::string> titles;  // in record order
    V order;                          // record numbers in key order
  };
  const Case cases[] = {
      {"exactly 32 bytes before longer keys", {base + "b", base, base + "a"}, V{2, 3, 1}},
      {"two rows differing after 32 bytes", {base + "z", base + "y"}, V{2, 1}},
      {"two rows differing after 32 bytes, in order", {base + "a", base + "b"}, V{1, 2}},
      {"a shorter key inside the prefix", {base + "x", "kkk", base.substr(0, 31)}, V{2, 3, 1}},
  };
  int n = 0;
  for (const Case &c : cases) {
    const std::string path = Path("sort" + std::to_string(++n) + ".dbf");
    const FieldDescriptor layout[] = {{"NAME", 'C', 40, 0}, {nullptr, 0, 0, 0}};
    TableHandle *t = TableCreate(&ctx, path.c_str(), layout, nullptr);
    ASSERT_NE(t, nullptr);
    FieldHandle *name = TableFieldByName(t, "NAME");
    for (const std::string &title : c.titles) {
      ASSERT_EQ(TableAppendStart(t, 0), 0);
      TableBlank(t);
      FieldAssignString(name, title.c_str());
      ASSERT_EQ(TableAppend(t), 0);
    }
    QueryHandle *q = QueryCreate(t);
    ASSERT_NE(q, nullptr);
    // TRIM: the keys keep their own lengths rather than the field's 40.
    ASSERT_EQ(QuerySetSort(q, "TRIM(NAME)"), 0) << c.what;
    V seen;
    for (int rc = QueryFirst(q); rc == 0; rc = QuerySkip(q, 1)) seen.push_back(t->rec_num);
    EXPECT_EQ(seen, c.order) << c.what;
    QueryFree(q, 0);
    ASSERT_EQ(TableClose(t), 0);
  }
}

}  // namespace
