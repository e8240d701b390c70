// Queries: filters, the program's three sort keys, row access, the numeric
// lookup and refused expressions.
#include <algorithm>
#include <cstdio>
#include <functional>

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

// A key written as a front part and a rest is put in order as a whole:
// also when the front's width varies, so that the rest's first byte meets
// the longer front's next one ("Ban" + "ban..." after "Banana" + ...).
TEST_F(Query, KeysOfAFrontAndARestSortAsAWhole) {
  EXPECT_EQ(Walk("", "LOWER(TITL)"), (V{9, 8, 10, 100, 55, -3, 7}));
  EXPECT_EQ(Walk("", "TRIM(TITL) + LOWER(TITL)"), (V{10, 100, 55, 8, -3, 7, 9}));
  EXPECT_EQ(Walk("", "TITL + STR(NUMB, 10, 0)"), (V{8, 10, 55, 100, -3, 7, 9}));
  EXPECT_EQ(Walk("", "STR(TYPE, 4, 0) + TITL + STR(NUMB, 10, 0)"), (V{-3, 7, 9, 10, 100, 8, 55}));
  // Type 12 does not fit one place: "*" comes before the digits.
  EXPECT_EQ(Walk("", "STR(TYPE, 1, 0) + TITL + STR(NUMB, 10, 0)"), (V{55, -3, 7, 9, 10, 100, 8}));
  EXPECT_EQ(Walk("'an' $ TITL", "STR(TYPE, 4, 0) + TITL + STR(NUMB, 10, 0)"), (V{10, 100, 8, 55}));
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

// The record of each row without moving the table: the same records a walk
// stands on, in the same order, and 0 outside the rows.
TEST_F(Query, RowRecordsWithoutMoving) {
  QueryHandle *q = QueryCreate(t);
  ASSERT_NE(q, nullptr);
  ASSERT_EQ(QuerySetFilter(q, "'an' $ TITL"), 0);
  ASSERT_EQ(QuerySetSort(q, "NUMB"), 0);
  ASSERT_EQ(TableGo(t, 2), 0);
  // NUMB 8, 10, 55, 100 are records 7, 1, 5, 3.
  const int32_t expected[] = {7, 1, 5, 3};
  for (int32_t row = 0; row < 4; ++row) EXPECT_EQ(QueryRowRecord(q, row), expected[row]) << row;
  EXPECT_EQ(t->rec_num, 2);  // the table stays where it stood
  EXPECT_EQ(FieldLong(f.numb), 9);
  for (int32_t row : {-1, 4, 1000}) EXPECT_EQ(QueryRowRecord(q, row), 0) << row;
  ASSERT_EQ(QuerySetFilter(q, "NUMB = 12345"), 0);
  EXPECT_EQ(QueryRowRecord(q, 0), 0);
  // A bad filter yields no rows.
  EXPECT_NE(QuerySetFilter(q, "NUMB +"), 0);
  EXPECT_EQ(QueryRowRecord(q, 0), 0);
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

// A pack renumbers the records: the index, built before it, follows, and
// every lookup gives the records a scan of the table gives, looking only
// at them, also after later edits and appends.
TEST_F(Query, LookupByNumberAfterAPackGivesWhatAScanGives) {
  // Records 8 .. 47: numbers 0 .. 9, four records each, spread apart.
  for (int i = 0; i < 40; ++i) ASSERT_EQ(AddJoke(t, i % 10, 1, "more", "", ""), 0);
  const auto records = [&](const std::string &filter, uint32_t *examined) {
    std::vector<int32_t> out;
    QueryHandle *q = QueryCreate(t);
    EXPECT_EQ(QuerySetFilter(q, filter.c_str()), 0) << filter;
    for (int32_t row = 0; row < QueryCount(q); ++row) out.push_back(QueryRowRecord(q, row));
    if (examined) *examined = QueryRecordsExamined(q);
    EXPECT_EQ(QueryFree(q, 0), 0);
    return out;
  };
  const auto agree = [&](const char *when) {
    for (int v : {-3, 0, 3, 7, 9, 10, 55, 100, 123}) {
      const std::string n = std::to_string(v);
      uint32_t examined = 0;
      const std::vector<int32_t> looked = records("NUMB = " + n, &examined);
      // Two comparisons are no lookup: every record is read.
      const std::vector<int32_t> scanned = records("NUMB = " + n + " .OR. NUMB = " + n, nullptr);
      EXPECT_EQ(looked, scanned) << when << ", NUMB = " << v;
      EXPECT_EQ(examined, looked.size()) << when << ", NUMB = " << v;
    }
  };
  agree("before the pack");  // builds the index
  // Marked: the first record, one of each of several numbers, the last.
  for (int32_t n : {1, 8, 9, 19, 23, 30, 47}) {
    ASSERT_EQ(TableGo(t, n), 0);
    TableDelete(t);
  }
  ASSERT_EQ(TableFlush(t), 0);
  ASSERT_EQ(TablePack(t), 0);
  ASSERT_EQ(TableRecordCount(t), 40);
  agree("after the pack");
  // The 0s were records 18, 28 and 38; three, five and six records before
  // them went.
  EXPECT_EQ(records("NUMB = 0", nullptr), (V{15, 23, 32}));
  ASSERT_EQ(TableGo(t, 15), 0);  // a 0 becomes a 3
  FieldAssignLong(f.numb, 3);
  ASSERT_EQ(TableFlush(t), 0);
  ASSERT_EQ(AddJoke(t, 0, 1, "last", "", ""), 0);
  agree("after an edit and an append");
  EXPECT_EQ(records("NUMB = 0", nullptr), (V{23, 32, 41}));
}

// The index against the plain answer (every record whose value is v, in
// record order) through builds from ordered and shuffled values, appends
// past the point where they are merged in, changes and renumberings.
TEST(NumericIndexTest, AgreesWithAScanThroughEveryChange) {
  uint32_t seed = 12345;
  const auto next = [&](uint32_t below) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % below;
  };
  for (const bool ordered : {true, false}) {
    std::vector<double> model;
    for (int i = 0; i < 3000; ++i) model.push_back(ordered ? i / 3 : double(next(500)) - 100);
    NumericIndex index;
    index.Build(model);
    const auto agree = [&](const std::string &when) {
      for (double v : {-100.0, -1.0, 0.0, 1.0, 7.0, 250.0, 399.0, 999.0, 5000.0, 12345.0}) {
        std::vector<uint32_t> want, got;
        for (size_t n = 1; n <= model.size(); ++n)
          if (model[n - 1] == v) want.push_back(static_cast<uint32_t>(n));
        index.Find(v, &got);
        ASSERT_EQ(got, want) << when << ", value " << v << (ordered ? ", ordered" : ", shuffled");
      }
    };
    agree("built");
    for (int round = 0; round < 3; ++round) {
      // Enough appends that some are merged in and some still wait.
      for (int i = 0; i < 2500; ++i) {
        const double v = i % 5 == 0 ? 7.0 : double(next(1000));
        model.push_back(v);
        index.Append(v);
      }
      agree("appended, round " + std::to_string(round));
      for (int i = 0; i < 300; ++i) {
        const uint32_t n = 1 + next(static_cast<uint32_t>(model.size()));
        const double v = i % 3 == 0 ? 7.0 : double(next(400));
        model[n - 1] = v;
        index.Change(n, v);
      }
      agree("changed, round " + std::to_string(round));
      std::vector<uint32_t> renumbered(model.size() + 1, 0);
      std::vector<double> kept;
      for (size_t n = 1; n <= model.size(); ++n)
        if (next(10) != 0) {
          kept.push_back(model[n - 1]);
          renumbered[n] = static_cast<uint32_t>(kept.size());
        }
      index.Renumber(renumbered, static_cast<uint32_t>(kept.size()));
      model.swap(kept);
      agree("renumbered, round " + std::to_string(round));
    }
  }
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

// A table of generated jokes and, beside the engine's rows, the order the
// program's keys ask for, worked out here from the records as they stand.
class KeptOrders : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    t = CreateJokeTable(&ctx, Path("k.dbf").c_str());
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(BindJokeFields(t, &f), 1);
    for (int i = 0; i < 400; ++i) ASSERT_EQ(Add(i), 0);
  }
  int Add(int i) {
    // Among them titles that go on alike past the first 32 bytes of a key,
    // and a title that is the start of another.
    const char *titles[] = {"Banana",
                            "apple",
                            "Cherry",
                            "Ban",
                            "Zebra",
                            "Banana split",
                            "Why did the programmer cross the road at noon?",
                            "Why did the programmer cross the street at noon?",
                            "Why did the programmer cross the road"};
    return AddJoke(t, 1000 - (i * 37) % 1000, i % 7, titles[i % 9], "text", "");
  }
  static std::string Key(int sort, int32_t numb, int type, const std::string &titl) {
    char n[16], ty[8];
    std::snprintf(n, sizeof n, "%10ld", static_cast<long>(numb));
    std::snprintf(ty, sizeof ty, "%4d", type);
    std::string title = titl;
    title.resize(254, ' ');
    if (sort == 0) {
      char k[16];
      std::snprintf(k, sizeof k, "%012ld", static_cast<long>(numb) + 100000000L);
      return k;
    }
    return sort == 1 ? title + n : std::string(ty) + title + n;
  }
  // Record numbers of the records not deleted, ordered by the key, ties in
  // record order, and kept to those the title filter (when given) lets in.
  std::vector<int32_t> Expected(int sort, const char *titleHolds) {
    std::vector<std::pair<std::string, int32_t>> keyed;
    for (int rc = TableGoFirst(t); rc == 0; rc = TableSkip(t, 1)) {
      if (TableDeleted(t)) continue;
      std::string titl = FieldString(f.titl);
      if (titleHolds && titl.find(titleHolds) == std::string::npos) continue;
      keyed.push_back({Key(sort, FieldLong(f.numb), FieldInt(f.type), titl), t->rec_num});
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<int32_t> out;
    for (auto &k : keyed) out.push_back(k.second);
    return out;
  }
  std::vector<int32_t> Rows(int sort, const char *titleHolds) {
    const char *keys[] = {"NUMB", "TITL + STR(NUMB, 10, 0)", "STR(TYPE, 4, 0) + TITL + STR(NUMB, 10, 0)"};
    std::string filter = titleHolds ? std::string("'") + titleHolds + "' $ TITL" : "";
    std::vector<int32_t> out;
    QueryHandle *q = QueryCreate(t);
    EXPECT_EQ(QuerySetFilter(q, filter.c_str()), 0);
    EXPECT_EQ(QuerySetSort(q, keys[sort]), 0);
    for (int rc = QueryFirst(q); rc == 0; rc = QuerySkip(q, 1)) out.push_back(t->rec_num);
    EXPECT_EQ(QueryFree(q, 0), 0);
    return out;
  }
  // Every key, with and without a filter, against the expected order.
  void CheckAll(const std::string &after) {
    for (int sort = 0; sort < 3; ++sort) {
      EXPECT_EQ(Rows(sort, nullptr), Expected(sort, nullptr)) << "sort " << sort << " after " << after;
      EXPECT_EQ(Rows(sort, "an"), Expected(sort, "an")) << "sort " << sort << ", filtered, after " << after;
    }
  }
  TableHandle *t = nullptr;
  JokeFields f;
};

// The orders the queries keep follow every change of the table: edits of a
// key field or of another field, appends (a few, and more than are mended
// one by one), deletion marks and their recall, a pack and a memo
// compression, bulk appends.
TEST_F(KeptOrders, FollowEveryChangeOfTheTable) {
  CheckAll("the first builds");
  struct Step {
    const char *what;
    std::function<void()> change;
  } steps[] = {
      {"a title edit",
       [&] {
         ASSERT_EQ(TableGo(t, 17), 0);
         FieldAssignString(f.titl, "Aardvark");
         ASSERT_EQ(TableFlush(t), 0);
       }},
      {"a number edit",
       [&] {
         ASSERT_EQ(TableGo(t, 3), 0);
         FieldAssignLong(f.numb, -5);
         ASSERT_EQ(TableFlush(t), 0);
       }},
      {"a type edit and a second edit of one record",
       [&] {
         ASSERT_EQ(TableGo(t, 200), 0);
         FieldAssignInt(f.type, 99);
         ASSERT_EQ(TableFlush(t), 0);
         FieldAssignString(f.titl, "Banana");
         ASSERT_EQ(TableFlush(t), 0);
       }},
      {"an edit of no key field",
       [&] {
         ASSERT_EQ(TableGo(t, 5), 0);
         FieldAssignInt(f.subj, 3);
         ASSERT_EQ(TableFlush(t), 0);
       }},
      {"two appends",
       [&] {
         ASSERT_EQ(Add(1), 0);
         ASSERT_EQ(Add(2), 0);
       }},
      {"a deletion mark",
       [&] {
         ASSERT_EQ(TableGo(t, 9), 0);
         TableDelete(t);
         ASSERT_EQ(TableFlush(t), 0);
       }},
      {"a recall",
       [&] {
         ASSERT_EQ(TableGo(t, 9), 0);
         TableRecall(t);
         ASSERT_EQ(TableFlush(t), 0);
       }},
      {"a mark and a pack",
       [&] {
         ASSERT_EQ(TableGo(t, 30), 0);
         TableDelete(t);
         ASSERT_EQ(TablePack(t), 0);
       }},
      {"a memo compression", [&] { ASSERT_EQ(TableCompressMemo(t), 0); }},
      {"300 appends",
       [&] {
         for (int i = 0; i < 300; ++i) ASSERT_EQ(Add(i * 3), 0);
       }},
      {"bulk appends",
       [&] {
         ASSERT_EQ(TableBulkAppend(t, 1), 0);
         for (int i = 0; i < 50; ++i) ASSERT_EQ(Add(i * 5), 0);
         ASSERT_EQ(TableBulkAppend(t, 0), 0);
       }},
  };
  for (auto &s : steps) {
    s.change();
    CheckAll(s.what);
  }
}

}  // namespace

