// The joke editor and the joke display in-process: each dialog procedure
// against a working copy opened as the program opens one, with the prompts
// answered by a script and the results read back through the engine.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "common/appstate.h"
#include "common/common.h"
#include "common/prompts.h"
#include "common/settings.h"
#include "jokedb/dbstate.h"
#include "jokedb/jokequery.h"
#include "jokedb/tabletext.h"
#include "jokedb/typenames.h"
#include "jokedb/workingcopy.h"
#include "jokedb/jokestore.h"
#include "dialogs/newedit.h"
#include "dialogs/random.h"
#include "resources/newedit_res.h"
#include "resources/qwdesk_res.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/scratch.h"

namespace {

std::vector<std::string> fatalChecks;
void RecordFatal(const char *message) {
  fatalChecks.push_back(message);
}

JokeEntry Joke(int32_t n, int type = 4) {
  JokeEntry e;
  e.number = n;
  e.type = type;
  e.title = "Joke " + std::to_string(n);
  e.text = "Text of joke " + std::to_string(n);
  return e;
}

std::vector<JokeEntry> Numbered(std::initializer_list<int32_t> numbers) {
  std::vector<JokeEntry> out;
  for (int32_t n : numbers) out.push_back(Joke(n, n % 8));
  return out;
}

std::vector<JokeEntry> Range(int32_t from, int32_t to) {
  std::vector<JokeEntry> out;
  for (int32_t n = from; n <= to; ++n) out.push_back(Joke(n, n % 8));
  return out;
}

class JokeDialogs : public ::testing::Test {
 protected:
  ScratchFolder scratch;
  const std::string folder = scratch.path;
  ScriptedPrompts prompts;
  ScopedFatalCheckHook fatalHook{RecordFatal};
  ScopedPromptResponder *responder = nullptr;
  HWND dlg = nullptr;

  void SetUp() override {
    UseForSettingsAndTemp(scratch);
    fatalChecks.clear();
    responder = new ScopedPromptResponder(&prompts);
    EngineStart(&CodeBase);
    EngineStartFinish(&CodeBase);
    LoadTypeNames();
    hJokeDlg = nullptr;
    jokeDlgKind = JokeDlgKind::None;
  }

  void TearDown() override {
    if (hJokeDlg && IsWindow(hJokeDlg)) DestroyWindow(hJokeDlg);
    hJokeDlg = nullptr;
    Pump();
    if (WorkingTable) CloseDatabase();
    EngineShutdown(&CodeBase);
    EngineCleanup();
    FreeTypeNames();
    delete responder;
    EXPECT_TRUE(fatalChecks.empty()) << fatalChecks.front();
  }

  // Writes the jokes to a database and opens it through a working copy.
  void Open(const std::vector<JokeEntry> &jokes) {
    OpenChanged(jokes, [](const std::string &) {});
  }
  // The same, with the database's files changed by `change` (given the
  // path of its .dbf) before it is opened, as another program might.
  void OpenChanged(const std::vector<JokeEntry> &jokes,
                   const std::function<void(const std::string &)> &change) {
    std::string path = folder + "\\jokes.dbf";
    EngineContext ctx;
    EngineStart(&ctx);
    EngineStartFinish(&ctx);
    TableHandle *t = CreateJokeTable(&ctx, path.c_str());
    ASSERT_NE(t, nullptr);
    JokeFields f;
    ASSERT_EQ(BindJokeFields(t, &f), 1);
    for (const JokeEntry &j : jokes) ASSERT_EQ(AppendJoke(t, f, j), StoreResult::Done);
    ASSERT_EQ(TableClose(t), 0);
    EngineShutdown(&ctx);
    change(path);
    ASSERT_EQ(OpenDatabase(path.c_str()), 1);
    ASSERT_NE(WorkingTable, nullptr);
  }

  // Writes bytes over the file at path, from offset at.
  static void Patch(const std::string &path, long at, const std::string &bytes) {
    FILE *f = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(f, nullptr) << path;
    std::fseek(f, at, SEEK_SET);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }

  // Opens a dialog as the main window does and keeps it in the slot.
  HWND OpenEditor(int32_t number = 0) {
    JokeDlgParam joke = MakeJokeDlgParam(number);
    dlg = OpenJokeEditor(nullptr, number ? &joke : nullptr);
    if (dlg) {
      hJokeDlg = dlg;
      jokeDlgKind = JokeDlgKind::Editor;
    }
    return dlg;
  }
  HWND OpenDisplay(int32_t number = 0) {
    JokeDlgParam joke = MakeJokeDlgParam(number);
    dlg = OpenJokeDisplay(nullptr, number ? &joke : nullptr);
    if (dlg) {
      hJokeDlg = dlg;
      jokeDlgKind = JokeDlgKind::Display;
    }
    return dlg;
  }

  std::string Text(int id) {
    char buf[1024];
    GetDlgItemTextA(dlg, id, buf, sizeof buf);
    return buf;
  }
  void Set(int id, const std::string &text) { SetDlgItemTextA(dlg, id, text.c_str()); }
  void Command(int id) { SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
  bool Enabled(int id) { return IsWindowEnabled(GetDlgItem(dlg, id)) != FALSE; }
  std::string Caption() {
    char buf[128];
    GetWindowTextA(dlg, buf, sizeof buf);
    return buf;
  }
  UINT MenuState(int id) {
    HMENU menu = GetMenu(dlg);
    SendMessageA(dlg, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
    return GetMenuState(menu, id, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED);
  }

  // The joke as the working table holds it, read through the engine.
  bool Stored(int32_t number, JokeEntry *out) {
    if (!GetJokeByNum(WorkingTable, number)) return false;
    out->number = FieldLong(Jokes.numb);
    out->type = FieldInt(Jokes.type);
    out->title = TrimTrailingBlanks(FieldString(Jokes.titl));
    out->text = MemoString(Jokes.text);
    out->memo = MemoString(Jokes.memo);
    return true;
  }
  std::set<int32_t> Numbers() {
    std::set<int32_t> out;
    QueryHandle *q = QueryCreate(WorkingTable);
    for (int32_t r = 0; r < QueryCount(q); ++r) {
      QueryGoRow(q, r);
      out.insert(FieldLong(Jokes.numb));
    }
    QueryRelease(q);
    QueryFree(q, 0);
    return out;
  }
  // The number shown in the display's title line.
  int ShownNumber() {
    std::string line = Text(IDC_DISPLAY_TITLE);
    return line.rfind("Joke #", 0) == 0 ? std::atoi(line.c_str() + 6) : -1;
  }
};

// ---- Editor ------------------------------------------------------------------

TEST_F(JokeDialogs, NewJokeNumbers) {
  struct Case {
    std::vector<JokeEntry> jokes;
    int32_t deleteFirst;  // a joke the editor deletes before the new one, or 0
    const char *expected;
  };
  const Case cases[] = {
      {{}, 0, "1"},
      {Range(1, 10), 0, "11"},
      {Range(1, 10), 10, "10"},
      {Range(1, 10), 3, "11"},
      {Numbered({1, 5, 11}), 0, "4"},
  };
  for (const Case &c : cases) {
    Open(c.jokes);
    if (c.deleteFirst) {
      ASSERT_NE(OpenEditor(c.deleteFirst), nullptr);
      Command(IDC_DELETE_JOKE);
      EXPECT_FALSE(IsWindow(dlg));
      EXPECT_EQ(hJokeDlg, nullptr);
    }
    ASSERT_NE(OpenEditor(), nullptr);
    EXPECT_EQ(Text(IDC_JOKE_NUMBER), c.expected) << c.jokes.size() << " jokes, deleted " << c.deleteFirst;
    EXPECT_EQ(Caption(), "Add a new Joke");
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dlg, IDC_DELETE_JOKE)));
    EXPECT_EQ(newJokeFlag, 1);
    Command(IDCANCEL);
    EXPECT_EQ(hJokeDlg, nullptr);
    CloseDatabase();
  }
  EXPECT_EQ(prompts.BoxCount(), 0);
}

