// Module "newedit": the joke editor and the joke display.  Each dialog
// procedure dispatches one handler per message; the numbering, stepping and
// drawing rules are in jokedraw, the writes to the table in jokestore.
#include "dialogs/newedit.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/appstate.h"
#include "common/common.h"
#include "common/settings.h"
#include "common/win.h"
#include "jokedb/busy.h"
#include "jokedb/dbstate.h"
#include "jokedb/jokequery.h"
#include "jokedb/tabletext.h"
#include "jokedb/typenames.h"
#include "jokedb/workingcopy.h"
#include "dialogs/jokedraw.h"
#include "jokedb/jokestore.h"
#include "dialogs/random.h"
#include "output/exchange.h"
#include "output/outfile.h"
#include "output/printer.h"
#include "output/spelling.h"
#include "resources/newedit_res.h"
#include "resources/qwdesk_res.h"

int16_t newJokeFlag = 0;
// The joke in the editor holds characters the program cannot show: it is
// shown read-only, and Save is refused.
bool editorReadOnly = false;
// The read-only joke's fields as the table stores them, for Export.
static std::string editorStored[3];
int32_t shownJoke = -1;

namespace {

constexpr const char *kModule = "newedit";
constexpr int kMinDisplayWidth = 512;
constexpr int kMinDisplayHeight = 300;

DLGPROC NewEditDlgProcPtr = nullptr;
DLGPROC RndDlgProcPtr = nullptr;

// What the editor showed when it opened, to tell whether the user changed
// anything (asked before the dialog is closed from outside).
struct EditorSnapshot {
  std::string type, title, text, memo;
};
EditorSnapshot editorOpened;
// The number of the joke the editor holds (the one a new joke is given), which
// Save and Delete act on; the number label only shows it.
int32_t editorNumber = 0;

EditorSnapshot EditorContents(HWND dlg) {
  return {ItemText(dlg, IDC_JOKE_TYPE), ItemText(dlg, IDC_JOKE_TITLE), ItemText(dlg, IDC_JOKE_TEXT),
          ItemText(dlg, IDC_JOKE_MEMO)};
}

bool SameContents(const EditorSnapshot &a, const EditorSnapshot &b) {
  return a.type == b.type && a.title == b.title && a.text == b.text && a.memo == b.memo;
}

void ClearSlot(HWND dlg) {
  if (hJokeDlg == dlg) {
    hJokeDlg = nullptr;
    jokeDlgKind = JokeDlgKind::None;
  }
}

void CloseDialog(HWND dlg) {
  DestroyWindow(dlg);
  ClearSlot(dlg);
}

bool JokeExistsInWorkingTable(int32_t number) {
  return WorkingTable && GetJokeByNum(WorkingTable, number);
}

// Edit menu commands shared by both dialogs, always on the focus window.
bool OnEditCommand(int id) {
  HWND focus = GetFocus();
  switch (id) {
    case CMD_CUT:
      if (focus) SendMessageA(focus, WM_CUT, 0, 0);
      return true;
    case CMD_COPY:
      if (focus) SendMessageA(focus, WM_COPY, 0, 0);
      return true;
    case CMD_PASTE:
      if (focus) SendMessageA(focus, WM_PASTE, 0, 0);
      return true;
    case CMD_SELECT_ALL:
      if (focus) SendMessageA(focus, EM_SETSEL, 0, MAKELONG(0, 0xFFFF));
      return true;
    default: return false;
  }
}

// True when the focus window has a selection (an edit control's start and
// end differ; any other window answers 0).
bool FocusHasSelection() {
  HWND focus = GetFocus();
  if (!focus) return false;
  DWORD start = 0, end = 0;
  SendMessageA(focus, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return start != end;
}

// The commands both joke dialogs hand to output/: the joke text written to
// a file or printed.  `textId` is the dialog's joke text control.
bool OnOutputCommand(HWND dlg, int id, int textId) {
  switch (id) {
    case CMD_OUTPUT_TO_FILE: OutputToFile(dlg, ItemText(dlg, textId).c_str()); return true;
    case CMD_PRINT: PrintText(dlg, ItemText(dlg, textId).c_str()); return true;
    default: return false;
  }
}

// ---- Joke editor -------------------------------------------------------------

void FillTypeList(HWND dlg) {
  HWND combo = GetDlgItem(dlg, IDC_JOKE_TYPE);
  // Emptying the list empties the edit field too: what it holds is put back.
  std::string typed = ItemText(dlg, IDC_JOKE_TYPE);
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  SetWindowTextA(combo, typed.c_str());
  for (int i = 0; i < nTypes; ++i) {
    const char *name = TypeNameTable[i];
    if (!name || lstrcmpA(name, "Reserved") == 0) continue;
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  }
}

INT_PTR OnEditorInit(HWND dlg, LPARAM lParam) {
  Trace("Initializing Joke Dialog");
  int32_t number = 0;
  char digits[16];
  if (!JokeDlgParamNumber(lParam, &number)) {
    newJokeFlag = 1;
    editorReadOnly = false;
    int32_t n = NextFreeJokeNumber(TableRecordCount(WorkingTable), JokeExistsInWorkingTable);
    Trace("Inserting joke #%ld", static_cast<long>(n));
    editorNumber = n;
    std::snprintf(digits, sizeof digits, "%ld", static_cast<long>(n));
    SetDlgItemTextA(dlg, IDC_JOKE_NUMBER, digits);
  } else {
    newJokeFlag = 0;
    Trace("Looking for joke #%d", static_cast<int>(number));
    SetWindowTextA(dlg, LoadText(IDS_UPDATING_JOKE));
    if (!GetJokeByNum(WorkingTable, number)) {
      // A number another program stored beyond 32 bits reads as the
      // nearest 32-bit one, which no joke has.
      ErrorBox(LoadText(IDS_JOKE_NOT_FOUND));
      CloseDialog(dlg);
      return 1;
    }
    editorNumber = FieldLong(Jokes.numb);
    std::snprintf(digits, sizeof digits, "%ld", static_cast<long>(editorNumber));
    SetDlgItemTextA(dlg, IDC_JOKE_NUMBER, digits);
    SetDlgItemTextA(dlg, IDC_JOKE_TYPE, TypeName(FieldInt(Jokes.type)));
    const std::string title = TrimTrailingBlanks(FieldString(Jokes.titl));
    const std::string text = MemoString(Jokes.text), memo = MemoString(Jokes.memo);
    SetDlgItemTextA(dlg, IDC_JOKE_TITLE, WorkingText.Shown(title).c_str());
    SetDlgItemTextA(dlg, IDC_JOKE_TEXT, WorkingText.Shown(text).c_str());
    SetDlgItemTextA(dlg, IDC_JOKE_MEMO, WorkingText.Shown(memo).c_str());
    ShowWindow(GetDlgItem(dlg, IDC_DELETE_JOKE), SW_SHOW);
    editorReadOnly =
        !WorkingText.ShowsWhole(title) || !WorkingText.ShowsWhole(text) || !WorkingText.ShowsWhole(memo);
    if (editorReadOnly) {
      editorStored[0] = title;
      editorStored[1] = text;
      editorStored[2] = memo;
    }
  }
  if (editorReadOnly) {
    // Characters shown as "?" would be stored as "?": the fields and the
    // type stay as they are, Save is off (Delete and the output commands
    // still work), and the user is told why.
    for (int id : {IDC_JOKE_TITLE, IDC_JOKE_TEXT, IDC_JOKE_MEMO})
      SendDlgItemMessageA(dlg, id, EM_SETREADONLY, TRUE, 0);
    EnableWindow(GetDlgItem(dlg, IDC_JOKE_TYPE), FALSE);
    EnableWindow(GetDlgItem(dlg, IDOK), FALSE);
    std::string caption = LoadText(IDS_UPDATING_JOKE);
    SetWindowTextA(dlg, (caption + LoadText(IDS_READ_ONLY_CAPTION)).c_str());
    char why[512];
    std::snprintf(why, sizeof why, LoadText(IDS_JOKE_NOT_SHOWN_WHOLE), WorkingText.storedPage,
                  WorkingText.shownPage);
    ErrorBox(why);
  }
  FillTypeList(dlg);
  editorOpened = EditorContents(dlg);
  return 1;
}

INT_PTR OnEditorSave(HWND dlg) {
  if (!WorkingTable || editorReadOnly) return 1;
  // The type is checked before the table is touched, so a refused save
  // leaves no started record behind.
  std::string typeName = ItemText(dlg, IDC_JOKE_TYPE);
  int type = typeName.empty() ? -1 : FindTypeByName(typeName.c_str(), false);
  if (type < 0) {
    ErrorBoxFor(GetDlgItem(dlg, IDC_JOKE_TYPE), LoadText(IDS_ENTER_TYPE));
    return 1;
  }
  JokeEntry entry;
  entry.number = editorNumber;
  entry.type = type;
  entry.title = ItemText(dlg, IDC_JOKE_TITLE);
  entry.text = ItemText(dlg, IDC_JOKE_TEXT);
  entry.memo = ItemText(dlg, IDC_JOKE_MEMO);
  if (WorkingText.Converts()) {
    // Into the table's code page; a character it lacks is refused rather
    // than stored as "?".
    bool whole = true;
    for (std::string *s : {&entry.title, &entry.text, &entry.memo}) {
      std::string stored;
      whole = WorkingText.Stored(*s, &stored) && whole;
      *s = std::move(stored);
    }
    if (!whole) {
      char why[512];
      std::snprintf(why, sizeof why, LoadText(IDS_TEXT_NOT_IN_CODE_PAGE), WorkingText.storedPage);
      ErrorBox(why);
      return 1;
    }
  }
  Trace("Allocating %d bytes",
        static_cast<int>(std::max<size_t>(255, std::max(entry.text.size(), entry.memo.size())) + 1));
  if (entry.text.size() > kMaxJokeMemo || entry.memo.size() > kMaxJokeMemo) {
    int field = entry.text.size() > kMaxJokeMemo ? IDC_JOKE_TEXT : IDC_JOKE_MEMO;
    ErrorBoxFor(GetDlgItem(dlg, field), LoadText(IDS_JOKE_TOO_LONG));
    return 1;
  }
  // The table would cut a longer title to its field's width; the user is
  // told instead, and the editor keeps the whole title.
  if (entry.title.size() > static_cast<size_t>(FieldLength(Jokes.titl))) {
    ErrorBoxFor(GetDlgItem(dlg, IDC_JOKE_TITLE), LoadText(IDS_TITLE_TOO_LONG));
    return 1;
  }
  Trace("Entering Joke #%ld (%s)", static_cast<long>(entry.number), entry.title.c_str());

  StoreResult result;
  if (newJokeFlag) {
    Trace("Adding a new record");
    result = AppendJoke(WorkingTable, Jokes, entry);
  } else {
    result = UpdateJoke(WorkingTable, Jokes, entry.number, entry);
  }
  if (result == StoreResult::NotFound) {
    ErrorBox(LoadText(IDS_JOKE_NOT_FOUND));
    CloseDialog(dlg);
    return 1;
  }
  if (result == StoreResult::Failed) {
    if (!TellWorkingCopyFailure()) ErrorBox(LoadText(IDS_JOKE_NOT_SAVED));
    return 1;
  }
  SetSaved(0);
  CloseDialog(dlg);
  ShowRecordCount();
  return 1;
}

INT_PTR OnEditorDelete(HWND dlg) {
  if (!WorkingTable) return 1;
  // The pack rewrites the working copy and the list's order is built
  // again: with a large database that takes a while.
  BusyScope busy("Packing\x85", BusyScope::kAtOnce);
  DeleteResult result = DeleteJoke(WorkingTable, editorNumber);
  switch (result) {
    case DeleteResult::NotFound:
      ErrorBox(LoadText(IDS_JOKE_NOT_FOUND));
      CloseDialog(dlg);
      return 1;
    case DeleteResult::Failed:
      if (!TellWorkingCopyFailure()) ErrorBox(LoadText(IDS_JOKE_NOT_DELETED));
      return 1;
    case DeleteResult::MemosUnreadable: {
      char text[512];
      std::snprintf(text, sizeof text, LoadText(IDS_MEMOS_UNREADABLE),
                    static_cast<long>(TableUnreadableMemos(WorkingTable)));
      ErrorBox(text);
      return 1;
    }
    case DeleteResult::MemoNotCompacted: ErrorBox(LoadText(IDS_MEMO_NOT_COMPACTED)); break;
    case DeleteResult::Deleted: break;
  }
  SetSaved(0);
  CloseDialog(dlg);
  // The list and the count pane follow at once rather than at the main
  // window's next repaint.
  ShowRecordCount();
  return 1;
}

// The dialog manager turns Enter into Save when no button is the default,
// whatever has the focus.  The editor has no default button: Enter in the
// title or the type field (one-line fields, where it types nothing) must not
// save a joke half typed.  Enter on the Save button itself still saves.
bool EnterAwayFromSave(HWND dlg) {
  return (GetKeyState(VK_RETURN) & 0x8000) && GetFocus() != GetDlgItem(dlg, IDOK);
}

INT_PTR OnEditorCommand(HWND dlg, int id, int code) {
  switch (id) {
    case IDC_JOKE_TYPE:
      // Type names may have been added or renamed (Type Name Maintenance
      // runs from the main window while the editor is open): the list is
      // made again each time it drops down.
      if (code == CBN_DROPDOWN) FillTypeList(dlg);
      return 0;
    case IDOK: return EnterAwayFromSave(dlg) ? 1 : OnEditorSave(dlg);
    case IDCANCEL: CloseDialog(dlg); return 1;
    case IDC_DELETE_JOKE: return OnEditorDelete(dlg);
    case CMD_PRINT_SETUP:
      // Print Setup is the main window's; the choice is the program's.
      if (hMainWnd) SendMessageA(hMainWnd, WM_COMMAND, CMD_PRINT_SETUP, 0);
      return 1;
    case CMD_EXPORT: {
      // What the editor shows, typed changes included, goes to the other
      // database; the working copy is not touched.  A read-only joke shows
      // "?" for some characters: its stored text goes instead, so the copy
      // gets the characters themselves (or is refused).
      const std::string type = ItemText(dlg, IDC_JOKE_TYPE), title = ItemText(dlg, IDC_JOKE_TITLE),
                        text = ItemText(dlg, IDC_JOKE_TEXT), memo = ItemText(dlg, IDC_JOKE_MEMO);
      if (editorReadOnly)
        ExportJoke(dlg, ExportedJoke{type.c_str(), editorStored[0].c_str(), editorStored[1].c_str(),
                                     editorStored[2].c_str(), true});
      else
        ExportJoke(dlg, ExportedJoke{type.c_str(), title.c_str(), text.c_str(), memo.c_str()});
      return 1;
    }
    case CMD_CHECK_SPELLING: CheckSpelling(dlg); return 1;
    case CMD_SPELLING_SETUP: SetupSpelling(); return 1;
    default:
      if (OnOutputCommand(dlg, id, IDC_JOKE_TEXT)) return 1;
      return OnEditCommand(id) ? 1 : 0;
  }
}

INT_PTR OnEditorInitMenu(HMENU menu) {
  UINT state = FocusHasSelection() ? MF_ENABLED : MF_GRAYED;
  EnableMenuItem(menu, CMD_COPY, MF_BYCOMMAND | state);
  EnableMenuItem(menu, CMD_CUT, MF_BYCOMMAND | state);
  return 1;
}

// The dialog manager looks for the default button when Enter is pressed;
// the editor has none, and Enter types a line break where the caret is.
INT_PTR OnEditorGetDefId(HWND dlg) {
  if (!(GetKeyState(VK_RETURN) & 0x8000)) return 0;
  if (HWND focus = GetFocus()) SendMessageA(focus, WM_CHAR, 10, 0);
  SetWindowLongPtrA(dlg, DWLP_MSGRESULT, 0);
  return 1;
}

// ---- Joke display --------------------------------------------------------------

int32_t HighestJokeBelow(int32_t limit) {
  if (!WorkingTable) return 0;
  QueryHandle *q = QueryCreate(WorkingTable);
  if (!q) return 0;
  char filter[64];
  std::snprintf(filter, sizeof filter, "NUMB < %ld .AND. NUMB >= 1", static_cast<long>(limit));
  int32_t best = 0;
  if (QuerySetFilter(q, filter) == 0) {
    int32_t rows = QueryCount(q);
    for (int32_t row = 0; row < rows; ++row) {
      if (QueryGoRow(q, row) != 0) break;
      int32_t n = FieldLong(Jokes.numb);
      if (n > best && n < limit) best = n;
    }
  }
  QueryRelease(q);
  QueryFree(q, 0);
  return best;
}

// Positions the working table on a joke drawn among all live records, each
// equally likely; false when there is none.  shownJoke := its number.
bool PickRandomJoke() {
  QueryHandle *q = QueryCreate(WorkingTable);
  if (!q) return false;
  bool found = false;
  int32_t count = QueryCount(q);
  if (count > 0) {
    int32_t row = DrawJokePosition(count, NextRandom);
    if (QueryGoRow(q, row) == 0) {
      shownJoke = FieldLong(Jokes.numb);
      Trace("Looking for joke #%d", static_cast<int>(shownJoke));
      found = true;
    }
  }
  QueryRelease(q);
  QueryFree(q, 0);
  return found;
}

// The display's joke text is read, not edited: it never answers the dialog
// manager that it wants its whole text selected when it gets the focus
// (on opening, on Tab, on coming back to the window).
WNDPROC jokeTextEditProc = nullptr;

LRESULT CALLBACK JokeTextProc(HWND edit, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT result = CallWindowProcA(jokeTextEditProc, edit, msg, wParam, lParam);
  if (msg == WM_GETDLGCODE) result &= ~static_cast<LRESULT>(DLGC_HASSETSEL);
  return result;
}

void KeepJokeTextUnselected(HWND dlg) {
  HWND edit = GetDlgItem(dlg, IDC_DISPLAY_TEXT);
  if (!edit || reinterpret_cast<WNDPROC>(GetWindowLongPtrA(edit, GWLP_WNDPROC)) == JokeTextProc) return;
  jokeTextEditProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(JokeTextProc)));
}

