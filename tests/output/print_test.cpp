// Printing to a real printer: the CUPS PDF printer "QwPDF" of the private
// CUPS server the test run starts (cmake/cups-env).  Every PDF it
// writes is turned into text, which these tests read back.
#include "output/printer.h"

#include <winspool.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/rows.h"
#include "common/appstate.h"
#include "common/settings.h"
#include "jokedb/jokequery.h"
#include "rollx/dlgrollx.h"
#include "tests/output/outtest_util.h"
#include "tests/support/scripted_prompts.h"

namespace {

const char kPrinter[] = "QwPDF";

// Device names for the test printer, as the print dialog returns them.
HGLOBAL MakeDevNames(const char *device) {
  const char driver[] = "winspool";
  const char port[] = "";
  size_t size = sizeof(DEVNAMES) + sizeof driver + std::strlen(device) + 1 + sizeof port;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  DEVNAMES *names = static_cast<DEVNAMES *>(GlobalLock(h));
  char *base = reinterpret_cast<char *>(names);
  WORD at = sizeof(DEVNAMES);
  names->wDriverOffset = at;
  std::strcpy(base + at, driver);
  at = static_cast<WORD>(at + sizeof driver);
  names->wDeviceOffset = at;
  std::strcpy(base + at, device);
  at = static_cast<WORD>(at + std::strlen(device) + 1);
  names->wOutputOffset = at;
  std::strcpy(base + at, port);
  GlobalUnlock(h);
  return h;
}

// The folder the PDF texts arrive in, as a Windows path: "text" beside the
// server's socket, which wine-run names in CUPS_SERVER.
std::string TextFolder() {
  char socket[MAX_PATH] = "";
  GetEnvironmentVariableA("CUPS_SERVER", socket, sizeof socket);
  std::string dir = socket;
  dir = dir.substr(0, dir.find_last_of('/') + 1);
  std::string path = "Z:" + dir + "text";
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

std::vector<std::string> TextFiles() {
  std::vector<std::string> names;
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((TextFolder() + "\\*.txt").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return names;
  do names.push_back(fd.cFileName);
  while (FindNextFileA(h, &fd));
  FindClose(h);
  std::sort(names.begin(), names.end());
  return names;
}

// Waits for the next printout after `before` texts and returns its text
// ("" when none came within a minute).
std::string NextPrintout(size_t before) {
  for (int i = 0; i < 600; ++i) {
    std::vector<std::string> names = TextFiles();
    if (names.size() > before) return ReadFileBytes(TextFolder() + "\\" + names.back());
    Sleep(100);
  }
  return "";
}

// One word of a printout with its box, in points from the page's top left.
struct Word {
  std::string text;
  double xMin, yMin, xMax, yMax;
  double pageWidth, pageHeight;
};

double Attribute(const std::string &tag, const char *name) {
  std::string key = std::string(name) + "=\"";
  size_t at = tag.find(key);
  return at == std::string::npos ? -1 : std::atof(tag.c_str() + at + key.size());
}

// The words of the printout after `before` texts, from pdftotext -bbox.
std::vector<Word> NextPrintoutWords(size_t before) {
  std::vector<Word> words;
  if (NextPrintout(before).empty()) return words;
  std::string name = TextFiles().back();
  std::string html = ReadFileBytes(TextFolder() + "\\" + name.substr(0, name.size() - 4) + ".bbox");
  double width = 0, height = 0;
  for (size_t at = 0; (at = html.find('<', at)) != std::string::npos; ++at) {
    size_t end = html.find('>', at);
    if (end == std::string::npos) break;
    std::string tag = html.substr(at, end - at + 1);
    if (tag.compare(0, 6, "<page ") == 0) {
      width = Attribute(tag, "width");
      height = Attribute(tag, "height");
    } else if (tag.compare(0, 6, "<word ") == 0) {
      size_t close = html.find("</word>", end);
      if (close == std::string::npos) break;
      words.push_back({html.substr(end + 1, close - end - 1), Attribute(tag, "xMin"), Attribute(tag, "yMin"),
                       Attribute(tag, "xMax"), Attribute(tag, "yMax"), width, height});
    }
  }
  return words;
}

// The words of a text, split at blanks and line ends.
std::vector<std::string> WordsOf(const std::string &text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (c == ' ' || c == '\r' || c == '\n') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

// Every word of `text` is printed, in order, and inside the page with a
// margin of at least a quarter inch (18 points) on every side.
void ExpectAllWordsOnThePage(const std::vector<Word> &printed, const std::string &text) {
  ASSERT_FALSE(printed.empty()) << "no PDF arrived";
  std::vector<std::string> want = WordsOf(text), got;
  for (const Word &w : printed) {
    got.push_back(w.text);
    EXPECT_GE(w.xMin, 18) << w.text;
    EXPECT_GE(w.yMin, 18) << w.text;
    EXPECT_LE(w.xMax, w.pageWidth - 18) << w.text << " ends at " << w.xMax << " of " << w.pageWidth;
    EXPECT_LE(w.yMax, w.pageHeight - 18) << w.text;
  }
  // The printout has the header's words too: the text's words follow one
  // another among them.
  auto from = got.begin();
  for (const std::string &w : want) {
    auto at = std::find(from, got.end(), w);
    EXPECT_NE(at, got.end()) << "the word '" << w << "' is not on the page";
    if (at == got.end()) return;
    from = at + 1;
  }
}

std::vector<std::string> Pages(const std::string &text) {
  std::vector<std::string> pages;
  size_t start = 0, cut;
  while ((cut = text.find('\f', start)) != std::string::npos) {
    pages.push_back(text.substr(start, cut - start));
    start = cut + 1;
  }
  if (start < text.size() && text.find_first_not_of(" \r\n", start) != std::string::npos)
    pages.push_back(text.substr(start));
  return pages;
}

// The printed lines, blanks at either end removed.
std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    size_t a = line.find_first_not_of(" \f\r");
    size_t b = line.find_last_not_of(" \f\r");
    lines.push_back(a == std::string::npos ? "" : line.substr(a, b - a + 1));
    start = end + 1;
  }
  return lines;
}

bool HasLine(const std::vector<std::string> &lines, const std::string &line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

size_t Count(const std::string &text, const std::string &what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Rows of the jokes list as the main window gives them.
bool ListRows(void *, int32_t row, std::string *text) {
  VLBREQUEST request = {};
  request.dwRowData = static_cast<DWORD>(row);
  request.lIndex = row;
  if (!FillRow(nullptr, &request, row) || !request.lpszRowText) return false;
  *text = request.lpszRowText;
  return true;
}

// The abort dialog of this thread's job as the user sees it: the visible
// window captioned "Printing"; null when there is none.
BOOL CALLBACK FindAbortDialog(HWND hwnd, LPARAM found) {
  char text[32] = "";
  GetWindowTextA(hwnd, text, sizeof text);
  if (std::strcmp(text, "Printing") != 0 || !IsWindowVisible(hwnd)) return TRUE;
  *reinterpret_cast<HWND *>(found) = hwnd;
  return FALSE;
}
HWND AbortDialog() {
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindAbortDialog, reinterpret_cast<LPARAM>(&found));
  return found;
}

// Trace points seen during a job, and what to do at the n-th TextOut.
std::vector<std::string> traces;
int textOuts = 0;
int cancelAtTextOut = 0;
bool trySecondJob = false;
bool triedSecondJob = false;
bool secondJobRefused = false;
bool setupRefused = false;

void OnTrace(const char *text) {
  traces.push_back(text);
  if (std::strcmp(text, "Sending TextOut") != 0) return;
  ++textOuts;
  HWND dialog = cancelAtTextOut && textOuts == cancelAtTextOut ? AbortDialog() : nullptr;
  EXPECT_TRUE(!cancelAtTextOut || textOuts != cancelAtTextOut || dialog) << "no abort dialog to cancel";
  if (dialog) PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  if (!trySecondJob || triedSecondJob || textOuts != 3) return;
  triedSecondJob = true;
  secondJobRefused = !PrintText(nullptr, "a second job");
  setupRefused = !RunPrintSetup(nullptr);
}

class Print : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    PrinterSetup.devNames = MakeDevNames(kPrinter);
    PrinterSetup.devMode = nullptr;
    traces.clear();
    textOuts = 0;
    cancelAtTextOut = 0;
    trySecondJob = triedSecondJob = secondJobRefused = setupRefused = false;
    SetTraceHook(OnTrace);
    ResetRowPosition();
  }
  void TearDown() override {
    SetTraceHook(nullptr);
    EXPECT_FALSE(PrintJobRunning());
    EXPECT_EQ(AbortDialog(), nullptr);
    if (PrinterSetup.devNames) GlobalFree(PrinterSetup.devNames);
    PrinterSetup.devNames = nullptr;
    ResetRowPosition();
    OutputTest::TearDown();
  }
};

TEST_F(Print, WineSeesTheCupsPrinter) {
  DWORD needed = 0, count = 0;
  EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count);
  ASSERT_GT(needed, 0u);
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), needed, &needed, &count));
  PRINTER_INFO_2A *info = reinterpret_cast<PRINTER_INFO_2A *>(buffer.data());
  bool found = false;
  for (DWORD i = 0; i < count; ++i) found = found || std::strcmp(info[i].pPrinterName, kPrinter) == 0;
  EXPECT_TRUE(found);
  HDC dc = CreatePrinterDC(PrinterSetup.devNames, nullptr);
  EXPECT_NE(dc, nullptr);
  if (dc) DeleteDC(dc);
}