namespace {

struct Reports {
  std::vector<std::pair<uint32_t, uint32_t>> seen;  // done, total
  size_t stopAt = 0;                                // 0: never stop
  static int Fn(void *user, uint32_t done, uint32_t total) {
    auto *r = static_cast<Reports *>(user);
    r->seen.push_back({done, total});
    return r->stopAt && r->seen.size() >= r->stopAt ? 1 : 0;
  }
};

class Progress : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    t = CreateJokeTable(&ctx, Path("p.dbf").c_str());
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(BindJokeFields(t, &f), 1);
    ASSERT_EQ(TableBulkAppend(t, 1), 0);
    for (int i = 0; i < 20000; ++i)
      ASSERT_EQ(AddJoke(t, 20000 - i, i % 5, i % 3 ? "Dog" : "Cat", "x", ""), 0);
    ASSERT_EQ(TableBulkAppend(t, 0), 0);
  }
  TableHandle *t = nullptr;
  JokeFields f;
};

// A long build reports its share as it goes, the filter pass and then the
// sort keys, and ends at the whole.
TEST_F(Progress, ABuildReportsItsShareUpToTheWhole) {
  Reports r;
  EngineSetProgress(&ctx, &Reports::Fn, &r);
  QueryHandle *q = QueryCreate(t);
  ASSERT_EQ(QuerySetFilter(q, "'DOG' $ UPPER(TITL)"), 0);
  ASSERT_EQ(QuerySetSort(q, "TITL + STR(NUMB, 10, 0)"), 0);
  EXPECT_EQ(QueryCount(q), 13333);
  ASSERT_GE(r.seen.size(), 6u);
  for (size_t i = 0; i < r.seen.size(); ++i) {
    EXPECT_LE(r.seen[i].first, r.seen[i].second);
    if (i) {
      EXPECT_GE(r.seen[i].first, r.seen[i - 1].first);
    }
  }
  EXPECT_GT(r.seen.back().first, r.seen.back().second * 9 / 10);
  EngineSetProgress(&ctx, nullptr, nullptr);
  EXPECT_EQ(QueryFree(q, 0), 0);
}

