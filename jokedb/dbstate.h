// Program-wide state of the open joke database, owned for the whole run.
#pragma once

#include <windows.h>

#include "db/engine.h"
#include "db/joke_layout.h"

extern EngineContext CodeBase;       // the one engine context
extern TableHandle *WorkingTable;    // the open working copy, or null
extern JokeFields Jokes;             // its bound fields (valid while open)
extern char workingName[MAX_PATH];   // full path of the working copy (ends in dbf)
extern char databaseName[MAX_PATH];  // the user's database, qualified
extern int savedFlag;                // 1 no unsaved change, 0 modified
extern QueryHandle *relation;        // the one query over the working table
// Counts every discard and build of `relation`: a new query may get the
// address of the one it replaces, so its readers compare this instead.
extern unsigned relationGeneration;
extern int SortCmd;    // CMD_SORT_NUMBER, CMD_SORT_TYPE or CMD_SORT_TITLE (resources/qwdesk_res.h)
extern HWND hMainWnd;  // defined with the shared helpers (common.h)

// The status bar's panes: 0 database path, 1 "Modified", 2 record count.
// The main window sets `statusPanes`; null means no status bar.
struct StatusPanes {
  virtual void SetPaneText(int pane, const char *text) = 0;

 protected:
  ~StatusPanes() = default;
};
extern StatusPanes *statusPanes;

// Writes a pane through statusPanes (when there is one) and remembers the
// text, so what stood there can be put back after a passing word.
void SetStatusPane(int pane, const char *text);
// The text last written with SetStatusPane ("" for none).
const char *StatusPaneText(int pane);

// Set by the main window: refreshes the jokes list (VLM_REFRESH); called by
// ShowRecordCount before it writes the count.  Null: no list.
extern void (*RefreshJokeList)();
