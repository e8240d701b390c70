// Shared helpers, prompts and the settings file, in-process under Wine.
#include <cstring>

#include "common/settings.h"
#include "common/win.h"
#include "resources/strings.h"
#include "tests/jokedb/wine_env.h"
#include "tests/support/scripted_prompts.h"

namespace {

using HelpersTest = JokeDbTest;

// LoadText hands out pointers into a ring of four buffers, so a result stays valid only until the
// fourth call after it. Callers that need a text longer must copy it.
TEST_F(HelpersTest, LoadTextRotatesFourBuffers) {
  const char *a = LoadText(IDS_CANT_CREATE_TEMP);
  const char *b = LoadText(IDS_UNSAVED_CHANGES);
  const char *c = LoadText(IDS_OLD_WORKING_COPIES);
  const char *d = LoadText(IDS_CANT_OPEN_FILE);
  // Compared only after all four calls, so that a shared buffer would show up as a wrong text.
  EXPECT_STREQ(a, "Unable to create the temporary file!");
  EXPECT_STREQ(b, "Your database has unsaved changes.  OK loses changes.  Cancel allows you to save.");
  EXPECT_STREQ(c,
               "We've found old databases on your drive.  Would you like us to remove them for you?  Cancel "
               "leaves them alone.");
  EXPECT_STREQ(d, "Unable to open file.  Perhaps it is missing, marked read-only, or already open.");
  EXPECT_TRUE(a != b && a != c && a != d && b != c && b != d && c != d);
  const char *e = LoadText(IDS_CANT_LOAD_ROLLX);
  EXPECT_EQ(e, a);  // the fifth reuses the first buffer
  // The old pointer now reads the new text, while the second buffer is still untouched.
  EXPECT_STREQ(a, "Unable to load rollx.dll.  Try exiting other applications and try again.");
  EXPECT_STREQ(b, "Your database has unsaved changes.  OK loses changes.  Cancel allows you to save.");
  // An id with no string gives an empty text, not a null pointer.
  EXPECT_STREQ(LoadText(9999), "");
}

TEST_F(HelpersTest, ErrorAndWarningBoxes) {
  hMainWnd = reinterpret_cast<HWND>(0x1234);  // only recorded as the owner
  ErrorBox("bad");
  // One answer for two warnings: the second box finds the queue empty and gets Cancel, the choice
  // that does no harm.
  prompts.boxAnswers = {IDOK};
  EXPECT_EQ(WarningBox("sure?"), IDOK);
  EXPECT_EQ(WarningBox("sure again?"), IDCANCEL);  // unanswered: Cancel
  // The main window handle is a global, so the made-up value must not stay for later tests.
  hMainWnd = nullptr;
  ASSERT_EQ(prompts.asked.size(), 3u);
  EXPECT_EQ(prompts.asked[0].text, "bad");
  EXPECT_EQ(prompts.asked[0].caption, "Error");
  EXPECT_EQ(prompts.asked[0].type, UINT(MB_OK | MB_TASKMODAL | MB_ICONHAND));
  EXPECT_EQ(prompts.asked[0].owner, reinterpret_cast<HWND>(0x1234));
  EXPECT_EQ(prompts.asked[1].caption, "Warning");
  EXPECT_EQ(prompts.asked[1].type, UINT(MB_OKCANCEL | MB_TASKMODAL | MB_ICONEXCLAMATION));
}

TEST_F(HelpersTest, FatalCheckNamesConditionModuleAndLine) {
  // The check reports its own line, and this counts on it standing directly below. Nothing, not
  // even a comment, may be put between the two.
  int line = __LINE__ + 1;
  QW_ASSERT(1 + 1 == 3, "utils");
  QW_ASSERT(2 + 2 == 4, "qwdesk");
  // Only the false condition is recorded; the true one on the next line leaves no message. With
  // the fixture's hook in place the program carries on after a failed check.
  ASSERT_EQ(fatal.size(), 1u);
  EXPECT_EQ(fatal[0], "Assertion failed: 1 + 1 == 3, file utils, line " + std::to_string(line));
  fatal.clear();
}

// Without a hook the check shows its box and ends the program: run in a
// child process that answers the box through the responder.
TEST_F(HelpersTest, FatalCheckEndsTheProgram) {
  // The variable is inherited by the child and tells FatalChild to do its work. It is removed
  // again right after the run, so that the same test is skipped in this process.
  SetEnv("QW_FATAL_CHILD", "1");
  std::string out = Path("child.txt");
  DWORD code = RunSelf("FatalChild.*", out);
  SetEnv("QW_FATAL_CHILD", nullptr);
  EXPECT_EQ(code, 3u);
  std::string text = ReadFile(out);
  EXPECT_NE(text.find("box: Assertion failed: relation != NULL, file qwdesk, line "), std::string::npos)
      << text;
  // This text is printed just after the failing check, so finding it would mean that the check had
  // returned.
  EXPECT_EQ(text.find("went on"), std::string::npos) << text;
}

// Writes each message box to standard output, where the parent process can find it, and then
// answers from the script as usual.
struct PrintingResponder : ScriptedPrompts {
  int MessageBox(HWND owner, const char *text, const char *caption, UINT type) override {
    std::printf("box: %s\n", text);
    // Output to a file is buffered, and the process is about to end abruptly, so the line could be
    // lost without this flush.
    std::fflush(stdout);
    return ScriptedPrompts::MessageBox(owner, text, caption, type);
  }
};

TEST(FatalChild, Run) {
  char flag[4];
  // The call returns 0 when the variable is not set, so an ordinary run of all tests skips this
  // one. It does its work only when started by FatalCheckEndsTheProgram.
  if (!GetEnvironmentVariableA("QW_FATAL_CHILD", flag, sizeof flag)) GTEST_SKIP() << "child only";
  PrintingResponder responder;
  ScopedPromptResponder answering(&responder);
  // A null hook brings back the real behaviour: show the box, then end the program.
  ScopedFatalCheckHook realCheck(nullptr);
  void *relation = nullptr;
  QW_ASSERT(relation != NULL, "qwdesk");
  std::printf("went on\n");
}

TEST_F(HelpersTest, ScriptedFileDialogsFillTheBuffer) {
  char file[MAX_PATH] = "", title[64] = "";
  OPENFILENAMEA ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrFileTitle = title;
  ofn.nMaxFileTitle = sizeof title;
  ofn.lpstrTitle = "Append from Database";
  // The queue serves open and save dialogs alike, in the order they are called. The empty string
  // is used up by the save dialog, which leaves nothing for the last call.
  prompts.fileAnswers = {"C:\\jokes\\old.dbf", ""};
  ASSERT_TRUE(PromptGetOpenFileName(&ofn));
  EXPECT_STREQ(file, "C:\\jokes\\old.dbf");
  EXPECT_STREQ(title, "old.dbf");
  // The offset of the name within the path: "C:\jokes\" is 9 characters long.
  EXPECT_EQ(ofn.nFileOffset, 9);
  EXPECT_FALSE(PromptGetSaveFileName(&ofn));  // "" cancels
  EXPECT_FALSE(PromptGetOpenFileName(&ofn));  // nothing queued: cancel
  // Cancelled dialogs are recorded too, with the dialog title as their text.
  ASSERT_EQ(prompts.asked.size(), 3u);
  EXPECT_EQ(prompts.asked[0].kind, 'O');
  EXPECT_EQ(prompts.asked[0].text, "Append from Database");
  EXPECT_EQ(prompts.asked[1].kind, 'S');
}

// ChooseFile shows the dialog of its kind with the caller's title, flags and
// owner, and hands back the path the user chose.
TEST_F(HelpersTest, ChooseFileShowsItsKindAndReturnsThePath) {
  struct Case {
    FileDialogKind kind;
    const char *answer;
    FileChoice choice;
    char asked;
  } cases[] = {
      {FileDialogKind::Open, "C:\\jokes\\old.dbf", FileChoice::Chosen, 'O'},
      {FileDialogKind::Save, "C:\\jokes\\new.dbf", FileChoice::Chosen, 'S'},
      {FileDialogKind::Open, "", FileChoice::Cancelled, 'O'},
      {FileDialogKind::Save, "", FileChoice::Cancelled, 'S'},
  };
  for (const Case &c : cases) {
    // The record is emptied for each case, so that the count of one below holds for every round.
    prompts.asked.clear();
    prompts.fileAnswers = {c.answer};
    // A marker value: after a cancel, the caller's path must be exactly what it was before.
    std::string path = "untouched";
    DWORD flags = 0;
    EXPECT_EQ(ChooseFile(GetDesktopWindow(), c.kind, "Pick one", kDatabaseFilter, OFN_PATHMUSTEXIST, &path,
                         "dbf", &flags),
              c.choice)
        << c.answer;
    EXPECT_EQ(path, c.choice == FileChoice::Chosen ? std::string(c.answer) : "untouched");
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].kind, c.asked);
    EXPECT_EQ(prompts.asked[0].text, "Pick one");
    EXPECT_EQ(prompts.asked[0].owner, GetDesktopWindow());
    EXPECT_TRUE(prompts.asked[0].type & OFN_PATHMUSTEXIST);
    // The flags handed back are checked only after a choice; nothing is required of them on a
    // cancel.
    if (c.choice == FileChoice::Chosen) {
      EXPECT_TRUE(flags & OFN_PATHMUSTEXIST);
    }
  }
}

