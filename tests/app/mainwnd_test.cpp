// The main window in-process: creation, geometry, placement, menu states,
// sorting, the row source and the commands, with the prompts answered by a
// script and the later dialogs replaced by recording entries.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/firstrun.h"
#include "common/common.h"
#include "app/layout.h"
#include "app/mainwnd.h"
#include "common/paths.h"
#include "common/prompts.h"
#include "app/rows.h"
#include "common/settings.h"
#include "controls/statusbar.h"
#include "jokedb/busy.h"
#include "jokedb/dbstate.h"
#include "jokedb/jokequery.h"
#include "jokedb/workingcopy.h"
#include "tests/app/jokefixture.h"
#include "resources/qwdesk_res.h"
#include "resources/strings.h"
#include "rollx/dlgrollx.h"
#include "tests/support/mainwindow.h"
#include "tests/support/scripted_prompts.h"

namespace {

std::vector<std::string> fatalChecks;
void RecordFatal(const char *message) {
  fatalChecks.push_back(message);
}

// The window this thread last gave the keyboard focus (the last WM_SETFOCUS
// it sent).  Tests of other programs run on the same display meanwhile and
// may take the focus from this process at any moment, after which GetFocus
// says none; what the window itself did is still known here.
HWND lastFocused = nullptr;

LRESULT CALLBACK WatchFocus(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION) {
    const CWPSTRUCT *m = reinterpret_cast<const CWPSTRUCT *>(lParam);
    if (m->message == WM_SETFOCUS) lastFocused = m->hwnd;
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

struct Request {
  VLBREQUEST r = {};
  std::string text;
};

class MainWindowTest : public ::testing::Test {
 protected:
  ScratchFolder folder;
  ScriptedPrompts prompts;
  ScopedFatalCheckHook fatalHook{RecordFatal};
  std::unique_ptr<ScopedPromptResponder> responder;
  HWND hwnd = nullptr;
  HHOOK focusWatch = nullptr;

  static void SetUpTestSuite() { PrepareMainWindowClass(); }

  void SetUp() override {
    UseForSettingsAndTemp(folder);
    dialogCalls.clear();
    fakeDialogCommands.clear();
    fatalChecks.clear();
    searchDialogResult = 0;
    ClearSearchRows();
    ClearSearchTypes();
    responder = std::make_unique<ScopedPromptResponder>(&prompts);
    lastFocused = nullptr;
    focusWatch = SetWindowsHookExA(WH_CALLWNDPROC, WatchFocus, nullptr, GetCurrentThreadId());
  }

  void TearDown() override {
    if (focusWatch) UnhookWindowsHookEx(focusWatch);
    CloseMainWindow(hwnd);
    responder.reset();
    EXPECT_TRUE(fatalChecks.empty()) << fatalChecks.front();
  }

  void Start() {
    hwnd = CreateMainWindow(GetModuleHandleA(nullptr));
    ASSERT_NE(hwnd, nullptr);
    // The window stays hidden: under Wine without a window manager every
    // visible top-level window costs two seconds to take down.  Its first
    // paint is sent as UpdateWindow would send it.
    SendMessageA(hwnd, WM_PAINT, 0, 0);
    Pump();
    // Start-up asked for the default printer; the tests look at what comes after.
    prompts.asked.clear();
  }

  // A database of jokes in the scratch folder, named as the default one.
  std::string MakeDatabase(const std::vector<JokeRecord> &jokes, const char *name = "jokes.dbf") {
    std::string path = folder.File(name);
    EXPECT_TRUE(WriteJokeDatabase(path, jokes));
    return path;
  }

  void StartWith(const std::vector<JokeRecord> &jokes) {
    WriteSetting(Key::OptDefDB, MakeDatabase(jokes).c_str());
    Start();
    ASSERT_NE(WorkingTable, nullptr);
  }

  HWND List() { return MainState()->list; }
  HWND Header(int i) { return MainState()->header[i]; }

  Request Ask(UINT msg, LONG index = 0, DWORD data = 0) {
    Request q;
    q.r.wAnswer = 77;  // the answer must always be written
    q.r.lIndex = index;
    q.r.dwRowData = data;
    SendMessageA(hwnd, msg, 0, reinterpret_cast<LPARAM>(&q.r));
    if (q.r.wAnswer == 0 && q.r.lpszRowText && msg != VLQ_TOTAL) q.text = q.r.lpszRowText;
    return q;
  }

  std::string Pane(int index) {
    char text[256];
    StatusBarGetPaneText(hwnd, index, text, 255);
    return text;
  }

  void Command(int id, LPARAM lParam = 0) { SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(id, 0), lParam); }

  UINT MenuState(int id) {
    SendMessageA(hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(GetMenu(hwnd)), 0);
    return GetMenuState(GetMenu(hwnd), id, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED);
  }

  bool Pressed(int i) { return (SendMessageA(Header(i), BM_GETSTATE, 0, 0) & BST_PUSHED) != 0; }

  // The list's row window and where its client area starts in the main
  // window.
  HWND RowWindow() { return FindWindowExA(List(), nullptr, "ListBox", nullptr); }
  POINT RowsOrigin() {
    POINT p = {0, 0};
    MapWindowPoints(RowWindow(), hwnd, &p, 1);
    return p;
  }
  // Left edge of a header button in the row window's coordinates.
  int HeaderLeftInRows(int i) {
    RECT r;
    GetWindowRect(Header(i), &r);
    MapWindowPoints(nullptr, RowWindow(), reinterpret_cast<POINT *>(&r), 2);
    return r.left;
  }

  void SelectRow(LONG row) { ASSERT_EQ(SendMessageA(List(), VLM_SELECTROW, VLQ_ROWAT, row), 0); }

  std::vector<std::string> Rows(LONG count) {
    std::vector<std::string> rows;
    for (LONG i = 0; i < count; ++i) rows.push_back(Ask(VLQ_ROWAT, 0, i).text);
    return rows;
  }
};

// ---- Start-up --------------------------------------------------------------

TEST_F(MainWindowTest, CreationBuildsTheChildrenAtTheFirstPaint) {
  Start();
  ASSERT_NE(MainState(), nullptr);
  ASSERT_NE(List(), nullptr) << "rollx.dll must be beside the test";
  EXPECT_EQ(GetDlgCtrlID(List()), ID_JOKES_LIST);
  char cls[32];
  GetClassNameA(List(), cls, sizeof cls);
  EXPECT_STREQ(cls, "Rollx");
  const char *texts[3] = {"&Num", "T&ype", "&Title"};
  for (int i = 0; i < 3; ++i) {
    char text[32];
    GetWindowTextA(Header(i), text, sizeof text);
    EXPECT_STREQ(text, texts[i]);
    EXPECT_EQ(GetDlgCtrlID(Header(i)), CMD_SORT_NUMBER + i);
  }
  EXPECT_EQ(StatusBarPaneCount(hwnd), 3);
  EXPECT_EQ(StatusBarGetPaneAlign(hwnd, 0), STATUSBAR_ALIGNLEFT);
  EXPECT_EQ(StatusBarGetPaneAlign(hwnd, 1), STATUSBAR_ALIGNCENTER);
  EXPECT_EQ(StatusBarGetPaneAlign(hwnd, 2), STATUSBAR_ALIGNCENTER);
  EXPECT_EQ(savedFlag, 1);
  char caption[32];
  GetWindowTextA(hwnd, caption, sizeof caption);
  EXPECT_STREQ(caption, "Quipworks");
  // Default sort by number: its button shows pressed.
  EXPECT_TRUE(Pressed(0));
  EXPECT_FALSE(Pressed(1));
  EXPECT_FALSE(Pressed(2));
}

TEST_F(MainWindowTest, NoDefaultDatabaseShowsTheTwoGuidanceRowsAndTellsNoJoke) {
  WriteSetting(Key::OptGenRand, "1");
  WriteSetting(Key::OptAutoRand, "5");
  Start();
  StartJokesAfterShow(hwnd);
  EXPECT_EQ(WorkingTable, nullptr);
  EXPECT_TRUE(dialogCalls.empty());
  EXPECT_FALSE(KillTimer(hwnd, kJokeTimerId)) << "no joke timer without a database";

  EXPECT_EQ(Ask(VLQ_TOTAL).r.lIndex, 2);
  Request first = Ask(VLQ_FIRSTROW);
  EXPECT_EQ(first.r.wAnswer, 0);
  EXPECT_EQ(first.text, "No Database Loaded");
  Request second = Ask(VLQ_ROWAFTER, 0);
  EXPECT_EQ(second.r.wAnswer, 0);
  EXPECT_EQ(second.r.lIndex, 1);
  EXPECT_EQ(second.text, "Use the File Menu to Open or Create One");
  EXPECT_NE(Ask(VLQ_ROWAFTER, 1).r.wAnswer, 0);   // Down from the second row
  EXPECT_NE(Ask(VLQ_ROWBEFORE, 0).r.wAnswer, 0);  // Up from the first
  Request last = Ask(VLQ_LASTROW);                // End shows the second row
  EXPECT_EQ(last.r.lIndex, 1);
  EXPECT_EQ(last.text, "Use the File Menu to Open or Create One");
  // Full Database is grayed while no table is open.
  EXPECT_TRUE(MenuState(CMD_FULL_DATABASE) & MF_GRAYED);
}

TEST_F(MainWindowTest, DefaultDatabaseOpensWithTheStartUpJokeAndTimer) {
  WriteSetting(Key::OptGenRand, "1");
  WriteSetting(Key::OptAutoRand, "3");
  StartWith(NumberedJokes(12));
  StartJokesAfterShow(hwnd);
  ASSERT_EQ(dialogCalls.size(), 1u);
  EXPECT_EQ(dialogCalls[0].entry, "display");
  EXPECT_FALSE(dialogCalls[0].hasJoke) << "a random joke";
  EXPECT_EQ(jokeDlgKind, JokeDlgKind::Display);
  EXPECT_TRUE(KillTimer(hwnd, kJokeTimerId)) << "the joke timer runs";
  EXPECT_EQ(Pane(2), "12 of 12 recs");
  EXPECT_EQ(Pane(1), "");
  EXPECT_EQ(Pane(0), databaseName);
}

TEST_F(MainWindowTest, ALargeDatabaseGoesOnInItsWorkingCopyOnceItIsMade) {
  // Every database is made "large" here, so its working copy is made while
  // the list already shows it.
  SetBackgroundCopyFrom(0);
  StartWith(NumberedJokes(12));
  SetBackgroundCopyFrom(uint64_t(64) << 20);
  EXPECT_EQ(Pane(2), "12 of 12 recs");
  EXPECT_EQ(Ask(VLQ_ROWAT, 0, 0).text.empty(), false);
  // The copying thread tells the window once it is done; the window puts
  // the copy in place without waiting for a change.
  const DWORD until = GetTickCount() + 10000;
  while (WorkingCopyPending() && GetTickCount() < until) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    Pump();
  }
  EXPECT_FALSE(WorkingCopyPending());
  ASSERT_NE(WorkingTable, nullptr);
  EXPECT_EQ(TableWritable(WorkingTable), 1);
  EXPECT_EQ(Pane(2), "12 of 12 recs");
  EXPECT_EQ(prompts.BoxCount(), 0);
}

