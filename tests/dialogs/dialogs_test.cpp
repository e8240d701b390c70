// The search dialog, the option dialogs, the About box and the import
// explanation in-process under Wine: the real templates and procedures, the
// user's clicks and keys sent as messages, the prompts answered by a script.
// The search tests run against the real main window, so the list and its
// count pane are looked at too.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/dialog_entries.h"
#include "app/mainwnd.h"
#include "app/rows.h"
#include "common/appstate.h"
#include "common/common.h"
#include "common/prompts.h"
#include "common/settings.h"
#include "controls/spinbutton.h"
#include "controls/statusbar.h"
#include "jokedb/dbstate.h"
#include "jokedb/jokequery.h"
#include "jokedb/typenames.h"
#include "dialogs/about.h"
#include "dialogs/options.h"
#include "dialogs/search.h"
#include "resources/dialogs_res.h"
#include "resources/qwdesk_res.h"
#include "tests/dialogs/dialogtest.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/mainwindow.h"

// The joke dialogs and jobs of other modules the main window links with.
HWND OpenJokeEditor(HWND, const JokeDlgParam *) {
  // The null result stands for an editor that did not open; no test in this program asks for one.
  return nullptr;
}
HWND OpenJokeDisplay(HWND, const JokeDlgParam *) {
  return nullptr;
}
bool CloseJokeDialog(bool) {
  return true;  // no joke dialog is ever open here
}
// Empty bodies are enough, because the only commands the tests send to the main window are Search
// and the type names.
void ImportTextFile(HWND) {}
void AppendDatabase(HWND) {}
void PrintJokes(HWND) {}

namespace {

// The settings file as it is, bypassing the keys' defaults: tests check
// what was written, and that nothing was.
std::string RawSetting(const char *name, const char *def) {
  char value[1024];
  // The default comes back only when the key is absent. A key stored with no value gives an empty
  // string, so a default such as "?" or "missing" tells "never written" from "written empty".
  GetPrivateProfileStringA("QWDESK", name, def, value, sizeof value, SettingsPath());
  return value;
}
void RawWrite(const char *name, const char *value) {
  // SettingsPath is asked for at each call, so the write goes to whichever file the running test
  // has been pointed at.
  WritePrivateProfileStringA("QWDESK", name, value, SettingsPath());
}

// Kept at namespace scope because the hook is a plain function and has no fixture to write to.
// SetUp empties it and TearDown requires it to be still empty, so a fatal check during a test
// fails that test.
std::vector<std::string> fatalChecks;
void RecordFatal(const char *message) {
  fatalChecks.push_back(message);
}

// These texts are compared whole with what the prompts recorded, so a change of wording in a
// dialog has to be made here too.
const char kMisformed[] = "Misformed number, please re-type.";
const char kNoDatabase[] = "No database name specified for random joke on startup!";
const char kDuplicate[] = "Cannot create a Type with a duplicate name!";
const char kNoField[] = "You must select a field in which to look for the string.";

// Common ground of the dialog tests: a scratch settings file, scripted answers to prompts, a
// record of fatal checks and an owner window. GoogleTest builds a new fixture object for each
// test, so `prompts` starts empty, while the type names and other globals of the program live on
// and must be reset in SetUp.
class DialogTest : public ::testing::Test {
 protected:
  ScratchFolder folder;
  // Declared before `responder`, which is given its address: members are destroyed in reverse
  // order, so the responder goes first even if TearDown does not get to reset it.
  ScriptedPrompts prompts;
  // Installed while the fixture is constructed, so it is already in place when SetUp runs and
  // still there for the check in TearDown.
  ScopedFatalCheckHook fatalHook{RecordFatal};
  std::unique_ptr<ScopedPromptResponder> responder;
  HWND owner = nullptr;  // the dialogs' owner; the modal dialog disables it while it runs

  // GoogleTest calls this once for each suite that inherits it, so the registration runs several
  // times in one process and has to bear being repeated.
  static void SetUpTestSuite() { SpinButtonRegister(GetModuleHandleA(nullptr)); }

  void SetUp() override {
    // Must come first: LoadTypeNames below reads the settings, and without the redirection it
    // would take them from another file.
    UseForSettingsAndTemp(folder);
    fatalChecks.clear();
    responder = std::make_unique<ScopedPromptResponder>(&prompts);
    // The table of type names is global to the process. Loading it from the fresh settings file
    // brings back the 25 default entries after a test that added or renamed some.
    LoadTypeNames();
    owner = CreateWindowExA(0, "STATIC", "owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                            GetModuleHandleA(nullptr), nullptr);
  }

  void TearDown() override {
    // The owner goes and its last messages are pumped while the responder is still installed, so a
    // prompt raised by them is answered by the script and does not wait for a user.
    if (owner) DestroyWindow(owner);
    Pump();
    responder.reset();
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(fatalChecks.empty()) << fatalChecks.front();
  }

  // The texts of the message boxes asked so far, and their captions.
  std::vector<std::string> Boxes() const {
    // Message boxes are recorded with kind 'M'. A file prompt has kind 'O', as the Browse test
    // shows, and is left out here.
    std::vector<std::string> texts;
    for (const auto &a : prompts.asked)
      if (a.kind == 'M') texts.push_back(a.text);
    return texts;
  }
};

// ---- Search, against the main window ---------------------------------------

class SearchTest : public DialogTest {
 protected:
  // Stays null when SetUp stops at a failed ASSERT before the window exists. TearDown runs even
  // then, so it tests the handle first.
  HWND main = nullptr;

  // This hides the base function of the same name, and GoogleTest calls only the one it finds in
  // the derived class. The base version therefore has to be called by hand, or the spin button
  // class would not be registered.
  static void SetUpTestSuite() {
    DialogTest::SetUpTestSuite();
    PrepareMainWindowClass();
  }

  void SetUp() override {
    DialogTest::SetUp();
    // The search criteria are global too. Left over from an earlier test they would filter the
    // list and spoil the counts, so they are cleared before the window opens its database.
    ClearSearchRows();
    ClearSearchTypes();
    // The expected counts below are worked out from this table of number, type, title and, for two
    // jokes, text. For example "dog" is in the titles of 1, 3 and 5 and in the text of 6, and type
    // 4 belongs to 4 and 5.
    std::vector<JokeRecord> jokes = {
        Joke(1, 0, "Dog Days"),
        Joke(2, 1, "The Cat"),
        Joke(3, 2, "A hotdog stand"),
        Joke(4, 4, "Parrot"),
        Joke(5, 4, "Bulldog Blues"),
        Joke(6, 7, "Mice", "the dog barked"),
        Joke(7, 3, "Don't Panic", "He said \"don't\" twice"),
    };
    std::string db = folder.File("jokes.dbf");
    ASSERT_TRUE(WriteJokeDatabase(db, jokes));
    // Written before the window is created, because the window finds its database through this
    // setting when it first paints.
    RawWrite("OptDefDB", db.c_str());
    main = CreateMainWindow(GetModuleHandleA(nullptr));
    ASSERT_NE(main, nullptr);
    SendMessageA(main, WM_PAINT, 0, 0);  // the first paint opens the database
    Pump();
    ASSERT_NE(WorkingTable, nullptr);
    // Forgets prompts raised while the window opened, so that asked[0] and the box counts in a
    // test speak only of its own dialogs.
    prompts.asked.clear();
  }