TEST_F(HelpersTest, PrintDialogIsCancelledUnlessAnswered) {
  PRINTDLGA pd = {};
  pd.lStructSize = sizeof pd;
  // With this flag the Windows print dialog is not displayed but only looks up the default
  // printer, so the responder refuses it without recording a prompt.
  pd.Flags = PD_RETURNDEFAULT;
  EXPECT_FALSE(PromptPrintDlg(&pd));
  EXPECT_TRUE(prompts.asked.empty());  // nothing was shown
  pd.Flags = PD_PRINTSETUP;
  EXPECT_FALSE(PromptPrintDlg(&pd));
  ASSERT_EQ(prompts.asked.size(), 1u);
  EXPECT_EQ(prompts.asked[0].kind, 'P');
  // The answer is a function that fills in the caller's own structure, as the real dialog would,
  // so the number of copies can be read from pd afterwards.
  prompts.printAnswer = [](PRINTDLGA *p) -> BOOL {
    p->nCopies = 2;
    return TRUE;
  };
  EXPECT_TRUE(PromptPrintDlg(&pd));
  EXPECT_EQ(pd.nCopies, 2);
}

TEST_F(HelpersTest, ASettingKeptBackReadsBackAndIsWrittenBeforeAnyOtherWrite) {
  EXPECT_EQ(WriteSettingInt(Key::Sort, 109), 1);
  // Keeps the value in memory only: the file still says 109 until something causes a write.
  WriteSettingIntLater(Key::Sort, 110);
  // Every way of reading gives the kept value, without waiting for the file.
  EXPECT_EQ(ReadSettingInt(Key::Sort), 110);
  EXPECT_EQ(ReadSetting(Key::Sort), "110");
  EXPECT_TRUE(SettingPresent(Key::Sort));
  EXPECT_EQ(ReadFile(Path("qwdesk.ini")).find("Sort=110"), std::string::npos) << "not yet written";
  EXPECT_EQ(ReadSettingInt(Key::LineLen), 60);  // other settings read as they stand
  // A write of another setting writes it first, and FlushSettings writes
  // it to the file it was kept for.
  EXPECT_EQ(WriteSetting(Key::LineLen, "70"), 1);
  EXPECT_NE(ReadFile(Path("qwdesk.ini")).find("Sort=110"), std::string::npos);
  // Kept while the settings path is still qwdesk.ini. The value belongs to that file, even though
  // the path changes on the next line.
  WriteSettingIntLater(Key::Sort, 111);
  SetEnv("QWDESK_INI", Path("other.ini").c_str());
  // The value 109 here is the declared default, since other.ini does not exist. Neither the 110 in
  // qwdesk.ini nor the 111 still kept for it may show through.
  EXPECT_EQ(ReadSetting(Key::Sort), "109") << "another file's value";
  EXPECT_EQ(FlushSettings(), 1);
  EXPECT_NE(ReadFile(Path("qwdesk.ini")).find("Sort=111"), std::string::npos);
  // The flush went to the old path and did not create the file that is now current.
  EXPECT_FALSE(Exists(Path("other.ini")));
  // Having nothing to write counts as success.
  EXPECT_EQ(FlushSettings(), 1);  // nothing kept
  SetEnv("QWDESK_INI", Path("qwdesk.ini").c_str());
  EXPECT_EQ(ReadSettingInt(Key::Sort), 111);
}