TEST_F(MainWindowTest, JokeTimerTellsEveryThirdMinuteAndStopsOnZero) {
  WriteSetting(Key::OptAutoRand, "3");
  StartWith(NumberedJokes(5));
  StartJokeTimer(hwnd);
  TimerHits = 0;
  for (int minute = 1; minute <= 6; ++minute) SendMessageA(hwnd, WM_TIMER, kJokeTimerId, 0);
  // The third minute opens the display, the sixth makes it draw another joke.
  ASSERT_EQ(dialogCalls.size(), 1u);
  EXPECT_EQ(dialogCalls[0].entry, "display");
  EXPECT_EQ(fakeDialogCommands, std::vector<int>{CMD_TELL_JOKE});

  WriteSetting(Key::OptAutoRand, "0");
  SendMessageA(hwnd, WM_TIMER, kJokeTimerId, 0);
  EXPECT_FALSE(KillTimer(hwnd, kJokeTimerId)) << "the tick that reads 0 stops the timer";
}

TEST_F(MainWindowTest, TimerTickWithTheEditorOpenTellsNothingButResetsTheCount) {
  WriteSetting(Key::OptAutoRand, "1");
  StartWith(NumberedJokes(5));
  Command(CMD_NEW_JOKE);
  ASSERT_EQ(jokeDlgKind, JokeDlgKind::Editor);
  TimerHits = 0;
  SendMessageA(hwnd, WM_TIMER, kJokeTimerId, 0);
  EXPECT_EQ(TimerHits, 0);
  EXPECT_EQ(dialogCalls.size(), 1u);
  EXPECT_TRUE(fakeDialogCommands.empty());
}

// ---- Geometry and placement ---------------------------------------------------

TEST_F(MainWindowTest, ChildrenFollowTheLayoutOfTheClientArea) {
  Start();
  RECT wr = {0, 0, 600, 400};
  AdjustWindowRect(&wr, WS_OVERLAPPEDWINDOW, TRUE);
  SetWindowPos(hwnd, nullptr, 0, 0, wr.right - wr.left, wr.bottom - wr.top, SWP_NOZORDER | SWP_NOMOVE);
  RECT client;
  GetClientRect(hwnd, &client);
  int sb = StatusBarHeight(hwnd);
  MainLayout want = ComputeMainLayout(client.right, client.bottom, sb, MainState()->glyphs.avg,
                                      MainState()->tabs, RowsOrigin().x - 10);

  auto placeOf = [&](HWND child) {
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT *>(&r), 2);
    return LayoutRect{r.left, r.top, r.right - r.left, r.bottom - r.top};
  };
  auto expectAt = [&](HWND child, const LayoutRect &w, const char *what) {
    LayoutRect got = placeOf(child);
    EXPECT_EQ(got.x, w.x) << what;
    EXPECT_EQ(got.y, w.y) << what;
    EXPECT_EQ(got.width, w.width) << what;
    EXPECT_EQ(got.height, w.height) << what;
  };
  expectAt(List(), want.list, "list");
  for (int i = 0; i < 3; ++i) expectAt(Header(i), want.header[i], "header");
  if (client.right == 600 && client.bottom == 400 && sb == 20) {
    EXPECT_EQ(placeOf(List()).width, 580);
    EXPECT_EQ(placeOf(List()).height, 335);
  }
  // The title button reaches the list's right edge; the buttons meet.
  EXPECT_EQ(placeOf(Header(2)).x + placeOf(Header(2)).width, want.list.x + want.list.width);
  EXPECT_EQ(placeOf(Header(0)).x + placeOf(Header(0)).width, placeOf(Header(1)).x);
  EXPECT_EQ(placeOf(Header(1)).x + placeOf(Header(1)).width, placeOf(Header(2)).x);
}

TEST_F(MainWindowTest, PlacementIsReadAtCreationAndStoredOnMoves) {
  WriteSettingInt(Key::AppLeft, 40);
  WriteSettingInt(Key::AppTop, 30);
  WriteSettingInt(Key::AppWidth, 520);
  WriteSettingInt(Key::AppHeight, 360);
  Start();
  RECT r;
  GetWindowRect(hwnd, &r);
  EXPECT_EQ(r.left, 40);
  EXPECT_EQ(r.top, 30);
  EXPECT_EQ(r.right - r.left, 520);
  EXPECT_EQ(r.bottom - r.top, 360);

  MoveWindow(hwnd, 70, 80, 610, 420, TRUE);
  EXPECT_EQ(ReadSettingInt(Key::AppLeft), 70);
  EXPECT_EQ(ReadSettingInt(Key::AppTop), 80);
  EXPECT_EQ(ReadSettingInt(Key::AppWidth), 610);
  EXPECT_EQ(ReadSettingInt(Key::AppHeight), 420);

  // Minimising stores nothing; restoring stores the restored rectangle.
  ShowWindow(hwnd, SW_MINIMIZE);
  Pump();
  EXPECT_EQ(ReadSettingInt(Key::AppLeft), 70);
  EXPECT_EQ(ReadSettingInt(Key::AppWidth), 610);
  ShowWindow(hwnd, SW_RESTORE);
  Pump();
  GetWindowRect(hwnd, &r);
  EXPECT_EQ(ReadSettingInt(Key::AppLeft), r.left);
  EXPECT_EQ(ReadSettingInt(Key::AppWidth), r.right - r.left);
  EXPECT_EQ(ReadSettingInt(Key::AppWidth), 610);
}

TEST_F(MainWindowTest, PlacementOutsideTheScreenIsAppliedAsStored) {
  WriteSettingInt(Key::AppLeft, -3000);
  WriteSettingInt(Key::AppTop, 5000);
  Start();
  RECT r;
  GetWindowRect(hwnd, &r);
  EXPECT_EQ(r.left, -3000);
  EXPECT_EQ(r.top, 5000);
}

TEST_F(MainWindowTest, KeysOfTheMainWindowScrollTheList) {
  StartWith(NumberedJokes(200));
  SendMessageA(hwnd, WM_KEYDOWN, VK_END, 0);
  LONG top = static_cast<LONG>(SendMessageA(List(), VLM_GETFIRSTVISIBLE, 0, 0));
  EXPECT_GT(top, 100);
  SendMessageA(hwnd, WM_KEYDOWN, VK_HOME, 0);
  EXPECT_EQ(SendMessageA(List(), VLM_GETFIRSTVISIBLE, 0, 0), 0);
  SendMessageA(hwnd, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(SendMessageA(List(), VLM_GETFIRSTVISIBLE, 0, 0), 1);
  SendMessageA(hwnd, WM_KEYDOWN, VK_RIGHT, 0);  // not a list key
  EXPECT_EQ(SendMessageA(List(), VLM_GETFIRSTVISIBLE, 0, 0), 1);
}

// ---- Menu states --------------------------------------------------------------

TEST_F(MainWindowTest, MenuItemsNeedingATableAreGrayedWithoutOne) {
  Start();
  for (int id : {CMD_NEW_JOKE, CMD_EDIT_JOKE, CMD_SAVE_DATABASE, CMD_SAVE_AS, CMD_SEARCH, CMD_TELL_JOKE,
                 CMD_APPEND, CMD_PRINT_JOKES})
    EXPECT_TRUE(MenuState(id) & MF_GRAYED) << id;
  for (int id : {CMD_NEW_DATABASE, CMD_OPEN_DATABASE, CMD_IMPORT, CMD_EXIT, CMD_ABOUT})
    EXPECT_FALSE(MenuState(id) & MF_GRAYED) << id;
}

TEST_F(MainWindowTest, EditJokeNeedsASelectionAndAFreeDialogSlot) {
  StartWith(NumberedJokes(4));
  for (int id :
       {CMD_NEW_JOKE, CMD_SAVE_DATABASE, CMD_SAVE_AS, CMD_SEARCH, CMD_TELL_JOKE, CMD_APPEND, CMD_PRINT_JOKES})
    EXPECT_FALSE(MenuState(id) & MF_GRAYED) << id;
  EXPECT_TRUE(MenuState(CMD_EDIT_JOKE) & MF_GRAYED) << "no selected row";
  SelectRow(1);
  EXPECT_FALSE(MenuState(CMD_EDIT_JOKE) & MF_GRAYED);
  Command(CMD_TELL_JOKE);  // a joke dialog takes the slot
  ASSERT_NE(hJokeDlg, nullptr);
  EXPECT_TRUE(MenuState(CMD_EDIT_JOKE) & MF_GRAYED);
  EXPECT_TRUE(MenuState(CMD_NEW_JOKE) & MF_GRAYED);
  CloseFakeJokeDialog();
  EXPECT_FALSE(MenuState(CMD_NEW_JOKE) & MF_GRAYED);
}

// ---- Sorting --------------------------------------------------------------------

TEST_F(MainWindowTest, TypeHeaderSortsByTypeAndClearsTheSelection) {
  std::vector<JokeRecord> jokes = NumberedJokes(6);
  jokes[0].type = 10;
  jokes[0].titl = "Beta";
  jokes[1].type = 2;
  jokes[1].titl = "Zulu";
  jokes[2].type = 2;
  jokes[2].titl = "Alpha";
  jokes[3].type = 0;
  jokes[3].titl = "Mike";
  jokes[4].type = 10;
  jokes[4].titl = "Alpha";
  jokes[5].type = 0;
  jokes[5].titl = "Mike";
  StartWith(jokes);
  SelectRow(2);
  SendMessageA(Header(1), BM_CLICK, 0, 0);
  Pump();
  EXPECT_EQ(SortCmd, CMD_SORT_TYPE);
  EXPECT_EQ(ReadSettingInt(Key::Sort), CMD_SORT_TYPE);
  EXPECT_FALSE(Pressed(0));
  EXPECT_TRUE(Pressed(1));
  EXPECT_FALSE(Pressed(2));
  EXPECT_EQ(SendMessageA(List(), VLM_GETSELECTION, 0, 0), -1);
  // Type 2 before type 10; within a type by title, then number.
  std::vector<std::string> rows = Rows(6);
  std::vector<int> numbers;
  for (const std::string &row : rows) numbers.push_back(std::stoi(row));
  EXPECT_EQ(numbers, (std::vector<int>{4, 6, 3, 2, 5, 1}));
}

TEST_F(MainWindowTest, AltTWithoutADatabasePressesTheTitleButton) {
  Start();
  SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(CMD_SORT_TITLE, 1), 0);  // as from the accelerator
  EXPECT_EQ(ReadSettingInt(Key::Sort), CMD_SORT_TITLE);
  EXPECT_TRUE(Pressed(2));
  EXPECT_FALSE(Pressed(0));
  EXPECT_EQ(Ask(VLQ_TOTAL).r.lIndex, 2);
  EXPECT_EQ(Ask(VLQ_FIRSTROW).text, "No Database Loaded");
}

