#include "app/mainstate.h"

#include <cstring>

#include "app/dialog_entries.h"
#include "app/rows.h"
#include "common/paths.h"
#include "controls/statusbar.h"
#include "jokedb/dbstate.h"
#include "jokedb/jokequery.h"
#include "rollx/dlgrollx.h"

namespace {

MainWindow *state = nullptr;

// Distance from the list's left edge to its rows' text area (the control's
// frame and the row window's border): tab stops count from there.
int RowsInset(HWND hwnd) {
  if (!state->list) return 0;
  HWND rows = GetWindow(state->list, GW_CHILD);
  POINT origin = {0, 0};
  MapWindowPoints(rows ? rows : state->list, hwnd, &origin, 1);
  RECT list;
  GetWindowRect(state->list, &list);
  MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT *>(&list), 2);
  return origin.x - list.left;
}

MainLayout CurrentLayout(HWND hwnd, int clientWidth, int clientHeight) {
  return ComputeMainLayout(clientWidth, clientHeight, StatusBarHeight(hwnd), state->glyphs.avg, state->tabs,
                           RowsInset(hwnd));
}

}  // namespace

void PlaceHeaders(HWND hwnd, int clientWidth, int clientHeight) {
  MainLayout layout = CurrentLayout(hwnd, clientWidth, clientHeight);
  for (int i = 0; i < 3; ++i) {
    const LayoutRect &b = layout.header[i];
    if (state->header[i])
      SetWindowPos(state->header[i], nullptr, b.x, b.y, b.width, b.height, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void SendTabStops() {
  // Handed through to LB_SETTABSTOPS, which on Win32 takes an array of int
  // and copies it.
  INT tabs[3] = {state->tabs.units[0], state->tabs.units[1], state->tabs.units[2]};
  SendMessageA(state->list, VLM_SETTABS, 3, reinterpret_cast<LPARAM>(tabs));
}

MainWindow *MainState() {
  return state;
}

void SetMainState(MainWindow *s) {
  state = s;
}

void FitNumberColumn() {
  if (!state || !state->list) return;
  const void *table = WorkingTable;
  int32_t count = WorkingTable ? TableRecordCount(WorkingTable) : 0;
  // The range is the whole table's, so a new query (a search, a sort) does
  // not need another pass; a change of the records does.
  const uint64_t changes = WorkingTable ? TableChangeCount(WorkingTable) : 0;
  if (table == state->fittedTable && count == state->fittedCount && changes == state->fittedChanges) return;
  state->fittedTable = table;
  state->fittedCount = count;
  state->fittedChanges = changes;

  int32_t lowest = 0, highest = 0;
  int units = kMinNumberUnits;
  if (JokeNumberRange(&lowest, &highest)) units = NumberColumnUnits(lowest, highest, state->glyphs);
  if (units == state->tabs.units[0]) return;
  state->tabs = TabStopsFor(units);
  SendTabStops();
  // Rows on show were drawn with the old stops.
  RedrawWindow(state->list, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  RECT client;
  GetClientRect(state->wnd, &client);
  PlaceHeaders(state->wnd, client.right - client.left, client.bottom - client.top);
}

void OpenJokeDialog(HWND owner, JokeDlgKind kind, const JokeDlgParam *joke) {
  HWND dlg = kind == JokeDlgKind::Editor ? OpenJokeEditor(owner, joke) : OpenJokeDisplay(owner, joke);
  // A dialog that closes itself during its initialisation (the display of an
  // empty database) leaves no window behind.
  if (dlg && IsWindow(dlg)) {
    hJokeDlg = dlg;
    jokeDlgKind = kind;
  }
}

bool ProgramFolderFile(const char *fileName, char *out) {
  char exe[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, exe, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return false;
  size_t folder = paths::NameStart(exe);
  size_t name = std::strlen(fileName);
  if (folder + name + 1 > MAX_PATH) return false;
  std::memcpy(out, exe, folder);
  std::memcpy(out + folder, fileName, name + 1);
  return true;
}