// A build the progress function stops yields no rows and says why; the same
// query built again without it yields them all.  Stopped in the filter pass
// and in the sort (of a key not sorted before: a kept order needs no sort).
TEST_F(Progress, AStoppedBuildHasNoRowsUntilBuiltAgain) {
  const struct {
    size_t stopAt;
    const char *key;
  } cases[] = {{1, "STR(TYPE, 4, 0) + TITL + STR(NUMB, 10, 0)"}, {7, "STR(TYPE, 4, 0) + TITL"}};
  for (const auto &c : cases) {
    const size_t stopAt = c.stopAt;
    Reports r;
    r.stopAt = stopAt;
    EngineSetProgress(&ctx, &Reports::Fn, &r);
    QueryHandle *q = QueryCreate(t);
    ASSERT_EQ(QuerySetFilter(q, ""), 0);
    ASSERT_EQ(QuerySetSort(q, c.key), 0);
    EXPECT_NE(QueryFirst(q), 0) << stopAt;
    EXPECT_EQ(ctx.error_code, e4stopped) << stopAt;
    EXPECT_EQ(r.seen.size(), stopAt);
    EngineSetProgress(&ctx, nullptr, nullptr);
    EXPECT_EQ(QueryCount(q), 20000) << stopAt;
    ASSERT_EQ(QueryFirst(q), 0);
    EXPECT_EQ(FieldInt(f.type), 0);
    EXPECT_EQ(Trimmed(FieldString(f.titl)), "Cat");
    EXPECT_EQ(QueryFree(q, 0), 0);
  }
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

namespace {

// Tables stored in the order of a key, nearly so, or not at all: every
// sort gives the order a plain stable sort of the keys gives (ties in
// record order), whichever way it is reached (already in order, a few
// taken aside and merged back, dealt by type, a full sort).
TEST_F(EngineFixture, SortsOfTablesInOrderNearlySoOrNot) {
  struct Joke {
    int32_t numb;
    int type;
    std::string titl;
  };
  uint32_t seed = 777;
  const auto next = [&](uint32_t below) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % below;
  };
  const int kCount = 2000;
  const auto inOrder = [&] {
    std::vector<Joke> jokes;
    for (int i = 0; i < kCount; ++i)
      jokes.push_back({i / 2 + 1, 1 + int(next(9)), "T" + std::to_string(next(300))});  // pairs of equal numbers
    return jokes;
  };
  const struct {
    const char *name;
    std::function<std::vector<Joke>()> make;
  } tables[] = {
      {"in number order", inOrder},
      {"a few out of place",
       [&] {
         std::vector<Joke> j = inOrder();
         j[5].numb = 1999;     // far too early
         j[1500].numb = 3;     // far too late
         std::swap(j[700], j[701]);
         j.back().numb = 1;
         return j;
       }},
      {"in reverse", [&] {
         std::vector<Joke> j = inOrder();
         std::reverse(j.begin(), j.end());
         return j;
       }},
      {"shuffled", [&] {
         std::vector<Joke> j = inOrder();
         for (size_t i = j.size() - 1; i > 0; --i) std::swap(j[i], j[next(static_cast<uint32_t>(i + 1))]);
         return j;
       }},
      {"hundreds of types", [&] {
         std::vector<Joke> j = inOrder();
         for (Joke &x : j) x.type = int(next(600));
         return j;
       }},
      {"one title, one type", [&] {
         std::vector<Joke> j = inOrder();
         for (Joke &x : j) {
           x.titl = "Same";
           x.type = 4;
         }
         return j;
       }},
  };
  const auto text = [](const char *format, int v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, format, v);
    return std::string(buf);
  };
  const auto padded = [](const std::string &s) { return s + std::string(254 - s.size(), ' '); };
  // Each key the way the table's bytes compare: numbers as numbers.
  const struct {
    const char *expression;
    std::function<std::string(const Joke &)> key;
  } sorts[] = {
      {"NUMB", [&](const Joke &j) { return text("%010d", j.numb); }},
      {"TITL + STR(NUMB, 10, 0)", [&](const Joke &j) { return padded(j.titl) + text("%10d", j.numb); }},
      {"STR(TYPE, 4, 0) + TITL + STR(NUMB, 10, 0)",
       [&](const Joke &j) { return text("%4d", j.type) + padded(j.titl) + text("%10d", j.numb); }},
      // A front of many values: no dealing into buckets.
      {"STR(NUMB, 6, 0) + TITL", [&](const Joke &j) { return text("%6d", j.numb) + padded(j.titl); }},
  };
  for (const auto &table : tables) {
    const std::vector<Joke> jokes = table.make();
    const std::string path = Path(std::string("s") + std::to_string(&table - tables) + ".dbf");
    TableHandle *t = CreateJokeTable(&ctx, path.c_str());
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(TableBulkAppend(t, 1), 0);
    for (const Joke &j : jokes) ASSERT_EQ(AddJoke(t, j.numb, j.type, j.titl, "", ""), 0);
    ASSERT_EQ(TableBulkAppend(t, 0), 0);
    // Twice over: built, then with every order kept (and derived from kept
    // ones).
    for (int round = 0; round < 2; ++round)
      for (const auto &sort : sorts) {
        std::vector<int32_t> want(jokes.size());
        for (size_t i = 0; i < want.size(); ++i) want[i] = static_cast<int32_t>(i + 1);
        std::stable_sort(want.begin(), want.end(),
                         [&](int32_t a, int32_t b) { return sort.key(jokes[a - 1]) < sort.key(jokes[b - 1]); });
        QueryHandle *q = QueryCreate(t);
        ASSERT_EQ(QuerySetSort(q, sort.expression), 0);
        ASSERT_EQ(QueryCount(q), kCount);
        std::vector<int32_t> got;
        for (int32_t row = 0; row < kCount; ++row) got.push_back(QueryRowRecord(q, row));
        EXPECT_EQ(got, want) << table.name << ", " << sort.expression << ", round " << round;
        EXPECT_EQ(QueryFree(q, 0), 0);
      }
    ASSERT_EQ(TableClose(t), 0);
  }
}

}  // namespace