TEST_F(MainWindowTest, UnknownSortValueSortsByNumberAndPressesNoButton) {
  WriteSettingInt(Key::Sort, 150);
  std::vector<JokeRecord> jokes = NumberedJokes(3);
  jokes[0].numb = 30;
  jokes[1].numb = 10;
  jokes[2].numb = 20;
  StartWith(jokes);
  EXPECT_FALSE(Pressed(0));
  EXPECT_FALSE(Pressed(1));
  EXPECT_FALSE(Pressed(2));
  std::vector<std::string> rows = Rows(3);
  EXPECT_EQ(std::stoi(rows[0]), 10);
  EXPECT_EQ(std::stoi(rows[1]), 20);
  EXPECT_EQ(std::stoi(rows[2]), 30);
}

// ---- The row source ----------------------------------------------------------------

TEST_F(MainWindowTest, EmptyTableHasNoRows) {
  StartWith({});
  EXPECT_EQ(Ask(VLQ_TOTAL).r.lIndex, 0);
  EXPECT_NE(Ask(VLQ_FIRSTROW).r.wAnswer, 0);
  EXPECT_EQ(Pane(2), "0 of 0 recs");
}

TEST_F(MainWindowTest, AFilterLettingThreeOfTenThroughGivesThreeRows) {
  std::vector<JokeRecord> jokes = NumberedJokes(10);
  jokes[1].titl = "A dog walks in";
  jokes[4].titl = "Hot dogs";
  jokes[8].titl = "The DOG days";
  StartWith(jokes);
  searchCriteria.rows[0].field = 2;
  searchCriteria.rows[0].text = "dog";
  BuildQuery();
  SendMessageA(List(), VLM_RELOAD, 0, 0);
  // The total is the rows the query yields, not the record count.
  EXPECT_EQ(Ask(VLQ_TOTAL).r.lIndex, 3);
  EXPECT_EQ(SendMessageA(List(), VLM_GETTOTAL, 0, 0), 3);
  std::vector<std::string> rows = Rows(3);
  EXPECT_EQ(std::stoi(rows[0]), 2);
  EXPECT_EQ(std::stoi(rows[1]), 5);
  EXPECT_EQ(std::stoi(rows[2]), 9);
  EXPECT_NE(Ask(VLQ_ROWAT, 0, 5).r.wAnswer, 0);
  EXPECT_NE(Ask(VLQ_ROWAFTER, 2).r.wAnswer, 0);
  Request last = Ask(VLQ_LASTROW);
  EXPECT_EQ(last.r.wAnswer, 0);
  EXPECT_EQ(last.r.lIndex, 2);
  ShowRecordCount();
  EXPECT_EQ(Pane(2), "3 of 10 recs");
  EXPECT_FALSE(MenuState(CMD_FULL_DATABASE) & MF_GRAYED);

  // Full Database empties the criteria and lists every joke again.
  Command(CMD_FULL_DATABASE);
  EXPECT_EQ(Ask(VLQ_TOTAL).r.lIndex, 10);
  EXPECT_TRUE(MenuState(CMD_FULL_DATABASE) & MF_GRAYED);
  EXPECT_EQ(Pane(2), "10 of 10 recs") << "the count pane follows at once";
}

TEST_F(MainWindowTest, RowsShowNumberTypeNameAndTitle) {
  std::vector<JokeRecord> jokes = NumberedJokes(4);
  jokes[0].type = 4;
  jokes[1].type = 40;  // beyond the type-name table
  jokes[2].type = -1;
  jokes[3].numb = 70000;
  jokes[3].type = 0;
  StartWith(jokes);
  std::vector<std::string> rows = Rows(4);
  std::string title0 = "Joke 1" + std::string(254 - 6, ' ');
  EXPECT_EQ(rows[0], "1\tPun\t" + title0);
  EXPECT_EQ(rows[1].substr(0, 10), "2\tUnknown\t");
  EXPECT_EQ(rows[2].substr(0, 10), "3\tUnknown\t");
  EXPECT_EQ(rows[3].substr(0, 18), "70000\tKnock Knock\t");
}

// A table in code page 850 (byte 29 = 0x02) on a system whose ANSI page is
// 1252: the rows show its titles in 1252, a character 1252 lacks as "?";
// the same bytes in the program's own table show as they are.
TEST_F(MainWindowTest, RowsShowATablesCodePageInTheSystemsOne) {
  if (GetACP() != 1252) GTEST_SKIP() << "the cases are written for an ANSI code page of 1252";
  std::vector<JokeRecord> jokes = NumberedJokes(2);
  jokes[0].titl =
      "Caf\x82 \xa4"
      "and\xa3";
  jokes[1].titl = "Box \xb4";
  const std::string path = MakeDatabase(jokes);
  std::string bytes = ReadFileBytes(path);
  ASSERT_EQ(bytes[29], 0x03);
  bytes[29] = 0x02;
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
  CloseHandle(h);
  WriteSetting(Key::OptDefDB, path.c_str());
  Start();
  ASSERT_NE(WorkingTable, nullptr);
  std::vector<std::string> rows = Rows(2);
  EXPECT_EQ(rows[0],
            "1\tKnock Knock\tCaf\xe9 \xf1"
            "and\xfa" +
                std::string(254 - 10, ' '));
  EXPECT_EQ(rows[1], "2\tLimerick\tBox ?" + std::string(254 - 5, ' '));
}

// Watches the moves the rows make through the query, passing them on.
struct RecordedMoves : QueryMoves {
  long firsts = 0, skips = 0, lastSkip = 0;
  int First(QueryHandle *q) override {
    ++firsts;
    return QueryMoves::First(q);
  }
  int Skip(QueryHandle *q, int32_t n) override {
    ++skips;
    lastSkip = n;
    return QueryMoves::Skip(q, n);
  }
};

TEST_F(MainWindowTest, FillRowStepsForwardAndOtherwiseStartsFromTheFirstRow) {
  StartWith(NumberedJokes(12));
  ResetRowPosition();
  RecordedMoves moves;
  ScopedQueryMoves watching(&moves);
  VLBREQUEST r = {};
  struct Step {
    int32_t index;
    long firsts, skips, lastSkip;
    int number;
  };
  // Each step also shows where the previous one left the query: a row right
  // after the last one produced costs a single step on.
  const Step steps[] = {
      {0, 1, 0, 0, 1},                   // first row: QueryFirst
      {1, 1, 1, 1, 2},                   // one step on
      {2, 1, 2, 1, 3}, {7, 2, 3, 7, 8},  // a jump goes back to the first row and skips 7
      {8, 2, 4, 1, 9}, {3, 3, 5, 3, 4},  // backwards: from the first row again
      {4, 3, 6, 1, 5},                   // and on from there by one
  };
  for (const Step &s : steps) {
    ASSERT_TRUE(FillRow(hwnd, &r, s.index)) << s.index;
    EXPECT_EQ(std::stoi(r.lpszRowText), s.number) << s.index;
    EXPECT_EQ(moves.firsts, s.firsts) << s.index;
    EXPECT_EQ(moves.skips, s.skips) << s.index;
    EXPECT_EQ(moves.lastSkip, s.lastSkip) << s.index;
  }
  // A row that does not exist: no row, and the next one starts afresh, even
  // the one that would follow the last row produced.
  EXPECT_FALSE(FillRow(hwnd, &r, 12));
  long firsts = moves.firsts;
  ASSERT_TRUE(FillRow(hwnd, &r, 13 - 12));
  EXPECT_EQ(moves.firsts, firsts + 1);
  EXPECT_EQ(std::stoi(r.lpszRowText), 2);
  firsts = moves.firsts;
  ASSERT_TRUE(FillRow(hwnd, &r, 2));
  EXPECT_EQ(moves.firsts, firsts);  // positioned again: one step on
  EXPECT_EQ(moves.lastSkip, 1);
}

TEST_F(MainWindowTest, ANewQueryIsPositionedFromItsFirstRow) {
  StartWith(NumberedJokes(6));
  VLBREQUEST r = {};
  ASSERT_TRUE(FillRow(hwnd, &r, 2));
  Command(CMD_SORT_TITLE);  // builds the query anew
  ASSERT_TRUE(FillRow(hwnd, &r, 3));
  // Titles "Joke 1" ... "Joke 6" sort like their numbers.
  EXPECT_EQ(std::stoi(r.lpszRowText), 4);

  // A query built anew by anyone, even at the address of the old one.
  ASSERT_TRUE(FillRow(hwnd, &r, 1));
  BuildQuery();
  ASSERT_TRUE(FillRow(hwnd, &r, 2));
  EXPECT_EQ(std::stoi(r.lpszRowText), 3);
}

// ---- The double-click and the joke dialogs -------------------------------------------

TEST_F(MainWindowTest, DoubleClickOpensTheDisplayOnJoke70000) {
  std::vector<JokeRecord> jokes = NumberedJokes(3);
  jokes[1].numb = 70000;
  StartWith(jokes);
  SelectRow(2);  // sorted by number: 1, 3, 70000
  SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(ID_JOKES_LIST, LBN_DBLCLK), reinterpret_cast<LPARAM>(List()));
  ASSERT_EQ(dialogCalls.size(), 1u);
  EXPECT_EQ(dialogCalls[0].entry, "display");
  EXPECT_TRUE(dialogCalls[0].hasJoke);
  EXPECT_EQ(dialogCalls[0].number, 70000);
  EXPECT_EQ(jokeDlgKind, JokeDlgKind::Display);

  // With the display open a double-click makes it draw a random joke.
  SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(ID_JOKES_LIST, LBN_DBLCLK), reinterpret_cast<LPARAM>(List()));
  EXPECT_EQ(dialogCalls.size(), 1u);
  EXPECT_EQ(fakeDialogCommands, std::vector<int>{CMD_TELL_JOKE});
}