// A new joke text, shown from its start with the caret there and nothing
// selected.
void ShowJokeText(HWND dlg, const char *text) {
  HWND edit = GetDlgItem(dlg, IDC_DISPLAY_TEXT);
  SetWindowTextA(edit, text);
  SendMessageA(edit, EM_SETSEL, 0, 0);
  SendMessageA(edit, EM_SCROLLCARET, 0, 0);
}

void ShowCurrentJoke(HWND dlg) {
  char head[32];
  std::snprintf(head, sizeof head, "Joke #%d: ", static_cast<int>(shownJoke));
  // The title without the blanks that pad it to the field's width: a
  // static control would wrap the line on them and push the title's end
  // out of sight.
  std::string title = head;
  title += WorkingText.Shown(TrimTrailingBlanks(FieldString(Jokes.titl)));
  SetDlgItemTextA(dlg, IDC_DISPLAY_TITLE, title.c_str());
  ShowJokeText(dlg, WorkingText.Shown(MemoString(Jokes.text)).c_str());
}

// The joke text takes the focus, but only while the display is the active
// window: taking it otherwise would pull the display in front of the
// window the user works in whenever the display repaints.
void FocusJokeText(HWND dlg) {
  if (GetActiveWindow() == dlg) SetFocus(GetDlgItem(dlg, IDC_DISPLAY_TEXT));
}

