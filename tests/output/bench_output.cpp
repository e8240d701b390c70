// Speed of the output commands at scale: importing a text file of 100,000
// jokes, appending a database of 100,000 jokes, and Print Jokes of 1,000
// jokes to the PDF printer of the test CUPS server.  A benchmark run by
// hand, not a test (the CUPS server and the prefix must be up, as ctest's
// fixtures start them):
//   cmake/cups-env start build/win/cups; cmake/wine-env start build/win
//   cmake/wine-run build/win 900 build/win/bin/output_bench.exe
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/rows.h"
#include "common/appstate.h"
#include "common/common.h"
#include "common/prompts.h"
#include "jokedb/dbstate.h"
#include "jokedb/jokequery.h"
#include "jokedb/typenames.h"
#include "jokedb/workingcopy.h"
#include "output/exchange.h"
#include "output/import.h"
#include "output/printer.h"
#include "rollx/dlgrollx.h"
#include "tests/app/jokefixture.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/clock.h"

namespace {

const char *const kWords[] = {"dog",   "cat",  "priest", "rabbi",  "bar",  "walks", "into", "the", "a",
                              "horse", "duck", "lawyer", "doctor", "says", "why",   "long", "face"};

std::string Words(unsigned &seed, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    if (i) s += ' ';
    s += kWords[(seed >> 16) % (sizeof kWords / sizeof kWords[0])];
  }
  return s;
}

std::vector<JokeRecord> MakeJokes(int n) {
  std::vector<JokeRecord> jokes;
  unsigned seed = 7;
  for (int i = 1; i <= n; ++i) {
    JokeRecord j;
    j.numb = i;
    j.type = static_cast<int16_t>(i % 8);
    j.subj = 0;
    j.titl = Words(seed, 5);
    j.text = Words(seed, 30) + "\r\n" + Words(seed, 20) + "\r\n";
    j.memo = i % 3 ? "" : Words(seed, 8);
    jokes.push_back(j);
  }
  return jokes;
}

bool ListRows(void *, int32_t row, std::string *text) {
  VLBREQUEST request = {};
  request.dwRowData = static_cast<DWORD>(row);
  request.lIndex = row;
  if (!FillRow(nullptr, &request, row) || !request.lpszRowText) return false;
  *text = request.lpszRowText;
  return true;
}

HGLOBAL MakeDevNames(const char *device) {
  size_t size = sizeof(DEVNAMES) + 9 + std::strlen(device) + 1 + 1;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  DEVNAMES *names = static_cast<DEVNAMES *>(GlobalLock(h));
  char *base = reinterpret_cast<char *>(names);
  names->wDriverOffset = sizeof(DEVNAMES);
  std::strcpy(base + names->wDriverOffset, "winspool");
  names->wDeviceOffset = static_cast<WORD>(names->wDriverOffset + 9);
  std::strcpy(base + names->wDeviceOffset, device);
  names->wOutputOffset = static_cast<WORD>(names->wDeviceOffset + std::strlen(device) + 1);
  GlobalUnlock(h);
  return h;
}

}  // namespace

int main(int argc, char **argv) {
  ScratchFolder folder;
  UseForSettingsAndTemp(folder);
  ScriptedPrompts prompts;
  ScopedPromptResponder responder(&prompts);
  EngineStart(&CodeBase);
  EngineStartFinish(&CodeBase);
  LoadTypeNames();
  const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  std::vector<JokeRecord> jokes = MakeJokes(n);

  // Import: the text file written in the import layout.
  {
    std::string path = folder.File("jokes.txt");
    std::ofstream out(path, std::ios::binary);
    for (const JokeRecord &j : jokes) {
      out << "Type\r\n"
          << TypeName(j.type) << "\r\nTitle\r\n"
          << j.titl << "\r\nText\r\n"
          << j.text << "Memo\r\n";
      if (!j.memo.empty()) out << j.memo << "\r\n";
    }
    out.close();
    prompts.fileAnswers.push_back(folder.File("imported.dbf"));
    CreateAndOpenDatabase(nullptr);
    double t0 = (NowMs() / 1000);
    bool ok = ImportTextFileInto(path.c_str());
    double t1 = (NowMs() / 1000);
    std::printf("import of %d jokes: %.2f s (%s, %ld records)\n", n, t1 - t0, ok ? "ok" : "FAILED",
                static_cast<long>(TableRecordCount(WorkingTable)));
  }

  // Append: a database of n jokes appended to a working database of n.
  {
    std::string source = folder.File("source.dbf");
    WriteJokeDatabase(source, jokes);
    savedFlag = 1;
    OpenDatabase(source.c_str());
    prompts.fileAnswers.push_back(source);
    double t0 = (NowMs() / 1000);
    bool ok = AppendFromDatabase(nullptr);
    double t1 = (NowMs() / 1000);
    std::printf("append of %d jokes to %d: %.2f s (%s, %ld records)\n", n, n, t1 - t0, ok ? "ok" : "FAILED",
                static_cast<long>(TableRecordCount(WorkingTable)));
  }

  // Print Jokes of 1,000 jokes, until the document is ended.
  {
    std::string small = folder.File("small.dbf");
    WriteJokeDatabase(small, std::vector<JokeRecord>(jokes.begin(), jokes.begin() + 1000));
    savedFlag = 1;
    OpenDatabase(small.c_str());
    ResetRowPosition();
    PrinterSetup.devNames = MakeDevNames("QwPDF");
    double t0 = (NowMs() / 1000);
    PrintJokeList(ListRows, nullptr);
    double t1 = (NowMs() / 1000);
    std::printf("print jokes of 1000 jokes: %.2f s to the end of the document (%d boxes)\n", t1 - t0,
                prompts.BoxCount());
  }
  savedFlag = 1;
  CloseDatabase();
  EngineShutdown(&CodeBase);
  return 0;
}
