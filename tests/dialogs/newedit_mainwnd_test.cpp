// The joke dialogs with the real main window: the commands that close or
// replace the working table close an open joke dialog first (an editor with
// typed changes asks, and Cancel drops the command), the start-up joke and
// the joke timer open or redraw the display, and the slot stays single.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/mainwnd.h"
#include "common/common.h"
#include "common/prompts.h"
#include "common/settings.h"
#include "jokedb/dbstate.h"
#include "jokedb/workingcopy.h"
#include "jokedb/jokestore.h"
#include "dialogs/newedit.h"
#include "resources/newedit_res.h"
#include "resources/qwdesk_res.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/scratch.h"
#include "tests/support/mainwindow.h"

namespace {

std::vector<std::string> fatalChecks;
void RecordFatal(const char *message) {
  fatalChecks.push_back(message);
}

class JokeDialogsInMainWindow : public ::testing::Test {
 protected:
  ScratchFolder scratch;
  const std::string folder = scratch.path;
  ScriptedPrompts prompts;
  ScopedFatalCheckHook fatalHook{RecordFatal};
  std::unique_ptr<ScopedPromptResponder> responder;
  HWND hwnd = nullptr;

  static void SetUpTestSuite() { PrepareMainWindowClass(); }

  void SetUp() override {
    UseForSettingsAndTemp(scratch);
    fatalChecks.clear();
    responder = std::make_unique<ScopedPromptResponder>(&prompts);
  }

  void TearDown() override {
    CloseMainWindow(hwnd);
    responder.reset();
    EXPECT_TRUE(fatalChecks.empty()) << fatalChecks.front();
  }

  // The main window with a database of jokes 1 ... n as its default.
  void StartWith(int n) {
    std::string path = folder + "\\jokes.dbf";
    EngineContext ctx;
    EngineStart(&ctx);
    EngineStartFinish(&ctx);
    TableHandle *t = CreateJokeTable(&ctx, path.c_str());
    ASSERT_NE(t, nullptr);
    JokeFields f;
    ASSERT_EQ(BindJokeFields(t, &f), 1);
    for (int i = 1; i <= n; ++i) {
      JokeEntry e;
      e.number = i;
      e.type = i % 8;
      e.title = "Joke " + std::to_string(i);
      e.text = "Text " + std::to_string(i);
      ASSERT_EQ(AppendJoke(t, f, e), StoreResult::Done);
    }
    ASSERT_EQ(TableClose(t), 0);
    EngineShutdown(&ctx);
    WriteSetting(Key::OptDefDB, path.c_str());
    hwnd = CreateMainWindow(GetModuleHandleA(nullptr));
    ASSERT_NE(hwnd, nullptr);
    SendMessageA(hwnd, WM_PAINT, 0, 0);
    Pump();
    ASSERT_NE(WorkingTable, nullptr);
    prompts.asked.clear();
  }

