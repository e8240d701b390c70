// The joke layout: the layout test, binding by name and the new table.
#include <cstring>

#include "tests/db/engine/engine_test_util.h"

namespace {

// Kept at file scope because the trace hook is set to a plain function, which can't carry a
// fixture pointer. Each message is copied into a string, so the caller's text need not outlive the
// call.
std::vector<std::string> traced;
void Collect(const char *text) {
  traced.push_back(text);
}

class Layout : public EngineFixture {
 protected:
  // Emptying the list here keeps messages of an earlier test out of this one, since the list
  // outlives the fixture.
  void SetUp() override {
    EngineFixture::SetUp();
    traced.clear();
    JokeLayoutTrace = Collect;
  }
  // The hook is global, so it is unset before the base teardown and nothing run later reports into
  // this list.
  void TearDown() override {
    JokeLayoutTrace = nullptr;
    EngineFixture::TearDown();
  }
  // ASSERT_NE can't be used in a function that returns a value, so a failed create is only
  // recorded here and null is returned. Callers assert on the handle before using it.
  TableHandle *Make(const char *name, const FieldDescriptor *layout) {
    TableHandle *t = TableCreate(&ctx, Path(name).c_str(), layout, nullptr);
    EXPECT_NE(t, nullptr) << name;
    return t;
  }
};

TEST_F(Layout, JokeLayoutRows) {
  EXPECT_STREQ(JokeLayout[0].name, "NUMB");
  EXPECT_STREQ(JokeLayout[3].name, "TITL");
  EXPECT_EQ(JokeLayout[3].type, 'C');
  EXPECT_EQ(JokeLayout[3].length, 254);
  EXPECT_STREQ(JokeLayout[5].name, "MEMO");
  EXPECT_EQ(JokeLayout[5].type, 'M');
  EXPECT_EQ(JokeLayout[6].name, nullptr);
  EXPECT_EQ(JokeLayout[6].type, 0);
  EXPECT_EQ(JokeLayout[6].length, 0);
  // Starts at 1 for the deletion flag byte that precedes the fields in a .dbf record; the six
  // lengths add the other 292.
  int width = 1;
  for (int i = 0; i < 6; ++i) width += JokeLayout[i].length;
  EXPECT_EQ(width, 293);
}

TEST_F(Layout, AcceptedWidthsBindAndKeepTheirTitleWidth) {
  struct {
    const char *file;
    int titl;
    int width;
  } cases[] = {{"w293.dbf", 254, 293}, {"w294.dbf", 255, 294}, {"w119.dbf", 80, 119}};
  // The other five fields take 38 bytes and the flag one, so the record width is the title width
  // plus 39: 254 gives 293, 255 gives 294 and 80 gives 119.
  for (auto &c : cases) {
    const FieldDescriptor layout[] = {{"NUMB", 'N', 10, 0}, {"TYPE", 'N', 4, 0},
                                      {"SUBJ", 'N', 4, 0},  {"TITL", 'C', static_cast<int16_t>(c.titl), 0},
                                      {"TEXT", 'M', 10, 0}, {"MEMO", 'M', 10, 0},
                                      {nullptr, 0, 0, 0}};
    TableHandle *t = Make(c.file, layout);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(TableRecordWidth(t), c.width);
    // Without this, traced[0] might not be the first message of CheckLayout.
    traced.clear();
    EXPECT_EQ(CheckLayout(t), 1) << c.file;
    ASSERT_FALSE(traced.empty());
    EXPECT_EQ(traced[0], "record width is " + std::to_string(c.width));
    JokeFields f;
    ASSERT_EQ(BindJokeFields(t, &f), 1) << c.file;
    EXPECT_EQ(traced.back(), "DB version = 1");
    // Longer than the widest title, so each case shows the text cut to its own field: 254, 255 or
    // 80 letters come back.
    std::string longTitle(300, 'q');
    ASSERT_EQ(TableAppendStart(t, 0), 0);
    TableBlank(t);
    FieldAssignLong(f.numb, 1);
    FieldAssignString(f.titl, longTitle.c_str());
    ASSERT_EQ(TableAppend(t), 0);
    ASSERT_EQ(TableClose(t), 0);
    // Reopening makes the title come from the file. The fields are bound again because the earlier
    // pointers belong to the closed handle.
    t = TableOpen(&ctx, Path(c.file).c_str());
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(BindJokeFields(t, &f), 1);
    ASSERT_EQ(TableGoFirst(t), 0);
    EXPECT_EQ(std::string(FieldString(f.titl)), std::string(c.titl, 'q')) << c.file;
    ASSERT_EQ(TableClose(t), 0);
  }
}

TEST_F(Layout, RightWidthWithAnotherNameIsRefusedByTheBinding) {
  const FieldDescriptor layout[] = {{"NUMB", 'N', 10, 0},  {"TYPE", 'N', 4, 0},  {"SUBJ", 'N', 4, 0},
                                    {"NAME", 'C', 254, 0}, {"TEXT", 'M', 10, 0}, {"MEMO", 'M', 10, 0},
                                    {nullptr, 0, 0, 0}};
  TableHandle *t = Make("name.dbf", layout);
  ASSERT_NE(t, nullptr);
  // CheckLayout accepts this table because count and width match; the wrong name only shows when
  // fields are looked up.
  EXPECT_EQ(CheckLayout(t), 1);
  JokeFields f;
  // Filled with junk so that the null checks prove the failed binding cleared the pointers itself,
  // even for NUMB, which the table does have.
  std::memset(&f, 0xAB, sizeof f);
  EXPECT_EQ(BindJokeFields(t, &f), 0);
  EXPECT_EQ(f.numb, nullptr);
  EXPECT_EQ(f.titl, nullptr);
  EXPECT_EQ(f.memo, nullptr);
}

// The widths add up to 293 (1+10+4+4+253+1+10+10), so only the field count can cause the refusal.
// The empty trace shows that the count is tested before the width is reported.
TEST_F(Layout, SevenFieldsAreRefusedWithoutAskingTheWidth) {
  const FieldDescriptor layout[] = {{"NUMB", 'N', 10, 0},  {"TYPE", 'N', 4, 0}, {"SUBJ", 'N', 4, 0},
                                    {"TITL", 'C', 253, 0}, {"X", 'C', 1, 0},    {"TEXT", 'M', 10, 0},
                                    {"MEMO", 'M', 10, 0},  {nullptr, 0, 0, 0}};
  TableHandle *t = Make("seven.dbf", layout);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(TableRecordWidth(t), 293);
  traced.clear();
  EXPECT_EQ(CheckLayout(t), 0);
  EXPECT_TRUE(traced.empty());
  JokeFields f;
  EXPECT_EQ(BindJokeFields(t, &f), 0);
  EXPECT_EQ(f.numb, nullptr);
  EXPECT_EQ(traced.back(), "DB version = 0");
}

TEST_F(Layout, SixFieldsOfAnotherWidthAreRefused) {
  // These sit just beside accepted title widths (253 below 254, 79 and 81 around 80), with 100
  // well between them, so a range test in place of exact widths would fail here.
  const int titles[] = {253, 79, 81, 100};  // widths 292, 118, 120, 139
  for (int titl : titles) {
    const FieldDescriptor layout[] = {{"NUMB", 'N', 10, 0}, {"TYPE", 'N', 4, 0},
                                      {"SUBJ", 'N', 4, 0},  {"TITL", 'C', static_cast<int16_t>(titl), 0},
                                      {"TEXT", 'M', 10, 0}, {"MEMO", 'M', 10, 0},
                                      {nullptr, 0, 0, 0}};
    std::string name = "t" + std::to_string(titl) + ".dbf";
    TableHandle *t = Make(name.c_str(), layout);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(CheckLayout(t), 0) << titl;
    JokeFields f;
    EXPECT_EQ(BindJokeFields(t, &f), 0) << titl;
  }
  EXPECT_EQ(CheckLayout(nullptr), 0);
}

TEST_F(Layout, NewJokeTableIsEmptyWithItsMemoFile) {
  TableHandle *t = CreateJokeTable(&ctx, Path("new.dbf").c_str());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(TableRecordCount(t), 0);
  EXPECT_EQ(CheckLayout(t), 1);
  EXPECT_TRUE(std::filesystem::exists(Path("new.dbt")));
  ASSERT_EQ(AddJoke(t, 1, 0, "x", "y", ""), 0);
  JokeFields f;
  ASSERT_EQ(BindJokeFields(t, &f), 1);
  EXPECT_EQ(FieldInt(f.subj), 0);
  // The text shows that subject 0 is stored as a right-aligned digit in the four-column field, not
  // left blank.
  EXPECT_STREQ(FieldString(f.subj), "   0");
  EXPECT_EQ(TableClose(t), 0);
}

TEST_F(Layout, CreateFailsCleanlyWhereNoFileCanBeMade) {
  EXPECT_EQ(CreateJokeTable(&ctx, (dir + "/missing/j.dbf").c_str()), nullptr);
  EXPECT_LT(ctx.error_code, 0);
  // A failed create must not make the parent folder either.
  EXPECT_FALSE(std::filesystem::exists(dir + "/missing"));
}

TEST_F(Layout, CreateThatCannotWriteTheDbfLeavesTheMemoFileAlone) {
  // A .dbf that cannot be replaced (here a folder of that name) beside a
  // memo file full of text: the memo file must survive the refused create.
  std::filesystem::create_directories(Path("old.dbf"));
  const std::vector<uint8_t> dbt(2048, 'm');
  WriteBytes(Path("old.dbt"), dbt);
  EXPECT_EQ(CreateJokeTable(&ctx, Path("old.dbf").c_str()), nullptr);
  EXPECT_EQ(ctx.error_code, e4create);
  // Comparing all 2048 bytes catches a truncated memo file as well as an overwritten one.
  EXPECT_EQ(ReadBytes(Path("old.dbt")), dbt);
}

}  // namespace