TEST_F(Print, FoldsTheTextAndPutsTheHeaderOnEveryPage) {
  std::string text = "Hello there world\r\n";
  for (int i = 1; i <= 150; ++i) text += "Line " + std::to_string(i) + "\r\n";
  size_t before = TextFiles().size();
  EXPECT_TRUE(PrintText(text.c_str(), 11, 1, "Printed by Quipworks - test header"));
  std::string printed = NextPrintout(before);
  ASSERT_FALSE(printed.empty()) << "no PDF arrived";
  std::vector<std::string> pages = Pages(printed);
  ASSERT_GE(pages.size(), 2u) << printed;
  for (const std::string &page : pages)
    EXPECT_EQ(Count(page, "Printed by Quipworks - test header"), 1u) << page;
  std::vector<std::string> lines = Lines(printed);
  EXPECT_TRUE(HasLine(lines, "Hello there"));
  EXPECT_TRUE(HasLine(lines, "world"));
  EXPECT_TRUE(HasLine(lines, "Line 150"));
  EXPECT_EQ(prompts.BoxCount(), 0) << prompts.LastBoxText();
}

TEST_F(Print, TheDialogsPrintAtTheOutputWidthWithTheHeaderByLength) {
  WriteSettingInt(Key::LineLen, 0);  // prints at 60
  // Eight words of seven characters: 63 characters in all (odd).
  std::string text;
  for (int i = 0; i < 8; ++i) text += std::string(i ? " " : "") + "word" + std::to_string(i) + "xx";
  ASSERT_EQ(text.size(), 63u);
  size_t before = TextFiles().size();
  EXPECT_TRUE(PrintText(nullptr, text.c_str()));
  std::string printed = NextPrintout(before);
  std::vector<std::string> lines = Lines(printed);
  EXPECT_TRUE(HasLine(lines, "Printed by Quipworks - www.quipworks.example")) << printed;
  // The break at 60 puts the last word alone on the second line.
  EXPECT_TRUE(HasLine(lines, "word7xx")) << printed;
  EXPECT_EQ(printed.find("word6xx word7xx"), std::string::npos) << printed;

  // An even length takes the other header.
  before = TextFiles().size();
  EXPECT_TRUE(PrintText(nullptr, "even"));
  EXPECT_TRUE(HasLine(Lines(NextPrintout(before)), "Printed by Quipworks - 555-0142"));
}