  void Command(HWND to, int id) { SendMessageA(to, WM_COMMAND, MAKEWPARAM(id, 0), 0); }
  int Boxes(const char *text) {
    int n = 0;
    for (const auto &a : prompts.asked) n += a.kind == 'M' && a.text == text;
    return n;
  }
  int FileDialogs() {
    int n = 0;
    for (const auto &a : prompts.asked) n += a.kind == 'O' || a.kind == 'S';
    return n;
  }
};

const char kLoseTyped[] =
    "The joke being edited has changes that are not saved.  OK loses them.  Cancel goes back to the joke.";

TEST_F(JokeDialogsInMainWindow, CommandsThatReplaceTheTableCloseTheEditorFirstOrAreDropped) {
  StartWith(3);
  Command(hwnd, CMD_NEW_JOKE);
  HWND editor = hJokeDlg;
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(jokeDlgKind, JokeDlgKind::Editor);
  // A second New Joke while the slot is taken opens nothing.
  Command(hwnd, CMD_NEW_JOKE);
  EXPECT_EQ(hJokeDlg, editor);
  SetDlgItemTextA(editor, IDC_JOKE_TITLE, "Half typed");

  for (int id : {CMD_OPEN_DATABASE, CMD_NEW_DATABASE, CMD_SAVE_DATABASE, CMD_SAVE_AS, CMD_IMPORT}) {
    prompts.asked.clear();
    prompts.boxAnswers.push_back(IDCANCEL);
    Command(hwnd, id);
    EXPECT_EQ(Boxes(kLoseTyped), 1) << id;
    EXPECT_EQ(FileDialogs(), 0) << id << ": the command was dropped";
    EXPECT_TRUE(IsWindow(editor)) << id;
    EXPECT_EQ(hJokeDlg, editor) << id;
  }
  // OK loses the typing; the command goes on (its file dialog, cancelled here).
  prompts.asked.clear();
  prompts.boxAnswers.push_back(IDOK);
  Command(hwnd, CMD_OPEN_DATABASE);
  EXPECT_EQ(Boxes(kLoseTyped), 1);
  EXPECT_FALSE(IsWindow(editor));
  EXPECT_EQ(hJokeDlg, nullptr);
  EXPECT_EQ(FileDialogs(), 1);
  EXPECT_EQ(TableRecordCount(WorkingTable), 3);

  // An editor with nothing typed and the display close without a question.
  Command(hwnd, CMD_NEW_JOKE);
  ASSERT_NE(hJokeDlg, nullptr);
  prompts.asked.clear();
  Command(hwnd, CMD_SAVE_DATABASE);
  EXPECT_EQ(hJokeDlg, nullptr);
  EXPECT_EQ(Boxes(kLoseTyped), 0);
  Command(hwnd, CMD_TELL_JOKE);
  HWND display = hJokeDlg;
  ASSERT_NE(display, nullptr);
  EXPECT_EQ(jokeDlgKind, JokeDlgKind::Display);
  Command(hwnd, CMD_OPEN_DATABASE);
  EXPECT_FALSE(IsWindow(display));
  EXPECT_EQ(hJokeDlg, nullptr);
  EXPECT_EQ(shownJoke, -1);
}

TEST_F(JokeDialogsInMainWindow, ClosingTheProgramWithTypingInTheEditorAsksFirst) {
  struct Case {
    bool databaseSaved;
    std::vector<int> answers;  // the boxes' answers, in the order they are asked
    std::vector<std::string> asked;
    bool exits;
  };
  const std::string kLoseDatabase = "Database not saved!  Lose changes?";
  const Case cases[] = {
      {true, {IDCANCEL}, {kLoseTyped}, false},
      {true, {IDOK}, {kLoseTyped}, true},
      {false, {IDNO}, {kLoseDatabase}, false},
      {false, {IDYES, IDCANCEL}, {kLoseDatabase, kLoseTyped}, false},
      {false, {IDYES, IDOK}, {kLoseDatabase, kLoseTyped}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "saved " << c.databaseSaved << ", answers " << c.answers.size());
    StartWith(2);
    Command(hwnd, CMD_NEW_JOKE);
    HWND editor = hJokeDlg;
    ASSERT_NE(editor, nullptr);
    SetDlgItemTextA(editor, IDC_JOKE_TEXT, "A better punch line");
    savedFlag = c.databaseSaved ? 1 : 0;
    prompts.asked.clear();
    for (int a : c.answers) prompts.boxAnswers.push_back(a);
    SendMessageA(hwnd, WM_CLOSE, 0, 0);
    std::vector<std::string> asked;
    for (const auto &a : prompts.asked) asked.push_back(a.text);
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(IsWindow(hwnd) == FALSE, c.exits);
    if (!c.exits) {
      EXPECT_TRUE(IsWindow(editor)) << "the editor stays with its typing";
      EXPECT_EQ(hJokeDlg, editor);
      char text[64];
      GetDlgItemTextA(editor, IDC_JOKE_TEXT, text, sizeof text);
      EXPECT_STREQ(text, "A better punch line");
      savedFlag = 1;
      DestroyWindow(hwnd);
    }
    EXPECT_EQ(hJokeDlg, nullptr);
    hwnd = nullptr;
    Pump();
    prompts.boxAnswers.clear();
  }
}

// A file dialog that stays up across a tick of the joke timer.  Like the
// real one it disables its owner while it is shown.
struct FileDialogAcrossATick : ScriptedPrompts {
  HWND main = nullptr;
  BOOL GetOpenFileName(OPENFILENAMEA *ofn) override {
    EnableWindow(main, FALSE);
    SendMessageA(main, WM_TIMER, kJokeTimerId, 0);
    EnableWindow(main, TRUE);
    return ScriptedPrompts::GetOpenFileName(ofn);
  }
};

TEST_F(JokeDialogsInMainWindow, NoJokeIsToldWhileAModalDialogIsUp) {
  WriteSetting(Key::OptAutoRand, "1");
  StartWith(3);
  // Open Database: the timer ticks while the file dialog is up, then the
  // table is replaced by the one chosen.
  FileDialogAcrossATick ticking;
  ticking.main = hwnd;
  ticking.fileAnswers.push_back(folder + "\\jokes.dbf");
  {
    ScopedPromptResponder inner(&ticking);
    Command(hwnd, CMD_OPEN_DATABASE);
  }
  EXPECT_EQ(hJokeDlg, nullptr) << "no display left showing a joke of the table closed";
  EXPECT_EQ(FindWindowA(nullptr, "Tell Me a Joke"), nullptr);
  EXPECT_NE(WorkingTable, nullptr);
  // With no modal dialog up, the next tick tells a joke.
  SendMessageA(hwnd, WM_TIMER, kJokeTimerId, 0);
  EXPECT_NE(FindWindowA(nullptr, "Tell Me a Joke"), nullptr);
  KillTimer(hwnd, kJokeTimerId);
}

TEST_F(JokeDialogsInMainWindow, SavingThroughTheEditorRefreshesTheCountPane) {
  StartWith(2);
  Command(hwnd, CMD_NEW_JOKE);
  HWND editor = hJokeDlg;
  ASSERT_NE(editor, nullptr);
  SetDlgItemTextA(editor, IDC_JOKE_TYPE, "Story");
  SetDlgItemTextA(editor, IDC_JOKE_TITLE, "Third");
  Command(editor, IDOK);
  EXPECT_EQ(hJokeDlg, nullptr);
  EXPECT_EQ(TableRecordCount(WorkingTable), 3);
  EXPECT_EQ(savedFlag, 0);
  // The main window can open a joke dialog again at once.
  Command(hwnd, CMD_NEW_JOKE);
  EXPECT_NE(hJokeDlg, nullptr);
  char number[16];
  GetDlgItemTextA(hJokeDlg, IDC_JOKE_NUMBER, number, sizeof number);
  EXPECT_STREQ(number, "4");
}

TEST_F(JokeDialogsInMainWindow, StartUpJokeAndTimerTellJokesThroughTheDisplay) {
  WriteSetting(Key::OptGenRand, "1");
  WriteSetting(Key::OptAutoRand, "1");
  StartWith(40);
  StartJokesAfterShow(hwnd);
  HWND display = FindWindowA(nullptr, "Tell Me a Joke");
  ASSERT_NE(display, nullptr) << "the start-up joke";
  EXPECT_EQ(hJokeDlg, display);
  // Each tick of the joke timer draws another joke into the open display.
  std::vector<int32_t> told{shownJoke};
  for (int i = 0; i < 6; ++i) {
    SendMessageA(hwnd, WM_TIMER, kJokeTimerId, 0);
    EXPECT_EQ(FindWindowA(nullptr, "Tell Me a Joke"), display) << "the same display";
    told.push_back(shownJoke);
  }
  int changes = 0;
  for (size_t i = 1; i < told.size(); ++i) changes += told[i] != told[i - 1];
  EXPECT_GE(changes, 4) << "the ticks drew new jokes";
  for (int32_t n : told) {
    EXPECT_GE(n, 1);
    EXPECT_LE(n, 40);
  }
  // With the editor in the slot a tick tells nothing.
  Command(display, IDCANCEL);
  Command(hwnd, CMD_NEW_JOKE);
  HWND editor = hJokeDlg;
  SendMessageA(hwnd, WM_TIMER, kJokeTimerId, 0);
  EXPECT_EQ(hJokeDlg, editor);
  EXPECT_EQ(FindWindowA(nullptr, "Tell Me a Joke"), nullptr);
  KillTimer(hwnd, kJokeTimerId);
}

}  // namespace