  void TearDown() override {
    if (main && IsWindow(main)) {
      savedFlag = 1;
      DestroyWindow(main);
    }
    // Clears the global criteria again, so that nothing is left for the suites that run
    // afterwards.
    ClearSearchRows();
    ClearSearchTypes();
    // The base part comes last: it removes the responder, which must still be there while the main
    // window is being destroyed above.
    DialogTest::TearDown();
  }

  // The Search command as the menu sends it, with `script` played on the dialog.
  void Search(const std::function<void(HWND)> &script) {
    PlayDialog(
        [&] {
          // SendMessage returns only once the command has been handled, that is after the modal
          // dialog has closed. Whatever follows a call of Search therefore sees the final
          // criteria.
          SendMessageA(main, WM_COMMAND, MAKEWPARAM(CMD_SEARCH, 0), 0);
          // The launcher has to yield an INT_PTR like the functions that show a dialog directly.
          // The command has no dialog result to pass on, so this is only a filler.
          return INT_PTR(0);
        },
        script);
    // The count pane is written when the main window paints: the window
    // must have been left something to paint.
    UpdateWindow(main);
  }

  std::string CountPane() {
    // Starts empty, so if nothing is written into the buffer the comparison sees an empty string
    // and no stray bytes.
    char text[256] = "";
    StatusBarGetPaneText(main, 2, text, 255);
    return text;
  }