INT_PTR OnDisplayInit(HWND dlg, LPARAM lParam) {
  KeepJokeTextUnselected(dlg);
  EnableWindow(GetDlgItem(dlg, CMD_NEXT_JOKE), TRUE);
  EnableWindow(GetDlgItem(dlg, CMD_PREVIOUS_JOKE), TRUE);
  Trace("Initializing Joke Display Dialog");
  int32_t number = 0;
  if (JokeDlgParamNumber(lParam, &number)) {
    shownJoke = number;
    GetJokeByNum(WorkingTable, shownJoke);
  } else if (!WorkingTable || !PickRandomJoke()) {
    // The display closes again without being shown: the box is the main
    // window's.
    BoxOwnerScope mainWindow(hMainWnd);
    WarningBox(LoadText(IDS_NO_JOKE_TO_DISPLAY));
    CloseDialog(dlg);
    return 1;
  }
  ShowJokeText(dlg, WorkingText.Shown(MemoString(Jokes.text)).c_str());
  SetFocus(GetDlgItem(dlg, IDC_DISPLAY_TEXT));
  SetWindowPos(dlg, HWND_TOP, ReadSettingInt(Key::DispLeft), ReadSettingInt(Key::DispTop),
               ReadSettingInt(Key::DispWidth), ReadSettingInt(Key::DispHeight), SWP_FRAMECHANGED);
  ShowCurrentJoke(dlg);
  return 1;
}

