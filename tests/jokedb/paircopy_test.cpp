// The copy of a table pair made by a thread of its own: what it copies,
// what it refuses, and what a stopped or failed copy leaves (nothing).
#include "jokedb/paircopy.h"
#include "tests/support/filesize_limit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<char> Bytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A file of size bytes that differ from one megabyte to the next, so that
// a piece copied to the wrong place shows.
void Fill(const std::string &path, size_t size, unsigned seed) {
  std::vector<char> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + (i >> 20) * 7 + seed) & 0xFF);
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class PairCopyTest : public ::testing::Test {
 public:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "qwpaircopy-XXXXXX").string();
    ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string Path(const std::string &name) const { return dir + "/" + name; }
  std::string dir;
};

TEST_F(PairCopyTest, CopiesBothFilesWholeAndSaysWhenItHasEnded) {
  // Sizes on both sides of the megabyte a step, and an empty file.
  const struct {
    size_t dbf, dbt;
  } cases[] = {{3 * 1048576 + 17, 1048576}, {0, 512}, {100, 5 * 1048576 - 1}};
  for (const auto &c : cases) {
    Fill(Path("a.dbf"), c.dbf, 1);
    Fill(Path("a.dbt"), c.dbt, 2);
    std::atomic<int> ended{0};
    {
      PairCopy copy;
      ASSERT_TRUE(copy.Start(Path("a.dbf"), Path("a.dbt"), Path("w.dbf"), Path("w.dbt"), [&] { ++ended; }));
      EXPECT_TRUE(copy.Active());
      EXPECT_EQ(copy.Total(), c.dbf + c.dbt);
      EXPECT_TRUE(copy.Wait()) << copy.Why();
      EXPECT_FALSE(copy.Active());
      EXPECT_TRUE(copy.Finished());
      EXPECT_EQ(copy.Copied(), c.dbf + c.dbt);
    }
    // The copy outlives the object once it was waited for.
    EXPECT_EQ(ended.load(), 1);
    EXPECT_EQ(Bytes(Path("w.dbf")), Bytes(Path("a.dbf"))) << c.dbf;
    EXPECT_EQ(Bytes(Path("w.dbt")), Bytes(Path("a.dbt"))) << c.dbt;
    fs::remove(Path("w.dbf"));
    fs::remove(Path("w.dbt"));
  }
}

TEST_F(PairCopyTest, WhatCannotBeStartedIsToldAndLeavesNothing) {
  Fill(Path("a.dbf"), 1000, 1);
  Fill(Path("a.dbt"), 1000, 2);
  const struct {
    const char *what;
    std::function<void(PairCopyTest *)> arrange;
    const char *said;  // a part of Why
  } cases[] = {
      {"a missing memo file", [](PairCopyTest *t) { fs::remove(t->Path("a.dbt")); }, "a.dbt"},
      {"a folder at the table's copy", [](PairCopyTest *t) { fs::create_directory(t->Path("w.dbf")); },
       "folder"},
      {"a folder at the memo file's copy", [](PairCopyTest *t) { fs::create_directory(t->Path("w.dbt")); },
       "folder"},
  };
  for (const auto &c : cases) {
    c.arrange(this);
    PairCopy copy;
    EXPECT_FALSE(copy.Start(Path("a.dbf"), Path("a.dbt"), Path("w.dbf"), Path("w.dbt"))) << c.what;
    EXPECT_FALSE(copy.Active()) << c.what;
    EXPECT_NE(copy.Why().find(c.said), std::string::npos) << c.what << ": " << copy.Why();
    // Only what was there before: no half-made copy beside it.
    EXPECT_FALSE(fs::is_regular_file(Path("w.dbf"))) << c.what;
    EXPECT_FALSE(fs::is_regular_file(Path("w.dbt"))) << c.what;
    fs::remove_all(Path("w.dbf"));
    fs::remove_all(Path("w.dbt"));
    Fill(Path("a.dbt"), 1000, 2);
  }
}