TEST_F(MainWindowTest, EnterOnASelectedRowDoesWhatADoubleClickDoes) {
  StartWith(NumberedJokes(3));
  // Without a selection Enter opens nothing.
  HWND rows = FindWindowExA(List(), nullptr, "ListBox", nullptr);
  ASSERT_NE(rows, nullptr);
  SendMessageA(rows, WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_TRUE(dialogCalls.empty());
  SelectRow(1);
  // The key as the list's row window gets it.
  SendMessageA(rows, WM_KEYDOWN, VK_RETURN, 0);
  ASSERT_EQ(dialogCalls.size(), 1u);
  EXPECT_EQ(dialogCalls[0].entry, "display");
  EXPECT_TRUE(dialogCalls[0].hasJoke);
  EXPECT_EQ(dialogCalls[0].number, 2);
  EXPECT_EQ(SendMessageA(List(), VLM_GETSELECTION, 0, 0), 1) << "the selection stays";
}

TEST_F(MainWindowTest, OtherListNotificationsAndNoSelectionOpenNothing) {
  StartWith(NumberedJokes(3));
  SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(ID_JOKES_LIST, LBN_DBLCLK), 0);  // no selection
  SelectRow(0);
  SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(ID_JOKES_LIST, LBN_SELCHANGE), 0);
  EXPECT_TRUE(dialogCalls.empty());
}

TEST_F(MainWindowTest, TellMeAJokeThreeTimesOpensTheDisplayOnce) {
  StartWith(NumberedJokes(3));
  for (int i = 0; i < 3; ++i) Command(CMD_TELL_JOKE);
  ASSERT_EQ(dialogCalls.size(), 1u);
  EXPECT_EQ(dialogCalls[0].entry, "display");
  EXPECT_FALSE(dialogCalls[0].hasJoke);
  EXPECT_EQ(fakeDialogCommands, (std::vector<int>{CMD_TELL_JOKE, CMD_TELL_JOKE}));
}

TEST_F(MainWindowTest, WithTheEditorOpenNewJokeAndTellMeAJokeDoNothing) {
  StartWith(NumberedJokes(3));
  Command(CMD_NEW_JOKE);
  ASSERT_EQ(dialogCalls.size(), 1u);
  EXPECT_EQ(dialogCalls[0].entry, "editor");
  EXPECT_FALSE(dialogCalls[0].hasJoke) << "a new joke";
  Command(CMD_NEW_JOKE);
  Command(CMD_TELL_JOKE);
  EXPECT_EQ(dialogCalls.size(), 1u);
  EXPECT_TRUE(fakeDialogCommands.empty());
}

TEST_F(MainWindowTest, EditJokeOpensTheEditorOnTheSelectedJoke) {
  std::vector<JokeRecord> jokes = NumberedJokes(3);
  jokes[2].numb = 123456;
  StartWith(jokes);
  Command(CMD_EDIT_JOKE);
  EXPECT_EQ(prompts.LastBoxText(), "Please select a joke to edit.");
  EXPECT_TRUE(dialogCalls.empty());
  SelectRow(2);
  Command(CMD_EDIT_JOKE);
  ASSERT_EQ(dialogCalls.size(), 1u);
  EXPECT_EQ(dialogCalls[0].entry, "editor");
  EXPECT_TRUE(dialogCalls[0].hasJoke);
  EXPECT_EQ(dialogCalls[0].number, 123456);
}

TEST_F(MainWindowTest, JokeCommandsDoNothingWithoutATable) {
  Start();
  for (int id : {CMD_NEW_JOKE, CMD_EDIT_JOKE, CMD_TELL_JOKE, CMD_SAVE_DATABASE, CMD_SAVE_AS}) Command(id);
  EXPECT_TRUE(dialogCalls.empty());
  EXPECT_TRUE(prompts.asked.empty());
}

TEST_F(MainWindowTest, DialogCommandsReachTheirEntries) {
  StartWith(NumberedJokes(2));
  struct Case {
    int id;
    const char *entry;
  };
  const Case cases[] = {{CMD_SEARCH, "search"},           {CMD_ABOUT, "about"},
                        {CMD_STARTUP_OPTIONS, "startup"}, {CMD_OUTPUT_OPTIONS, "output"},
                        {CMD_TYPE_NAMES, "types"},        {CMD_IMPORT, "import"},
                        {CMD_APPEND, "append"},           {CMD_PRINT_JOKES, "print"}};
  for (const Case &c : cases) {
    dialogCalls.clear();
    Command(c.id);
    ASSERT_EQ(dialogCalls.size(), 1u) << c.entry;
    EXPECT_EQ(dialogCalls[0].entry, c.entry);
  }
  // Commands of no handler go to DefWindowProc.
  LRESULT result = 0;
  EXPECT_FALSE(OnMainCommand(hwnd, MAKEWPARAM(CMD_PRINT, 0), &result));
  EXPECT_FALSE(OnMainCommand(hwnd, MAKEWPARAM(114, 0), &result));
  EXPECT_TRUE(OnMainCommand(hwnd, MAKEWPARAM(CMD_PRINT_SETUP, 0), &result));
  EXPECT_EQ(result, 1);
}

TEST_F(MainWindowTest, SearchReloadsTheListOnlyWhenSearchWasPressed) {
  StartWith(NumberedJokes(30));
  SendMessageA(hwnd, WM_KEYDOWN, VK_DOWN, 0);
  ASSERT_EQ(SendMessageA(List(), VLM_GETFIRSTVISIBLE, 0, 0), 1);
  searchDialogResult = 0;
  Command(CMD_SEARCH);
  EXPECT_EQ(SendMessageA(List(), VLM_GETFIRSTVISIBLE, 0, 0), 1);
  searchDialogResult = 1;
  Command(CMD_SEARCH);
  EXPECT_EQ(SendMessageA(List(), VLM_GETFIRSTVISIBLE, 0, 0), 0);
}

// ---- Databases ----------------------------------------------------------------------

TEST_F(MainWindowTest, NewDatabaseAddsDbfAndOpensTheEmptyTable) {
  Start();
  prompts.fileAnswers.push_back(folder.File("fresh"));
  EXPECT_EQ(NewDatabaseCommand(hwnd), 1);
  EXPECT_TRUE(PathExists(folder.File("fresh.dbf")));
  EXPECT_TRUE(PathExists(folder.File("fresh.dbt")));
  ASSERT_NE(WorkingTable, nullptr);
  EXPECT_EQ(TableRecordCount(WorkingTable), 0);
  EXPECT_EQ(savedFlag, 1);
  EXPECT_EQ(Pane(0), folder.File("fresh.dbf"));
  EXPECT_EQ(Pane(2), "0 of 0 recs");
  ASSERT_FALSE(prompts.asked.empty());
  EXPECT_EQ(prompts.asked[0].kind, 'S');
  EXPECT_EQ(prompts.asked[0].text, "Create Joke Database");
  EXPECT_EQ(
      prompts.asked[0].type &
          (OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOREADONLYRETURN),
      static_cast<UINT>(OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOREADONLYRETURN));
}

// A WM_COMMAND carries the sending control in lParam: the main window never
// writes through it.  The menu's New Database creates and opens the table.
TEST_F(MainWindowTest, NewDatabaseCommandWritesNothingThroughItsLParam) {
  Start();
  prompts.fileAnswers.push_back(folder.File("fresh.dbf"));
  int32_t slot = 0x5A5A5A5A;
  Command(CMD_NEW_DATABASE, reinterpret_cast<LPARAM>(&slot));
  EXPECT_EQ(slot, 0x5A5A5A5A);
  ASSERT_NE(WorkingTable, nullptr);
  EXPECT_EQ(Pane(0), folder.File("fresh.dbf"));
  EXPECT_EQ(Pane(2), "0 of 0 recs");
}

TEST_F(MainWindowTest, NewDatabaseWithAnotherExtensionIsRefused) {
  Start();
  prompts.fileAnswers.push_back(folder.File("jokes.txt"));
  EXPECT_EQ(NewDatabaseCommand(hwnd), 0);
  EXPECT_EQ(prompts.LastBoxText(), "Databases cannot have an extension other than .dbf");
  EXPECT_FALSE(PathExists(folder.File("jokes.txt")));
  EXPECT_FALSE(PathExists(folder.File("jokes.dbf")));
  EXPECT_EQ(WorkingTable, nullptr);
}

TEST_F(MainWindowTest, NewDatabaseCancelledAtTheUnsavedQuestionKeepsTheOpenOne) {
  StartWith(NumberedJokes(5));
  SetSaved(0);
  std::string before = databaseName;
  prompts.fileAnswers.push_back(folder.File("other.dbf"));
  prompts.boxAnswers.push_back(IDCANCEL);
  EXPECT_EQ(NewDatabaseCommand(hwnd), 0);
  EXPECT_EQ(std::string(databaseName), before);
  EXPECT_EQ(savedFlag, 0);
  EXPECT_EQ(Pane(1), "Modified");
  EXPECT_EQ(TableRecordCount(WorkingTable), 5);
  EXPECT_TRUE(PathExists(folder.File("other.dbf"))) << "the new empty table stays on disk";
}

TEST_F(MainWindowTest, NewDatabaseThatCannotBeCreatedChangesNothing) {
  StartWith(NumberedJokes(2));
  std::string before = databaseName;
  std::string working = workingName;
  // A folder that does not exist, and the open working copy's own name (in
  // use: creating there would empty the jokes being worked on).
  for (const std::string &target : {folder.File("no such folder\\jokes.dbf"), working}) {
    prompts.asked.clear();
    prompts.fileAnswers.push_back(target);
    EXPECT_EQ(NewDatabaseCommand(hwnd), 0) << target;
    EXPECT_EQ(prompts.BoxCount(), 1) << target;
    ASSERT_NE(WorkingTable, nullptr) << target;
    EXPECT_EQ(TableRecordCount(WorkingTable), 2) << target;
    EXPECT_EQ(std::string(databaseName), before) << target;
    EXPECT_EQ(std::string(workingName), working) << target;
  }
}

TEST_F(MainWindowTest, OpenDatabaseThroughTheFileDialog) {
  Start();
  std::string path = MakeDatabase(NumberedJokes(7), "seven.dbf");
  prompts.fileAnswers.push_back(path);
  Command(CMD_OPEN_DATABASE);
  ASSERT_NE(WorkingTable, nullptr);
  EXPECT_EQ(Ask(VLQ_TOTAL).r.lIndex, 7);
  EXPECT_EQ(Pane(0), path);
  EXPECT_EQ(Pane(2), "7 of 7 recs");
  ASSERT_EQ(prompts.asked.size(), 1u);
  EXPECT_EQ(prompts.asked[0].kind, 'O');
  EXPECT_EQ(prompts.asked[0].text, "Open Joke Database");
  EXPECT_TRUE(prompts.asked[0].type & OFN_FILEMUSTEXIST);
}