  bool FullDatabaseEnabled() {
    // The menu items are brought up to date when the menu is about to open, so that message is
    // sent before the state is read. A missing item makes GetMenuState return all bits set, which
    // reads as disabled here.
    SendMessageA(main, WM_INITMENU, reinterpret_cast<WPARAM>(GetMenu(main)), 0);
    return !(GetMenuState(GetMenu(main), CMD_FULL_DATABASE, MF_BYCOMMAND) & MF_GRAYED);
  }
};

TEST_F(SearchTest, OpensWithTheChoicesAndTheNamedTypes) {
  std::vector<std::string> fields[SearchRowCount], types[2];
  std::string selections;
  Search([&](HWND dlg) {
    char caption[64] = "";
    GetWindowTextA(dlg, caption, sizeof caption);
    EXPECT_STREQ(caption, "Joke Search");
    for (int i = 0; i < SearchRowCount; ++i) {
      fields[i] = Items(dlg, IDC_SEARCH_FIELD0 + i);
      // Everything shown as chosen or typed is run together in one string. A single comparison
      // with "" at the end then covers all the rows and both type boxes.
      selections += ComboSelection(dlg, IDC_SEARCH_FIELD0 + i) + Text(dlg, IDC_SEARCH_TEXT0 + i);
    }
    for (int j = 0; j < 2; ++j) {
      types[j] = Items(dlg, IDC_SEARCH_TYPE0 + j);
      selections += ComboSelection(dlg, IDC_SEARCH_TYPE0 + j);
    }
    Click(dlg, IDCANCEL);
  });
  for (auto &f : fields) EXPECT_EQ(f, (std::vector<std::string>{"Joke", "Memo", "Title"}));
  // These are types 0 to 7, so Pun is 4 and Story is 7. The other entries of the default table are
  // called Reserved and are not offered.
  std::vector<std::string> named = {"Knock Knock", "Limerick",   "List",  "Other",
                                    "Pun",         "Ques & Ans", "Quote", "Story"};
  EXPECT_EQ(types[0], named) << "in type-number order, without the Reserved entries";
  EXPECT_EQ(types[1], named);
  EXPECT_EQ(selections, "") << "fresh criteria show nothing chosen";
}

TEST_F(SearchTest, RoundTripTheListAndTheCountFollowAndReopeningShowsUpperCase) {
  // Shown, so that what the window is left to paint is painted.
  ShowWindow(main, SW_SHOWNOACTIVATE);
  UpdateWindow(main);
  EXPECT_EQ(CountPane(), "7 of 7 recs");
  // With all seven jokes listed there is no filter to lift, so the command is grey. It becomes
  // available below once a search has narrowed the list.
  EXPECT_FALSE(FullDatabaseEnabled());
  Search([](HWND dlg) {
    ChooseItem(dlg, IDC_SEARCH_FIELD0 + 2, "Title");
    Type(dlg, IDC_SEARCH_TEXT0 + 2, "dog");
    Click(dlg, IDOK);
  });
  EXPECT_TRUE(Boxes().empty());
  // The term is stored in upper case though typed in lower case, and the search ignores case: DOG
  // finds "A hotdog stand" as well as "Dog Days".
  EXPECT_EQ(searchCriteria.rows[2].text, "DOG");
  // The field is stored as its place in the list Joke, Memo, Title counted from 0, so Title is 2.
  EXPECT_EQ(searchCriteria.rows[2].field, 2);
  EXPECT_TRUE(searchCriteria.rows[0].text.empty()) << "only row 2 has a term";
  EXPECT_EQ(ListTotal(), 3) << "Dog Days, A hotdog stand, Bulldog Blues";
  EXPECT_EQ(CountPane(), "3 of 7 recs");
  EXPECT_TRUE(FullDatabaseEnabled());

  std::string field, text, otherRows;
  Search([&](HWND dlg) {
    field = ComboSelection(dlg, IDC_SEARCH_FIELD0 + 2);
    text = Text(dlg, IDC_SEARCH_TEXT0 + 2);
    for (int i : {0, 1, 3, 4})
      otherRows += ComboSelection(dlg, IDC_SEARCH_FIELD0 + i) + Text(dlg, IDC_SEARCH_TEXT0 + i);
    // The text is emptied and the joke text searched instead.
    Type(dlg, IDC_SEARCH_TEXT0 + 2, "");
    // Row 2 still has Title chosen but no text, and Search accepts that. Only the reverse, a text
    // without a field, is refused.
    ChooseItem(dlg, IDC_SEARCH_FIELD0 + 0, "Joke");
    Type(dlg, IDC_SEARCH_TEXT0 + 0, "barked");
    Click(dlg, IDOK);
  });
  EXPECT_EQ(field, "Title");
  EXPECT_EQ(text, "DOG");
  EXPECT_EQ(otherRows, "");
  EXPECT_TRUE(searchCriteria.rows[2].text.empty()) << "an emptied row loses its criterion";
  EXPECT_EQ(searchCriteria.rows[0].text, "BARKED");
  // Only joke 6 has "barked" in its text. Had the old title term been kept as well, nothing would
  // match, since "Mice" does not contain "dog".
  EXPECT_EQ(ListTotal(), 1);
  EXPECT_EQ(CountPane(), "1 of 7 recs");
}

TEST_F(SearchTest, ATextWithoutAFieldIsRefusedWithText29AndTheDialogStays) {
  // The -1 cannot be a number of boxes, so the check fails if the script does not get as far as
  // counting.
  int afterWarning = -1;
  std::string stillThere;
  Search([&](HWND dlg) {
    Type(dlg, IDC_SEARCH_TEXT0 + 1, "cat");
    Click(dlg, IDOK);
    // Counted between the two attempts. The total after the dialog then shows whether the second
    // attempt raised another box.
    afterWarning = static_cast<int>(prompts.BoxCount());
    EXPECT_FALSE(Ended(dlg));
    stillThere = Text(dlg, IDC_SEARCH_TEXT0 + 1);
    ChooseItem(dlg, IDC_SEARCH_FIELD0 + 1, "Title");
    Click(dlg, IDOK);
  });
  ASSERT_EQ(afterWarning, 1);
  EXPECT_EQ(prompts.asked[0].text, kNoField);
  EXPECT_EQ(prompts.asked[0].caption, "Warning");
  EXPECT_EQ(stillThere, "cat");
  EXPECT_EQ(prompts.BoxCount(), 1) << "the second Search succeeds";
  EXPECT_EQ(searchCriteria.rows[1].text, "CAT");
  EXPECT_EQ(ListTotal(), 1);
}

TEST_F(SearchTest, ClearThenCancelChangesNothing) {
  // The criteria are set directly, without the dialog, so they must have the form the dialog would
  // store: field 2 for Title and the term in upper case.
  searchCriteria.rows[0] = {2, "DOG"};
  searchCriteria.SearchTypes[1] = 4;
  // Changing the criteria has no effect on the list until the query is built from them. The term
  // and the type must both hold: the titles give 1, 3 and 5, type 4 gives 4 and 5, so only 5
  // remains.
  BuildQuery();
  SendMessageA(main, WM_PAINT, 0, 0);
  ASSERT_EQ(ListTotal(), 1) << "Bulldog Blues, type 4";
  // This number changes when the query is rebuilt. Comparing it afterwards catches a needless
  // rebuild, which the list count would not reveal because the same criteria give the same jokes.
  unsigned generation = relationGeneration;
  std::string shown, cleared;
  Search([&](HWND dlg) {
    // Read before Clear is pressed, to prove that the dialog had something to clear.
    shown = ComboSelection(dlg, IDC_SEARCH_FIELD0) + "|" + Text(dlg, IDC_SEARCH_TEXT0) + "|" +
            ComboSelection(dlg, IDC_SEARCH_TYPE1);
    Click(dlg, IDC_SEARCH_CLEAR);
    for (int i = 0; i < SearchRowCount; ++i)
      cleared += ComboSelection(dlg, IDC_SEARCH_FIELD0 + i) + Text(dlg, IDC_SEARCH_TEXT0 + i);
    cleared += ComboSelection(dlg, IDC_SEARCH_TYPE0) + ComboSelection(dlg, IDC_SEARCH_TYPE1);
    Type(dlg, IDC_SEARCH_TEXT0 + 3, "typed then cancelled");
    Click(dlg, IDCANCEL);
  });
  EXPECT_EQ(shown, "Title|DOG|Pun");
  EXPECT_EQ(cleared, "") << "Clear empties every row and both type boxes";
  EXPECT_EQ(searchCriteria.rows[0].text, "DOG");
  EXPECT_EQ(searchCriteria.rows[0].field, 2);
  EXPECT_TRUE(searchCriteria.rows[3].text.empty());
  EXPECT_EQ(searchCriteria.SearchTypes[1], 4);
  EXPECT_EQ(relationGeneration, generation) << "Cancel does not rebuild the query";
  EXPECT_EQ(ListTotal(), 1);
}

TEST_F(SearchTest, ClearThenSearchShowsEveryJoke) {
  searchCriteria.rows[0] = {2, "DOG"};
  searchCriteria.SearchTypes[0] = 4;
  BuildQuery();
  Search([](HWND dlg) {
    Click(dlg, IDC_SEARCH_CLEAR);
    Click(dlg, IDOK);
  });
  // In a type criterion -1 means that no type is chosen. Zero would not do, as it is the number of
  // a real type.
  EXPECT_EQ(searchCriteria.SearchTypes[0], -1);
  EXPECT_EQ(ListTotal(), 7);
  EXPECT_EQ(CountPane(), "7 of 7 recs");
  EXPECT_FALSE(FullDatabaseEnabled());
}

TEST_F(SearchTest, ATypeAfterReservedOnesIsStoredByItsNumberAndShownOnReopening) {
  // Eleven types are numbers 0 to 10, so the new name is the last one. Entries 8 and 9 remain
  // Reserved and are skipped in the list, which puts Limericks at position 8 although its number
  // is 10.
  RawWrite("NumTypes", "11");
  RawWrite("Type10", "Limericks");
  // SetUp loaded the names before these settings were written, so they must be loaded again to
  // reach the dialog.
  LoadTypeNames();
  std::vector<std::string> listed;
  Search([&](HWND dlg) {
    listed = Items(dlg, IDC_SEARCH_TYPE0);
    ChooseItem(dlg, IDC_SEARCH_TYPE0, "Limericks");
    ChooseItem(dlg, IDC_SEARCH_TYPE1, "Pun");
    Click(dlg, IDOK);
  });
  EXPECT_EQ(listed.size(), 9u);
  EXPECT_EQ(listed.back(), "Limericks");
  // Storing the list position would give 8 here. The type number has to be looked up from the
  // chosen entry.
  EXPECT_EQ(searchCriteria.SearchTypes[0], 10);
  EXPECT_EQ(searchCriteria.SearchTypes[1], 4);
  // The two types are alternatives: a joke of either one is listed. No joke has type 10, so jokes
  // 4 and 5 are the whole result.
  EXPECT_EQ(ListTotal(), 2) << "the two jokes of type 4";
  std::string first, second;
  Search([&](HWND dlg) {
    first = ComboSelection(dlg, IDC_SEARCH_TYPE0);
    second = ComboSelection(dlg, IDC_SEARCH_TYPE1);
    Click(dlg, IDCANCEL);
  });
  EXPECT_EQ(first, "Limericks");
  EXPECT_EQ(second, "Pun");
}

TEST_F(SearchTest, TextsWithQuotesAreFoundAsTyped) {
  struct Case {
    const char *field, *text;
    // The third term holds both kinds of quote, so putting the term between one kind or the other
    // in a query would not be enough. The last is a lone double quote, which must simply find
    // nothing in the titles and raise no error box.
    int found;
  } cases[] = {{"Title", "don't", 1}, {"Joke", "\"don't\"", 1}, {"Joke", "'t\" tw", 1}, {"Title", "\"", 0}};
  for (const Case &c : cases) {
    Search([&](HWND dlg) {
      // The dialog reopens with the criteria of the case before, so each case starts by clearing
      // them.
      Click(dlg, IDC_SEARCH_CLEAR);
      ChooseItem(dlg, IDC_SEARCH_FIELD0, c.field);
      Type(dlg, IDC_SEARCH_TEXT0, c.text);
      Click(dlg, IDOK);
    });
    EXPECT_EQ(ListTotal(), c.found) << c.text;
  }
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(SearchTest, EnterSearchesAndEscapeCancels) {
  Search([](HWND dlg) {
    ChooseItem(dlg, IDC_SEARCH_FIELD0, "Title");
    Type(dlg, IDC_SEARCH_TEXT0, "parrot");
    PressKey(dlg, VK_RETURN);
  });
  EXPECT_EQ(ListTotal(), 1);
  Search([](HWND dlg) {
    // Clearing first makes the cancel visible: if Escape acted as Search, the criterion would be
    // gone and all seven jokes listed.
    Click(dlg, IDC_SEARCH_CLEAR);
    PressKey(dlg, VK_ESCAPE);
  });
  EXPECT_EQ(searchCriteria.rows[0].text, "PARROT");
  EXPECT_EQ(ListTotal(), 1);
}

// The type names, opened from the main window: the list shows a renamed type
// at once.
TEST_F(SearchTest, ARenamedTypeShowsInTheListAfterTheDialog) {
  ShowWindow(main, SW_SHOWNOACTIVATE);
  UpdateWindow(main);
  auto listed = [&] {
    std::vector<std::string> rows;
    // The rows are in a list box inside the list window, so that child is looked up by its class.
    HWND box = FindWindowExA(MainState()->list, nullptr, "ListBox", nullptr);
    LRESULT n = SendMessageA(box, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      char text[300] = "";
      // LB_GETTEXT is not told the size of the buffer, so the buffer has to be long enough for the
      // longest row of the test jokes.
      SendMessageA(box, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
      rows.push_back(text);
    }
    return rows;
  };
  auto count = [](const std::vector<std::string> &rows, const char *type) {
    // Callers pass the type with a tab on each side, so that it matches a whole column and not the
    // same letters inside a title.
    return std::count_if(rows.begin(), rows.end(),
                         [&](const std::string &r) { return r.find(type) != std::string::npos; });
  };
  ASSERT_EQ(count(listed(), "\tPun\t"), 2);
  PlayDialog(
      [&] {
        SendMessageA(main, WM_COMMAND, MAKEWPARAM(CMD_TYPE_NAMES, 0), 0);
        return INT_PTR(0);
      },
      [](HWND dlg) {
        std::vector<std::string> items = Items(dlg, IDC_TYPES_LIST);
        auto pun = std::find(items.begin(), items.end(), "Pun");
        ASSERT_NE(pun, items.end());
        // The click needs a position, not a name, hence the search through the items.
        ClickListItem(dlg, IDC_TYPES_LIST, static_cast<int>(pun - items.begin()));
        Type(dlg, IDC_TYPES_NAME, "Wordplay");
        Click(dlg, IDC_TYPES_RENAME);
        Click(dlg, IDOK);
      });
  // UpdateWindow paints only what has been marked for painting. If the dialog left the main window
  // unmarked, the old rows would still be there and the checks below would fail.
  UpdateWindow(main);
  std::vector<std::string> rows = listed();
  EXPECT_EQ(count(rows, "\tWordplay\t"), 2);
  EXPECT_EQ(count(rows, "\tPun\t"), 0);
}

// ---- Output Options ------------------------------------------------------------

TEST_F(DialogTest, OutputOptionsRefusesMisformedNumbersWithOneBoxOwnedByTheDialog) {
  RawWrite("LineLen", "60");
  std::vector<int> boxesAfter;
  std::string shown, afterRepaint;
  HWND dialog = nullptr;
  INT_PTR result = PlayDialog([&] { return ShowOutputOptions(owner); },
                              [&](HWND dlg) {
                                dialog = dlg;
                                shown = Text(dlg, IDC_OUTPUT_WIDTH);
                                Type(dlg, IDC_OUTPUT_WIDTH, "6a0");
                                Click(dlg, IDOK);
                                // The count runs on through the dialog, so one box for each
                                // refused text gives 1 and then 2.
                                boxesAfter.push_back(prompts.BoxCount());
                                EXPECT_FALSE(Ended(dlg));
                                // What was typed survives a repaint.
                                SendMessageA(dlg, WM_PAINT, 0, 0);
                                afterRepaint = Text(dlg, IDC_OUTPUT_WIDTH);
                                Type(dlg, IDC_OUTPUT_WIDTH, "abc");
                                Click(dlg, IDOK);
                                boxesAfter.push_back(prompts.BoxCount());
                                Type(dlg, IDC_OUTPUT_WIDTH, "72");
                                Click(dlg, IDOK);
                              });
  EXPECT_EQ(shown, "60");
  EXPECT_EQ(boxesAfter, (std::vector<int>{1, 2})) << "one box for 6a0, one for abc";
  for (const auto &a : prompts.asked) {
    EXPECT_EQ(a.text, kMisformed);
    EXPECT_EQ(a.caption, "Error");
    // The box has to belong to the dialog and not to the dialog's owner, so that the dialog is the
    // window disabled while the box is up.
    EXPECT_EQ(a.owner, dialog);
  }
  EXPECT_EQ(afterRepaint, "6a0");
  // The dialog returns 1 when it ends through OK. The cancelled dialogs in other tests return 0.
  EXPECT_EQ(result, 1);
  EXPECT_EQ(RawSetting("LineLen", "?"), "72");
}

// A settings file held by another program: each dialog says it cannot
// write, stays open with what was typed, and the file keeps its values.
TEST_F(DialogTest, ASettingsFileThatCannotBeWrittenIsToldAndTheDialogsStay) {
  RawWrite("LineLen", "60");
  // With 0 the startup dialog opens with its every-minutes box unticked, so only the database name
  // takes part in that case.
  RawWrite("OptAutoRand", "0");
  std::string ini = folder.File("qwdesk.ini");
  // A share mode of 0 keeps everyone else from opening the file until this handle is closed, so
  // the dialogs' writes fail.
  HANDLE held =
      CreateFileA(ini.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  // One row for each dialog: how to show it, what to type, and which control must still hold that
  // text after the failed write.
  struct Case {
    const char *name;
    std::function<INT_PTR(HWND)> show;
    std::function<void(HWND)> fill;
    int typedId;
    const char *typed;
  } cases[] = {
      {"output", ShowOutputOptions, [](HWND dlg) { Type(dlg, IDC_OUTPUT_WIDTH, "72"); }, IDC_OUTPUT_WIDTH,
       "72"},
      {"startup", ShowStartupOptions, [](HWND dlg) { Type(dlg, IDC_STARTUP_DATABASE, "C:\\new.dbf"); },
       IDC_STARTUP_DATABASE, "C:\\new.dbf"},
      {"types", ShowTypeNames, [](HWND dlg) { Type(dlg, IDC_TYPES_NAME, "Riddle"); }, IDC_TYPES_NAME,
       "Riddle"},
  };
  for (const Case &c : cases) {
    prompts.asked.clear();
    // Starts with the value that fails the check, so a script that is not played cannot pass.
    bool ended = true;
    std::string kept;
    INT_PTR result = PlayDialog([&] { return c.show(owner); },
                                [&](HWND dlg) {
                                  c.fill(dlg);
                                  // Return presses the default button. In the first two dialogs
                                  // that is OK, but with a name typed in the types dialog it is
                                  // Add, so there the failed write is met while adding.
                                  PressKey(dlg, VK_RETURN);
                                  ended = Ended(dlg);
                                  kept = Text(dlg, c.typedId);
                                  SendMessageA(dlg, WM_CLOSE, 0, 0);
                                  // Not every dialog ends on WM_CLOSE, so one that is still open
                                  // is cancelled by its button. Otherwise its modal loop would go
                                  // on.
                                  if (!Ended(dlg)) Click(dlg, IDCANCEL);
                                });
    EXPECT_FALSE(ended) << c.name;
    EXPECT_NE(result, -2) << c.name;
    EXPECT_EQ(kept, c.typed) << c.name;
    ASSERT_EQ(Boxes().size(), 1u) << c.name;
    EXPECT_NE(Boxes()[0].find("Unable to write the settings file"), std::string::npos) << c.name;
  }
  // Released before the values are read back: while the file is held, reading it would fail too
  // and yield only the defaults.
  CloseHandle(held);
  EXPECT_EQ(RawSetting("LineLen", "?"), "60");
  EXPECT_EQ(RawSetting("OptDefDB", "none"), "none");
  // The count of 25 was already in the file before it was held. A 26 would mean that Riddle had
  // been stored after all.
  EXPECT_EQ(std::atoi(RawSetting("NumTypes", "0").c_str()), 25);
}

TEST_F(DialogTest, ASettingsFileNotMadeYetIsMadeByTheFirstWrite) {
  std::string ini = folder.File("new\\qwdesk.ini");
  // Only the file is missing. Its folder has to exist, since writing a setting creates the file
  // but not the folder.
  CreateDirectoryA(folder.File("new").c_str(), nullptr);
  SetEnvironmentVariableA("QWDESK_INI", ini.c_str());
  INT_PTR result = PlayDialog([&] { return ShowOutputOptions(owner); },
                              [](HWND dlg) {
                                Type(dlg, IDC_OUTPUT_WIDTH, "50");
                                PressKey(dlg, VK_RETURN);
                              });
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(RawSetting("LineLen", "?"), "50");
  // The file goes first, because RemoveDirectory removes only an empty folder.
  DeleteFileA(ini.c_str());
  RemoveDirectoryA(folder.File("new").c_str());
}

TEST_F(DialogTest, OutputOptionsStoresAnEmptyWidthAndCancelStoresNothing) {
  RawWrite("LineLen", "60");
  INT_PTR cancelled = PlayDialog([&] { return ShowOutputOptions(owner); },
                                 [](HWND dlg) {
                                   Type(dlg, IDC_OUTPUT_WIDTH, "99");
                                   PressKey(dlg, VK_ESCAPE);
                                 });
  EXPECT_EQ(cancelled, 0);
  EXPECT_EQ(RawSetting("LineLen", "?"), "60");
  INT_PTR emptied = PlayDialog([&] { return ShowOutputOptions(owner); },
                               [](HWND dlg) {
                                 Type(dlg, IDC_OUTPUT_WIDTH, "");
                                 PressKey(dlg, VK_RETURN);
                               });
  EXPECT_EQ(emptied, 1);
  // An empty width is stored as an empty value, not as 0 and not by leaving the key alone, which
  // would read 60. The minutes in the startup dialog are stricter and refuse an empty text.
  EXPECT_EQ(RawSetting("LineLen", "?"), "");
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(DialogTest, OutputOptionsRefusesAWidthTooLargeToFoldWith) {
  RawWrite("LineLen", "60");
  std::vector<std::string> kept;
  INT_PTR result = PlayDialog([&] { return ShowOutputOptions(owner); },
                              [&](HWND dlg) {
                                // 65536 is the first width refused. Cut to 16 bits the two numbers
                                // would become 0 and 59391, both within the range, so the check
                                // must see the full value.
                                for (const char *huge : {"65536", "99999999999"}) {
                                  Type(dlg, IDC_OUTPUT_WIDTH, huge);
                                  Click(dlg, IDOK);
                                  EXPECT_FALSE(Ended(dlg)) << huge;
                                  kept.push_back(Text(dlg, IDC_OUTPUT_WIDTH));
                                }
                                Type(dlg, IDC_OUTPUT_WIDTH, "65535");
                                Click(dlg, IDOK);
                              });
  EXPECT_EQ(kept, (std::vector<std::string>{"65536", "99999999999"}));
  ASSERT_EQ(Boxes().size(), 2u);
  for (const auto &a : prompts.asked) {
    EXPECT_EQ(a.text, "The fold width is too large: please type a number from 0 to 65535.");
    EXPECT_EQ(a.caption, "Error");
  }
  EXPECT_EQ(result, 1);
  EXPECT_EQ(RawSetting("LineLen", "?"), "65535");
}

TEST_F(DialogTest, OutputOptionsSpinButtonStepsTheWidth) {
  std::string shown, stepped;
  PlayDialog([&] { return ShowOutputOptions(owner); },
             [&](HWND dlg) {
               shown = Text(dlg, IDC_OUTPUT_WIDTH);
               HWND spin = GetDlgItem(dlg, IDC_OUTPUT_SPIN);
               // One press and release must give exactly one step, from 60 to 61.
               SendMessageA(spin, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 2));  // the up arrow
               SendMessageA(spin, WM_LBUTTONUP, 0, MAKELPARAM(5, 2));
               stepped = Text(dlg, IDC_OUTPUT_WIDTH);
               Click(dlg, IDOK);
             });
  EXPECT_EQ(shown, "60") << "a missing LineLen shows 60";
  EXPECT_EQ(stepped, "61");
  EXPECT_EQ(RawSetting("LineLen", "?"), "61");
}

// ---- Startup Options -----------------------------------------------------------

class StartupTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    hMainWnd = owner;  // the owner stands in for the main window, which owns the joke timer
  }
  void TearDown() override {
    // Set back before the base class destroys the owner, so that hMainWnd does not name a window
    // that is gone.
    hMainWnd = nullptr;
    DialogTest::TearDown();
  }
  // KillTimer succeeds only if the timer exists, which answers the question but also stops the
  // timer. A second call in the same test would therefore return false.
  bool TimerRuns() { return KillTimer(owner, kJokeTimerId) != FALSE; }
};

TEST_F(StartupTest, FreshSettingsShowTheEveryMinutesBoxTickedWith60) {
  std::string db, minutes;
  // 9 is no button state, so a value that was not read fails both checks.
  UINT one = 9, every = 9;
  INT_PTR result = PlayDialog([&] { return ShowStartupOptions(owner); },
                              [&](HWND dlg) {
                                db = Text(dlg, IDC_STARTUP_DATABASE);
                                minutes = Text(dlg, IDC_STARTUP_MINUTES);
                                one = IsDlgButtonChecked(dlg, IDC_STARTUP_TELLONE);
                                every = IsDlgButtonChecked(dlg, IDC_STARTUP_TELLEVERY);
                                Click(dlg, IDCANCEL);
                              });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(db, "");
  EXPECT_EQ(minutes, "60");
  EXPECT_EQ(one, static_cast<UINT>(BST_UNCHECKED));
  EXPECT_EQ(every, static_cast<UINT>(BST_CHECKED));
  // The tick and the 60 minutes come from defaults applied on reading. The key itself is still
  // absent from the file.
  EXPECT_EQ(RawSetting("OptAutoRand", "missing"), "missing") << "Cancel writes nothing";
}

TEST_F(StartupTest, BothBoxesTickedWithoutADatabaseComplainTwiceAndChangeNothing) {
  RawWrite("OptDefDB", "C:\\old.dbf");
  RawWrite("OptGenRand", "0");
  // With 7 minutes stored the every-minutes box opens already ticked, so one click on the other
  // box is enough to have both.
  RawWrite("OptAutoRand", "7");
  int boxes = -1;
  INT_PTR result = PlayDialog([&] { return ShowStartupOptions(owner); },
                              [&](HWND dlg) {
                                Type(dlg, IDC_STARTUP_DATABASE, "");
                                Click(dlg, IDC_STARTUP_TELLONE);
                                ASSERT_EQ(IsDlgButtonChecked(dlg, IDC_STARTUP_TELLEVERY), UINT(BST_CHECKED));
                                Click(dlg, IDOK);
                                boxes = prompts.BoxCount();
                                EXPECT_FALSE(Ended(dlg));
                                Click(dlg, IDCANCEL);
                              });
  EXPECT_EQ(result, 0);
  // Each ticked box makes its own complaint about the missing name, hence two boxes for one press
  // of OK.
  ASSERT_EQ(boxes, 2);
  for (const auto &a : prompts.asked) {
    EXPECT_EQ(a.text, kNoDatabase);
    EXPECT_EQ(a.caption, "Error");
    // The type word also carries the icon and other flags, so the mask leaves only the choice of
    // buttons to compare.
    EXPECT_EQ(a.type & MB_TYPEMASK, UINT(MB_OK));
  }
  EXPECT_EQ(RawSetting("OptDefDB", "?"), "C:\\old.dbf");
  EXPECT_EQ(RawSetting("OptGenRand", "?"), "0");
  EXPECT_EQ(RawSetting("OptAutoRand", "?"), "7");
  EXPECT_FALSE(TimerRuns());
}

TEST_F(StartupTest, OkWithADatabaseStoresTheChoicesAndRestartsTheJokeTimer) {
  RawWrite("OptAutoRand", "0");
  INT_PTR result =
      PlayDialog([&] { return ShowStartupOptions(owner); },
                 [&](HWND dlg) {
                   EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_STARTUP_TELLEVERY), UINT(BST_UNCHECKED));
                   Type(dlg, IDC_STARTUP_DATABASE, "C:\\jokes\\mine.dbf");
                   Click(dlg, IDC_STARTUP_TELLONE);
                   Click(dlg, IDC_STARTUP_TELLEVERY);
                   Type(dlg, IDC_STARTUP_MINUTES, "5");
                   Click(dlg, IDOK);
                 });
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(RawSetting("OptDefDB", "?"), "C:\\jokes\\mine.dbf");
  EXPECT_EQ(RawSetting("OptGenRand", "?"), "1");
  // One setting holds both the tick and the interval: 0 means unticked, any other number is the
  // minutes.
  EXPECT_EQ(RawSetting("OptAutoRand", "?"), "5");
  EXPECT_TRUE(TimerRuns());
}

TEST_F(StartupTest, UntickingTheEveryBoxStoresZeroAndLeavesTheTimerAlone) {
  RawWrite("OptDefDB", "C:\\old.dbf");
  RawWrite("OptGenRand", "1");
  RawWrite("OptAutoRand", "3");
  INT_PTR result = PlayDialog([&] { return ShowStartupOptions(owner); },
                              [&](HWND dlg) {
                                EXPECT_EQ(Text(dlg, IDC_STARTUP_DATABASE), "C:\\old.dbf");
                                EXPECT_EQ(Text(dlg, IDC_STARTUP_MINUTES), "3");
                                EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_STARTUP_TELLONE), UINT(BST_CHECKED));
                                Click(dlg, IDC_STARTUP_TELLONE);
                                Click(dlg, IDC_STARTUP_TELLEVERY);
                                PressKey(dlg, VK_RETURN);
                              });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(RawSetting("OptGenRand", "?"), "0");
  EXPECT_EQ(RawSetting("OptAutoRand", "?"), "0");
  // No timer was running when the dialog opened, and storing 0 must not start one.
  EXPECT_FALSE(TimerRuns());
}

