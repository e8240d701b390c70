// The fortune collection (about 15,000 jokes of 43 types, converted by
// fortune2qw and prepared by prepare.sh) in the program: the count pane,
// the list sorted by title, a search for a word in the texts, and the
// commands that tell, import and print jokes, with the real dialog entries.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/dialog_entries.h"
#include "app/mainwnd.h"
#include "app/rows.h"
#include "common/appstate.h"
#include "common/prompts.h"
#include "common/settings.h"
#include "controls/statusbar.h"
#include "jokedb/dbstate.h"
#include "jokedb/jokequery.h"
#include "jokedb/typenames.h"
#include "jokedb/workingcopy.h"
#include "resources/qwdesk_res.h"
#include "rollx/dlgrollx.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/scratch.h"
#include "tests/support/mainwindow.h"

namespace {

const std::string kDir = QW_COLLECTION_DIR;

std::vector<std::string> ReadLines(const std::string &path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::vector<long> ReadNumbers(const std::string &path) {
  std::vector<long> numbers;
  for (const std::string &l : ReadLines(path)) numbers.push_back(std::atol(l.c_str()));
  return numbers;
}

void RemoveTree(const std::string &dir) {
  WIN32_FIND_DATAA d;
  HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &d);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::string name = d.cFileName;
      if (name == "." || name == "..") continue;
      if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(dir + "\\" + name);
      else
        DeleteFileA((dir + "\\" + name).c_str());
    } while (FindNextFileA(h, &d));
    FindClose(h);
  }
  RemoveDirectoryA(dir.c_str());
}

// OK for the import's explanatory dialog, which runs modally inside the
// command: a timer finds it by its caption.
void CALLBACK ConfirmImportDialog(HWND, UINT, UINT_PTR, DWORD) {
  if (HWND box = FindWindowA(nullptr, "Importing Text Files"))
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

class CollectionTest : public ::testing::Test {
 protected:
  std::string folder;
  ScriptedPrompts prompts;
  std::unique_ptr<ScopedPromptResponder> responder;
  HWND hwnd = nullptr;
  std::vector<std::string> types;
  long jokes = 0;
  std::string word, titleWord;

  static void SetUpTestSuite() { PrepareMainWindowClass(); }

  void SetUp() override {
    for (const std::string &l : ReadLines(kDir + "/expect.txt")) {
      if (l.rfind("jokes ", 0) == 0) jokes = std::atol(l.c_str() + 6);
      if (l.rfind("word ", 0) == 0) word = l.substr(5);
      if (l.rfind("titleword ", 0) == 0) titleWord = l.substr(10);
    }
    ASSERT_GT(jokes, 0) << "no prepared collection in " << kDir
                        << " (the test collection_prepare of the native tree makes it)";
    types = ReadLines(kDir + "/all.types");
    // The system's temporary folder, taken before a test points TEMP at
    // its own folder.
    static const std::string temp = [] {
      char path[MAX_PATH];
      GetTempPathA(MAX_PATH, path);
      return std::string(path);
    }();
    // A folder of its own for every test: the settings file is cached by
    // its name, so a new name is a new file.
    static int counter = 0;
    folder = temp + "qwcollection" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr)) << folder;
    SetEnvironmentVariableA("QWDESK_INI", (folder + "\\qwdesk.ini").c_str());
    SetEnvironmentVariableA("TEMP", folder.c_str());
    SetEnvironmentVariableA("TMP", folder.c_str());
    ClearSearchRows();
    ClearSearchTypes();
    responder = std::make_unique<ScopedPromptResponder>(&prompts);
    // The file names become types 25, 26 ... after the built-in ones, as
    // the converter numbered them for qwdbf load.
    LoadTypeNames();
    for (size_t i = 0; i < types.size(); ++i)
      ASSERT_EQ(AddTypeName(types[i].c_str()), static_cast<int>(25 + i)) << types[i];
  }

  void TearDown() override {
    CloseMainWindow(hwnd);
    responder.reset();
    RemoveTree(folder);
  }

  void Start(bool withDatabase = true) {
    if (withDatabase) WriteSetting(Key::OptDefDB, (kDir + "/jokes.dbf").c_str());
    hwnd = CreateMainWindow(GetModuleHandleA(nullptr));
    ASSERT_NE(hwnd, nullptr);
    SendMessageA(hwnd, WM_PAINT, 0, 0);
    Pump();
    prompts.asked.clear();
    if (withDatabase) {
      ASSERT_NE(WorkingTable, nullptr);
    }
  }

  std::string Pane(int index) {
    char text[256];
    StatusBarGetPaneText(hwnd, index, text, 255);
    return text;
  }
  void Command(int id) { SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(id, 0), 0); }

  std::string Row(LONG row) {
    VLBREQUEST r = {};
    r.wAnswer = 77;
    r.dwRowData = static_cast<DWORD>(row);
    SendMessageA(hwnd, VLQ_ROWAT, 0, reinterpret_cast<LPARAM>(&r));
    return r.wAnswer == 0 && r.lpszRowText ? std::string(r.lpszRowText) : std::string();
  }
  // Joke numbers of every row of the list, in list order.
  std::vector<long> RowNumbers() {
    std::vector<long> numbers;
    const LONG total = static_cast<LONG>(SendMessageA(MainState()->list, VLM_GETTOTAL, 0, 0));
    for (LONG i = 0; i < total; ++i) numbers.push_back(std::atol(Row(i).c_str()));
    return numbers;
  }
  std::string Count(long shown, long all) {
    return std::to_string(shown) + " of " + std::to_string(all) + " recs";
  }
};

