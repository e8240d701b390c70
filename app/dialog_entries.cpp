// The program's dialog entries: the main window's commands open the dialogs
// and run the output commands through these, and the in-process tests link
// recording entries in their place (tests/app/jokefixture.cpp).
#include "app/dialog_entries.h"

#include <string>

#include "app/mainstate.h"
#include "app/rows.h"
#include "output/exchange.h"
#include "output/import.h"
#include "output/printer.h"
#include "rollx/dlgrollx.h"

// The joke editor and display (OpenJokeEditor, OpenJokeDisplay,
// CloseJokeDialog) come with dialogs/newedit; the search, option and About
// dialogs with dialogs/search, options and about.

namespace {

// The list shows another table or other rows afterwards.
void ReloadJokeList() {
  ResetRowPosition();
  MainWindow *m = MainState();
  if (m && m->list) SendMessageA(m->list, VLM_RELOAD, 0, 0);
}

// Row texts for printing: exactly the rows the list shows.
bool ListRowText(void *context, int32_t row, std::string *text) {
  VLBREQUEST request = {};
  request.dwRowData = static_cast<DWORD>(row);
  request.lIndex = row;
  if (!FillRow(static_cast<HWND>(context), &request, row) || !request.lpszRowText) return false;
  *text = request.lpszRowText;
  return true;
}

}  // namespace

void ImportTextFile(HWND owner) {
  ImportFromTextFile(owner);
  ReloadJokeList();
}
void AppendDatabase(HWND owner) {
  AppendFromDatabase(owner);
  ReloadJokeList();
}
void PrintJokes(HWND owner) {
  PrintJokeList(ListRowText, owner);
}