TEST_F(StartupTest, MisformedMinutesAreRefused) {
  RawWrite("OptAutoRand", "3");
  int afterLetters = -1, afterEmpty = -1;
  HWND dialog = nullptr;
  INT_PTR result = PlayDialog([&] { return ShowStartupOptions(owner); },
                              [&](HWND dlg) {
                                dialog = dlg;
                                // A database name is given so that the complaint about a missing
                                // one does not mix with those about the minutes.
                                Type(dlg, IDC_STARTUP_DATABASE, "C:\\j.dbf");
                                Type(dlg, IDC_STARTUP_MINUTES, "abc");
                                Click(dlg, IDOK);
                                afterLetters = prompts.BoxCount();
                                Type(dlg, IDC_STARTUP_MINUTES, "");
                                Click(dlg, IDOK);
                                afterEmpty = prompts.BoxCount();
                                Click(dlg, IDCANCEL);
                              });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(afterLetters, 1) << "one box for three letters";
  EXPECT_EQ(afterEmpty, 2);
  ASSERT_EQ(prompts.asked.size(), 2u);
  EXPECT_EQ(prompts.asked[0].text, kMisformed);
  EXPECT_EQ(prompts.asked[0].owner, dialog);
  EXPECT_EQ(prompts.asked[1].owner, dialog);
  EXPECT_EQ(RawSetting("OptAutoRand", "?"), "3");
  // The database name was acceptable, yet it is not stored either: nothing is written unless the
  // whole dialog passes.
  EXPECT_EQ(RawSetting("OptDefDB", "none"), "none");
  EXPECT_FALSE(TimerRuns());
}