TEST_F(MainWindowTest, OpenCancelledKeepsTheDatabaseButDropsTheTextCriteria) {
  std::vector<JokeRecord> jokes = NumberedJokes(8);
  jokes[2].titl = "Cat";
  StartWith(jokes);
  searchCriteria.rows[0].field = 2;
  searchCriteria.rows[0].text = "cat";
  searchCriteria.SearchTypes[0] = 2;
  BuildQuery();
  EXPECT_EQ(Ask(VLQ_TOTAL).r.lIndex, 1);
  Command(CMD_OPEN_DATABASE);  // no file answer: cancelled
  ASSERT_NE(WorkingTable, nullptr);
  EXPECT_EQ(TableRecordCount(WorkingTable), 8);
  EXPECT_TRUE(searchCriteria.rows[0].text.empty());
  EXPECT_EQ(searchCriteria.SearchTypes[0], 2) << "a type filter stays";
  EXPECT_EQ(Ask(VLQ_TOTAL).r.lIndex, 1) << "only jokes of type 2 (joke 3)";
}

TEST_F(MainWindowTest, SaveWritesTheWorkingCopyBack) {
  std::string path = MakeDatabase(NumberedJokes(3));
  WriteSetting(Key::OptDefDB, path.c_str());
  Start();
  ASSERT_NE(WorkingTable, nullptr);
  // A change to the working copy: one more joke.
  ASSERT_EQ(TableAppendStart(WorkingTable, 0), 0);
  TableBlank(WorkingTable);
  FieldAssignLong(Jokes.numb, 4);
  FieldAssignString(Jokes.titl, "Added");
  ASSERT_EQ(TableAppend(WorkingTable), 0);
  SetSaved(0);
  Command(CMD_SAVE_DATABASE);
  EXPECT_EQ(savedFlag, 1);
  ASSERT_NE(WorkingTable, nullptr) << "work goes on on the same copy";
  EXPECT_EQ(TableRecordCount(WorkingTable), 4);
  EngineContext ctx;
  EngineStart(&ctx);
  TableHandle *saved = TableOpen(&ctx, path.c_str());
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(TableRecordCount(saved), 4);
  TableClose(saved);
  EngineShutdown(&ctx);
}

