// The editor's writes against real table files: adding, changing and
// deleting a joke, and what a full disk leaves behind (POSIX: the child
// process gets a file size limit).
#include "jokedb/jokestore.h"
#include "tests/support/filesize_limit.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::vector<char> Bytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class JokeStore : public ::testing::Test {
 public:
  void SetUp() override {
    // A folder of this test's own, made under a new name: another run of
    // these tests (another tree's) may be using the same temporary folder.
    std::string pattern = (std::filesystem::temp_directory_path() / "qwjokestore-XXXXXX").string();
    ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
    dir = pattern;
    path = dir + "/jokes.dbf";
    EngineStart(&ctx);
    EngineStartFinish(&ctx);
  }
  void TearDown() override {
    if (table) TableClose(table);
    EngineShutdown(&ctx);
    EngineCleanup();
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }

  // A table with the given jokes (number, title, text, memo), left open.
  void Make(const std::vector<JokeEntry> &jokes) {
    table = CreateJokeTable(&ctx, path.c_str());
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(BindJokeFields(table, &fields), 1);
    for (const JokeEntry &j : jokes) ASSERT_EQ(AppendJoke(table, fields, j), StoreResult::Done);
  }

  void Reopen() {
    ASSERT_EQ(TableClose(table), 0);
    table = TableOpen(&ctx, path.c_str());
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(BindJokeFields(table, &fields), 1);
  }

  // Every live record in record order, as the editor would read it back.
  std::vector<JokeEntry> All() {
    std::vector<JokeEntry> out;
    for (int32_t r = 1; r <= TableRecordCount(table); ++r) {
      if (TableGo(table, r) != 0) break;
      if (TableDeleted(table)) continue;
      JokeEntry e;
      e.number = FieldLong(fields.numb);
      e.type = FieldInt(fields.type);
      e.title = TrimTrailingBlanks(FieldString(fields.titl));
      e.text = MemoString(fields.text);
      e.memo = MemoString(fields.memo);
      out.push_back(e);
    }
    return out;
  }

  static JokeEntry Joke(int32_t n, const std::string &text = "", const std::string &memo = "") {
    JokeEntry e;
    e.number = n;
    e.type = n % 5;
    e.title = "Joke " + std::to_string(n);
    e.text = text.empty() ? "Text " + std::to_string(n) : text;
    e.memo = memo;
    return e;
  }

  static void ExpectSame(const std::vector<JokeEntry> &got, const std::vector<JokeEntry> &want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].number, want[i].number) << i;
      EXPECT_EQ(got[i].type, want[i].type) << i;
      EXPECT_EQ(got[i].title, want[i].title) << i;
      EXPECT_EQ(got[i].text, want[i].text) << i;
      EXPECT_EQ(got[i].memo, want[i].memo) << i;
    }
  }

  EngineContext ctx;
  TableHandle *table = nullptr;
  JokeFields fields{};
  std::string dir, path;
};

TEST_F(JokeStore, AddChangeAndDeleteRoundTripThroughTheFiles) {
  Make({Joke(1), Joke(2, "two", "notes of two"), Joke(3)});
  JokeEntry added = Joke(4, "A new one\r\nwith two lines", "memo");
  added.title = "Added title  ";  // trailing blanks are not kept
  ASSERT_EQ(AppendJoke(table, fields, added), StoreResult::Done);
  JokeEntry changed = Joke(2, "two, told better", "notes of two");
  changed.type = 9;
  changed.title = "Two again";
  ASSERT_EQ(UpdateJoke(table, fields, 2, changed), StoreResult::Done);
  Reopen();
  added.title = "Added title";
  ExpectSame(All(), {Joke(1), changed, Joke(3), added});
  EXPECT_EQ(FieldInt(TableFieldByName(table, "SUBJ")), 0);

  ASSERT_EQ(DeleteJoke(table, 3), DeleteResult::Deleted);
  EXPECT_EQ(TableRecordCount(table), 3) << "packed at once";
  Reopen();
  ExpectSame(All(), {Joke(1), changed, added});
  EXPECT_EQ(DeleteJoke(table, 3), DeleteResult::NotFound);
  EXPECT_EQ(UpdateJoke(table, fields, 3, changed), StoreResult::NotFound);
}

TEST_F(JokeStore, AnUnchangedJokeIsNotWrittenAndAnUnchangedMemoKeepsItsBlock) {
  Make({Joke(1, std::string(3000, 'a'), "memo"), Joke(2)});
  Reopen();
  const auto dbt = std::filesystem::file_size(dir + "/jokes.dbt");
  const std::vector<char> dbf = Bytes(path);
  ASSERT_EQ(UpdateJoke(table, fields, 1, Joke(1, std::string(3000, 'a'), "memo")), StoreResult::Done);
  EXPECT_EQ(Bytes(path), dbf) << "nothing changed, nothing written";
  JokeEntry retitled = Joke(1, std::string(3000, 'a'), "memo");
  retitled.title = "Another title";
  ASSERT_EQ(UpdateJoke(table, fields, 1, retitled), StoreResult::Done);
  EXPECT_EQ(std::filesystem::file_size(dir + "/jokes.dbt"), dbt) << "the long text was not written again";
  Reopen();
  ExpectSame(All(), {retitled, Joke(2)});
}