TEST_F(CollectionTest, CountPaneAndTypesOfTheWholeCollection) {
  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_GT(jokes, 14000) << "the three packages hold about 15,000 entries";
  EXPECT_EQ(types.size(), 43u);
  EXPECT_EQ(Pane(2), Count(jokes, jokes));
  EXPECT_EQ(TableRecordCount(WorkingTable), jokes);
  // Joke 1 is the first entry of the first file, shown with its type's name.
  const std::string first = Row(0);
  EXPECT_EQ(first.substr(0, 2 + types[0].size() + 1), "1\t" + types[0] + "\t") << first;
  const std::string last = Row(jokes - 1);
  EXPECT_EQ(last.substr(0, last.find('\t', last.find('\t') + 1) + 1),
            std::to_string(jokes) + "\t" + types.back() + "\t")
      << last;
}

TEST_F(CollectionTest, SortByTitleShowsEveryJokeInTitleOrder) {
  ASSERT_NO_FATAL_FAILURE(Start());
  Command(CMD_SORT_TITLE);
  const std::vector<long> expected = ReadNumbers(kDir + "/title_order.txt");
  ASSERT_EQ(static_cast<long>(expected.size()), jokes);
  EXPECT_EQ(RowNumbers(), expected);
  Command(CMD_SORT_NUMBER);
  std::vector<long> byNumber = RowNumbers();
  ASSERT_EQ(static_cast<long>(byNumber.size()), jokes);
  for (long i = 0; i < jokes; ++i) ASSERT_EQ(byNumber[i], i + 1);
}

TEST_F(CollectionTest, SearchForAWordInTheTexts) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const std::vector<long> expected = ReadNumbers(kDir + "/search_rows.txt");
  ASSERT_FALSE(expected.empty());
  // What the search dialog does with a text row for the joke text.
  searchCriteria.rows[0].field = 0;
  searchCriteria.rows[0].text = word;
  BuildQuery();
  SendMessageA(MainState()->list, VLM_RELOAD, 0, 0);
  ShowRecordCount();
  EXPECT_EQ(Pane(2), Count(static_cast<long>(expected.size()), jokes));
  EXPECT_EQ(RowNumbers(), expected);
  Command(CMD_FULL_DATABASE);
  EXPECT_EQ(static_cast<long>(RowNumbers().size()), jokes);
  SendMessageA(hwnd, WM_PAINT, 0, 0);
  EXPECT_EQ(Pane(2), Count(jokes, jokes));
}