INT_PTR OnDisplayStep(HWND dlg, bool forward) {
  if (!WorkingTable) return 1;
  EnableWindow(GetDlgItem(dlg, forward ? CMD_PREVIOUS_JOKE : CMD_NEXT_JOKE), TRUE);
  int32_t found = 0;
  bool ok = forward ? FindNextJoke(shownJoke, JokeExistsInWorkingTable, &found)
                    : FindPreviousJoke(shownJoke, JokeExistsInWorkingTable, HighestJokeBelow, &found);
  if (ok && GetJokeByNum(WorkingTable, found)) {
    shownJoke = found;
    ShowCurrentJoke(dlg);
  } else {
    HWND button = GetDlgItem(dlg, forward ? CMD_NEXT_JOKE : CMD_PREVIOUS_JOKE);
    // A disabled button cannot keep the focus; the joke text takes it.
    if (GetFocus() == button) SetFocus(GetDlgItem(dlg, IDC_DISPLAY_TEXT));
    EnableWindow(button, FALSE);
  }
  return 1;
}

void CloseDisplay(HWND dlg) {
  if (WorkingTable) TableFlush(WorkingTable);
  shownJoke = -1;
  CloseDialog(dlg);
}

INT_PTR OnDisplayCommand(HWND dlg, int id) {
  switch (id) {
    case IDCANCEL: CloseDisplay(dlg); return 1;
    case CMD_TELL_JOKE:
      shownJoke = -1;
      SendMessageA(dlg, WM_INITDIALOG, 0, 0);
      return 1;
    case CMD_PREVIOUS_JOKE: return OnDisplayStep(dlg, false);
    case CMD_NEXT_JOKE: return OnDisplayStep(dlg, true);
    case CMD_PRINT_SETUP:
      if (hMainWnd) SendMessageA(hMainWnd, WM_COMMAND, CMD_PRINT_SETUP, 0);
      return 1;
    case CMD_COPY:
    case CMD_SELECT_ALL: return OnEditCommand(id) ? 1 : 0;
    default: return OnOutputCommand(dlg, id, IDC_DISPLAY_TEXT) ? 1 : 0;
  }
}