TEST_F(StartupTest, BrowsePutsTheQualifiedPathIntoTheEdit) {
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, cwd);
  std::string expected = std::string(cwd) + (cwd[lstrlenA(cwd) - 1] == '\\' ? "" : "\\") + "picked.dbf";
  // The script answers with a bare file name, so the full path expected in the edit has to be made
  // by the dialog.
  prompts.fileAnswers.push_back("picked.dbf");
  std::string shown, afterRepaint;
  PlayDialog([&] { return ShowStartupOptions(owner); },
             [&](HWND dlg) {
               Click(dlg, IDC_STARTUP_BROWSE);
               shown = Text(dlg, IDC_STARTUP_DATABASE);
               SendMessageA(dlg, WM_PAINT, 0, 0);
               afterRepaint = Text(dlg, IDC_STARTUP_DATABASE);
               Click(dlg, IDCANCEL);
             });
  ASSERT_EQ(prompts.asked.size(), 1u);
  EXPECT_EQ(prompts.asked[0].kind, 'O');
  EXPECT_EQ(prompts.asked[0].text, "Startup Database");
  // For a file prompt the recorded type holds the OFN flags, where for a message box it holds the
  // MB flags.
  EXPECT_TRUE(prompts.asked[0].type & OFN_FILEMUSTEXIST);
  EXPECT_TRUE(prompts.asked[0].type & OFN_HIDEREADONLY);
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(afterRepaint, expected);
}