TEST_F(JokeDialogs, SavingANewJokeChecksTheTypeThenAddsExactlyOneRecord) {
  Open(Range(1, 3));
  ASSERT_NE(OpenEditor(), nullptr);
  // The list holds the named types except "Reserved", sorted.
  HWND combo = GetDlgItem(dlg, IDC_JOKE_TYPE);
  ASSERT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 8);
  char first[64];
  SendMessageA(combo, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(first));
  EXPECT_STREQ(first, "Knock Knock");

  Set(IDC_JOKE_TITLE, "Rabbit");
  Set(IDC_JOKE_TEXT, "A rabbit walks\r\ninto a bar.");
  Set(IDC_JOKE_MEMO, "heard it twice");
  for (const char *wrong : {"", "pun", "Punn"}) {
    Set(IDC_JOKE_TYPE, wrong);
    SetFocus(GetDlgItem(dlg, IDOK));
    int boxes = prompts.BoxCount();
    Command(IDOK);
    ASSERT_EQ(prompts.BoxCount(), boxes + 1) << wrong;
    EXPECT_EQ(prompts.LastBoxText(), "Please enter a type for this joke.");
    EXPECT_EQ(prompts.asked.back().caption, "Error");
    // The editor's box, and the keyboard back in the type field after it.
    EXPECT_EQ(prompts.asked.back().owner, dlg);
    HWND focus = GetFocus();
    EXPECT_TRUE(focus == combo || IsChild(combo, focus)) << wrong;
    EXPECT_TRUE(IsWindow(dlg)) << "the dialog stays open";
    EXPECT_EQ(Text(IDC_JOKE_TEXT), "A rabbit walks\r\ninto a bar.");
  }
  EXPECT_EQ(TableRecordCount(WorkingTable), 3) << "nothing written by a refused save";
  EXPECT_EQ(savedFlag, 1);

  Set(IDC_JOKE_TYPE, "Pun");
  Command(IDOK);
  EXPECT_FALSE(IsWindow(dlg));
  EXPECT_EQ(hJokeDlg, nullptr);
  EXPECT_EQ(savedFlag, 0);
  EXPECT_EQ(TableRecordCount(WorkingTable), 4);
  JokeEntry j;
  ASSERT_TRUE(Stored(4, &j));
  EXPECT_EQ(j.type, 4);
  EXPECT_EQ(j.title, "Rabbit");
  EXPECT_EQ(j.text, "A rabbit walks\r\ninto a bar.");
  EXPECT_EQ(j.memo, "heard it twice");
  EXPECT_EQ(FieldString(Jokes.subj), std::string("    ")) << "SUBJ blank";
  EXPECT_EQ(Numbers(), (std::set<int32_t>{1, 2, 3, 4}));
}

TEST_F(JokeDialogs, TheTypeListFollowsNamesAddedOrRenamedWhileTheEditorIsOpen) {
  Open(Range(1, 2));
  ASSERT_NE(OpenEditor(2), nullptr);
  // Type Name Maintenance can run from the main window meanwhile.
  ASSERT_GE(AddTypeName("Shaggy Dog"), 0);
  ASSERT_GE(RenameTypeName("Pun", "Puns"), 0);
  Set(IDC_JOKE_TYPE, "Typed by hand");
  HWND combo = GetDlgItem(dlg, IDC_JOKE_TYPE);
  SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
  SendMessageA(combo, CB_SHOWDROPDOWN, FALSE, 0);
  std::vector<std::string> items;
  for (LRESULT i = 0; i < SendMessageA(combo, CB_GETCOUNT, 0, 0); ++i) {
    char item[64] = "";
    SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item));
    items.push_back(item);
  }
  const std::vector<std::string> expected{"Knock Knock", "Limerick", "List",       "Other", "Puns",
                                          "Ques & Ans",  "Quote",    "Shaggy Dog", "Story"};
  EXPECT_EQ(items, expected);
  EXPECT_EQ(Text(IDC_JOKE_TYPE), "Typed by hand") << "the typed text stays";
  // The new name can be chosen and saved.
  SendMessageA(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("Shaggy Dog"));
  Command(IDOK);
  EXPECT_FALSE(IsWindow(dlg));
  JokeEntry j;
  ASSERT_TRUE(Stored(2, &j));
  EXPECT_EQ(j.type, FindTypeByName("Shaggy Dog"));
}