INT_PTR OnDisplayInitMenu(HWND dlg, HMENU menu) {
  EnableMenuItem(menu, CMD_COPY, MF_BYCOMMAND | (FocusHasSelection() ? MF_ENABLED : MF_GRAYED));
  FocusJokeText(dlg);
  return 0;
}

INT_PTR OnDisplayPositionChanging(WINDOWPOS *pos) {
  if (pos->cx < kMinDisplayWidth) pos->cx = kMinDisplayWidth;
  if (pos->cy < kMinDisplayHeight) pos->cy = kMinDisplayHeight;
  return 0;
}

INT_PTR OnDisplayPositionChanged(HWND dlg) {
  RECT client;
  GetClientRect(dlg, &client);
  const int w = client.right - client.left;
  const int h = client.bottom - client.top;
  struct Place {
    int id, x, y, width, height;
  };
  const Place places[] = {
      {IDC_DISPLAY_TITLE, 5, 5, w - 10, 20}, {IDC_DISPLAY_TEXT, 5, 28, w - 10, h - 78},
      {IDCANCEL, 5, h - 45, 120, 40},        {CMD_PREVIOUS_JOKE, 130, h - 45, 120, 40},
      {CMD_TELL_JOKE, 255, h - 45, 120, 40}, {CMD_NEXT_JOKE, 380, h - 45, 120, 40},
  };
  for (const Place &p : places) MoveWindow(GetDlgItem(dlg, p.id), p.x, p.y, p.width, p.height, TRUE);
  RECT outer;
  GetWindowRect(dlg, &outer);
  WriteSettingInt(Key::DispTop, outer.top);
  WriteSettingInt(Key::DispLeft, outer.left);
  WriteSettingInt(Key::DispHeight, outer.bottom - outer.top);
  WriteSettingInt(Key::DispWidth, outer.right - outer.left);
  return 0;
}