// ---- Type Name Maintenance ----------------------------------------------------

class TypesTest : public DialogTest {
 protected:
  static bool Enabled(HWND dlg, int id) { return IsWindowEnabled(GetDlgItem(dlg, id)) != FALSE; }
  // DM_GETDEFID returns the identifier in the low word and a marker that there is one in the high
  // word, so the high word is dropped.
  static int DefaultId(HWND dlg) { return LOWORD(SendMessageA(dlg, DM_GETDEFID, 0, 0)); }
  static bool DefaultStyle(HWND dlg, int id) {
    // The low four bits of the style hold the kind of button. The rest are other flags and would
    // spoil the comparison.
    return (GetWindowLongA(GetDlgItem(dlg, id), GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON;
  }
  // The list is sorted, so a position says nothing about the type number and shifts when names
  // change. Tests look a name up just before clicking it; -1 means it is not listed.
  static int IndexOf(HWND dlg, const std::string &name) {
    std::vector<std::string> items = Items(dlg, IDC_TYPES_LIST);
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i] == name) return static_cast<int>(i);
    return -1;
  }
};

TEST_F(TypesTest, ButtonsAndTheDefaultButtonFollowTheEditAndTheSelection) {
  std::vector<std::string> listed;
  PlayDialog([&] { return ShowTypeNames(owner); },
             [&](HWND dlg) {
               listed = Items(dlg, IDC_TYPES_LIST);
               EXPECT_FALSE(Enabled(dlg, IDC_TYPES_ADD));
               EXPECT_FALSE(Enabled(dlg, IDC_TYPES_RENAME));
               EXPECT_EQ(DefaultId(dlg), IDOK);
               Type(dlg, IDC_TYPES_NAME, "Riddle");
               EXPECT_TRUE(Enabled(dlg, IDC_TYPES_ADD));
               EXPECT_FALSE(Enabled(dlg, IDC_TYPES_RENAME)) << "nothing selected";
               EXPECT_EQ(DefaultId(dlg), IDC_TYPES_ADD);
               // The default identifier decides what Return does and the style decides which
               // button is drawn as default. They are set separately, so both are checked, here
               // and after the edit is emptied.
               EXPECT_TRUE(DefaultStyle(dlg, IDC_TYPES_ADD));
               EXPECT_FALSE(DefaultStyle(dlg, IDOK));
               ClickListItem(dlg, IDC_TYPES_LIST, 2);
               EXPECT_TRUE(Enabled(dlg, IDC_TYPES_RENAME));
               Type(dlg, IDC_TYPES_NAME, "");
               EXPECT_FALSE(Enabled(dlg, IDC_TYPES_ADD));
               // An entry is still selected at this point, so Rename needs both a selection and a
               // text.
               EXPECT_FALSE(Enabled(dlg, IDC_TYPES_RENAME));
               EXPECT_EQ(DefaultId(dlg), IDOK);
               EXPECT_TRUE(DefaultStyle(dlg, IDOK));
               EXPECT_FALSE(DefaultStyle(dlg, IDC_TYPES_ADD));
               PressKey(dlg, VK_ESCAPE);  // leaves the dialog open
               EXPECT_FALSE(Ended(dlg));
               SendMessageA(dlg, WM_CLOSE, 0, 0);
             });
  EXPECT_EQ(listed, (std::vector<std::string>{"Knock Knock", "Limerick", "List", "Other", "Pun", "Ques & Ans",
                                              "Quote", "Story"}))
      << "sorted, without the Reserved entries";
}