// Nothing is cut at the paper's edge: at the out-of-box width, at a wide
// one and with words longer than the fold, every word is printed inside
// the page, header and framed headings too.
TEST_F(Print, EveryWordIsPrintedInsideThePage) {
  const std::string story =
      "It was a very dark and stormy night, and the rain fell in torrents except at occasional "
      "intervals, when it was checked by a violent gust of wind which swept up the streets, rattling "
      "along the housetops, and fiercely agitating the scanty flame of the lamps that struggled "
      "against the darkness.  The wind blew across the whole town.\r\nSecond paragraph here.";
  const struct {
    int lineLen;
    std::string text;
  } cases[] = {
      {60, story},
      {0, story},  // prints at 60
      {250, story + " " + std::string(240, 'w') + " end"},
      {20, "Averyveryverylongwordthatcannotbreak and small words after it"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.lineLen);
    WriteSettingInt(Key::LineLen, c.lineLen);
    size_t before = TextFiles().size();
    EXPECT_TRUE(PrintText(nullptr, c.text.c_str()));
    std::vector<Word> words = NextPrintoutWords(before);
    if (c.lineLen == 250 || c.lineLen == 20) {
      // A word longer than the line is cut into pieces: the pieces are on
      // the page and make the word again.
      std::string all;
      for (const Word &w : words) all += w.text;
      std::string want;
      for (const std::string &w : WordsOf(c.text)) want += w;
      EXPECT_NE(all.find(want), std::string::npos) << all;
      for (const Word &w : words) EXPECT_LE(w.xMax, w.pageWidth - 18) << w.text;
    } else {
      ExpectAllWordsOnThePage(words, c.text);
    }
  }
}