TEST_F(JokeDialogs, ATitleLongerThanTheFieldIsToldAndKeptInsteadOfCut) {
  Open(Range(1, 2));
  const std::string longest(FieldLength(Jokes.titl), 'x');
  struct Case {
    int32_t edit;  // the joke edited, 0 for a new one
    std::string title;
    bool saved;
  };
  const Case cases[] = {{0, longest + "yz", false}, {2, longest + "y", false}, {0, longest, true}};
  for (const Case &c : cases) {
    ASSERT_NE(OpenEditor(c.edit), nullptr);
    Set(IDC_JOKE_TYPE, "Pun");
    Set(IDC_JOKE_TITLE, c.title);
    int boxes = prompts.BoxCount();
    Command(IDOK);
    if (c.saved) {
      EXPECT_FALSE(IsWindow(dlg));
      EXPECT_EQ(prompts.BoxCount(), boxes);
      JokeEntry j;
      ASSERT_TRUE(Stored(3, &j));
      EXPECT_EQ(j.title, c.title);
      continue;
    }
    ASSERT_EQ(prompts.BoxCount(), boxes + 1) << c.title.size();
    EXPECT_EQ(prompts.LastBoxText(), "The title is too long to be saved (254 characters at most).");
    EXPECT_EQ(prompts.asked.back().owner, dlg);
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, IDC_JOKE_TITLE));
    EXPECT_TRUE(IsWindow(dlg)) << "the editor stays with the whole title";
    EXPECT_EQ(Text(IDC_JOKE_TITLE).size(), c.title.size());
    Command(IDCANCEL);
    EXPECT_EQ(TableRecordCount(WorkingTable), 2);
    JokeEntry j;
    ASSERT_TRUE(Stored(2, &j));
    EXPECT_EQ(j.title, "Joke 2");
  }
  EXPECT_EQ(TableRecordCount(WorkingTable), 3);
}

// The width a control's text takes in the control's font, and the room the
// control gives it.
bool TextFits(HWND control) {
  char text[64] = "";
  GetWindowTextA(control, text, sizeof text);
  HDC dc = GetDC(control);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(control, WM_GETFONT, 0, 0)));
  SIZE size{};
  GetTextExtentPoint32A(dc, text, lstrlenA(text), &size);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  RECT room;
  GetClientRect(control, &room);
  return size.cx <= room.right - room.left;
}

TEST_F(JokeDialogs, TheJokeNumberIsShownWholeUpToTheWidestTheFieldHolds) {
  Open(Numbered({1, 100001, 2147483647}));
  for (int32_t n : {100001, 2147483647}) {
    ASSERT_NE(OpenEditor(n), nullptr);
    EXPECT_EQ(Text(IDC_JOKE_NUMBER), std::to_string(n));
    EXPECT_TRUE(TextFits(GetDlgItem(dlg, IDC_JOKE_NUMBER))) << n << " is cut off";
    Command(IDCANCEL);
  }
}

TEST_F(JokeDialogs, EditingShowsTheStoredJokeAndSavesTheChange) {
  std::vector<JokeEntry> jokes = Range(1, 3);
  jokes[1].title = "Padded   ";
  jokes[1].memo = "a memo";
  jokes.push_back(Joke(70000, 30));  // above 16 bits; no type 30
  Open(jokes);

  ASSERT_NE(OpenEditor(2), nullptr);
  EXPECT_EQ(Caption(), "Updating a Joke");
  EXPECT_EQ(newJokeFlag, 0);
  EXPECT_EQ(Text(IDC_JOKE_NUMBER), "2");
  EXPECT_EQ(Text(IDC_JOKE_TYPE), "List");
  EXPECT_EQ(Text(IDC_JOKE_TITLE), "Padded");
  EXPECT_EQ(Text(IDC_JOKE_TEXT), "Text of joke 2");
  EXPECT_EQ(Text(IDC_JOKE_MEMO), "a memo");
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(dlg, IDC_DELETE_JOKE)));
  Set(IDC_JOKE_TITLE, "Better title");
  Set(IDC_JOKE_TYPE, "Story");
  Command(IDOK);
  EXPECT_FALSE(IsWindow(dlg));
  EXPECT_EQ(savedFlag, 0);
  JokeEntry j;
  ASSERT_TRUE(Stored(2, &j));
  EXPECT_EQ(j.title, "Better title");
  EXPECT_EQ(j.type, 7);
  EXPECT_EQ(j.memo, "a memo");
  EXPECT_EQ(TableRecordCount(WorkingTable), 4);

  // A number above 65535 opens as itself; its type shows "Unknown", which
  // is no type name, so saving it unchanged is refused.
  ASSERT_NE(OpenEditor(70000), nullptr);
  EXPECT_EQ(Text(IDC_JOKE_NUMBER), "70000");
  EXPECT_EQ(Text(IDC_JOKE_TYPE), "Unknown");
  Command(IDOK);
  EXPECT_EQ(prompts.LastBoxText(), "Please enter a type for this joke.");
  EXPECT_TRUE(IsWindow(dlg));
  Command(IDCANCEL);
  EXPECT_FALSE(IsWindow(dlg));
  EXPECT_EQ(hJokeDlg, nullptr);
}

// Another program stored a joke number beyond the program's 32-bit numbers:
// the list shows it as the nearest 32-bit number, which finds no joke, so
// the editor says so and closes; nothing ends the program.
TEST_F(JokeDialogs, AJokeNumberBeyond32BitsIsToldNotFound) {
  OpenChanged(Range(1, 3), [](const std::string &dbf) { Patch(dbf, 225 + 1, "9999999999"); });
  ASSERT_EQ(TableGo(WorkingTable, 1), 0);
  EXPECT_EQ(FieldLong(Jokes.numb), 2147483647);
  JokeDlgParam joke = MakeJokeDlgParam(2147483647);
  HWND editor = OpenJokeEditor(nullptr, &joke);
  Pump();
  EXPECT_FALSE(editor && IsWindow(editor)) << "the editor closed itself";
  EXPECT_EQ(prompts.LastBoxText(), LoadText(IDS_JOKE_NOT_FOUND));
  EXPECT_TRUE(fatalChecks.empty());
  EXPECT_EQ(TableRecordCount(WorkingTable), 3);
  // The other jokes open as ever.
  ASSERT_NE(OpenEditor(2), nullptr);
  EXPECT_EQ(Text(IDC_JOKE_NUMBER), "2");
  Command(IDCANCEL);
}

// A memo of the database that cannot be read: Delete, whose pack and memo
// compression would lose it, keeps the joke and the table and says why.
TEST_F(JokeDialogs, DeleteKeepsTheJokeWhileAMemoCannotBeRead) {
  std::vector<JokeEntry> jokes = Range(1, 3);
  jokes[1].text = std::string(700, 'm');
  // Joke 2's text is the memo at block 2; its stored length becomes 0.
  OpenChanged(jokes, [](const std::string &dbf) {
    Patch(dbf.substr(0, dbf.size() - 3) + "dbt", 2 * 512 + 4, std::string(4, '\0'));
  });
  ASSERT_NE(OpenEditor(1), nullptr);
  Command(IDC_DELETE_JOKE);
  char want[512];
  std::snprintf(want, sizeof want, LoadText(IDS_MEMOS_UNREADABLE), 1L);
  EXPECT_EQ(prompts.LastBoxText(), want);
  EXPECT_TRUE(IsWindow(dlg)) << "the editor stays open on the joke";
  Command(IDCANCEL);
  EXPECT_EQ(savedFlag, 1);
  EXPECT_EQ(TableRecordCount(WorkingTable), 3);
  EXPECT_EQ(Numbers(), (std::set<int32_t>{1, 2, 3}));
}

