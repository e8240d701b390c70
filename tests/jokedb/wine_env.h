// Test set-up for the joke database modules under Wine: a private folder
// holding the settings file and the temporary folder, a scripted responder
// for the prompts, recorded status panes and fatal checks, and a started
// engine.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/common.h"
#include "jokedb/dbstate.h"
#include "jokedb/jokequery.h"
#include "common/prompts.h"
#include "jokedb/workingcopy.h"
#include "tests/support/scripted_prompts.h"

struct RecordedPanes : StatusPanes {
  std::string text[3];
  int writes = 0;
  void SetPaneText(int pane, const char *t) override {
    ++writes;
    if (pane >= 0 && pane < 3) text[pane] = t ? t : "";
  }
};

// The working copy's file operations with faults: the writeAt-th block
// written or the closeAt-th target closed (1-based, counted from the
// object's creation) fails as on a full disk; `failReplace` makes the
// pair's replacement fail before it begins, `failReopen` the reopening of the
// working copy.  Everything else goes to the engine.  Installed with
// ScopedCopyIo.
struct FaultyIo : CopyIo {
  int writeAt = 0, closeAt = 0;
  bool failReplace = false, failReopen = false;
  int writes = 0, closes = 0;
  FaultyIo(int w = 0, int c = 0) : writeAt(w), closeAt(c) {}
  int Write(FileBlock *b, int32_t position, const void *data, uint32_t count) override {
    if (++writes == writeAt) return -1;
    return CopyIo::Write(b, position, data, count);
  }
  int Close(FileBlock *b) override {
    int rc = CopyIo::Close(b);
    return ++closes == closeAt ? -1 : rc;
  }
  bool ReplacePair(const std::string &dbf, const std::string &newDbf, const std::string &dbt,
                   const std::string &newDbt) override {
    return !failReplace && CopyIo::ReplacePair(dbf, newDbf, dbt, newDbt);
  }
  TableHandle *OpenTable(EngineContext *ctx, const char *path) override {
    return failReopen ? nullptr : CopyIo::OpenTable(ctx, path);
  }
};

class JokeDbTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // <root>\<name>
  std::string Path(const std::string &name) const { return root + "\\" + name; }
  static void SetEnv(const char *name, const char *value);  // null unsets

  // A joke database of `count` jokes numbered 1..count ("Joke n", type n % 3)
  // at `path` (.dbf; the .dbt beside it).
  static void MakeDatabase(const std::string &path, int count);
  struct Joke {
    int32_t numb;
    int type;
    std::string titl, text;
  };
  static void MakeDatabase(const std::string &path, const std::vector<Joke> &jokes);
  // Appends one joke to the open working table and marks it modified.
  static void AddJoke(int32_t numb, int type, const char *titl, const char *text);

  // Runs this test program again with --gtest_filter=filter (the child sees
  // this process's environment), its output going to the file `output`;
  // returns its exit code once it has ended.
  static DWORD RunSelf(const std::string &filter, const std::string &output);

  static std::string ReadFile(const std::string &path);  // "<missing>" when absent
  static bool Exists(const std::string &path);
  static void WriteFile(const std::string &path, const std::string &bytes);
  std::vector<std::string> FilesIn(const std::string &dir) const;

  std::string root;  // the test's own folder
  std::string temp;  // root\temp: TEMP and TMP
  std::string cwd;   // current folder before the test
  ScriptedPrompts prompts;
  std::unique_ptr<ScopedPromptResponder> responder;
  std::unique_ptr<ScopedFatalCheckHook> fatalHook;
  RecordedPanes panes;

 public:
  static std::vector<std::string> fatal;  // messages of failed fatal checks
};