TEST_F(Print, PrintJokesKeepsLongHeadingsAndTheirDashLinesOnThePage) {
  WriteSettingInt(Key::LineLen, 60);
  const std::string title = "A title long enough to need a second printed line, and more words to be sure of it";
  OpenWorking("long.dbf", {Joke(1, 4, title, "Short text of the first joke."), Joke(2, 0, "Second", "two")});
  size_t before = TextFiles().size();
  PrintJokeList(ListRows, nullptr);
  std::vector<Word> words = NextPrintoutWords(before);
  ExpectAllWordsOnThePage(words, "Joke #1: " + title + " Short text of the first joke. Joke #2: Second two");
  // The dash lines are one printed line each, no wider than a line of text.
  for (const Word &w : words)
    if (w.text.find("----------") == 0) EXPECT_LE(w.text.size(), 60u) << w.text;
}

TEST_F(Print, PrintJokesFramesThreeJokesInOneDocument) {
  OpenWorking("three.dbf",
              {Joke(1, 4, "First  ", "one\r\n"), Joke(2, 0, "Second", "two"), Joke(3, 1, "Third", "three")});
  size_t before = TextFiles().size();
  PrintJokeList(ListRows, nullptr);
  std::string printed = NextPrintout(before);
  ASSERT_FALSE(printed.empty()) << "no PDF arrived";
  std::vector<std::string> lines = Lines(printed);
  std::vector<std::string> expected = {std::string(14, '-'),
                                       "Joke #1: First",
                                       std::string(14, '-'),
                                       "one",
                                       "",
                                       "",
                                       std::string(15, '-'),
                                       "Joke #2: Second",
                                       std::string(15, '-'),
                                       "two",
                                       "",
                                       std::string(14, '-'),
                                       "Joke #3: Third",
                                       std::string(14, '-'),
                                       "three"};
  auto at = std::search(lines.begin(), lines.end(), expected.begin(), expected.end());
  EXPECT_NE(at, lines.end()) << printed;
  EXPECT_EQ(Pages(printed).size(), 1u);
  // The header of the first page is the one of the first joke's block (odd
  // number: text 33).
  EXPECT_TRUE(HasLine(lines, "Printed by Quipworks - 555-0142")) << printed;
  EXPECT_EQ(std::count(traces.begin(), traces.end(), "Sending StartDoc"), 1);
}

