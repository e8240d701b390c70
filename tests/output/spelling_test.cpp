// The program's spell-checker interface: how it finds the library, what it
// hands it, and what it says when something is missing.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "common/common.h"
#include "common/prompts.h"
#include "output/spelling.h"
#include "resources/strings_spell.h"
#include "tests/support/scripted_prompts.h"

namespace {

typedef int(WINAPI *CallsProc)(HWND *, DWORD *, int);
typedef void(WINAPI *ResetProc)();

// The path from GetTempPathA ends with a backslash, so file names are appended directly.
std::string TempFolder() {
  char t[MAX_PATH];
  GetTempPathA(sizeof t, t);
  return t;
}

// Cuts the program's path before its last backslash, so unlike TempFolder the result has none at
// the end and the caller adds it.
std::string ProgramFolder() {
  char p[MAX_PATH];
  GetModuleFileNameA(nullptr, p, sizeof p);
  std::string s = p;
  return s.substr(0, s.find_last_of('\\'));
}

// Gives each test an editor window with three edit controls, a settings file of its own and
// scripted answers to message boxes. A test names the library with UseLibrary and then runs the
// commands; LoadFake comes first where the recorded calls are read.
class SpellingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time from sharing one settings file.
    ini = TempFolder() + "qw_spelling_" + std::to_string(GetCurrentProcessId()) + ".ini";
    DeleteFileA(ini.c_str());
    SetEnvironmentVariableA("SPELLEDT_INI", ini.c_str());
    editor = CreateWindowA("STATIC", "editor", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
    const char *texts[] = {"A title", "The joke text", ""};
    for (int i = 0; i < 3; ++i) {
      // For a child window the menu argument is the control's id, so these become 146, 148 and
      // 150.
      controls[i] = CreateWindowA("EDIT", texts[i], WS_CHILD | ES_MULTILINE, 0, 30 * i, 200, 25, editor,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(146 + 2 * i)),
                                  GetModuleHandleA(nullptr), nullptr);
      // Moves the selection away from the start, so a caret found at 0 later was put there by the
      // command.
      SendMessageA(controls[i], EM_SETSEL, 1, 3);
    }
  }
  void TearDown() override {
    // Destroying the editor destroys its three child controls too.
    DestroyWindow(editor);
    DeleteFileA(ini.c_str());
    if (fake) FreeLibrary(fake);
  }

  void UseLibrary(const std::string &name) {
    // The file is given with its full path, since Windows looks for a bare name in its own folder.
    WritePrivateProfileStringA("Modules", "spelledt", name.c_str(), ini.c_str());
  }

  // The stand-in library stays loaded by the test, so its record of calls
  // outlives the command's own load and free.
  void LoadFake() {
    fake = LoadLibraryA("fakespell.dll");
    ASSERT_TRUE(fake != nullptr);
    // The program keeps the library loaded from one test to the next, so its record has to be
    // emptied before each use.
    reinterpret_cast<ResetProc>(GetProcAddress(fake, "FakeSpellReset"))();
  }

  std::string ini;
  HWND editor = nullptr;
  HWND controls[3] = {};
  HMODULE fake = nullptr;
  ScriptedPrompts prompts;
  // Declared after prompts because it holds a pointer to it: members are destroyed in reverse
  // order, so the responder is withdrawn before the object it points to is gone.
  ScopedPromptResponder scope{&prompts};
};

// Both commands return 0 and show one box each. The box names spelledt.dll, not the file named in
// the settings.
TEST_F(SpellingTest, AMissingLibraryIsToldForBothCommands) {
  UseLibrary("C:\\nowhere\\none.dll");
  EXPECT_EQ(CheckSpelling(editor), 0);
  EXPECT_EQ(SetupSpelling(), 0);
  ASSERT_EQ(prompts.BoxCount(), 2);
  for (const ScriptedPrompts::Asked &a : prompts.asked) {
    EXPECT_EQ(a.text, "Unable to load the file 'spelledt.dll'");
    EXPECT_EQ(a.caption, "Spell setup");
    EXPECT_TRUE(a.type & MB_ICONSTOP);
  }
  EXPECT_EQ(GetWindowTextLengthA(controls[1]), 13) << "the editor's texts stay";
}

TEST_F(SpellingTest, CheckHandsTitleTextAndMemoEachWithTheCaretAtItsStart) {
  LoadFake();
  UseLibrary("fakespell.dll");
  EXPECT_EQ(CheckSpelling(editor), 1);
  // The end of the check is said, in a box of the editor's.
  ASSERT_EQ(prompts.BoxCount(), 1);
  EXPECT_EQ(prompts.asked[0].text, "The spelling check is complete.");
  EXPECT_EQ(prompts.asked[0].owner, editor);
  HWND got[16];
  DWORD carets[16];
  // The arrays have room for 16 entries, so more calls than the expected three would show in n.
  int n = reinterpret_cast<CallsProc>(GetProcAddress(fake, "FakeSpellCalls"))(got, carets, 16);
  ASSERT_EQ(n, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(got[i], controls[i]) << i;  // 146, 148, 150 in this order, the empty memo too
    EXPECT_EQ(carets[i], 0u) << i;
  }
}