HWND CreateJokeDialog(const char *tmpl, HWND owner, DLGPROC proc, const JokeDlgParam *joke) {
  return CreateDialogParamA(Instance(), tmpl, owner, proc, static_cast<LPARAM>(JokeDlgLParam(joke)));
}

}  // namespace

// ---- Dialog procedures ---------------------------------------------------------

INT_PTR CALLBACK JOKEDLGPROC(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  BoxOwnerScope boxes(dlg);
  switch (msg) {
    case WM_INITDIALOG: return OnEditorInit(dlg, lParam);
    case WM_COMMAND: return OnEditorCommand(dlg, LOWORD(wParam), HIWORD(wParam));
    case WM_INITMENU: return OnEditorInitMenu(reinterpret_cast<HMENU>(wParam));
    case DM_GETDEFID: return OnEditorGetDefId(dlg);
    case WM_DESTROY: ClearSlot(dlg); return 0;
    default: return 0;
  }
}

INT_PTR CALLBACK RNDDLGPROC(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  BoxOwnerScope boxes(dlg);
  switch (msg) {
    case WM_INITDIALOG: return OnDisplayInit(dlg, lParam);
    case WM_COMMAND: return OnDisplayCommand(dlg, LOWORD(wParam));
    case WM_INITMENU: return OnDisplayInitMenu(dlg, reinterpret_cast<HMENU>(wParam));
    case WM_PAINT: FocusJokeText(dlg); return 0;
    case WM_WINDOWPOSCHANGING: return OnDisplayPositionChanging(reinterpret_cast<WINDOWPOS *>(lParam));
    case WM_WINDOWPOSCHANGED: return OnDisplayPositionChanged(dlg);
    case WM_DESTROY: ClearSlot(dlg); return 0;
    default: return 0;
  }
}

