// The query over the working table, under Wine with the real engine.
#include <string>
#include <vector>

#include "db/joke_layout.h"
#include "tests/jokedb/wine_env.h"

namespace {

class QueryTest : public JokeDbTest {
 protected:
  void SetUp() override {
    JokeDbTest::SetUp();
    MakeDatabase(Path("q.dbf"), {
                                    {1, 1, "The dog", "A dog walks into a bar"},
                                    {2, 5, "Cat nap", "I don't know why"},
                                    {3, 5, "Owls", "She said \"hi\" and don't ask"},
                                    {4, 2, "Dogged", "persistence"},
                                    {5, 10, "Another dog", "woof"},
                                    {6, 2, "Bird", "tweet 'n' \"chirp\""},
                                    {40000, 3, "Big number", "far away"},
                                });
    ASSERT_EQ(OpenDatabase(Path("q.dbf").c_str()), 1);
  }

  void TearDown() override {
    if (hMainWnd) DestroyWindow(hMainWnd);
    hMainWnd = nullptr;
    JokeDbTest::TearDown();
  }

  // Joke numbers of the query's rows, in order.
  std::vector<int32_t> Rows() {
    std::vector<int32_t> numbers;
    if (!relation) BuildQuery();
    for (int rc = QueryFirst(relation); rc == 0; rc = QuerySkip(relation, 1))
      numbers.push_back(FieldLong(Jokes.numb));
    return numbers;
  }

  void Search(std::initializer_list<SearchRow> rows, int type0 = -1, int type1 = -1) {
    ClearSearchRows();
    int i = 0;
    for (const SearchRow &r : rows) searchCriteria.rows[i++] = r;
    searchCriteria.SearchTypes[0] = type0;
    searchCriteria.SearchTypes[1] = type1;
    BuildQuery();
  }
};

TEST_F(QueryTest, NoCriteriaListsEveryJokeInTheChosenOrder) {
  Search({});
  EXPECT_EQ(Rows(), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 40000}));
  EXPECT_EQ(CountQueryRows(), 7);
  SortCmd = 111;
  BuildQuery();
  EXPECT_EQ(Rows(), (std::vector<int32_t>{5, 40000, 6, 2, 4, 3, 1}));
  SortCmd = 110;  // type right-aligned: 2 before 10; then title, then number
  BuildQuery();
  EXPECT_EQ(Rows(), (std::vector<int32_t>{1, 6, 4, 40000, 2, 3, 5}));
}

TEST_F(QueryTest, TextSearchIsCaseBlindAndStoredInUpperCase) {
  Search({{2, "dog"}});
  EXPECT_EQ(searchCriteria.rows[0].text, "DOG");
  EXPECT_EQ(Rows(), (std::vector<int32_t>{1, 4, 5}));
  Search({{-1, "dog"}});  // no field choice: no term, every joke
  EXPECT_EQ(CountQueryRows(), 7);
}

TEST_F(QueryTest, TextsWithQuotesAreFoundAsTyped) {
  struct Case {
    SearchRow row;
    std::vector<int32_t> found;
  } cases[] = {
      {{0, "don't"}, {2, 3}},
      {{0, "said \"hi\" and don't"}, {3}},
      {{0, "'n' \"ch"}, {6}},
      {{0, "\""}, {3, 6}},
  };
  for (const Case &c : cases) {
    std::string typed = c.row.text;
    Search({c.row});
    EXPECT_EQ(Rows(), c.found) << typed;
  }
}

TEST_F(QueryTest, TypeFilterRestrictsEveryTextTerm) {
  // "dog" in the title or "don't" in the text, of type 5 only: joke 1 (dog,
  // type 1) must stay out.
  Search({{2, "dog"}, {0, "don't"}}, -1, 5);
  EXPECT_EQ(Rows(), (std::vector<int32_t>{2, 3}));
  Search({{2, "dog"}}, 2, 10);
  EXPECT_EQ(Rows(), (std::vector<int32_t>{4, 5}));
  Search({}, 2, 2);
  EXPECT_EQ(Rows(), (std::vector<int32_t>{4, 6}));
}

TEST_F(QueryTest, TheQueryTellsWhetherASearchTermRestrictsIt) {
  Search({{2, "dog"}});
  EXPECT_TRUE(QueryIsFiltered());
  Search({});
  EXPECT_FALSE(QueryIsFiltered());
  Search({}, 3);
  EXPECT_TRUE(QueryIsFiltered());
  Search({{-1, "dog"}});  // a text without a field choice is no term
  EXPECT_FALSE(QueryIsFiltered());
}

TEST_F(QueryTest, CountComesFromTheQueryAndBuildsItWhenMissing) {
  Search({{2, "dog"}});
  DiscardQuery();
  EXPECT_EQ(relation, nullptr);
  EXPECT_EQ(CountQueryRows(), 3);
  EXPECT_NE(relation, nullptr);
  ShowRecordCount();
  EXPECT_EQ(panes.text[2], "3 of 7 recs");
}

// The rows of the list are walked by moving the query, which writes an
// edited current record first; the count must see the same rows.
TEST_F(QueryTest, CountSeesAnEditOfTheCurrentRecordNotYetWritten) {
  ASSERT_TRUE(GetJokeByNum(WorkingTable, 1));  // "The dog"
  FieldAssignString(Jokes.titl, "The cat");
  Search({{2, "dog"}});
  EXPECT_EQ(CountQueryRows(), 2);
  EXPECT_EQ(Rows(), (std::vector<int32_t>{4, 5}));
}

TEST_F(QueryTest, GetJokeByNumPositionsTheTableAndLeavesTheQueryAlone) {
  BuildQuery();
  QueryHandle *before = relation;
  EXPECT_TRUE(GetJokeByNum(WorkingTable, 40000));
  EXPECT_EQ(FieldLong(Jokes.numb), 40000);
  EXPECT_EQ(std::string(FieldString(Jokes.titl)).substr(0, 10), "Big number");
  EXPECT_FALSE(GetJokeByNum(WorkingTable, 41));
  EXPECT_FALSE(GetJokeByNum(WorkingTable, -2));
  EXPECT_EQ(relation, before);
  EXPECT_EQ(CountQueryRows(), 7);
}

TEST_F(QueryTest, NothingHappensWithoutATable) {
  CloseDatabase();
  Search({{2, "dog"}});
  EXPECT_EQ(relation, nullptr);
  EXPECT_EQ(CountQueryRows(), 0);
}

}  // namespace