// A Save that could not finish its replacement (the data file's name is
// taken by a folder) is finished when the program next starts with that
// database as its default: the list shows the saved jokes.
TEST_F(MainWindowTest, StartUpFinishesASaveOfTheDefaultDatabaseLeftHalfDone) {
  std::string path = MakeDatabase(NumberedJokes(3));
  WriteSetting(Key::OptDefDB, path.c_str());
  Start();
  ASSERT_NE(WorkingTable, nullptr);
  ASSERT_EQ(TableAppendStart(WorkingTable, 0), 0);
  TableBlank(WorkingTable);
  FieldAssignLong(Jokes.numb, 4);
  FieldAssignString(Jokes.titl, "Added");
  ASSERT_EQ(TableAppend(WorkingTable), 0);
  SetSaved(0);
  // What a Save ended between its two renames leaves: the new memo file in
  // place, the new data file beside the old one, and the record naming both.
  const std::string dbt = path.substr(0, path.size() - 3) + "dbt";
  const std::string working = workingName;
  ASSERT_TRUE(CopyFileA((working.substr(0, working.size() - 3) + "dbt").c_str(), dbt.c_str(), FALSE));
  ASSERT_TRUE(CopyFileA(working.c_str(), (path + ".new").c_str(), FALSE));
  const auto name = [](const std::string &p) { return p.substr(p.find_last_of("\\/") + 1); };
  const std::string record =
      "QWPAIR 1\n" + name(dbt) + ".new\n" + name(dbt) + "\n" + name(path) + ".new\n" + name(path) + "\nEND\n";
  HANDLE h = CreateFileA((path + ".pair").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD put = 0;
  WriteFile(h, record.data(), static_cast<DWORD>(record.size()), &put, nullptr);
  CloseHandle(h);
  DestroyWindow(hwnd);  // the program ends with the changes unsaved
  Pump();

  Start();
  ASSERT_NE(WorkingTable, nullptr);
  EXPECT_EQ(Pane(2), "4 of 4 recs");
  EXPECT_EQ(Ask(VLQ_ROWAT, 0, 3).text.substr(0, 19), "4\tKnock Knock\tAdded");
  EXPECT_FALSE(PathExists(path + ".pair"));
}

TEST_F(MainWindowTest, SaveAsWithoutExtensionWritesBothFilesAndContinuesOnThem) {
  StartWith(NumberedJokes(3));
  std::string oldWorking = workingName;
  prompts.fileAnswers.push_back(folder.File("copy"));
  Command(CMD_SAVE_AS);
  EXPECT_TRUE(PathExists(folder.File("copy.dbf")));
  EXPECT_TRUE(PathExists(folder.File("copy.dbt")));
  EXPECT_EQ(std::string(databaseName), folder.File("copy.dbf"));
  EXPECT_EQ(Pane(0), folder.File("copy.dbf"));
  ASSERT_NE(WorkingTable, nullptr);
  EXPECT_EQ(TableRecordCount(WorkingTable), 3);
  ASSERT_EQ(prompts.asked.size(), 1u);
  EXPECT_EQ(prompts.asked[0].text, "Save Joke Database As");
}

TEST_F(MainWindowTest, SaveAsToAnotherExtensionIsRefused) {
  StartWith(NumberedJokes(3));
  std::string before = databaseName;
  prompts.fileAnswers.push_back(folder.File("copy.txt"));
  Command(CMD_SAVE_AS);
  EXPECT_EQ(prompts.LastBoxText(), "Databases cannot have an extension other than .dbf");
  EXPECT_EQ(std::string(databaseName), before);
  EXPECT_FALSE(PathExists(folder.File("copy.txt")));
}

TEST_F(MainWindowTest, PrintSetupKeepsTheHandlesTheDialogReturns) {
  Start();
  static HGLOBAL mode, names;
  mode = GlobalAlloc(GHND, 16);
  names = GlobalAlloc(GHND, 16);
  PrinterSetup = {nullptr, nullptr};
  prompts.printAnswer = [](PRINTDLGA *pd) -> BOOL {
    EXPECT_TRUE(pd->Flags & PD_PRINTSETUP);
    pd->hDevMode = mode;
    pd->hDevNames = names;
    return FALSE;  // cancelled: the handles are still taken
  };
  Command(CMD_PRINT_SETUP);
  EXPECT_EQ(PrinterSetup.devMode, mode);
  EXPECT_EQ(PrinterSetup.devNames, names);
  PrinterSetup = {nullptr, nullptr};
  GlobalFree(mode);
  GlobalFree(names);
}

TEST_F(MainWindowTest, HelpFileIsNamedByTheWholePathOfTheFileFound) {
  // The viewer runs in a folder of its own, so a bare "qwdesk.hlp" would not
  // lead it to the file found here: the path handed on is whole.
  HANDLE h =
      CreateFileA(folder.File("qwdesk.hlp").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  char previous[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, previous);
  SetCurrentDirectoryA(folder.path.c_str());
  char path[MAX_PATH];
  HelpFilePath(path);
  SetCurrentDirectoryA(previous);
  EXPECT_EQ(path[1], ':') << path;
  EXPECT_EQ(path[2], '\\') << path;
  EXPECT_NE(GetFileAttributesA(path), INVALID_FILE_ATTRIBUTES) << path;
  const char *name = std::strrchr(path, '\\');
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(lstrcmpiA(name + 1, "qwdesk.hlp"), 0) << path;
}

// ---- Closing ------------------------------------------------------------------------

TEST_F(MainWindowTest, ClosingWithUnsavedChangesAsksAndNoKeepsTheWindow) {
  StartWith(NumberedJokes(2));
  SetSaved(0);
  prompts.boxAnswers.push_back(IDNO);
  Command(CMD_EXIT);
  EXPECT_TRUE(IsWindow(hwnd));
  ASSERT_EQ(prompts.BoxCount(), 1);
  EXPECT_EQ(prompts.asked.back().text, "Database not saved!  Lose changes?");
  EXPECT_EQ(prompts.asked.back().caption, "Warning");
  EXPECT_EQ(prompts.asked.back().type, static_cast<UINT>(MB_YESNO));
  // A box that could not be shown (answer 0) is no Yes either.
  prompts.boxAnswers.push_back(0);
  SendMessageA(hwnd, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(hwnd));
  EXPECT_EQ(prompts.BoxCount(), 2);

  std::string working = workingName;
  prompts.boxAnswers.push_back(IDYES);
  SendMessageA(hwnd, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(WorkingTable, nullptr);
  EXPECT_FALSE(PathExists(working)) << "the working copy goes at exit";
  MSG msg;
  EXPECT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(MainWindowTest, ClosingWithNothingUnsavedAsksNothing) {
  StartWith(NumberedJokes(2));
  SendMessageA(hwnd, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(prompts.BoxCount(), 0);
}

}  // namespace

namespace {

// The first run's copy of the sample: a stand-in sample in the scratch
// folder (its "program" subfolder), the user's Documents folder replaced by
// the scratch folder's "docs" through QWDESK_DOCUMENTS.
class FirstRunTest : public MainWindowTest {
 protected:
  std::string sample, docs, mine;
  void SetUp() override {
    MainWindowTest::SetUp();
    CreateDirectoryA(folder.File("program").c_str(), nullptr);
    CreateDirectoryA(folder.File("program\\sample").c_str(), nullptr);
    sample = folder.File("program\\sample\\jokes.dbf");
    ASSERT_TRUE(WriteJokeDatabase(sample, NumberedJokes(3)));
    docs = folder.File("docs");
    mine = docs + "\\Quipworks";
    SetEnvironmentVariableA("QWDESK_DOCUMENTS", docs.c_str());
  }
  void TearDown() override {
    SetEnvironmentVariableA("QWDESK_DOCUMENTS", nullptr);
    MainWindowTest::TearDown();
  }
  std::string Sample(const char *ext) { return paths::PairFile(sample, ext); }
  void Put(const std::string &path, const std::string &bytes) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
    DWORD n = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
    CloseHandle(h);
  }
  // The names of the files in the user's folder, sorted, ";" between them.
  std::string Listing() {
    std::vector<std::string> names;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((mine + "\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return "";
    do {
      if (std::strcmp(fd.cFileName, ".") && std::strcmp(fd.cFileName, "..")) names.push_back(fd.cFileName);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    std::sort(names.begin(), names.end());
    std::string out;
    for (const std::string &n : names) out += (out.empty() ? "" : ";") + n;
    return out;
  }
};

TEST_F(FirstRunTest, CopiesTheSampleIntoTheUsersFolderAndNamesTheCopy) {
  ASSERT_FALSE(PathExists(SettingsPath()));
  ASSERT_FALSE(PathExists(docs)) << "the Documents folder is made when missing";
  const std::string sampleDbf = ReadFileBytes(Sample("dbf")), sampleDbt = ReadFileBytes(Sample("dbt"));
  std::string named;
  EXPECT_EQ(CopySampleOnFirstRun(sample, &named), FirstRun::Copied);
  EXPECT_EQ(named, mine + "\\jokes.dbf");
  EXPECT_EQ(ReadSetting(Key::OptDefDB), named);
  EXPECT_EQ(Listing(), "jokes.dbf;jokes.dbt") << "no temporary file stays behind";
  EXPECT_EQ(ReadFileBytes(named), sampleDbf);
  EXPECT_EQ(ReadFileBytes(mine + "\\jokes.dbt"), sampleDbt);
  EXPECT_EQ(prompts.BoxCount(), 0);

  // The program opens the copy; its Save writes the copy, the sample stays.
  Start();
  ASSERT_NE(WorkingTable, nullptr);
  EXPECT_EQ(std::string(databaseName), named);
  EXPECT_EQ(Pane(0), named);
  SetSaved(0);
  SendMessageA(hwnd, WM_COMMAND, CMD_SAVE_DATABASE, 0);
  EXPECT_EQ(ReadFileBytes(Sample("dbf")), sampleDbf);
  EXPECT_EQ(ReadFileBytes(Sample("dbt")), sampleDbt);

  // Once the settings name the user's choice, a later start changes nothing.
  WriteSetting(Key::OptDefDB, "");
  EXPECT_EQ(CopySampleOnFirstRun(sample, nullptr), FirstRun::NotFirst);
  EXPECT_EQ(ReadSetting(Key::OptDefDB), "");
}

// What is already in the user's folder decides where the copy goes; nothing
// there is ever written over.
TEST_F(FirstRunTest, UsesACopyThatIsThereAndNeverWritesOverAUsersFile) {
  struct Case {
    const char *name;
    std::vector<const char *> present;  // files put in the user's folder first
    FirstRun result;
    const char *named;                  // the default database, in the user's folder
    const char *listing;
  } cases[] = {
      {"a whole copy is used", {"jokes.dbf", "jokes.dbt"}, FirstRun::Reused, "jokes.dbf", "jokes.dbf;jokes.dbt"},
      {"a lone .dbf is left alone", {"jokes.dbf"}, FirstRun::Copied, "jokes2.dbf",
       "jokes.dbf;jokes2.dbf;jokes2.dbt"},
      {"a lone .dbt is left alone", {"jokes.dbt"}, FirstRun::Copied, "jokes2.dbf",
       "jokes.dbt;jokes2.dbf;jokes2.dbt"},
      {"the next whole copy is used", {"jokes.dbt", "jokes2.dbf", "jokes2.dbt"}, FirstRun::Reused, "jokes2.dbf",
       "jokes.dbt;jokes2.dbf;jokes2.dbt"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    DeleteFileA(SettingsPath());
    CreateDirectoryA(docs.c_str(), nullptr);
    CreateDirectoryA(mine.c_str(), nullptr);
    for (const char *f : c.present) Put(mine + "\\" + f, std::string("the user's own ") + f);
    std::string named;
    EXPECT_EQ(CopySampleOnFirstRun(sample, &named), c.result);
    EXPECT_EQ(named, mine + "\\" + c.named);
    EXPECT_EQ(ReadSetting(Key::OptDefDB), named);
    EXPECT_EQ(Listing(), c.listing);
    for (const char *f : c.present)
      EXPECT_EQ(ReadFileBytes(mine + "\\" + f), std::string("the user's own ") + f) << f;
    EXPECT_EQ(prompts.BoxCount(), 0);
    for (const char *f : {"jokes.dbf", "jokes.dbt", "jokes2.dbf", "jokes2.dbt"}) DeleteFileA((mine + "\\" + f).c_str());
  }
}

// Settings of an earlier version that name the sample in the program's
// folder move on to the user's copy; other settings stay as they are.
TEST_F(FirstRunTest, SettingsNamingTheProgramsSampleMoveOnToTheUsersCopy) {
  WriteSetting(Key::OptDefDB, sample.c_str());
  std::string named;
  EXPECT_EQ(CopySampleOnFirstRun(sample, &named), FirstRun::Copied);
  EXPECT_EQ(ReadSetting(Key::OptDefDB), mine + "\\jokes.dbf");
  const std::string other = folder.File("other.dbf");
  WriteSetting(Key::OptDefDB, other.c_str());
  EXPECT_EQ(CopySampleOnFirstRun(sample, &named), FirstRun::NotFirst);
  EXPECT_EQ(ReadSetting(Key::OptDefDB), other);
}

// A user's folder that cannot take the copy (a file stands where the folder
// should be): one box names it, the settings stay, nothing opens.
TEST_F(FirstRunTest, AFolderThatCannotTakeTheCopyIsNamed) {
  CreateDirectoryA(docs.c_str(), nullptr);
  Put(mine, "not a folder");
  EXPECT_EQ(CopySampleOnFirstRun(sample, nullptr), FirstRun::Failed);
  ASSERT_EQ(prompts.BoxCount(), 1);
  EXPECT_NE(prompts.LastBoxText().find(mine), std::string::npos) << prompts.LastBoxText();
  EXPECT_EQ(prompts.asked.back().caption, "Error");
  EXPECT_EQ(ReadSetting(Key::OptDefDB), "");
  EXPECT_EQ(ReadFileBytes(mine), "not a folder");
}

// A sample whose table cannot be read (another program holds it) after its
// memo file was copied: the copy fails as a whole, and the memo file it had
// put in the user's folder goes again, so no lone jokes.dbt is left there to
// push the next run's copy to jokes2.
TEST_F(FirstRunTest, ACopyThatFailsHalfWayLeavesNothingInTheUsersFolder) {
  HANDLE held = CreateFileA(sample.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const FirstRun result = CopySampleOnFirstRun(sample, nullptr);
  CloseHandle(held);
  EXPECT_EQ(result, FirstRun::Failed);
  EXPECT_EQ(prompts.BoxCount(), 1);
  EXPECT_EQ(ReadSetting(Key::OptDefDB), "");
  EXPECT_EQ(Listing(), "");
  // With the sample free again, the next run copies it under the first name.
  std::string named;
  EXPECT_EQ(CopySampleOnFirstRun(sample, &named), FirstRun::Copied);
  EXPECT_EQ(named, mine + "\\jokes.dbf");
  EXPECT_EQ(Listing(), "jokes.dbf;jokes.dbt");
}

// A default database that is gone at start-up: the box names the missing
// file, and the program runs without a database.
TEST_F(MainWindowTest, AMissingDefaultDatabaseIsNamedAtStartUp) {
  struct Case {
    const char *name;
    const char *remove;  // the file of the pair taken away
  } cases[] = {{"no table", "dbf"}, {"no memo", "dbt"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string db = MakeDatabase(NumberedJokes(2), "gone.dbf");
    const std::string missing = paths::PairFile(db, c.remove);
    ASSERT_TRUE(DeleteFileA(missing.c_str()));
    WriteSetting(Key::OptDefDB, db.c_str());
    hwnd = CreateMainWindow(GetModuleHandleA(nullptr));
    ASSERT_NE(hwnd, nullptr);
    SendMessageA(hwnd, WM_PAINT, 0, 0);
    Pump();
    EXPECT_EQ(WorkingTable, nullptr);
    std::vector<std::string> boxes;
    for (const auto &a : prompts.asked)
      if (a.kind == 'M') boxes.push_back(a.text);
    ASSERT_EQ(boxes.size(), 1u);
    SCOPED_TRACE(boxes[0]);
    EXPECT_NE(boxes[0].find(missing), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("Options > On Startup"), std::string::npos) << boxes[0];
    DestroyWindow(hwnd);
    hwnd = nullptr;
    Pump();
    prompts.asked.clear();
    DeleteFileA(paths::PairFile(db, "dbf").c_str());
    DeleteFileA(paths::PairFile(db, "dbt").c_str());
  }
}

}  // namespace

namespace {

TEST(Resources, MenuHoldsEveryCommandWithItsText) {
  HMENU menu = LoadMenuA(GetModuleHandleA(nullptr), "QWX_MENU");
  ASSERT_NE(menu, nullptr);
  struct Item {
    int popup;
    int id;
    const char *text;
  };
  const Item items[] = {
      {0, CMD_NEW_JOKE, "&New Joke ...\tCtrl+N"},
      {0, CMD_EDIT_JOKE, "&Edit Joke ..."},
      {0, CMD_NEW_DATABASE, "New &Database ..."},
      {0, CMD_OPEN_DATABASE, "&Open Database ..."},
      {0, CMD_APPEND, "&Append Database ..."},
      {0, CMD_IMPORT, "&Import Text File ..."},
      {0, CMD_SAVE_DATABASE, "&Save Database\tCtrl+S"},
      {0, CMD_SAVE_AS, "Sa&ve Database As ..."},
      {0, CMD_PRINT_SETUP, "P&rint Setup ..."},
      {0, CMD_PRINT_JOKES, "&Print Jokes"},
      {0, CMD_FULL_DATABASE, "&Full Database"},
      {0, CMD_SEARCH, "Sear&ch ..."},
      {0, CMD_EXIT, "E&xit\tAlt+F4"},
      {1, CMD_TELL_JOKE, "&Tell me a joke"},
      {2, CMD_STARTUP_OPTIONS, "On &Startup ..."},
      {2, CMD_OUTPUT_OPTIONS, "&Output ..."},
      {2, CMD_TYPE_NAMES, "Type &Names ..."},
      {3, CMD_HELP_INDEX, "&Index\tF1"},
      {3, CMD_ABOUT, "&About Quipworks ..."},
  };
  const char *popups[4] = {"&File", "&Display", "&Options", "&Help"};
  ASSERT_EQ(GetMenuItemCount(menu), 4);
  for (int i = 0; i < 4; ++i) {
    char text[64];
    GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, popups[i]);
  }
  // The backspace before "&Help" places it at the right end of the bar.
  MENUITEMINFOA info = {};
  info.cbSize = sizeof info;
  info.fMask = MIIM_FTYPE;
  ASSERT_TRUE(GetMenuItemInfoA(menu, 3, TRUE, &info));
  EXPECT_TRUE(info.fType & MFT_RIGHTJUSTIFY);
  for (const Item &item : items) {
    HMENU popup = GetSubMenu(menu, item.popup);
    char text[64] = "";
    GetMenuStringA(popup, item.id, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, item.text) << item.id;
  }
  // Separators: after Import, after Print Jokes, after Search; after Output; after Index.
  EXPECT_EQ(GetMenuItemCount(GetSubMenu(menu, 0)), 16);
  EXPECT_EQ(GetMenuItemCount(GetSubMenu(menu, 2)), 4);
  EXPECT_EQ(GetMenuItemCount(GetSubMenu(menu, 3)), 3);
  DestroyMenu(menu);
}

TEST(Resources, AcceleratorsOfTheMainWindow) {
  HACCEL table = LoadAcceleratorsA(GetModuleHandleA(nullptr), "QWDESK");
  ASSERT_NE(table, nullptr);
  ACCEL keys[16];
  int n = CopyAcceleratorTableA(table, keys, 16);
  ASSERT_EQ(n, 7);
  struct Key {
    BYTE virt;
    WORD key;
    WORD cmd;
  };
  const Key want[] = {
      {FVIRTKEY | FCONTROL, 'N', CMD_NEW_JOKE}, {FVIRTKEY | FCONTROL, 'S', CMD_SAVE_DATABASE},
      {FVIRTKEY | FALT, 'N', CMD_SORT_NUMBER},  {FVIRTKEY | FALT, 'Y', CMD_SORT_TYPE},
      {FVIRTKEY | FALT, 'T', CMD_SORT_TITLE},   {FVIRTKEY | FCONTROL, 'K', CMD_CHECK_SPELLING},
      {FVIRTKEY, VK_F1, CMD_HELP_INDEX}};
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(keys[i].fVirt & (FVIRTKEY | FALT | FCONTROL | FSHIFT), want[i].virt) << i;
    EXPECT_EQ(keys[i].key, want[i].key) << i;
    EXPECT_EQ(keys[i].cmd, want[i].cmd) << i;
  }
  DestroyAcceleratorTable(table);
}

TEST(Resources, IconAndTextsOfTheProgram) {
  EXPECT_NE(LoadIconA(GetModuleHandleA(nullptr), "QWDESK"), nullptr);
  EXPECT_STREQ(LoadText(25), "Please select a joke to edit.");
  EXPECT_STREQ(LoadText(30), "Databases cannot have an extension other than .dbf");
  EXPECT_STREQ(LoadText(31), "Unable to load rollx.dll.  Try exiting other applications and try again.");
}

}  // namespace

namespace {

TEST_F(MainWindowTest, ASizeChangePressesTheButtonOfTheStoredSort) {
  Start();
  ASSERT_TRUE(Pressed(0));
  SendMessageA(Header(0), BM_SETSTATE, 0, 0);
  WriteSettingInt(Key::Sort, CMD_SORT_TITLE);
  SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(640, 420));
  EXPECT_TRUE(Pressed(2));
  // A minimised window's size change does nothing at all.
  SendMessageA(Header(2), BM_SETSTATE, 0, 0);
  SendMessageA(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
  EXPECT_FALSE(Pressed(2));
}

}  // namespace

namespace {

// Looks at the file dialogs themselves and cancels them.
struct FileDialogSpy : ScriptedPrompts {
  struct Seen {
    std::string filter, defExt;
    DWORD maxFile;
    HWND owner;
  };
  std::vector<Seen> seen;
  static std::string Filter(const char *f) {
    std::string s;
    for (; f && *f; f += std::strlen(f) + 1) s += std::string(f) + "|";
    return s;
  }
  BOOL Look(OPENFILENAMEA *ofn) {
    seen.push_back(
        {Filter(ofn->lpstrFilter), ofn->lpstrDefExt ? ofn->lpstrDefExt : "", ofn->nMaxFile, ofn->hwndOwner});
    return FALSE;
  }
  BOOL GetOpenFileName(OPENFILENAMEA *ofn) override { return Look(ofn); }
  BOOL GetSaveFileName(OPENFILENAMEA *ofn) override { return Look(ofn); }
};

TEST_F(MainWindowTest, FileDialogsOfferDbaseFilesFirst) {
  StartWith(NumberedJokes(2));
  FileDialogSpy spy;
  ScopedPromptResponder use(&spy);
  for (int id : {CMD_NEW_DATABASE, CMD_OPEN_DATABASE, CMD_SAVE_AS}) Command(id);
  ASSERT_EQ(spy.seen.size(), 3u);
  const char *defExt[3] = {"dbf", "", "dbf"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(spy.seen[i].filter, "dBASE IV (*.dbf)|*.dbf|All Files (*.*)|*.*|");
    EXPECT_EQ(spy.seen[i].defExt, defExt[i]);
    EXPECT_EQ(spy.seen[i].maxFile, 295u);
    EXPECT_EQ(spy.seen[i].owner, hwnd);
  }
  EXPECT_NE(WorkingTable, nullptr) << "cancelled dialogs leave the database open";
}

// ---- The list's font and columns, the header buttons and the keys -------------

// Which pixel columns of each row hold ink (anything but the window colour),
// from the row window painted into a bitmap.  The rows' outermost pixels are
// left out, where a focus rectangle would be drawn.
std::vector<std::vector<bool>> PaintedRowInk(HWND rows) {
  std::vector<std::vector<bool>> out;
  RECT client;
  GetClientRect(rows, &client);
  const int w = client.right, h = client.bottom;
  if (w <= 0 || h <= 0) return out;
  HDC windowDc = GetDC(rows);
  HDC dc = CreateCompatibleDC(windowDc);
  ReleaseDC(rows, windowDc);
  BITMAPINFO bi;
  std::memset(&bi, 0, sizeof bi);
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void *bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all = {0, 0, w, h};
  FillRect(dc, &all, GetSysColorBrush(COLOR_WINDOW));
  SendMessageA(rows, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
  GdiFlush();
  COLORREF bg = GetSysColor(COLOR_WINDOW);
  uint32_t background = (GetRValue(bg) << 16) | (GetGValue(bg) << 8) | GetBValue(bg);
  const uint32_t *pixels = static_cast<const uint32_t *>(bits);
  LRESULT count = SendMessageA(rows, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    RECT item;
    if (SendMessageA(rows, LB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&item)) == LB_ERR) break;
    if (item.bottom > h) break;
    std::vector<bool> ink(w, false);
    for (int y = item.top + 1; y < item.bottom - 1; ++y)
      for (int x = 1; x < w - 1; ++x)
        if ((pixels[y * w + x] & 0xFFFFFF) != background) ink[x] = true;
    out.push_back(ink);
  }
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return out;
}

bool InkIn(const std::vector<bool> &ink, int from, int to) {
  for (int x = from < 0 ? 0 : from; x < to && x < static_cast<int>(ink.size()); ++x)
    if (ink[x]) return true;
  return false;
}

int ButtonWidth(HWND button) {
  RECT r;
  GetWindowRect(button, &r);
  return r.right - r.left;
}

TEST_F(MainWindowTest, ListAndHeaderButtonsDrawInTheMessageFont) {
  StartWith(NumberedJokes(3));
  NONCLIENTMETRICSA ncm;
  std::memset(&ncm, 0, sizeof ncm);
  ncm.cbSize = sizeof ncm;
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0));
  ASSERT_NE(RowWindow(), nullptr);
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(RowWindow(), WM_GETFONT, 0, 0));
  ASSERT_NE(font, nullptr) << "the rows draw in the system font";
  LOGFONTA lf;
  ASSERT_EQ(GetObjectA(font, sizeof lf, &lf), static_cast<int>(sizeof lf));
  EXPECT_STREQ(lf.lfFaceName, ncm.lfMessageFont.lfFaceName);
  EXPECT_EQ(lf.lfHeight, ncm.lfMessageFont.lfHeight);
  EXPECT_EQ(lf.lfWeight, ncm.lfMessageFont.lfWeight);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(Header(i), WM_GETFONT, 0, 0)), font) << "button " << i;
  // The rows are as high as the font.
  HDC dc = GetDC(RowWindow());
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICA tm;
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(RowWindow(), dc);
  EXPECT_EQ(SendMessageA(List(), VLM_GETROWHEIGHT, 0, 0), tm.tmHeight);
}

// Every painted row has its type and its title starting where the "T&ype"
// and "&Title" buttons start (within a letter's side bearing), and the
// number and the type leave a few blank pixels before the next column: a
// text overflowing its column, or running up to the next, has ink there.
constexpr int kClearance = 4;
constexpr int kBearing = 3;
void ExpectColumnsUnderTheButtons(const std::vector<std::vector<bool>> &rows, int typeX, int titleX,
                                  size_t wantRows) {
  ASSERT_EQ(rows.size(), wantRows);
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::vector<bool> &ink = rows[i];
    EXPECT_TRUE(InkIn(ink, 0, typeX - kClearance)) << "row " << i << ": no number";
    EXPECT_FALSE(InkIn(ink, typeX - kClearance, typeX)) << "row " << i << ": the number runs into the type";
    EXPECT_TRUE(InkIn(ink, typeX, typeX + kBearing))
        << "row " << i << ": the type does not start at its column";
    EXPECT_FALSE(InkIn(ink, titleX - kClearance, titleX)) << "row " << i << ": the type runs into the title";
    EXPECT_TRUE(InkIn(ink, titleX, titleX + kBearing))
        << "row " << i << ": the title does not start at its column";
  }
}

TEST_F(MainWindowTest, WideAndNegativeNumbersKeepTheColumnsUnderTheButtons) {
  // Single-word types and titles: every gap in a row is a column's edge.
  std::vector<JokeRecord> jokes = NumberedJokes(5);
  const int16_t types[5] = {1, 6, 7, 4, 1};
  for (int i = 0; i < 5; ++i) {
    jokes[i].type = types[i];
    jokes[i].titl = "Walnut";
  }
  jokes[1].numb = 1234567;
  jokes[3].numb = -12;
  StartWith(jokes);
  Pump();
  ASSERT_NE(RowWindow(), nullptr);
  const int avg = MainState()->glyphs.avg;
  ASSERT_GT(avg, 0);
  const int defaultWidth = RowsOrigin().x - 10 + ListUnitsToPixels(avg, kTabStops[0]);
  EXPECT_GT(ButtonWidth(Header(0)), defaultWidth) << "the number column did not widen";
  ExpectColumnsUnderTheButtons(PaintedRowInk(RowWindow()), HeaderLeftInRows(1), HeaderLeftInRows(2), 5);

  // A joke added as the editor adds one, then the list refreshed as every
  // change does: the column widens again.
  int before = ButtonWidth(Header(0));
  ASSERT_EQ(TableAppendStart(WorkingTable, 0), 0);
  TableBlank(WorkingTable);
  FieldAssignLong(Jokes.numb, -123456789);
  FieldAssignInt(Jokes.type, 6);
  FieldAssignString(Jokes.titl, "Walnut");
  ASSERT_EQ(TableAppend(WorkingTable), 0);
  ShowRecordCount();
  Pump();
  EXPECT_GT(ButtonWidth(Header(0)), before);
  ExpectColumnsUnderTheButtons(PaintedRowInk(RowWindow()), HeaderLeftInRows(1), HeaderLeftInRows(2), 6);
}

TEST_F(MainWindowTest, NarrowNumbersKeepTheDefaultColumns) {
  StartWith(NumberedJokes(12));
  Pump();
  const TabStops &tabs = MainState()->tabs;
  EXPECT_EQ(tabs.units[0], kTabStops[0]);
  EXPECT_EQ(tabs.units[1], kTabStops[1]);
  EXPECT_EQ(tabs.units[2], kTabStops[2]);
  EXPECT_EQ(HeaderLeftInRows(1), ListUnitsToPixels(MainState()->glyphs.avg, kTabStops[0]));
  EXPECT_EQ(HeaderLeftInRows(2), ListUnitsToPixels(MainState()->glyphs.avg, kTabStops[1]));
}

bool ListHasFocus(HWND list) {
  HWND focus = GetFocus();
  if (!focus) focus = lastFocused;  // taken by another program since
  return focus && (focus == list || IsChild(list, focus));
}

TEST_F(MainWindowTest, TheFocusGivenToTheWindowGoesToTheList) {
  StartWith(NumberedJokes(3));
  SelectRow(1);
  // What the system tells the window when it is activated again after a
  // joke dialog or a box that it owns closes (the window stays hidden here,
  // so the message is sent as the system would send it).
  SendMessageA(hwnd, WM_SETFOCUS, 0, 0);
  Pump();
  ASSERT_TRUE(ListHasFocus(List()));
  // So Enter reaches the list and opens the selected joke.
  SendMessageA(GetFocus(), WM_KEYDOWN, VK_RETURN, 0);
  ASSERT_EQ(dialogCalls.size(), 1u);
  EXPECT_EQ(dialogCalls[0].entry, "display");
  EXPECT_EQ(dialogCalls[0].number, 2);
}

TEST_F(MainWindowTest, AClickedHeaderButtonGivesTheKeysBackToTheList) {
  StartWith(NumberedJokes(200));
  // Pressed and let go on "&Num", the current sort button.
  SendMessageA(Header(0), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  ASSERT_EQ(GetFocus(), Header(0)) << "a pressed button takes the focus";
  SendMessageA(Header(0), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  Pump();
  EXPECT_TRUE(ListHasFocus(List()));
  EXPECT_TRUE(Pressed(0));
  // The keys now reach the list, and with the selection the sort cleared
  // the line and page keys scroll it.
  ASSERT_EQ(SendMessageA(List(), VLM_GETSELECTION, 0, 0), -1);
  SendMessageA(GetFocus(), WM_KEYDOWN, VK_NEXT, 0);
  Pump();
  LONG top = static_cast<LONG>(SendMessageA(List(), VLM_GETFIRSTVISIBLE, 0, 0));
  EXPECT_GT(top, 0);
  SendMessageA(GetFocus(), WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(SendMessageA(List(), VLM_GETFIRSTVISIBLE, 0, 0), top + 1);
  SendMessageA(GetFocus(), WM_KEYDOWN, VK_PRIOR, 0);
  SendMessageA(GetFocus(), WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(SendMessageA(List(), VLM_GETFIRSTVISIBLE, 0, 0), 0);
  // With a row selected the keys move the selection, as the control does.
  SelectRow(3);
  SendMessageA(GetFocus(), WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(SendMessageA(List(), VLM_GETSELECTION, 0, 0), 4);

  // The same for another button, which becomes the sort column.
  SendMessageA(Header(2), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageA(Header(2), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  Pump();
  EXPECT_EQ(SortCmd, CMD_SORT_TITLE);
  EXPECT_TRUE(ListHasFocus(List()));
  EXPECT_FALSE(Pressed(0));
  EXPECT_TRUE(Pressed(2));
}

TEST_F(MainWindowTest, TheSortButtonStaysPressedWhenTheMouseDragsOffIt) {
  StartWith(NumberedJokes(20));
  RECT r;
  GetClientRect(Header(0), &r);
  const LPARAM inside = MAKELPARAM(5, 5), outside = MAKELPARAM(5, r.bottom + 40);
  SendMessageA(Header(0), WM_LBUTTONDOWN, MK_LBUTTON, inside);
  SendMessageA(Header(0), WM_MOUSEMOVE, MK_LBUTTON, outside);
  EXPECT_TRUE(Pressed(0)) << "dragged off";
  SendMessageA(Header(0), WM_LBUTTONUP, 0, outside);
  Pump();
  EXPECT_TRUE(Pressed(0)) << "let go outside";
  EXPECT_EQ(SortCmd, CMD_SORT_NUMBER);
  EXPECT_TRUE(ListHasFocus(List()));

  // Another button dragged off does not sort and shows released.
  SendMessageA(Header(1), WM_LBUTTONDOWN, MK_LBUTTON, inside);
  SendMessageA(Header(1), WM_MOUSEMOVE, MK_LBUTTON, outside);
  SendMessageA(Header(1), WM_LBUTTONUP, 0, outside);
  Pump();
  EXPECT_EQ(SortCmd, CMD_SORT_NUMBER);
  EXPECT_TRUE(Pressed(0));
  EXPECT_FALSE(Pressed(1));
}

}  // namespace

// ---- Long operations ---------------------------------------------------------

// Esc typed while a search runs stops it: the query, the criteria, the list
// and the count stay as they were, whether the list showed every joke or an
// earlier search's rows, and the Esc is used up.  The same search without
// Esc then finds its rows.
TEST_F(MainWindowTest, EscStopsALongSearchAndLeavesTheListAsItWas) {
  std::vector<JokeRecord> jokes = NumberedJokes(12000);
  for (size_t i = 0; i < jokes.size(); i += 3) jokes[i].text = "A dog walks into a bar.";
  StartWith(jokes);
  const struct {
    const char *titleBefore;  // an earlier search of the titles, or none
    long rowsBefore;
  } cases[] = {{nullptr, 12000}, {"JOKE 11", 1111}};
  for (const auto &c : cases) {
    SearchCriteria earlier = searchCriteria;
    ClearSearchRows(earlier);
    if (c.titleBefore) {
      earlier.rows[0].field = 2;
      earlier.rows[0].text = c.titleBefore;
    }
    ASSERT_TRUE(SearchNow(earlier));
    SendMessageA(List(), VLM_RELOAD, 0, 0);
    ShowRecordCount();
    ASSERT_EQ(SendMessageA(List(), VLM_GETTOTAL, 0, 0), c.rowsBefore);
    const unsigned generation = relationGeneration;
    const std::string pane = Pane(2);

    SearchCriteria wanted = earlier;
    wanted.rows[1].field = 0;
    wanted.rows[1].text = "dog";
    PostMessageA(hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_FALSE(SearchNow(wanted));
    EXPECT_EQ(relationGeneration, generation) << "the query is the one before";
    EXPECT_EQ(searchCriteria.rows[1].text, "");
    EXPECT_EQ(searchCriteria.rows[0].text, c.titleBefore ? c.titleBefore : "");
    ShowRecordCount();
    EXPECT_EQ(SendMessageA(List(), VLM_GETTOTAL, 0, 0), c.rowsBefore);
    EXPECT_EQ(Pane(2), pane);
    MSG left;
    EXPECT_FALSE(PeekMessageA(&left, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE)) << "the Esc is used up";

    EXPECT_TRUE(SearchNow(wanted));
    EXPECT_NE(relationGeneration, generation);
    EXPECT_EQ(searchCriteria.rows[1].text, "DOG");
    SendMessageA(List(), VLM_RELOAD, 0, 0);
    ShowRecordCount();
    EXPECT_EQ(SendMessageA(List(), VLM_GETTOTAL, 0, 0), c.titleBefore ? 4742 : 4000);
  }
}

// The count pane holds "1000000 of 1000000 recs" whole, in the bar's font,
// inside the pane's frame and its margins.
TEST_F(MainWindowTest, TheCountPaneFitsAMillionOfAMillion) {
  Start();
  RECT frame;
  ASSERT_EQ(StatusBarGetPaneRect(hwnd, 2, &frame), 1);
  HFONT font = StatusBarMakeFont();
  ASSERT_NE(font, nullptr);
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size = {};
  ASSERT_TRUE(GetTextExtentPoint32A(dc, "1000000 of 1000000 recs", 23, &size));
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  DeleteObject(font);
  const int gap = (GetSystemMetrics(SM_CXFRAME) + 1) / 2;
  EXPECT_GE((frame.right - frame.left + 1) - 2 * gap, size.cx);
}

// A busy operation's word: at once, or only once the work has run for a
// while; with the share done; and the pane's text back afterwards.
TEST_F(MainWindowTest, ABusyWordShowsInTheCountPaneAndGoesAgain) {
  StartWith(NumberedJokes(10));
  ASSERT_EQ(Pane(2), "10 of 10 recs");
  {
    BusyScope busy("Packing\x85", BusyScope::kAtOnce);
    EXPECT_TRUE(busy.Shown());
    EXPECT_EQ(Pane(2), "Packing\x85");
    EXPECT_TRUE(busy.Step(1, 4));
    EXPECT_EQ(Pane(2), "Packing\x85 25%");
  }
  EXPECT_EQ(Pane(2), "10 of 10 recs");
  {
    BusyScope busy("Searching\x85", BusyScope::kWhenSlow);
    EXPECT_TRUE(busy.Step(1, 2));
    EXPECT_FALSE(busy.Shown()) << "quick work shows nothing";
    EXPECT_EQ(Pane(2), "10 of 10 recs");
    Sleep(kBusyDelayMs + 50);
    EXPECT_TRUE(busy.Step(3, 4));
    EXPECT_TRUE(busy.Shown());
    EXPECT_EQ(Pane(2), "Searching\x85 75%");
  }
  EXPECT_EQ(Pane(2), "10 of 10 recs");
}

// A database with a file past what the engine can address (its memo file
// grown to 2 GB, sparse, so the test writes nothing) is refused with a
// message before anything is closed or copied: the open database stays
// open and unchanged, and no working copy is begun.  Each file of the pair.
TEST_F(MainWindowTest, ADatabaseTooLargeToOpenIsRefusedWithAMessage) {
  StartWith(NumberedJokes(5));
  const std::string workingBefore = workingName;
  for (const char *ext : {"dbt", "dbf"}) {
    const std::string big = MakeDatabase(NumberedJokes(3), "big.dbf");
    const std::string file = big.substr(0, big.size() - 3) + ext;
    HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    LARGE_INTEGER size;
    size.QuadPart = 0x80000000ll;
    ASSERT_TRUE(SetFilePointerEx(h, size, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(h));
    CloseHandle(h);
    prompts.asked.clear();
    prompts.fileAnswers.push_back(big);
    Command(CMD_OPEN_DATABASE);
    ASSERT_EQ(prompts.BoxCount(), 1) << ext;
    EXPECT_EQ(prompts.LastBoxText(), LoadText(IDS_DATABASE_TOO_LARGE)) << ext;
    ASSERT_NE(WorkingTable, nullptr) << ext;
    EXPECT_EQ(std::string(workingName), workingBefore) << ext;
    EXPECT_EQ(Ask(VLQ_TOTAL).r.lIndex, 5) << ext;
    DeleteFileA(file.c_str());
  }
}