// ---- Entries -------------------------------------------------------------------

HWND OpenJokeEditor(HWND owner, const JokeDlgParam *joke) {
  if (!NewEditDlgProcPtr) NewEditDlgProcPtr = JOKEDLGPROC;
  QW_ASSERT(NewEditDlgProcPtr != NULL, kModule);
  if (!WorkingTable || !NewEditDlgProcPtr) return nullptr;
  return CreateJokeDialog("JOKE_DLG", owner, NewEditDlgProcPtr, joke);
}

HWND OpenJokeDisplay(HWND owner, const JokeDlgParam *joke) {
  if (!RndDlgProcPtr) RndDlgProcPtr = RNDDLGPROC;
  QW_ASSERT(RndDlgProcPtr != NULL, kModule);
  if (!WorkingTable || !RndDlgProcPtr) return nullptr;
  HWND dlg = CreateJokeDialog("JokeDisp", owner, RndDlgProcPtr, joke);
  return dlg && IsWindow(dlg) ? dlg : nullptr;
}

bool CloseJokeDialog(bool askFirst) {
  if (!hJokeDlg || !IsWindow(hJokeDlg)) {
    hJokeDlg = nullptr;
    jokeDlgKind = JokeDlgKind::None;
    return true;
  }
  HWND dlg = hJokeDlg;
  if (jokeDlgKind == JokeDlgKind::Display) {
    CloseDisplay(dlg);
    return true;
  }
  if (askFirst && !SameContents(EditorContents(dlg), editorOpened) &&
      WarningBox(LoadText(IDS_LOSE_JOKE_CHANGES)) != IDOK)
    return false;
  CloseDialog(dlg);
  return true;
}