TEST_F(HelpersTest, SettingsGoToTheFileNamedByQwdeskIni) {
  EXPECT_EQ(std::string(SettingsPath()), Path("qwdesk.ini"));
  EXPECT_EQ(ReadSettingInt(Key::LineLen), 60);
  EXPECT_EQ(WriteSetting(Key::LineLen, "72"), 1);
  EXPECT_EQ(WriteSettingInt(Key::Sort, 111), 1);
  EXPECT_EQ(ReadSettingInt(Key::LineLen), 72);
  EXPECT_EQ(ReadSetting(Key::Sort), "111");
  char other[16];
  // Reads the same key from another section with "none" as the fallback, which comes back only if
  // Sort is absent there.
  GetPrivateProfileStringA("OTHER", "Sort", "none", other, sizeof other, SettingsPath());
  EXPECT_STREQ(other, "none");  // only the program's own section is written
  std::string text = ReadFile(Path("qwdesk.ini"));
  EXPECT_NE(text.find("[QWDESK]"), std::string::npos) << text;
  EXPECT_NE(text.find("LineLen=72"), std::string::npos) << text;
}

// Without a settings file every key reads as its declared default; a
// number that is not one reads as 0, as GetPrivateProfileInt reads it.
TEST_F(HelpersTest, SettingsReadTheirDeclaredDefaults) {
  // The defaults show only while there is no file, so this has to hold before anything is read.
  ASSERT_FALSE(Exists(Path("qwdesk.ini")));
  struct Case {
    const SettingKey &key;
    const char *text;
    int number;
  } cases[] = {
      {Key::AppLeft, "10", 10}, {Key::AppWidth, "500", 500}, {Key::AppHeight, "300", 300},
      {Key::Sort, "109", 109},  {Key::OptDefDB, "", 0},      {Key::OptAutoRand, "0", 0},
      {Key::LineLen, "60", 60}, {Key::NumTypes, "-1", -1},   {Key::DispWidth, "512", 512},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(ReadSetting(c.key), c.text) << c.key.name;
    // Only keys declared as numbers are also read as numbers; for the others the number column
    // goes unused.
    if (c.key.kind == SettingKind::Int) {
      EXPECT_EQ(ReadSettingInt(c.key), c.number) << c.key.name;
    }
  }
  // The second argument numbers a family of keys: with 7 the entry in the file is Type7, as the
  // write below confirms.
  EXPECT_EQ(ReadSetting(Key::TypeN, 7), "Undefined");
  WriteSetting(Key::LineLen, "wide");
  // The default of 60 applies only when the key is absent. A value that is present but not a
  // number gives 0.
  EXPECT_EQ(ReadSettingInt(Key::LineLen), 0);
  WriteSetting(Key::TypeN, 7, "Riddle");
  EXPECT_NE(ReadFile(Path("qwdesk.ini")).find("Type7=Riddle"), std::string::npos);
}

TEST_F(HelpersTest, SettingsDefaultToAppDataQuipworksCreatedOnFirstWrite) {
  // Without this variable the path is built from APPDATA, which is pointed at the scratch
  // directory so that the user's real settings are not touched.
  SetEnv("QWDESK_INI", nullptr);
  std::string appData = Path("appdata");
  ASSERT_TRUE(CreateDirectoryA(appData.c_str(), nullptr));
  SetEnv("APPDATA", appData.c_str());
  EXPECT_EQ(std::string(SettingsPath()), appData + "\\Quipworks\\qwdesk.ini");
  EXPECT_EQ(ReadSetting(Key::OptDefDB), "");
  EXPECT_FALSE(Exists(appData + "\\Quipworks"));  // reading creates nothing
  EXPECT_EQ(WriteSetting(Key::OptDefDB, "C:\\jokes.dbf"), 1);
  // The first write had to create the Quipworks folder as well as the file.
  EXPECT_TRUE(Exists(appData + "\\Quipworks\\qwdesk.ini"));
  EXPECT_EQ(ReadSetting(Key::OptDefDB), "C:\\jokes.dbf");
}

}  // namespace