TEST_F(JokeDialogs, DeleteRemovesTheJokeFromTheWorkingCopyAtOnce) {
  std::vector<JokeEntry> jokes = Range(1, 4);
  jokes[2].text = std::string(3000, 'z');
  Open(jokes);
  ASSERT_NE(OpenEditor(3), nullptr);
  Command(IDC_DELETE_JOKE);
  EXPECT_EQ(prompts.BoxCount(), 0) << "Delete asks nothing";
  EXPECT_FALSE(IsWindow(dlg));
  EXPECT_EQ(hJokeDlg, nullptr);
  EXPECT_EQ(savedFlag, 0);
  EXPECT_EQ(TableRecordCount(WorkingTable), 3) << "packed";
  EXPECT_EQ(Numbers(), (std::set<int32_t>{1, 2, 4}));
  // The working copy's files hold it so: opened afresh by a second engine.
  std::string dbt = workingName;
  dbt.replace(dbt.size() - 3, 3, "dbt");
  HANDLE h = CreateFileA(dbt.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD size = GetFileSize(h, nullptr);
  CloseHandle(h);
  EXPECT_LT(size, 3000u) << "the memo file was compressed";
}

TEST_F(JokeDialogs, EditMenuWorksOnTheFocusWindowAndFollowsTheSelection) {
  Open(Range(1, 2));
  ASSERT_NE(OpenEditor(1), nullptr);
  HWND text = GetDlgItem(dlg, IDC_JOKE_TEXT);
  SetFocus(text);
  ASSERT_EQ(GetFocus(), text);
  SendMessageA(text, EM_SETSEL, 3, 3);
  EXPECT_EQ(MenuState(CMD_COPY), static_cast<UINT>(MF_GRAYED));
  EXPECT_EQ(MenuState(CMD_CUT), static_cast<UINT>(MF_GRAYED));
  EXPECT_EQ(MenuState(CMD_PASTE), 0u);
  EXPECT_EQ(MenuState(CMD_SELECT_ALL), 0u);
  for (int id : {CMD_CHECK_SPELLING, CMD_SPELLING_SETUP, CMD_EXPORT, CMD_OUTPUT_TO_FILE, CMD_PRINT})
    EXPECT_EQ(MenuState(id), 0u) << id;
  SendMessageA(text, EM_SETSEL, 0, 4);
  EXPECT_EQ(MenuState(CMD_COPY), 0u);
  EXPECT_EQ(MenuState(CMD_CUT), 0u);

  Command(CMD_SELECT_ALL);
  DWORD start = 1, end = 0;
  SendMessageA(text, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, static_cast<DWORD>(GetWindowTextLengthA(text)));
  Command(CMD_CUT);
  EXPECT_EQ(Text(IDC_JOKE_TEXT), "");
  HWND memo = GetDlgItem(dlg, IDC_JOKE_MEMO);
  SetFocus(memo);
  Command(CMD_PASTE);
  EXPECT_EQ(Text(IDC_JOKE_MEMO), "Text of joke 1");
  Command(CMD_SELECT_ALL);
  Command(CMD_COPY);
  Command(CMD_PASTE);
  EXPECT_EQ(Text(IDC_JOKE_MEMO), "Text of joke 1") << "the copy pasted over its own selection";
}

// The editor and the display hand what they show, typed changes included,
// to output to file and to the spell checker.
TEST_F(JokeDialogs, TheDialogsHandTheirTextsToOutputAndTheSpellChecker) {
  Open(Range(1, 2));
  ASSERT_NE(OpenEditor(2), nullptr);
  Set(IDC_JOKE_TEXT, "typed in the editor");
  const std::string file = folder + "\\joke.txt";
  prompts.fileAnswers.push_back(file);
  Command(CMD_OUTPUT_TO_FILE);
  std::string written;
  if (FILE *f = fopen(file.c_str(), "rb")) {
    char buf[256];
    size_t n = fread(buf, 1, sizeof buf, f);
    written.assign(buf, n);
    fclose(f);
  }
  EXPECT_EQ(written.rfind("typed in the editor", 0), 0u) << written;

  // A spell checker that cannot be loaded says so; the editor stays.
  const std::string ini = folder + "\\spelledt.ini";
  WritePrivateProfileStringA("Modules", "spelledt", "C:\\nowhere\\none.dll", ini.c_str());
  SetEnvironmentVariableA("SPELLEDT_INI", ini.c_str());
  Command(CMD_CHECK_SPELLING);
  Command(CMD_SPELLING_SETUP);
  SetEnvironmentVariableA("SPELLEDT_INI", nullptr);
  ASSERT_EQ(prompts.BoxCount(), 2);
  EXPECT_EQ(prompts.asked[1].text, "Unable to load the file 'spelledt.dll'");
  EXPECT_EQ(prompts.asked[2].text, "Unable to load the file 'spelledt.dll'");
  EXPECT_TRUE(IsWindow(dlg));
  CloseJokeDialog(false);

  ASSERT_NE(OpenDisplay(1), nullptr);
  const std::string shown = Text(IDC_DISPLAY_TEXT);
  prompts.fileAnswers.push_back(folder + "\\shown.txt");
  Command(CMD_OUTPUT_TO_FILE);
  std::string out;
  if (FILE *f = fopen((folder + "\\shown.txt").c_str(), "rb")) {
    char buf[256];
    out.assign(buf, fread(buf, 1, sizeof buf, f));
    fclose(f);
  }
  EXPECT_EQ(out.rfind(shown, 0), 0u) << out;
}

TEST_F(JokeDialogs, EnterTypesALineBreakWhereTheCaretIs) {
  Open(Range(1, 1));
  ASSERT_NE(OpenEditor(1), nullptr);
  HWND text = GetDlgItem(dlg, IDC_JOKE_TEXT);
  SetFocus(text);
  SendMessageA(text, EM_SETSEL, 4, 4);
  BYTE keys[256];
  GetKeyboardState(keys);
  BYTE saved = keys[VK_RETURN];
  keys[VK_RETURN] = 0x80;
  SetKeyboardState(keys);
  LRESULT r = SendMessageA(dlg, DM_GETDEFID, 0, 0);
  keys[VK_RETURN] = saved;
  SetKeyboardState(keys);
  EXPECT_NE(HIWORD(r), DC_HASDEFID) << "no default button";
  EXPECT_EQ(Text(IDC_JOKE_TEXT), "Text\r\n of joke 1");
  // Without Enter down the dialog manager's own answer stands: no default.
  SendMessageA(dlg, DM_GETDEFID, 0, 0);
  EXPECT_EQ(Text(IDC_JOKE_TEXT), "Text\r\n of joke 1");
  // Commands of the main accelerators that reach the editor are ignored.
  for (int id : {CMD_NEW_JOKE, CMD_SAVE_DATABASE, CMD_SORT_NUMBER, CMD_SORT_TITLE}) Command(id);
  EXPECT_TRUE(IsWindow(dlg));
  EXPECT_EQ(prompts.BoxCount(), 0);
}

// Enter pressed as the dialog manager sees it: the key is down while its
// WM_KEYDOWN goes through IsDialogMessage from the focus window.
void PressEnter(HWND dlg) {
  BYTE keys[256];
  GetKeyboardState(keys);
  BYTE saved = keys[VK_RETURN];
  keys[VK_RETURN] = 0x80;
  SetKeyboardState(keys);
  MSG msg = {};
  msg.hwnd = GetFocus();
  msg.message = WM_KEYDOWN;
  msg.wParam = VK_RETURN;
  msg.lParam = 1;
  if (!IsDialogMessageA(dlg, &msg)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  keys[VK_RETURN] = saved;
  SetKeyboardState(keys);
}

TEST_F(JokeDialogs, EnterInTheTitleOrTheTypeDoesNotSaveButOnTheSaveButtonItDoes) {
  Open(Range(1, 1));
  ASSERT_NE(OpenEditor(1), nullptr);
  Set(IDC_JOKE_TITLE, "Half a title");
  HWND combo = GetDlgItem(dlg, IDC_JOKE_TYPE);
  HWND comboEdit = GetWindow(combo, GW_CHILD);
  for (HWND field : {GetDlgItem(dlg, IDC_JOKE_TITLE), comboEdit}) {
    ASSERT_NE(field, nullptr);
    SetFocus(field);
    PressEnter(dlg);
    EXPECT_TRUE(IsWindow(dlg)) << "Enter in a one-line field keeps the editor";
    EXPECT_EQ(hJokeDlg, dlg);
  }
  JokeEntry j;
  ASSERT_TRUE(Stored(1, &j));
  EXPECT_EQ(j.title, "Joke 1") << "nothing saved";
  EXPECT_EQ(savedFlag, 1);
  EXPECT_EQ(prompts.BoxCount(), 0);

  SetFocus(GetDlgItem(dlg, IDOK));
  PressEnter(dlg);
  EXPECT_FALSE(IsWindow(dlg)) << "Enter on Save saves";
  ASSERT_TRUE(Stored(1, &j));
  EXPECT_EQ(j.title, "Half a title");
}

TEST_F(JokeDialogs, ClosingFromOutsideAsksOnlyWhenSomethingWasTyped) {
  Open(Range(1, 2));
  ASSERT_NE(OpenEditor(2), nullptr);
  EXPECT_TRUE(CloseJokeDialog(true)) << "nothing typed: closes without a question";
  EXPECT_EQ(prompts.BoxCount(), 0);
  EXPECT_FALSE(IsWindow(dlg));
  EXPECT_EQ(hJokeDlg, nullptr);

  ASSERT_NE(OpenEditor(), nullptr);
  Set(IDC_JOKE_TITLE, "Half typed");
  prompts.boxAnswers.push_back(IDCANCEL);
  EXPECT_FALSE(CloseJokeDialog(true));
  EXPECT_EQ(prompts.BoxCount(), 1);
  EXPECT_EQ(prompts.asked.back().caption, "Warning");
  EXPECT_TRUE(IsWindow(dlg));
  EXPECT_EQ(hJokeDlg, dlg);
  prompts.boxAnswers.push_back(IDOK);
  EXPECT_TRUE(CloseJokeDialog(true));
  EXPECT_FALSE(IsWindow(dlg));
  EXPECT_EQ(hJokeDlg, nullptr);
  EXPECT_EQ(TableRecordCount(WorkingTable), 2) << "nothing was saved";

  // The display closes without a question.
  ASSERT_NE(OpenDisplay(1), nullptr);
  EXPECT_TRUE(CloseJokeDialog(true));
  EXPECT_FALSE(IsWindow(dlg));
  EXPECT_EQ(shownJoke, -1);
  EXPECT_EQ(prompts.BoxCount(), 2);
}

TEST_F(JokeDialogs, AWriteTheEngineRefusesLeavesTheJokesAndTheDialogAsTheyWere) {
  // A working copy the engine can only read: every write of a save or a
  // delete fails as on a full disk.
  CodeBase.readOnly = 1;
  Open(Range(1, 3));
  CodeBase.readOnly = 0;
  const char kNotSaved[] =
      "Unable to save the joke.  The disk may be full.  The database was left as it was, and the joke is "
      "still in the editor.";
  const char kNotDeleted[] =
      "Unable to delete the joke.  The disk may be full.  The joke was left in the database.";

  ASSERT_NE(OpenEditor(), nullptr);
  Set(IDC_JOKE_TYPE, "Pun");
  Set(IDC_JOKE_TITLE, "Will not fit");
  Command(IDOK);
  EXPECT_EQ(prompts.LastBoxText(), kNotSaved);
  EXPECT_EQ(prompts.asked.back().caption, "Error");
  EXPECT_TRUE(IsWindow(dlg));
  EXPECT_EQ(Text(IDC_JOKE_TITLE), "Will not fit") << "the typing is kept";
  Command(IDCANCEL);

  ASSERT_NE(OpenEditor(2), nullptr);
  Set(IDC_JOKE_TITLE, "Changed");
  Set(IDC_JOKE_TEXT, "Changed text");
  Command(IDOK);
  EXPECT_EQ(prompts.LastBoxText(), kNotSaved);
  EXPECT_TRUE(IsWindow(dlg));
  Command(IDC_DELETE_JOKE);
  EXPECT_EQ(prompts.LastBoxText(), kNotDeleted);
  EXPECT_TRUE(IsWindow(dlg));
  Command(IDCANCEL);

  EXPECT_EQ(savedFlag, 1) << "nothing changed";
  EXPECT_EQ(TableRecordCount(WorkingTable), 3);
  EXPECT_EQ(Numbers(), (std::set<int32_t>{1, 2, 3}));
  JokeEntry j;
  ASSERT_TRUE(Stored(2, &j));
  EXPECT_EQ(j.title, "Joke 2");
  EXPECT_EQ(j.text, "Text of joke 2");
  // The table is still open and moves freely: nothing is left pending.
  ASSERT_TRUE(Stored(3, &j));
  EXPECT_EQ(j.title, "Joke 3");
  ASSERT_TRUE(Stored(1, &j));
  EXPECT_EQ(TableFlush(WorkingTable), 0);
}

// ---- Tables in other code pages ---------------------------------------------

std::string FileBytes(const std::string &path) {
  std::string out;
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return out;
  char buf[4096];
  DWORD n = 0;
  while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0) out.append(buf, n);
  CloseHandle(h);
  return out;
}

// The stored TITL of record `record` (1-based) of a joke table's bytes.
std::string StoredTitle(const std::string &dbf, int record) {
  const size_t header = static_cast<unsigned char>(dbf[8]) | static_cast<unsigned char>(dbf[9]) << 8;
  const size_t width = static_cast<unsigned char>(dbf[10]) | static_cast<unsigned char>(dbf[11]) << 8;
  const size_t at = header + width * (record - 1) + 1 + 10 + 4 + 4;
  if (dbf.size() < at + 254) return "";
  std::string title = dbf.substr(at, 254);
  return title.substr(0, title.find_last_not_of(' ') + 1);
}

// Tables python3-dbf wrote (tests/dialogs/codepage_tables.py), shown on a
// system whose ANSI code page is Windows-1252.  Joke 1 has only characters
// 1252 has too; joke 2 has one it lacks.
const struct CodePageTable {
  const char *file;
  int driver, page;
  const char *title, *text, *memo;   // joke 1 as shown (Windows-1252)
  const char *newTitle, *newStored;  // a title typed, and its bytes in the table's page
  const char *lacking;               // text the table's page cannot store
  const char *readOnlyTitle;         // joke 2 as shown
  const char *search;                // typed in the search, finds the new title in UPPER(TITL)
} kCodePageTables[] = {
    {"cp437", 0x01, 437,
     "\xdc"
     "ber na\xefve caf\xe9",
     "Gr\xfc\xdf"
     "e",
     "\xa3 5", "na\xefve \xe9t\xe9", "na\x8bve \x82t\x82", "5 \x80", "Shade ? here", "\xc9T\xc9"},
    {"cp850", 0x02, 850,
     "Caf\xe9 \xf1"
     "and\xfa \xe0",
     "\xd3 and \xf3", "\xd8re",
     "Cr\xe8me br\xfbl\xe9"
     "e",
     "Cr\x8ame br\x96l\x82"
     "e",
     "5 \x80", "Box ?",
     "br\xdbl\xc9"
     "e"},
    {"cp1251", 0xC9, 1251, "Hello", "plain text", "notes", "5 \x80 \xab\xbb", "5 \x88 \xab\xbb", "caf\xe9",
     "??????, ???! ????", "\x80 \xab"},
};

TEST_F(JokeDialogs, TablesInOtherCodePagesAreShownAndEditedInTheirOwn) {
  if (GetACP() != 1252) GTEST_SKIP() << "the cases are written for an ANSI code page of 1252";
  for (const CodePageTable &c : kCodePageTables) {
    SCOPED_TRACE(c.file);
    const std::string from = std::string(CODEPAGE_TABLES) + "/" + c.file;
    const std::string path = folder + "\\" + c.file + ".dbf";
    ASSERT_TRUE(CopyFileA((from + ".dbf").c_str(), path.c_str(), FALSE));
    ASSERT_TRUE(CopyFileA((from + ".dbt").c_str(), (folder + "\\" + c.file + ".dbt").c_str(), FALSE));
    const std::string before = FileBytes(path);
    ASSERT_EQ(static_cast<unsigned char>(before[29]), c.driver);
    ASSERT_EQ(OpenDatabase(path.c_str()), 1);
    const int boxes = prompts.BoxCount();

    // A joke the ANSI page shows whole: shown and saved through the table's page.
    ASSERT_NE(OpenEditor(1), nullptr);
    EXPECT_EQ(Text(IDC_JOKE_TITLE), c.title);
    EXPECT_EQ(Text(IDC_JOKE_TEXT), c.text);
    EXPECT_EQ(Text(IDC_JOKE_MEMO), c.memo);
    EXPECT_TRUE(Enabled(IDOK));
    Set(IDC_JOKE_TITLE, c.lacking);
    Command(IDOK);
    ASSERT_EQ(prompts.BoxCount(), boxes + 1);
    EXPECT_NE(prompts.LastBoxText().find("code page (" + std::to_string(c.page) + ") cannot store"),
              std::string::npos)
        << prompts.LastBoxText();
    EXPECT_TRUE(IsWindow(dlg)) << "nothing is stored as \"?\"";
    Set(IDC_JOKE_TITLE, c.newTitle);
    Command(IDOK);
    EXPECT_FALSE(IsWindow(dlg));
    EXPECT_EQ(prompts.BoxCount(), boxes + 1);

    // A joke with a character the ANSI page lacks: "?" and read-only.
    ASSERT_NE(OpenEditor(2), nullptr);
    ASSERT_EQ(prompts.BoxCount(), boxes + 2);
    EXPECT_NE(prompts.LastBoxText().find("(" + std::to_string(c.page) + ")"), std::string::npos)
        << prompts.LastBoxText();
    EXPECT_NE(prompts.LastBoxText().find("read-only"), std::string::npos) << prompts.LastBoxText();
    EXPECT_EQ(Text(IDC_JOKE_TITLE), c.readOnlyTitle);
    EXPECT_FALSE(Enabled(IDOK));
    EXPECT_NE(GetWindowLongA(GetDlgItem(dlg, IDC_JOKE_TEXT), GWL_STYLE) & ES_READONLY, 0);
    EXPECT_NE(Caption().find("read-only"), std::string::npos) << Caption();
    Command(IDOK);  // Enter: nothing happens
    EXPECT_TRUE(IsWindow(dlg));
    Command(IDCANCEL);
    ASSERT_NE(OpenDisplay(2), nullptr);
    EXPECT_EQ(Text(IDC_DISPLAY_TITLE), std::string("Joke #2: ") + c.readOnlyTitle);
    CloseJokeDialog(false);

    // The search text goes into the table's page and its letter cases.
    ClearSearchRows();
    searchCriteria.rows[0].field = 2;
    searchCriteria.rows[0].text = c.search;
    BuildQuery();
    EXPECT_EQ(QueryCount(relation), 1) << c.search;
    searchCriteria.rows[0].text = c.lacking;  // cannot be in the table
    BuildQuery();
    EXPECT_EQ(QueryCount(relation), 0);
    ClearSearchRows();
    BuildQuery();

    // On disk after Save: the new title in the table's page, the rest as it was.
    ASSERT_EQ(SaveDatabase(), 1);
    const std::string after = FileBytes(path);
    EXPECT_EQ(StoredTitle(after, 1), c.newStored);
    EXPECT_EQ(StoredTitle(after, 2), StoredTitle(before, 2));
    EXPECT_EQ(after[29], before[29]);
    CloseDatabase();
  }
}

// Export from the read-only editor of a joke the ANSI page cannot show
// whole: the joke's own characters go to the other table, never the "?"
// standing in for them.
TEST_F(JokeDialogs, ExportOfAJokeShownWithQuestionMarksCopiesItsOwnCharacters) {
  if (GetACP() != 1252) GTEST_SKIP() << "the cases are written for an ANSI code page of 1252";
  const std::string from = std::string(CODEPAGE_TABLES) + "/cp850";
  const std::string work = folder + "\\cp850.dbf", same = folder + "\\other850.dbf";
  for (const std::string &to : {work, same}) {
    ASSERT_TRUE(CopyFileA((from + ".dbf").c_str(), to.c_str(), FALSE));
    ASSERT_TRUE(CopyFileA((from + ".dbt").c_str(), (to.substr(0, to.size() - 3) + "dbt").c_str(), FALSE));
  }
  Open(Range(1, 1));  // the program's own table, Windows-1252
  const std::string own = folder + "\\jokes.dbf";
  CloseDatabase();
  ASSERT_EQ(OpenDatabase(work.c_str()), 1);
  ASSERT_NE(OpenEditor(2), nullptr);  // "Box ┤", shown as "Box ?", read-only
  ASSERT_EQ(Text(IDC_JOKE_TITLE), "Box ?");

  // Into a table of the same code page: the very bytes.
  prompts.fileAnswers.push_back(same);
  Command(CMD_EXPORT);
  const std::string copied = FileBytes(same);
  EXPECT_EQ(StoredTitle(copied, 3), "Box \xb4");

  // Into one whose page lacks the character: refused, the file as it was.
  const std::string before = FileBytes(own);
  const int boxes = prompts.BoxCount();
  prompts.fileAnswers.push_back(own);
  Command(CMD_EXPORT);
  ASSERT_EQ(prompts.BoxCount(), boxes + 1);
  EXPECT_NE(prompts.LastBoxText().find("code page (1252) cannot store"), std::string::npos)
      << prompts.LastBoxText();
  EXPECT_EQ(FileBytes(own), before);
  Command(IDCANCEL);
  CloseDatabase();
}

TEST_F(JokeDialogs, TheProgramsOwnTablesKeepTheirBytes) {
  Open(Range(1, 2));
  EXPECT_EQ(TableLanguageDriver(WorkingTable), 0x03);
  EXPECT_FALSE(WorkingText.Converts());
  ASSERT_NE(OpenEditor(1), nullptr);
  Set(IDC_JOKE_TITLE, "Caf\xe9 \x80 \x81");
  Command(IDOK);
  EXPECT_FALSE(IsWindow(dlg));
  ASSERT_EQ(SaveDatabase(), 1);
  EXPECT_EQ(StoredTitle(FileBytes(folder + "\\jokes.dbf"), 1), "Caf\xe9 \x80 \x81");
}

// ---- Display -----------------------------------------------------------------

TEST_F(JokeDialogs, PreviousAndNextWithJokesOneToFive) {
  Open(Range(1, 5));
  ASSERT_NE(OpenDisplay(3), nullptr);
  EXPECT_EQ(Caption(), "Tell Me a Joke");
  EXPECT_EQ(ShownNumber(), 3);
  EXPECT_EQ(Text(IDC_DISPLAY_TITLE), "Joke #3: Joke 3");
  EXPECT_EQ(Text(IDC_DISPLAY_TEXT), "Text of joke 3");
  Command(CMD_PREVIOUS_JOKE);
  EXPECT_EQ(ShownNumber(), 2);
  Command(CMD_PREVIOUS_JOKE);
  EXPECT_EQ(ShownNumber(), 1);
  EXPECT_TRUE(Enabled(CMD_PREVIOUS_JOKE));
  Command(CMD_PREVIOUS_JOKE);
  EXPECT_EQ(ShownNumber(), 1);
  EXPECT_EQ(shownJoke, 1);
  EXPECT_FALSE(Enabled(CMD_PREVIOUS_JOKE));
  Command(CMD_NEXT_JOKE);
  EXPECT_TRUE(Enabled(CMD_PREVIOUS_JOKE));
  EXPECT_EQ(ShownNumber(), 2);
  EXPECT_EQ(Text(IDC_DISPLAY_TEXT), "Text of joke 2");
  Command(CMD_NEXT_JOKE);
  Command(CMD_NEXT_JOKE);
  Command(CMD_NEXT_JOKE);
  EXPECT_EQ(ShownNumber(), 5);
  Command(CMD_NEXT_JOKE);
  EXPECT_EQ(ShownNumber(), 5);
  EXPECT_FALSE(Enabled(CMD_NEXT_JOKE));
  Command(IDCANCEL);
  EXPECT_FALSE(IsWindow(dlg));
  EXPECT_EQ(hJokeDlg, nullptr);
  EXPECT_EQ(shownJoke, -1);
}

TEST_F(JokeDialogs, NextLooksNoFurtherThanNinetyNineNumbers) {
  Open(Numbered({1, 150}));
  ASSERT_NE(OpenDisplay(1), nullptr);
  Command(CMD_NEXT_JOKE);
  EXPECT_EQ(ShownNumber(), 1);
  EXPECT_FALSE(Enabled(CMD_NEXT_JOKE));
  EXPECT_EQ(Text(IDC_DISPLAY_TEXT), "Text of joke 1");
  // From 150 Previous reaches 1 however far down it is.
  Command(IDCANCEL);
  ASSERT_NE(OpenDisplay(150), nullptr);
  Command(CMD_PREVIOUS_JOKE);
  EXPECT_EQ(ShownNumber(), 1);
}

TEST_F(JokeDialogs, RandomJokesReachEveryJokeWhateverItsNumber) {
  // Jokes 2 and 3 (count 2), and one far above the count.
  Open(Numbered({2, 3, 90000}));
  SeedRandomGenerator(1);
  ASSERT_NE(OpenDisplay(), nullptr);
  std::set<int> seen;
  for (int i = 0; i < 60 && seen.size() < 3; ++i) {
    seen.insert(ShownNumber());
    EXPECT_EQ(Text(IDC_DISPLAY_TEXT), "Text of joke " + std::to_string(ShownNumber()));
    Command(CMD_TELL_JOKE);
    EXPECT_TRUE(IsWindow(dlg));
  }
  EXPECT_EQ(seen, (std::set<int>{2, 3, 90000}));
}

TEST_F(JokeDialogs, RandomJokeOfAnEmptyDatabaseWarnsAndLeavesNoDialog) {
  Open({});
  EXPECT_EQ(OpenDisplay(), nullptr);
  ASSERT_EQ(prompts.BoxCount(), 1);
  EXPECT_EQ(prompts.LastBoxText(),
            "Unable to select a joke to display.  There are no records in the database.");
  EXPECT_EQ(prompts.asked.back().caption, "Warning");
  EXPECT_EQ(hJokeDlg, nullptr);
}

TEST_F(JokeDialogs, TheDisplayKeepsItsPlaceAndItsMinimumSizeAndLaysOutInPixels) {
  Open(Range(1, 2));
  WriteSetting(Key::DispLeft, "40");
  WriteSetting(Key::DispTop, "30");
  WriteSetting(Key::DispWidth, "300");
  WriteSetting(Key::DispHeight, "200");
  ASSERT_NE(OpenDisplay(1), nullptr);
  RECT r;
  GetWindowRect(dlg, &r);
  EXPECT_EQ(r.left, 40);
  EXPECT_EQ(r.top, 30);
  EXPECT_EQ(r.right - r.left, 512);
  EXPECT_EQ(r.bottom - r.top, 300);
  EXPECT_EQ(ReadSettingInt(Key::DispWidth), 512);
  EXPECT_EQ(ReadSettingInt(Key::DispHeight), 300);

  SetWindowPos(dlg, nullptr, 100, 120, 640, 480, SWP_NOZORDER);
  EXPECT_EQ(ReadSettingInt(Key::DispLeft), 100);
  EXPECT_EQ(ReadSettingInt(Key::DispTop), 120);
  EXPECT_EQ(ReadSettingInt(Key::DispWidth), 640);
  EXPECT_EQ(ReadSettingInt(Key::DispHeight), 480);
  RECT client;
  GetClientRect(dlg, &client);
  const int w = client.right, h = client.bottom;
  struct Place {
    int id, x, y, width, height;
  };
  const Place places[] = {
      {IDC_DISPLAY_TITLE, 5, 5, w - 10, 20}, {IDC_DISPLAY_TEXT, 5, 28, w - 10, h - 78},
      {IDCANCEL, 5, h - 45, 120, 40},        {CMD_PREVIOUS_JOKE, 130, h - 45, 120, 40},
      {CMD_TELL_JOKE, 255, h - 45, 120, 40}, {CMD_NEXT_JOKE, 380, h - 45, 120, 40},
  };
  for (const Place &p : places) {
    RECT c;
    GetWindowRect(GetDlgItem(dlg, p.id), &c);
    MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT *>(&c), 2);
    EXPECT_EQ(c.left, p.x) << p.id;
    EXPECT_EQ(c.top, p.y) << p.id;
    EXPECT_EQ(c.right - c.left, p.width) << p.id;
    EXPECT_EQ(c.bottom - c.top, p.height) << p.id;
  }
  Command(IDCANCEL);
  // The next display opens at the new place.
  ASSERT_NE(OpenDisplay(2), nullptr);
  GetWindowRect(dlg, &r);
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.right - r.left, 640);
}