TEST_F(TypesTest, AddTakesANameDifferingOnlyInCaseAndRefusesDuplicates) {
  std::vector<int> boxes;
  std::string editAfterAdd;
  bool addAfter = true, renameAfter = true;
  int defaultAfter = 0;
  std::vector<std::string> listed;
  INT_PTR result = PlayDialog([&] { return ShowTypeNames(owner); },
                              [&](HWND dlg) {
                                Type(dlg, IDC_TYPES_NAME, "pun");
                                PressKey(dlg, VK_RETURN);  // Add is the default button now
                                editAfterAdd = Text(dlg, IDC_TYPES_NAME);
                                addAfter = Enabled(dlg, IDC_TYPES_ADD);
                                renameAfter = Enabled(dlg, IDC_TYPES_RENAME);
                                defaultAfter = DefaultId(dlg);
                                listed = Items(dlg, IDC_TYPES_LIST);
                                // Each is refused for its own reason: Pun is listed, Reserved is
                                // in the table though not listed, the third matches once its
                                // blanks are trimmed, the fourth once its quotes are dropped, and
                                // pun was added just now. Windows also drops quotes around a value
                                // when it reads a settings file.
                                for (const char *dup : {"Pun", "Reserved", "  Pun ", "'Story'", "pun"}) {
                                  Type(dlg, IDC_TYPES_NAME, dup);
                                  Click(dlg, IDC_TYPES_ADD);
                                  boxes.push_back(prompts.BoxCount());
                                }
                                Click(dlg, IDOK);
                              });
  EXPECT_EQ(result, 1);
  // The default entries occupy 0 to 24, so 25 is the next number and the stored count becomes 26.
  EXPECT_EQ(FindTypeByName("pun"), 25) << "every entry has a name: a new one at the end";
  EXPECT_EQ(editAfterAdd, "");
  EXPECT_FALSE(addAfter);
  EXPECT_FALSE(renameAfter);
  EXPECT_EQ(defaultAfter, IDOK);
  // The comparison is exact, so "pun" and "Pun" are counted apart and both must be there once.
  EXPECT_EQ(std::count(listed.begin(), listed.end(), "pun"), 1);
  EXPECT_EQ(std::count(listed.begin(), listed.end(), "Pun"), 1);
  EXPECT_EQ(boxes, (std::vector<int>{1, 2, 3, 4, 5}));
  for (const auto &a : prompts.asked) {
    EXPECT_EQ(a.text, kDuplicate);
    EXPECT_EQ(a.caption, "Error");
  }
  EXPECT_EQ(std::atoi(RawSetting("NumTypes", "0").c_str()), 26);
  EXPECT_EQ(RawSetting("Type25", "?"), "pun");
}

TEST_F(TypesTest, RenameChangesTheSelectedNameAndKeepsItsNumber) {
  std::vector<std::string> listed;
  PlayDialog([&] { return ShowTypeNames(owner); },
             [&](HWND dlg) {
               int story = IndexOf(dlg, "Story");
               ASSERT_GE(story, 0);
               ClickListItem(dlg, IDC_TYPES_LIST, story);
               Type(dlg, IDC_TYPES_NAME, "Tale");
               // A repaint keeps the selection, so Rename still acts on it.
               SendMessageA(dlg, WM_PAINT, 0, 0);
               Click(dlg, IDC_TYPES_RENAME);
               listed = Items(dlg, IDC_TYPES_LIST);
               // Renaming drops the selection, which in turn disables Rename, so a second press
               // cannot rename the same entry again by accident.
               EXPECT_EQ(SendDlgItemMessageA(dlg, IDC_TYPES_LIST, LB_GETCURSEL, 0, 0), LB_ERR);
               EXPECT_FALSE(Enabled(dlg, IDC_TYPES_RENAME));
               Click(dlg, IDOK);
             });
  EXPECT_TRUE(Boxes().empty());
  // Jokes refer to a type by its number, so the new name must take over 7 and the count must stay
  // at 25.
  EXPECT_STREQ(TypeName(7), "Tale");
  EXPECT_EQ(RawSetting("Type7", "?"), "Tale");
  EXPECT_EQ(std::atoi(RawSetting("NumTypes", "0").c_str()), 25);
  EXPECT_EQ(listed, (std::vector<std::string>{"Knock Knock", "Limerick", "List", "Other", "Pun", "Ques & Ans",
                                              "Quote", "Tale"}));
}

TEST_F(TypesTest, RenameWithoutASelectionDoesNothing) {
  PlayDialog([&] { return ShowTypeNames(owner); },
             [&](HWND dlg) {
               Type(dlg, IDC_TYPES_NAME, "Tale");
               EXPECT_FALSE(Enabled(dlg, IDC_TYPES_RENAME));
               // Even a command that reaches the dialog without the button.
               SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_TYPES_RENAME, BN_CLICKED), 0);
               Click(dlg, IDOK);
             });
  EXPECT_TRUE(Boxes().empty());
  // Goes through the whole table, including the entries the list does not show.
  for (int i = 0; i < nTypes; ++i) EXPECT_STRNE(TypeName(i), "Tale");
}