TEST_F(PairCopyTest, AStoppedCopyRemovesWhatItWrote) {
  Fill(Path("a.dbf"), 40 * 1048576, 1);
  Fill(Path("a.dbt"), 8 * 1048576, 2);
  const auto before = Bytes(Path("a.dbf"));
  for (bool destroy : {false, true}) {
    {
      PairCopy copy;
      ASSERT_TRUE(copy.Start(Path("a.dbf"), Path("a.dbt"), Path("w.dbf"), Path("w.dbt")));
      if (!destroy) {
        copy.Cancel();
        EXPECT_FALSE(copy.Active());
      }
      // Else the object goes while the copy runs.
    }
    EXPECT_FALSE(fs::exists(Path("w.dbf"))) << destroy;
    EXPECT_FALSE(fs::exists(Path("w.dbt"))) << destroy;
  }
  EXPECT_EQ(Bytes(Path("a.dbf")), before);
}

TEST_F(PairCopyTest, AFullDiskFailsTheCopyAndLeavesNothing) {
  Fill(Path("a.dbf"), 3 * 1048576, 1);
  Fill(Path("a.dbt"), 1048576, 2);
  // The memo file fits, the table does not.
  const int status = WithFileSizeLimit(2 * 1048576, [&] {
    PairCopy copy;
    if (!copy.Start(Path("a.dbf"), Path("a.dbt"), Path("w.dbf"), Path("w.dbt"))) return 2;
    if (copy.Wait()) return 3;
    if (copy.Why() != "the disk is full") return 4;
    if (fs::exists(Path("w.dbf")) || fs::exists(Path("w.dbt"))) return 5;
    return 0;
  });
  EXPECT_EQ(status, 0);
}

TEST_F(PairCopyTest, AFileThatGrowsWhileItIsCopiedFailsTheCopy) {
  Fill(Path("a.dbf"), 1048576, 1);
  // The memo file goes first and takes a while.
  Fill(Path("a.dbt"), 32 * 1048576, 2);
  PairCopy copy;
  ASSERT_TRUE(copy.Start(Path("a.dbf"), Path("a.dbt"), Path("w.dbf"), Path("w.dbt")));
  // Another program appends to the table meanwhile: the copy would be of
  // neither the old nor the new table.
  std::ofstream(Path("a.dbf"), std::ios::binary | std::ios::app).write("more", 4);
  EXPECT_FALSE(copy.Wait());
  EXPECT_NE(copy.Why().find("changed by another program"), std::string::npos) << copy.Why();
  EXPECT_FALSE(fs::exists(Path("w.dbf")));
  EXPECT_FALSE(fs::exists(Path("w.dbt")));
}


// How many descriptors of this process are open on path.
int OpenDescriptors(const std::string &path) {
  int n = 0;
  for (const auto &e : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const fs::path target = fs::read_symlink(e.path(), ec);
    if (!ec && target == fs::path(path)) ++n;
  }
  return n;
}

TEST_F(PairCopyTest, AFinishedCopyIsHeldOpenUntilItIsTakenOver) {
  // Another running copy of the program takes a working copy nobody holds
  // open for one left behind, and removes it.
  Fill(Path("a.dbf"), 2 * 1048576, 1);
  Fill(Path("a.dbt"), 1048576, 2);
  PairCopy copy;
  ASSERT_TRUE(copy.Start(Path("a.dbf"), Path("a.dbt"), Path("w.dbf"), Path("w.dbt")));
  ASSERT_TRUE(copy.Wait());
  // The copy's own descriptors (its push to the disk may hold one more).
  EXPECT_GE(OpenDescriptors(Path("w.dbf")), 1);
  EXPECT_GE(OpenDescriptors(Path("w.dbt")), 1);
  copy.Release();
  copy.WaitFlushed();
  EXPECT_EQ(OpenDescriptors(Path("w.dbf")), 0);
  EXPECT_EQ(OpenDescriptors(Path("w.dbt")), 0);
  EXPECT_TRUE(fs::exists(Path("w.dbf")));
}

}  // namespace