// A joke number beyond the program's 32-bit numbers, stored by another
// program: that joke cannot be looked up and is left out; the others print.
TEST_F(Print, AJokeNumberBeyond32BitsIsLeftOutOfThePrint) {
  const std::string path = folder.File("wide.dbf");
  ASSERT_TRUE(WriteJokeDatabase(path, {Joke(1, 1, "First", "one"), Joke(2, 1, "Second", "two"),
                                       Joke(3, 1, "Third", "three")}));
  FILE *f = std::fopen(path.c_str(), "r+b");
  ASSERT_NE(f, nullptr);
  std::fseek(f, 225 + 293 + 1, SEEK_SET);  // record 2's NUMB
  std::fwrite("9999999999", 1, 10, f);
  std::fclose(f);
  ASSERT_EQ(OpenDatabase(path.c_str()), 1);
  SetSaved(1);
  size_t before = TextFiles().size();
  PrintJokeList(ListRows, nullptr);
  std::string printed = NextPrintout(before);
  ASSERT_FALSE(printed.empty()) << "no PDF arrived";
  EXPECT_NE(printed.find("Joke #1: First"), std::string::npos) << printed;
  EXPECT_NE(printed.find("Joke #3: Third"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("Second"), std::string::npos) << printed;
  EXPECT_EQ(Count(printed, "Joke #3: Third"), 1u) << printed;
}

TEST_F(Print, CancelEndsTheDocumentAndTheRemainingJokesAreNotPrinted) {
  OpenWorking("many.dbf", NumberedJokes(40));
  cancelAtTextOut = 12;
  size_t before = TextFiles().size();
  PrintJokeList(ListRows, nullptr);
  std::string printed = NextPrintout(before);
  ASSERT_FALSE(printed.empty()) << "the document was not ended";
  EXPECT_NE(printed.find("Joke #1: Joke 1"), std::string::npos);
  EXPECT_EQ(printed.find("Joke #40: Joke 40"), std::string::npos);
  EXPECT_LT(textOuts, 14);
}

TEST_F(Print, ASecondJobAndPrintSetupAreRefusedWhileOneRuns) {
  trySecondJob = true;
  size_t before = TextFiles().size();
  EXPECT_TRUE(PrintText("one\r\ntwo\r\nthree\r\nfour\r\nfive", 60, 1, "header"));
  EXPECT_TRUE(triedSecondJob);
  EXPECT_TRUE(secondJobRefused);
  EXPECT_TRUE(setupRefused);
  EXPECT_NE(prompts.LastBoxText().find("A print job is running"), std::string::npos);
  EXPECT_TRUE(HasLine(Lines(NextPrintout(before)), "five"));
}

// The spooler's calls, passed on but for the one named, which fails as a
// failing spooler would; the documents discarded are counted.
struct FailingSpooler : SpoolerCalls {
  explicit FailingSpooler(const char *call) : failing(call) {}
  const char *failing;
  int aborts = 0;
  bool Fails(const char *call) const { return std::strcmp(call, failing) == 0; }
  int StartDocument(HDC dc, const DOCINFOA *info) override {
    return Fails("StartDoc") ? SP_ERROR : SpoolerCalls::StartDocument(dc, info);
  }
  int StartPage(HDC dc) override { return Fails("StartPage") ? SP_ERROR : SpoolerCalls::StartPage(dc); }
  int EndPage(HDC dc) override { return Fails("EndPage") ? SP_ERROR : SpoolerCalls::EndPage(dc); }
  int EndDocument(HDC dc) override { return Fails("EndDoc") ? SP_ERROR : SpoolerCalls::EndDocument(dc); }
  int AbortDocument(HDC dc) override {
    ++aborts;
    return SpoolerCalls::AbortDocument(dc);
  }
};

TEST_F(Print, AFailingSpoolerCallAbandonsTheWholeJob) {
  OpenWorking("five.dbf", NumberedJokes(5));
  const struct {
    const char *call;
    bool linesPrinted;  // the call fails after the text went out
    int aborts;         // a document was started and is discarded
  } cases[] = {
      {"StartDoc", false, 0},
      {"StartPage", false, 1},
      {"EndPage", true, 1},
      {"EndDoc", true, 1},
  };
  size_t before = TextFiles().size();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.call);
    traces.clear();
    textOuts = 0;
    int boxes = prompts.BoxCount();
    FailingSpooler spooler(c.call);
    {
      ScopedSpoolerCalls installed(&spooler);
      ResetRowPosition();
      PrintJokeList(ListRows, nullptr);
    }
    ASSERT_EQ(prompts.BoxCount(), boxes + 1);
    EXPECT_EQ(prompts.LastBoxText(), std::string(c.call) + " returned -1 (Unknown general error).");
    EXPECT_TRUE(prompts.asked.back().type & MB_ICONSTOP);
    // Print Jokes stopped at once: one job started, and no second one.
    EXPECT_EQ(std::count(traces.begin(), traces.end(), "Sending StartDoc"), 1);
    EXPECT_EQ(textOuts > 0, c.linesPrinted);
    EXPECT_EQ(spooler.aborts, c.aborts);
    EXPECT_FALSE(PrintJobRunning());
    EXPECT_EQ(AbortDialog(), nullptr);
  }
  // The next print starts a new job through the system's calls, and it is
  // the only printout: the abandoned documents were discarded.
  EXPECT_EQ(SetSpoolerCalls(nullptr), nullptr);
  EXPECT_TRUE(PrintText("after", 60, 1, "header"));
  EXPECT_TRUE(HasLine(Lines(NextPrintout(before)), "after"));
  EXPECT_EQ(TextFiles().size(), before + 1);
}

