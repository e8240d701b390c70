// Program-wide state of the joke database.
#include "jokedb/dbstate.h"
#include "resources/qwdesk_res.h"

#include <string>

EngineContext CodeBase;
TableHandle *WorkingTable = nullptr;
JokeFields Jokes = {};
char workingName[MAX_PATH] = "";
char databaseName[MAX_PATH] = "";
int savedFlag = 1;
QueryHandle *relation = nullptr;
unsigned relationGeneration = 0;
int SortCmd = CMD_SORT_NUMBER;
StatusPanes *statusPanes = nullptr;
void (*RefreshJokeList)() = nullptr;

namespace {
// BusyScope writes its passing word straight to statusPanes, so these still hold the text it puts
// back.
std::string paneTexts[3];
}  // namespace

void SetStatusPane(int pane, const char *text) {
  if (pane >= 0 && pane < 3) paneTexts[pane] = text ? text : "";
  if (statusPanes) statusPanes->SetPaneText(pane, text);
}

const char *StatusPaneText(int pane) {
  // The pointer is into the stored string, so a later SetStatusPane on the same pane can
  // invalidate it.
  return pane >= 0 && pane < 3 ? paneTexts[pane].c_str() : "";
}