// The return value 1 says that the library was loaded, not that the setup box was shown; the
// missing function is told only in the box.
TEST_F(SpellingTest, ALibraryWithoutTheSetupBoxIsToldWhileCheckingStillWorks) {
  LoadFake();
  UseLibrary("fakespell.dll");
  EXPECT_EQ(SetupSpelling(), 1);
  ASSERT_EQ(prompts.BoxCount(), 1);
  EXPECT_EQ(prompts.LastBoxText(), LoadText(IDS_SPELL_NO_SETUPBOX));
  EXPECT_EQ(CheckSpelling(editor), 1);
  EXPECT_EQ(prompts.BoxCount(), 2);
  EXPECT_EQ(prompts.LastBoxText(), "The spelling check is complete.");
}

TEST_F(SpellingTest, TheLibraryStaysLoadedSoWhatItRemembersLastsTheRun) {
  LoadFake();
  UseLibrary("fakespell.dll");
  EXPECT_EQ(CheckSpelling(editor), 1);
  // The test lets go of its own load: the program still holds the library
  // (and with it the words ignored with Ignore All) for the next Ctrl+K.
  FreeLibrary(fake);
  // Keeps TearDown from freeing the same load a second time.
  fake = nullptr;
  // GetModuleHandleA adds no reference, so a handle found here proves that the program itself
  // still holds the library, and nothing has to be freed.
  HMODULE held = GetModuleHandleA("fakespell.dll");
  EXPECT_NE(held, nullptr);
  EXPECT_EQ(LoadSpeller(), held);
  // Another library named in the settings replaces it.
  UseLibrary("rollx.dll");
  EXPECT_EQ(SetupSpelling(), 1);
  // The program's load was the last one left, so changing to the other library unloads this one.
  EXPECT_EQ(GetModuleHandleA("fakespell.dll"), nullptr);
}

TEST_F(SpellingTest, ALibraryWithoutCheckEditIsTold) {
  // rollx.dll has neither function.
  UseLibrary("rollx.dll");
  EXPECT_EQ(CheckSpelling(editor), 1);
  EXPECT_EQ(SetupSpelling(), 1);
  ASSERT_EQ(prompts.BoxCount(), 2);
  EXPECT_EQ(prompts.asked[0].text, LoadText(IDS_SPELL_NO_CHECKEDIT));
  EXPECT_EQ(prompts.asked[1].text, LoadText(IDS_SPELL_NO_SETUPBOX));
}

TEST_F(SpellingTest, ABareNameIsNotTakenFromTheCurrentFolder) {
  // A library planted in the current folder under a bare name is not run.
  std::string planted = TempFolder() + "qwplanted.dll";
  // Fatal, because without the copy the load would fail for want of a file and the test would
  // prove nothing.
  ASSERT_TRUE(CopyFileA((ProgramFolder() + "\\fakespell.dll").c_str(), planted.c_str(), FALSE));
  char before[MAX_PATH];
  GetCurrentDirectoryA(sizeof before, before);
  SetCurrentDirectoryA(TempFolder().c_str());
  UseLibrary("qwplanted.dll");
  EXPECT_EQ(CheckSpelling(editor), 0);
  // The current folder belongs to the whole process, so it is put back before anything is checked.
  SetCurrentDirectoryA(before);
  DeleteFileA(planted.c_str());
  EXPECT_EQ(prompts.LastBoxText(), LoadText(IDS_SPELL_NO_LIBRARY));
}

// The name has 304 characters, more than MAX_PATH. It must be refused with the usual message, not
// shortened and tried.
TEST_F(SpellingTest, ANameTooLongForItsBufferIsNotLoaded) {
  UseLibrary(std::string(300, 'a') + ".dll");
  EXPECT_EQ(CheckSpelling(editor), 0);
  EXPECT_EQ(prompts.LastBoxText(), LoadText(IDS_SPELL_NO_LIBRARY));
}

// A name counts as bare only without a backslash and without a drive, so "sub\spell.dll" and
// "C:spell.dll" pass unchanged.
TEST(SpellerLibraryPath, BareNamesComeFromTheProgramsFolder) {
  struct Case {
    const char *name, *path;
  } cases[] = {
      {"spelledt.dll", "C:\\Prog\\spelledt.dll"},
      {"D:\\tools\\spell.dll", "D:\\tools\\spell.dll"},
      {"sub\\spell.dll", "sub\\spell.dll"},
      {"C:spell.dll", "C:spell.dll"},
  };
  for (const Case &c : cases) EXPECT_EQ(SpellerLibraryPath(c.name, "C:\\Prog"), c.path) << c.name;
}

TEST(SpellerSettingsPath, BesideTheProgramsSettingsUnlessNamed) {
  // The fixture's TearDown leaves this variable set, so it has to be cleared before the fallback
  // beside QWDESK_INI can be seen.
  SetEnvironmentVariableA("SPELLEDT_INI", nullptr);
  SetEnvironmentVariableA("QWDESK_INI", "C:\\cfg\\qwdesk.ini");
  EXPECT_EQ(SpellerSettingsPath(), "C:\\cfg\\spelledt.ini");
  SetEnvironmentVariableA("SPELLEDT_INI", "D:\\x\\s.ini");
  EXPECT_EQ(SpellerSettingsPath(), "D:\\x\\s.ini");
  SetEnvironmentVariableA("SPELLEDT_INI", nullptr);
  SetEnvironmentVariableA("QWDESK_INI", nullptr);
}

}  // namespace