TEST_F(Print, PrintJokesOfAnEmptyListStartsAndEndsAJobWithoutAPage) {
  OpenWorking("empty.dbf", {});
  size_t before = TextFiles().size();
  PrintJokeList(ListRows, nullptr);
  // The ended document comes out as a PDF without text.
  std::string printed = NextPrintout(before);
  EXPECT_EQ(TextFiles().size(), before + 1);
  EXPECT_EQ(printed.find_first_not_of(" \f\r\n"), std::string::npos) << printed;
  EXPECT_EQ(std::count(traces.begin(), traces.end(), "Sending StartDoc"), 1);
  EXPECT_EQ(std::count(traces.begin(), traces.end(), "Sending StartPage"), 0);
  EXPECT_EQ(std::count(traces.begin(), traces.end(), "Sending EndDoc"), 1);
  EXPECT_EQ(prompts.BoxCount(), 0) << prompts.LastBoxText();
}

TEST_F(Print, NoPrinterPrintsNothingAndSaysNothing) {
  GlobalFree(PrinterSetup.devNames);
  PrinterSetup.devNames = nullptr;
  EXPECT_FALSE(PrintText("text", 60, 1, "header"));
  EXPECT_EQ(prompts.BoxCount(), 0);
  EXPECT_TRUE(traces.empty());
}

TEST(PrintResult, SpoolerErrorsAreReportedByName) {
  ScriptedPrompts prompts;
  ScopedPromptResponder responder(&prompts);
  struct Case {
    int result;
    const char *text;
  } cases[] = {
      {-1, "EndDoc returned -1 (Unknown general error)."},
      {-2, "EndDoc returned -2 (Abort by application)."},
      {-3, "EndDoc returned -3 (User abort by Print Manager)."},
      {-4, "EndDoc returned -4 (Out of disk)."},
      {-5, "EndDoc returned -5 (Out of memory)."},
      {-9, "EndDoc returned -9 (Unknown general error)."},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(CheckPrintResult("EndDoc", c.result), 1);
    EXPECT_EQ(prompts.LastBoxText(), c.text);
    EXPECT_EQ(prompts.asked.back().caption, "");
  }
  int boxes = prompts.BoxCount();
  EXPECT_EQ(CheckPrintResult("StartPage", 0), 0);
  EXPECT_EQ(CheckPrintResult("StartDoc", 7), 0);
  EXPECT_EQ(prompts.BoxCount(), boxes);
}

}  // namespace
