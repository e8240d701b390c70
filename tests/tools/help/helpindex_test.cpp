// Help > Index in-process: WinHelp first, asked again once the viewer it
// started is up, the HTML page in the browser when WinHelp cannot show the
// file, and a message when nothing can.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/helpindex.h"
#include "common/prompts.h"
#include "tests/support/scripted_prompts.h"

namespace {

// What the fake shell is told to answer and what it was asked.
struct FakeShell {
  std::vector<BOOL> winHelpAnswers;  // in order; TRUE once they run out
  int viewerAfterPauses = -1;        // the viewer window shows after this many pauses; -1 never
  // The cases treat 42 as a page that opened and 2 as a failure, in keeping with ShellExecute,
  // where values above 32 mean success.
  INT_PTR openAnswer = 42;
  std::vector<std::string> winHelpFiles;
  std::vector<UINT> winHelpCommands;
  std::vector<std::string> opened;
  int pauses = 0;
} fake;

// Records the request before choosing the answer, so n is the one-based number of this call. With
// answers {FALSE, TRUE} the first call gets FALSE, the second TRUE, and a third would get TRUE by
// default.
BOOL FakeWinHelp(HWND, const char *file, UINT command, ULONG_PTR) {
  fake.winHelpFiles.push_back(file);
  fake.winHelpCommands.push_back(command);
  size_t n = fake.winHelpFiles.size();
  return n <= fake.winHelpAnswers.size() ? fake.winHelpAnswers[n - 1] : TRUE;
}
// Time is counted in calls to FakePause, not by a clock: 0 means the viewer is up at once, 5 means
// it shows after the fifth pause, and -1 fails the first test for good.
bool FakeViewerRunning() {
  return fake.viewerAfterPauses >= 0 && fake.pauses >= fake.viewerAfterPauses;
}
INT_PTR FakeOpen(HWND, const char *file) {
  fake.opened.push_back(file);
  return fake.openAnswer;
}
// Ignores the requested duration, so waiting costs the test no real time.
void FakePause(DWORD) {
  ++fake.pauses;
}
const HelpShell kFake = {FakeWinHelp, FakeViewerRunning, FakeOpen, FakePause};

// Deletes a leftover of an earlier run first, so that with create false the returned path names a
// missing file.
std::string TempFile(const char *name, bool create) {
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  std::string path = std::string(dir) + name;
  DeleteFileA(path.c_str());
  if (create) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    // The handle was opened without sharing, so left open it would block other opens and the final
    // delete.
    CloseHandle(h);
  }
  return path;
}

TEST(HelpIndex, ShowsTheHelpFileOrElseTheHtmlPageOrElseSaysSo) {
  const std::string page = TempFile("qwhelp-page.htm", true);
  const std::string noPage = TempFile("qwhelp-none.htm", false);
  const std::string kBox =
      "Unable to show the help.  Neither a help viewer nor a web browser could open qwdesk.hlp or qwdesk.htm "
      "in "
      "the program's folder.";
  const struct {
    const char *name;
    std::vector<BOOL> winHelp;
    int viewerAfter;
    INT_PTR open;
    bool pageExists;
    size_t winHelpCalls;
    bool browser;
    bool box;
  } cases[] = {
      {"WinHelp shows it", {TRUE}, -1, 42, true, 1, false, false},
      {"the viewer comes up late, the second request works", {FALSE, TRUE}, 5, 42, true, 2, false, false},
      {"the viewer is up but cannot show the file", {FALSE, FALSE}, 0, 42, true, 2, true, false},
      {"no viewer at all: the page in the browser", {FALSE}, -1, 42, true, 1, true, false},
      {"no viewer and no page", {FALSE}, -1, 42, false, 1, false, true},
      {"no viewer and the browser fails", {FALSE}, -1, 2, true, 1, true, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Counts and recorded calls must start from zero, since FakeViewerRunning compares against the
    // running total of pauses.
    fake = FakeShell();
    fake.winHelpAnswers = c.winHelp;
    fake.viewerAfterPauses = c.viewerAfter;
    fake.openAnswer = c.open;
    ScriptedPrompts prompts;
    ScopedPromptResponder responder(&prompts);
    const std::string &html = c.pageExists ? page : noPage;
    {
      ScopedHelpShell shell(&kFake);
      OpenHelpIndex(nullptr, "C:\\help\\qwdesk.hlp", html.c_str());
    }

    // Stops the whole test on a mismatch, so later cases do not run.
    ASSERT_EQ(fake.winHelpFiles.size(), c.winHelpCalls);
    for (size_t i = 0; i < fake.winHelpFiles.size(); ++i) {
      EXPECT_EQ(fake.winHelpFiles[i], "C:\\help\\qwdesk.hlp");
      EXPECT_EQ(fake.winHelpCommands[i], static_cast<UINT>(HELP_INDEX));
    }
    EXPECT_LE(fake.pauses, kViewerWaitSteps);
    if (c.browser) {
      ASSERT_EQ(fake.opened.size(), 1u);
      EXPECT_EQ(fake.opened[0], html);
    } else {
      EXPECT_TRUE(fake.opened.empty());
    }
    // Independent of the browser check: in the last case the page is tried, the answer is 2, and
    // the box must follow.
    if (c.box) {
      ASSERT_EQ(prompts.BoxCount(), 1);
      EXPECT_EQ(prompts.LastBoxText(), kBox);
      EXPECT_EQ(prompts.asked.back().caption, "Error");
    } else {
      EXPECT_EQ(prompts.BoxCount(), 0);
    }
  }
  // The wait for a viewer that never comes is bounded.
  fake = FakeShell();
  fake.winHelpAnswers = {FALSE};
  ScriptedPrompts prompts;
  ScopedPromptResponder responder(&prompts);
  {
    ScopedHelpShell shell(&kFake);
    OpenHelpIndex(nullptr, "x.hlp", page.c_str());
  }
  // With viewerAfterPauses back at -1, the full number of steps must be used, not merely stayed
  // within as in the cases above.
  EXPECT_EQ(fake.pauses, kViewerWaitSteps);
  DeleteFileA(page.c_str());
}

}  // namespace