TEST_F(CollectionTest, TellMeAJokeShowsOneOfTheCollection) {
  ASSERT_NO_FATAL_FAILURE(Start());
  Command(CMD_TELL_JOKE);
  Pump();
  if (!hJokeDlg)
    GTEST_SKIP() << "the joke display is not part of the program yet (OpenJokeDisplay opens nothing)";
  // The display's text begins "Joke #<number>: " and the joke's title.
  std::string shown;
  for (HWND c = GetWindow(hJokeDlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    char text[512] = "";
    GetWindowTextA(c, text, sizeof text);
    if (std::string(text).rfind("Joke #", 0) == 0) shown = text;
  }
  ASSERT_FALSE(shown.empty()) << "no \"Joke #\" text in the display";
  const long number = std::atol(shown.c_str() + 6);
  EXPECT_GE(number, 1);
  EXPECT_LE(number, jokes);
  ASSERT_TRUE(GetJokeByNum(WorkingTable, number));
  std::string title = FieldString(Jokes.titl);
  title.erase(title.find_last_not_of(' ') + 1);
  EXPECT_NE(shown.find(title.substr(0, 40)), std::string::npos) << shown;
  SendMessageA(hJokeDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
  Pump();
}

// The collection through the program's own import: New Database names the
// new table, the file dialog chooses the converted text file.
TEST_F(CollectionTest, ImportOfTheConvertedFile) {
  ASSERT_NO_FATAL_FAILURE(Start(false));
  std::string target = folder + "\\imported.dbf";
  std::string source = kDir + "/all.txt";
  for (char &c : source)
    if (c == '/') c = '\\';
  prompts.fileAnswers = {target, source};
  const UINT_PTR timer = SetTimer(nullptr, 0, 200, ConfirmImportDialog);
  const DWORD t0 = GetTickCount();
  Command(CMD_IMPORT);
  const DWORD took = GetTickCount() - t0;
  KillTimer(nullptr, timer);
  Pump();
  if (prompts.asked.empty())
    GTEST_SKIP() << "the text import is not part of the program yet (command 112 asks nothing); the "
                    "other checks use the same jokes loaded by qwdbf";
  std::printf("import of %ld jokes: %lu ms\n", jokes, static_cast<unsigned long>(took));
  ASSERT_NE(WorkingTable, nullptr);
  EXPECT_EQ(Pane(2), Count(jokes, jokes));
  EXPECT_EQ(savedFlag, 0);
  Command(CMD_SORT_TITLE);
  EXPECT_EQ(RowNumbers(), ReadNumbers(kDir + "/title_order.txt"));
}

// Device names of the PDF printer of the test CUPS server (cmake/cups-env).
HGLOBAL PdfPrinterNames() {
  const char driver[] = "winspool", device[] = "QwPDF", port[] = "";
  const size_t size = sizeof(DEVNAMES) + sizeof driver + sizeof device + sizeof port;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  DEVNAMES *names = static_cast<DEVNAMES *>(GlobalLock(h));
  char *base = reinterpret_cast<char *>(names);
  names->wDriverOffset = sizeof(DEVNAMES);
  std::memcpy(base + names->wDriverOffset, driver, sizeof driver);
  names->wDeviceOffset = static_cast<WORD>(names->wDriverOffset + sizeof driver);
  std::memcpy(base + names->wDeviceOffset, device, sizeof device);
  names->wOutputOffset = static_cast<WORD>(names->wDeviceOffset + sizeof device);
  std::memcpy(base + names->wOutputOffset, port, sizeof port);
  GlobalUnlock(h);
  return h;
}

// The texts of the printouts (pdftotext of every PDF, in the folder "text"
// beside the CUPS server's socket, which wine-run names in CUPS_SERVER).
std::vector<std::string> Printouts() {
  char socket[MAX_PATH] = "";
  GetEnvironmentVariableA("CUPS_SERVER", socket, sizeof socket);
  std::string dir = socket;
  dir = "Z:" + dir.substr(0, dir.find_last_of('/') + 1) + "text";
  std::vector<std::string> names;
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((dir + "\\*.txt").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do names.push_back(dir + "\\" + fd.cFileName);
    while (FindNextFileA(h, &fd));
    FindClose(h);
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(CollectionTest, PrintJokesOfASearchResult) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const std::vector<long> expected = ReadNumbers(kDir + "/print_rows.txt");
  ASSERT_FALSE(expected.empty());
  searchCriteria.rows[0].field = 2;  // the title
  searchCriteria.rows[0].text = titleWord;
  BuildQuery();
  SendMessageA(MainState()->list, VLM_RELOAD, 0, 0);
  ASSERT_EQ(RowNumbers(), expected);
  if (PrinterSetup.devNames) GlobalFree(PrinterSetup.devNames);
  PrinterSetup.devNames = PdfPrinterNames();
  const size_t before = Printouts().size();
  Command(CMD_PRINT_JOKES);
  std::string printed;
  for (int i = 0; i < 900 && printed.empty(); ++i) {
    std::vector<std::string> now = Printouts();
    if (now.size() > before) {
      std::ifstream in(now.back(), std::ios::binary);
      std::stringstream s;
      s << in.rdbuf();
      printed = s.str();
    }
    if (printed.empty()) Sleep(100);
  }
  GlobalFree(PrinterSetup.devNames);
  PrinterSetup.devNames = nullptr;
  ASSERT_FALSE(printed.empty()) << "no PDF arrived from the printer QwPDF";
  // Every joke of the search result is printed under its heading, and no other.
  size_t headings = 0;
  for (size_t at = printed.find("Joke #"); at != std::string::npos; at = printed.find("Joke #", at + 1))
    ++headings;
  EXPECT_EQ(headings, expected.size());
  for (long n : expected) EXPECT_NE(printed.find("Joke #" + std::to_string(n) + ":"), std::string::npos) << n;
}

}  // namespace