TEST_F(JokeDialogs, TheJokeTextTakesTheFocusOnPaintOnlyWhileTheDisplayIsActive) {
  Open(Range(1, 2));
  ASSERT_NE(OpenDisplay(1), nullptr);
  HWND text = GetDlgItem(dlg, IDC_DISPLAY_TEXT);
  SetActiveWindow(dlg);
  SetFocus(GetDlgItem(dlg, CMD_NEXT_JOKE));
  SendMessageA(dlg, WM_PAINT, 0, 0);
  EXPECT_EQ(GetFocus(), text) << "active: the joke text takes the focus";

  // Another window of the program is active: a repaint of the display must
  // not pull the display in front of it.
  HWND other = CreateWindowExA(0, "STATIC", "other", WS_POPUP | WS_VISIBLE, 600, 400, 80, 40, nullptr,
                               nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(other, nullptr);
  SetActiveWindow(other);
  ASSERT_EQ(GetActiveWindow(), other);
  SendMessageA(dlg, WM_PAINT, 0, 0);
  EXPECT_EQ(GetActiveWindow(), other);
  EXPECT_NE(GetFocus(), text);
  DestroyWindow(other);
}

// The display shows each joke from its start, the caret there and nothing
// selected: when it opens, at Next, and when Tab or the dialog's return to
// the front gives the text the focus.
TEST_F(JokeDialogs, TheDisplayShowsItsJokeWithNothingSelected) {
  Open(Range(1, 3));
  ASSERT_NE(OpenDisplay(1), nullptr);
  HWND text = GetDlgItem(dlg, IDC_DISPLAY_TEXT);
  auto selection = [&] {
    DWORD a = 99, b = 99;
    SendMessageA(text, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    return std::make_pair(a, b);
  };
  Pump();
  EXPECT_EQ(selection(), std::make_pair(0ul, 0ul)) << "on opening";
  Command(CMD_NEXT_JOKE);
  EXPECT_EQ(Text(IDC_DISPLAY_TEXT), "Text of joke 2");
  EXPECT_EQ(selection(), std::make_pair(0ul, 0ul)) << "after Next";
  // The dialog manager's way of giving the focus (Tab, reactivation)
  // selects the whole text of an edit that asks for it; this one does not.
  SetFocus(GetDlgItem(dlg, CMD_NEXT_JOKE));
  SendMessageA(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(text), TRUE);
  EXPECT_EQ(GetFocus(), text);
  EXPECT_EQ(selection().first, selection().second) << "after the focus came by the dialog manager";
  EXPECT_EQ(SendMessageA(text, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL, 0);
}

TEST_F(JokeDialogs, DisplayMenuCopiesTheSelectedText) {
  Open(Range(1, 1));
  ASSERT_NE(OpenDisplay(1), nullptr);
  HWND text = GetDlgItem(dlg, IDC_DISPLAY_TEXT);
  SetFocus(text);
  SendMessageA(text, EM_SETSEL, 0, 0);
  EXPECT_EQ(MenuState(CMD_COPY), static_cast<UINT>(MF_GRAYED));
  Command(CMD_SELECT_ALL);
  EXPECT_EQ(MenuState(CMD_COPY), 0u);
  Command(CMD_COPY);
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE data = GetClipboardData(CF_TEXT);
  std::string copied = data ? static_cast<const char *>(GlobalLock(data)) : "";
  if (data) GlobalUnlock(data);
  CloseClipboard();
  EXPECT_EQ(copied, "Text of joke 1");
}

}  // namespace