TEST_F(TypesTest, RenameToAPresentNameIsRefused) {
  PlayDialog([&] { return ShowTypeNames(owner); },
             [&](HWND dlg) {
               ClickListItem(dlg, IDC_TYPES_LIST, IndexOf(dlg, "Story"));
               Type(dlg, IDC_TYPES_NAME, "Undefined");
               Click(dlg, IDC_TYPES_RENAME);
               Click(dlg, IDOK);
             });
  // No entry is named "Undefined" in the default table: the rename goes through.
  EXPECT_STREQ(TypeName(7), "Undefined");
  // Only the boxes of the second dialog are wanted below, so those recorded so far are dropped.
  prompts.asked.clear();
  PlayDialog([&] { return ShowTypeNames(owner); },
             [&](HWND dlg) {
               ClickListItem(dlg, IDC_TYPES_LIST, IndexOf(dlg, "Pun"));
               // Entry 7 has this name since the first dialog, so now the same text is a duplicate
               // and Pun keeps its name.
               Type(dlg, IDC_TYPES_NAME, "Undefined");
               Click(dlg, IDC_TYPES_RENAME);
               Click(dlg, IDOK);
             });
  ASSERT_EQ(Boxes(), (std::vector<std::string>{kDuplicate}));
  EXPECT_STREQ(TypeName(4), "Pun");
}

TEST_F(TypesTest, AFullTableAndABlankNameAreToldAndChangeNothing) {
  RawWrite("NumTypes", "1023");
  // Fills numbers 25 to 1022 with distinct names. With the 25 defaults that makes 1023 entries, at
  // which point Add must refuse.
  for (int i = 25; i < 1023; ++i)
    RawWrite(("Type" + std::to_string(i)).c_str(), ("T" + std::to_string(i)).c_str());
  LoadTypeNames();
  PlayDialog([&] { return ShowTypeNames(owner); },
             [&](HWND dlg) {
               Type(dlg, IDC_TYPES_NAME, "One more");
               Click(dlg, IDC_TYPES_ADD);
               Type(dlg, IDC_TYPES_NAME, "   ");
               Click(dlg, IDC_TYPES_ADD);
               Click(dlg, IDOK);
             });
  std::vector<std::string> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[0].find("full"), std::string::npos) << boxes[0];
  // The table is still full here, yet the box speaks of a blank name, so the name is examined
  // before the room in the table.
  EXPECT_NE(boxes[1].find("blank"), std::string::npos) << boxes[1];
  EXPECT_EQ(std::atoi(RawSetting("NumTypes", "0").c_str()), 1023);
  EXPECT_EQ(FindTypeByName("One more"), -1);
}

// ---- About and the import explanation -------------------------------------------

TEST_F(DialogTest, AboutShowsTheVersionCentredUnderTheNameAndOnlyOkEndsIt) {
  std::string version;
  LONG style = 0;
  RECT name = {}, text = {};
  bool openAfterEscape = false, openAfterClose = false;
  INT_PTR result = PlayDialog([&] { return ShowAboutBox(owner); },
                              [&](HWND dlg) {
                                char caption[64] = "";
                                GetWindowTextA(dlg, caption, sizeof caption);
                                EXPECT_STREQ(caption, "About Quipworks");
                                // The two texts are found by what they say, by walking through the
                                // child windows, so the test does not depend on their identifiers.
                                for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
                                  char t[64] = "";
                                  GetWindowTextA(c, t, sizeof t);
                                  RECT r;
                                  GetWindowRect(c, &r);
                                  if (std::string(t) == "Quipworks") name = r;
                                  // rfind with position 0 can match only at the very start, so
                                  // this tests for a prefix.
                                  if (std::string(t).rfind("Version", 0) == 0) {
                                    version = t;
                                    text = r;
                                    style = GetWindowLongA(c, GWL_STYLE);
                                  }
                                }
                                PressKey(dlg, VK_ESCAPE);
                                openAfterEscape = !Ended(dlg);
                                SendMessageA(dlg, WM_SYSCOMMAND, SC_CLOSE, 0);
                                openAfterClose = !Ended(dlg);
                                Click(dlg, IDOK);
                              });
  EXPECT_EQ(version, "Version 1.10");
  EXPECT_EQ(style & SS_TYPEMASK, SS_CENTER);
  EXPECT_GT(text.top, name.top) << "under the name";
  // Halving whole pixels can round the two centres differently, hence the tolerance of 1.
  EXPECT_NEAR((text.left + text.right) / 2, (name.left + name.right) / 2, 1);
  EXPECT_TRUE(openAfterEscape);
  EXPECT_TRUE(openAfterClose);
  // The About box returns 0 even after OK, unlike the option dialogs, which return 1.
  EXPECT_EQ(result, 0);
}

// RecordOpen is a plain function, so what it receives and what it should answer pass through these
// two globals. The test sets both anew for each case.
std::vector<std::string> openedFolders;
INT_PTR opensAnswer = 42;
INT_PTR RecordOpen(HWND, const char *folder) {
  openedFolders.push_back(folder);
  return opensAnswer;
}

// Licences opens the licences folder beside the program and leaves the box
// open; a folder that cannot be shown is named in an error box.
TEST_F(DialogTest, AboutLicencesOpensTheLicencesFolder) {
  // Declared before the scope object that points to it, so it outlives that object at the end of
  // the test.
  const LicenceShell recording = {RecordOpen};
  ScopedLicenceShell shellScope(&recording);
  char exe[MAX_PATH];
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  // This local name hides the fixture's scratch folder for the rest of the test.
  std::string folder = exe;
  // Cuts the program's path before its last backslash, so C:\app\test.exe leads to
  // C:\app\licences.
  folder = folder.substr(0, folder.rfind('\\')) + "\\licences";
  struct Case {
    INT_PTR answer;
    size_t boxes;
  } cases[] = {{42, 0}, {2, 1}};  // 2: ERROR_FILE_NOT_FOUND
  for (const Case &c : cases) {
    SCOPED_TRACE(c.answer);
    openedFolders.clear();
    prompts.asked.clear();
    opensAnswer = c.answer;
    std::string button;
    bool openAfter = false;
    PlayDialog([&] { return ShowAboutBox(owner); },
               [&](HWND dlg) {
                 char text[64] = "";
                 GetDlgItemTextA(dlg, IDC_ABOUT_LICENCES, text, sizeof text);
                 button = text;
                 Click(dlg, IDC_ABOUT_LICENCES);
                 openAfter = !Ended(dlg);
                 Click(dlg, IDOK);
               });
    EXPECT_EQ(button, "&Licences...");
    EXPECT_TRUE(openAfter);
    ASSERT_EQ(openedFolders.size(), 1u);
    EXPECT_EQ(openedFolders[0], folder);
    std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), c.boxes);
    // Without this condition the successful case would index an empty vector.
    if (c.boxes) {
      EXPECT_NE(boxes[0].find(folder), std::string::npos) << boxes[0];
    }
  }
}

}  // namespace