// A memo of another joke that cannot be read: the delete, whose pack and
// memo compression would lose it for good, is refused before anything is
// written, and the joke stays.
TEST_F(JokeStore, DeleteIsRefusedWhileAMemoCannotBeRead) {
  Make({Joke(1), Joke(2, std::string(700, 'b')), Joke(3)});
  ASSERT_EQ(TableClose(table), 0);
  table = nullptr;
  std::vector<uint8_t> dbt;
  {
    std::ifstream in(dir + "/jokes.dbt", std::ios::binary);
    dbt.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Joke 2's text starts at block 2: its stored length becomes 0.
  std::fill(dbt.begin() + 2 * 512 + 4, dbt.begin() + 2 * 512 + 8, 0);
  {
    std::ofstream out(dir + "/jokes.dbt", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(dbt.data()), static_cast<std::streamsize>(dbt.size()));
  }
  const auto dbfSize = std::filesystem::file_size(path);
  table = TableOpen(&ctx, path.c_str());
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(BindJokeFields(table, &fields), 1);
  EXPECT_EQ(TableUnreadableMemos(table), 1);
  EXPECT_EQ(DeleteJoke(table, 1), DeleteResult::MemosUnreadable);
  EXPECT_EQ(TableRecordCount(table), 3);
  ASSERT_TRUE(FindJoke(table, 1));
  EXPECT_EQ(TableDeleted(table), 0);
  Reopen();
  EXPECT_EQ(TableRecordCount(table), 3);
  EXPECT_EQ(std::filesystem::file_size(path), dbfSize);
  EXPECT_EQ(std::filesystem::file_size(dir + "/jokes.dbt"), dbt.size());
  ASSERT_TRUE(FindJoke(table, 1));
  EXPECT_EQ(TableDeleted(table), 0);
}

TEST_F(JokeStore, DeleteCompressesTheMemoFile) {
  Make({Joke(1, std::string(5000, 'x')), Joke(2, "short")});
  const auto before = std::filesystem::file_size(dir + "/jokes.dbt");
  ASSERT_EQ(DeleteJoke(table, 1), DeleteResult::Deleted);
  EXPECT_LT(std::filesystem::file_size(dir + "/jokes.dbt") + 4000, before);
  Reopen();
  ExpectSame(All(), {Joke(2, "short")});
}

TEST_F(JokeStore, AFullDiskLeavesTheJokesAsTheyWereAndTheTableUsable) {
  const std::vector<JokeEntry> jokes = {Joke(1, "first", "m1"), Joke(2, std::string(600, 'b')), Joke(3)};
  Make(jokes);
  Reopen();
  const std::string dbtPath = dir + "/jokes.dbt";
  const rlim_t dbf = std::filesystem::file_size(path), dbt = std::filesystem::file_size(dbtPath);
  const rlim_t bigger = std::max(dbf, dbt);
  ASSERT_GT(dbf, 400u);
  const std::string huge(20000, 'h');

  struct Case {
    const char *what;
    rlim_t limit;
    std::function<int(JokeStore *)> step;  // 0 when the step failed as a full disk makes it
  };
  const Case cases[] = {
      {"a new joke whose text does not fit", bigger + 1000,
       [&](JokeStore *s) {
         return AppendJoke(s->table, s->fields, Joke(4, huge)) == StoreResult::Failed ? 0 : 1;
       }},
      {"a new record that does not fit", dbf + 100,
       [&](JokeStore *s) {
         JokeEntry bare = Joke(4);
         bare.text.clear();  // no memo to write: the record itself meets the limit
         return AppendJoke(s->table, s->fields, bare) == StoreResult::Failed ? 0 : 1;
       }},
      {"a changed text that does not fit", bigger + 1000,
       [&](JokeStore *s) {
         JokeEntry e = Joke(2, huge);
         e.title = "Changed";
         return UpdateJoke(s->table, s->fields, 2, e) == StoreResult::Failed ? 0 : 1;
       }},
      {"a pack whose new table does not fit", dbf - 400,
       [&](JokeStore *s) { return DeleteJoke(s->table, 1) == DeleteResult::Failed ? 0 : 1; }},
  };
  for (const Case &c : cases) {
    int status = WithFileSizeLimit(c.limit, [&] {
      if (c.step(this) != 0) return 2;
      // The table stays open and usable: every joke reads back as it was,
      // through moves that write whatever the failed step left pending.
      std::vector<JokeEntry> now = All();
      if (now.size() != jokes.size()) return 3;
      for (size_t i = 0; i < now.size(); ++i) {
        if (now[i].number != jokes[i].number || now[i].title != jokes[i].title ||
            now[i].text != jokes[i].text || now[i].memo != jokes[i].memo || now[i].type != jokes[i].type)
          return 4;
      }
      if (!FindJoke(table, 3)) return 5;
      if (TableClose(table) != 0) return 6;
      table = nullptr;
      return 0;
    });
    EXPECT_EQ(status, 0) << c.what;
    // And the files themselves: the same jokes when opened afresh.
    Reopen();
    ExpectSame(All(), jokes);
    EXPECT_EQ(TableRecordCount(table), 3) << c.what;
  }
}

}  // namespace
