// Shared by the output tests under Wine: a private settings file and
// working folder per test, the engine started, prompts answered by a
// script, and reading the jokes of a table.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/prompts.h"
#include "jokedb/dbstate.h"
#include "db/joke_layout.h"
#include "jokedb/typenames.h"
#include "jokedb/workingcopy.h"
#include "tests/app/jokefixture.h"
#include "tests/support/scripted_prompts.h"

inline std::vector<std::string> &FatalChecks() {
  static std::vector<std::string> checks;
  return checks;
}

inline void RecordFatal(const char *message) {
  FatalChecks().push_back(message);
}

// The jokes of the open working table, in record order.
inline std::vector<JokeRecord> WorkingJokes() {
  std::vector<JokeRecord> jokes;
  if (!WorkingTable) return jokes;
  for (int rc = TableGoFirst(WorkingTable); rc == 0; rc = TableSkip(WorkingTable, 1)) {
    JokeRecord j;
    j.numb = FieldLong(Jokes.numb);
    j.type = static_cast<int16_t>(FieldInt(Jokes.type));
    j.subj = static_cast<int16_t>(FieldInt(Jokes.subj));
    j.titl = FieldString(Jokes.titl);
    j.text = MemoString(Jokes.text);
    j.memo = MemoString(Jokes.memo);
    jokes.push_back(j);
  }
  EngineClearError(&CodeBase);
  return jokes;
}

// The jokes of a table pair on disk, read through a context of its own.
inline std::vector<JokeRecord> JokesOnDisk(const std::string &path) {
  std::vector<JokeRecord> jokes;
  EngineContext ctx;
  EngineStart(&ctx);
  EngineStartFinish(&ctx);
  TableHandle *t = TableOpen(&ctx, path.c_str());
  JokeFields f;
  if (t && BindJokeFields(t, &f)) {
    for (int rc = TableGoFirst(t); rc == 0; rc = TableSkip(t, 1)) {
      JokeRecord j;
      j.numb = FieldLong(f.numb);
      j.type = static_cast<int16_t>(FieldInt(f.type));
      j.subj = static_cast<int16_t>(FieldInt(f.subj));
      j.titl = FieldString(f.titl);
      j.text = MemoString(f.text);
      j.memo = MemoString(f.memo);
      jokes.push_back(j);
    }
  }
  if (t) TableClose(t);
  EngineShutdown(&ctx);
  return jokes;
}

inline std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

class OutputTest : public ::testing::Test {
 protected:
  ScratchFolder folder;
  ScriptedPrompts prompts;
  ScopedFatalCheckHook fatalHook{RecordFatal};
  std::unique_ptr<ScopedPromptResponder> responder;

  static void SetUpTestSuite() {
    EngineStart(&CodeBase);
    EngineStartFinish(&CodeBase);
  }
  static void TearDownTestSuite() { EngineShutdown(&CodeBase); }

  void SetUp() override {
    UseForSettingsAndTemp(folder);
    FatalChecks().clear();
    LoadTypeNames();
    responder = std::make_unique<ScopedPromptResponder>(&prompts);
  }

  void TearDown() override {
    savedFlag = 1;
    CloseDatabase();
    responder.reset();
    FreeTypeNames();
    EXPECT_TRUE(FatalChecks().empty()) << FatalChecks().front();
  }

  // Opens a database of `jokes` at `name` in the folder as the working one.
  void OpenWorking(const std::string &name, const std::vector<JokeRecord> &jokes) {
    ASSERT_TRUE(WriteJokeDatabase(folder.File(name), jokes));
    ASSERT_EQ(OpenDatabase(folder.File(name).c_str()), 1);
    ASSERT_NE(WorkingTable, nullptr);
    SetSaved(1);
  }

  static JokeRecord Joke(int32_t numb, int type, const std::string &title, const std::string &text,
                         const std::string &memo = "") {
    JokeRecord j;
    j.numb = numb;
    j.type = static_cast<int16_t>(type);
    j.subj = 0;
    j.titl = title;
    j.text = text;
    j.memo = memo;
    return j;
  }
};
