#include "app/mainwnd.h"

#include <commdlg.h>

#include <cstring>
#include <ctime>
#include <string>

#include "app/commands.h"
#include "common/common.h"
#include "common/paths.h"
#include "app/dialog_entries.h"
#include "app/firstrun.h"
#include "app/layout.h"
#include "common/prompts.h"
#include "dialogs/random.h"
#include "app/rows.h"
#include "common/settings.h"
#include "app/shellrules.h"
#include "controls/statusbar.h"
#include "jokedb/ansipage.h"
#include "jokedb/dbstate.h"
#include "jokedb/jokequery.h"
#include "jokedb/typenames.h"
#include "jokedb/workingcopy.h"
#include "resources/qwdesk_res.h"
#include "resources/strings.h"
#include "rollx/dlgrollx.h"

namespace {

constexpr const char *kListLibrary = "rollx.dll";
constexpr const char *kWidestCount = "1000000 of 1000000 recs";
constexpr const char *kHeaderTexts[3] = {"&Num", "T&ype", "&Title"};
constexpr DWORD kListStyles =
    VLBS_NOTIFY | VLBS_USETABSTOPS | VLBS_NOINTEGRALHEIGHT | VLBS_WANTKEYBOARDINPUT | VLBS_SUNKEN;  // 0x4581

// The status panes of the main window's bar, for the database modules.
struct MainStatusPanes : StatusPanes {
  HWND wnd = nullptr;
  // Painted at once: a word such as "Searching…" is written while the
  // program is busy and no paint message would be handled.
  void SetPaneText(int pane, const char *text) override {
    StatusBarSetPaneText(wnd, text, pane);
    if (HWND bar = StatusBarFind(wnd)) UpdateWindow(bar);
  }
};
MainStatusPanes mainPanes;

void RefreshList() {
  if (!MainState() || !MainState()->list) return;
  FitNumberColumn();
  SendMessageA(MainState()->list, VLM_REFRESH, 0, 0);
}

void PressSortButton(int sort) {
  int pressed = HeaderIndexOfSort(sort);
  if (pressed >= 0 && MainState()->header[pressed])
    SendMessageA(MainState()->header[pressed], BM_SETSTATE, 1, 0);
}

// ---- The list's font and columns --------------------------------------------

// The system's message font, the one current programs use for their
// controls; the GUI font when the system does not tell it.
HFONT CreateListFont() {
  NONCLIENTMETRICSA ncm;
  std::memset(&ncm, 0, sizeof ncm);
  ncm.cbSize = sizeof ncm;
  if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0)) {
    if (HFONT font = CreateFontIndirectA(&ncm.lfMessageFont)) return font;
  }
  LOGFONTA lf;
  std::memset(&lf, 0, sizeof lf);
  GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
  return CreateFontIndirectA(&lf);
}

// The widths the column arithmetic needs, measured in the font.
NumberGlyphs MeasureGlyphs(HWND hwnd, HFONT font) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  NumberGlyphs g = {0, 0, 0};
  HDC dc = GetDC(hwnd);
  if (!dc) return g;
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  SIZE size;
  if (GetTextExtentPoint32A(dc, kAlphabet, 52, &size)) g.avg = AverageCharWidth(size.cx);
  for (char digit = '0'; digit <= '9'; ++digit)
    if (GetTextExtentPoint32A(dc, &digit, 1, &size) && size.cx > g.digit) g.digit = size.cx;
  if (GetTextExtentPoint32A(dc, "-", 1, &size)) g.minus = size.cx;
  if (old) SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return g;
}

// ---- Header buttons -----------------------------------------------------------

WNDPROC buttonProc = nullptr;

// The header buttons as the user handles them: the button of the sort
// column stays shown pressed also while the mouse drags off it or lets go
// outside it (the button itself would show it released), and a button let
// go gives the keyboard back to the list, so the list's keys work at once
// after a click and no button keeps a focus rectangle.
LRESULT CALLBACK HEADERBUTTONPROC(HWND button, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT result = CallWindowProcA(buttonProc, button, msg, wParam, lParam);
  if (!MainState()) return result;
  switch (msg) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED: {
      int pressed = HeaderIndexOfSort(SortCmd);
      if (pressed >= 0 && MainState()->header[pressed] == button &&
          !(SendMessageA(button, BM_GETSTATE, 0, 0) & BST_PUSHED))
        SendMessageA(button, BM_SETSTATE, 1, 0);
      if (msg == WM_LBUTTONUP && MainState()->list && GetFocus() == button) SetFocus(MainState()->list);
      break;
    }
    default: break;
  }
  return result;
}

void StorePlacement(HWND hwnd) {
  RECT r;
  GetWindowRect(hwnd, &r);
  WriteSettingInt(Key::AppTop, r.top);
  WriteSettingInt(Key::AppLeft, r.left);
  WriteSettingInt(Key::AppHeight, r.bottom - r.top);
  WriteSettingInt(Key::AppWidth, r.right - r.left);
}

// Loads the list library from the program's own folder, never from the
// current folder or the search path, so a planted rollx.dll is not run.
HMODULE LoadListLibrary() {
  char path[MAX_PATH];
  if (!ProgramFolderFile(kListLibrary, path)) return nullptr;
  return LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

void FetchDefaultPrinter(HWND hwnd) {
  PRINTDLGA pd;
  std::memset(&pd, 0, sizeof pd);
  pd.lStructSize = sizeof pd;
  pd.hwndOwner = hwnd;
  pd.Flags = PD_RETURNDEFAULT;
  if (PromptPrintDlg(&pd)) {
    PrinterSetup.devMode = pd.hDevMode;
    PrinterSetup.devNames = pd.hDevNames;
  }
}

// ---- Creation -------------------------------------------------------------

LRESULT OnCreate(HWND hwnd) {
  SetMainState(new MainWindow());
  MainState()->wnd = hwnd;
  hMainWnd = hwnd;
  hJokeDlg = nullptr;
  jokeDlgKind = JokeDlgKind::None;
  TimerHits = 0;
  ResetRowPosition();

  LoadTypeNames();
  RemoveOldWorkingCopies();

  MainState()->listLibrary = LoadListLibrary();
  if (!MainState()->listLibrary) {
    ErrorBox(LoadText(IDS_CANT_LOAD_ROLLX));
    PostQuitMessage(0);
  }

  SeedRandomGenerator(static_cast<uint32_t>(std::time(nullptr)));

  EngineStart(&CodeBase);
  CodeBase.hWnd = hwnd;
  CodeBase.hInst = hInst;
  CodeBase.safety = 0;      // New Database has asked before overwriting
  CodeBase.accessMode = 0;  // read and write
  CodeBase.readOnly = 0;
  CodeBase.errorBoxes = 0;  // the program shows its own messages
  // New databases keep their text in the code page the program shows.
  CodeBase.languageDriver = AnsiLanguageDriver();
  EngineStartFinish(&CodeBase);

  SetWindowPos(hwnd, nullptr, ReadSettingInt(Key::AppLeft), ReadSettingInt(Key::AppTop),
               ReadSettingInt(Key::AppWidth), ReadSettingInt(Key::AppHeight),
               SWP_NOZORDER | SWP_FRAMECHANGED);

  SortCmd = ReadSettingInt(Key::Sort);
  FetchDefaultPrinter(hwnd);
  return 0;
}

// ---- First paint: the children and the default database --------------------

void CreateStatusBar(HWND hwnd) {
  if (!StatusBarCreate(hInst, hwnd, nullptr)) return;
  StatusBarAddPane(hwnd, nullptr, 300, -1);
  StatusBarAddPane(hwnd, nullptr, 60, -1);
  StatusBarSetPaneAlign(hwnd, 1, STATUSBAR_ALIGNCENTER);
  // The count pane is made as wide as the widest count it is to show, a
  // million of a million, in the bar's own font, and then emptied.
  StatusBarAddPane(hwnd, kWidestCount, -1, -1);
  StatusBarSetPaneText(hwnd, nullptr, 2);
  StatusBarSetPaneAlign(hwnd, 2, STATUSBAR_ALIGNCENTER);
  mainPanes.wnd = hwnd;
  statusPanes = &mainPanes;
}

void CreateChildren(HWND hwnd) {
  RECT client;
  GetClientRect(hwnd, &client);
  int width = client.right - client.left;
  int height = client.bottom - client.top;
  // The list and the header buttons share one font, so the columns and the
  // buttons are measured alike; the status bar keeps its own.
  MainState()->font = CreateListFont();
  MainState()->glyphs = MeasureGlyphs(hwnd, MainState()->font);
  MainState()->tabs = TabStopsFor(kMinNumberUnits);

  const LayoutRect l = ListRect(width, height, StatusBarHeight(hwnd));
  MainState()->list = CreateWindowExA(
      0, ROLLX_CLASSNAME, "Jokes List", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | kListStyles, l.x,
      l.y, l.width, l.height, hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(ID_JOKES_LIST)), hInst,
      nullptr);
  if (MainState()->list) {
    RefreshJokeList = RefreshList;
    // Before the first rows: the row height and the tab stops' pixels come
    // from the font.
    SendMessageA(MainState()->list, WM_SETFONT, reinterpret_cast<WPARAM>(MainState()->font), FALSE);
    SendMessageA(MainState()->list, VLM_START, 0, 0);
    SendTabStops();
  }

  for (int i = 0; i < 3; ++i) {
    MainState()->header[i] = CreateWindowExA(
        0, "BUTTON", kHeaderTexts[i], WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0, 0, hwnd,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(CMD_SORT_NUMBER + i)), hInst, nullptr);
    if (!MainState()->header[i]) continue;
    SendMessageA(MainState()->header[i], WM_SETFONT, reinterpret_cast<WPARAM>(MainState()->font), FALSE);
    WNDPROC previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
        MainState()->header[i], GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(HEADERBUTTONPROC)));
    if (!buttonProc) buttonProc = previous;
  }
  PlaceHeaders(hwnd, width, height);
  PressSortButton(ReadSettingInt(Key::Sort));
}

void FirstPaintSetUp(HWND hwnd) {
  MainState()->setUp = true;
  CreateStatusBar(hwnd);
  CreateChildren(hwnd);
  SetSaved(1);
  std::string defaultDb = ReadSetting(Key::OptDefDB);
  // A missing file is named here; the open's own message would not say which.
  if (!defaultDb.empty() && DefaultDatabaseIsThere(defaultDb)) OpenDatabase(defaultDb.c_str());
}

LRESULT OnPaint(HWND hwnd) {
  // The first paint is the one that finds the children not made yet.
  if (!MainState()->setUp) FirstPaintSetUp(hwnd);
  PAINTSTRUCT ps;
  BeginPaint(hwnd, &ps);
  // Every paint refreshes the list; with a table open ShowRecordCount does
  // that refresh itself before it recounts, so the list is refilled once.
  if (WorkingTable)
    ShowRecordCount();
  else
    RefreshList();
  EndPaint(hwnd, &ps);
  return 0;
}

// ---- Geometry, background, keys --------------------------------------------

LRESULT OnSize(HWND hwnd, WPARAM sizeType, int width, int height) {
  if (sizeType == SIZE_MINIMIZED) return 0;
  if (MainState()->list) {
    LayoutRect l = ListRect(width, height, StatusBarHeight(hwnd));
    SetWindowPos(MainState()->list, nullptr, l.x, l.y, l.width, l.height, SWP_NOZORDER);
  }
  if (MainState()->header[2]) {
    // Only the title button's width follows the window; the other two keep
    // the places the columns give them.
    PlaceHeaders(hwnd, width, height);
    PressSortButton(ReadSettingInt(Key::Sort));
  }
  StorePlacement(hwnd);
  return 0;
}

LRESULT OnMove(HWND hwnd) {
  if (!IsIconic(hwnd)) StorePlacement(hwnd);
  return 0;
}

LRESULT OnEraseBackground(HWND hwnd, HDC dc) {
  RECT r;
  GetClientRect(hwnd, &r);
  int sb = StatusBarHeight(hwnd);
  HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  HGDIOBJ old = SelectObject(dc, brush);
  PatBlt(dc, r.left, r.top, r.right - r.left, (r.bottom - r.top) - sb, PATCOPY);
  SelectObject(dc, old);
  DeleteObject(brush);
  return 0;
}

bool OnKeyDown(WPARAM key) {
  int code;
  switch (key) {
    case VK_PRIOR: code = SB_PAGEUP; break;
    case VK_NEXT: code = SB_PAGEDOWN; break;
    case VK_END: code = SB_BOTTOM; break;
    case VK_HOME: code = SB_TOP; break;
    case VK_UP: code = SB_LINEUP; break;
    case VK_DOWN: code = SB_LINEDOWN; break;
    default: return false;
  }
  if (MainState()->list) SendMessageA(MainState()->list, WM_VSCROLL, MAKEWPARAM(code, 0), 0);
  return true;
}

// A key in the list (forwarded by the control as WM_VKEYTOITEM).  With a
// selected row the control moves the selection itself.  Without one it
// would ignore the line and page keys, and a list whose selection a sort or
// a search has just cleared would not move at all: those keys then scroll
// the list as they do when they reach the main window.  Enter does what a
// double-click does.
LRESULT OnListKey(WPARAM wParam, HWND from) {
  if (!MainState()->list || from != MainState()->list) return -1;
  if (LOWORD(wParam) == VK_RETURN) {
    SendMessageA(MainState()->wnd, WM_COMMAND, MAKEWPARAM(ID_JOKES_LIST, LBN_DBLCLK),
                 reinterpret_cast<LPARAM>(from));
    return -2;
  }
  switch (LOWORD(wParam)) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_UP:
    case VK_DOWN: break;
    default: return -1;
  }
  if (static_cast<LONG>(SendMessageA(MainState()->list, VLM_GETSELECTION, 0, 0)) != -1) return -1;
  OnKeyDown(LOWORD(wParam));
  return -2;
}

// ---- Menu states, closing, timer, destruction --------------------------------

LRESULT OnInitMenu(HWND hwnd, HMENU menu) {
  if (menu != GetMenu(hwnd)) return 0;
  const UINT needTable[] = {CMD_SAVE_DATABASE, CMD_SAVE_AS, CMD_SEARCH,
                            CMD_TELL_JOKE,     CMD_APPEND,  CMD_PRINT_JOKES};
  bool open = WorkingTable != nullptr;
  bool dialogOpen = hJokeDlg != nullptr;
  UINT jokeItems = (open && !dialogOpen) ? MF_ENABLED : MF_GRAYED;
  EnableMenuItem(menu, CMD_NEW_JOKE, MF_BYCOMMAND | jokeItems);
  EnableMenuItem(menu, CMD_EDIT_JOKE, MF_BYCOMMAND | jokeItems);
  for (UINT id : needTable) EnableMenuItem(menu, id, MF_BYCOMMAND | (open ? MF_ENABLED : MF_GRAYED));
  EnableMenuItem(menu, CMD_FULL_DATABASE,
                 MF_BYCOMMAND | (open && QueryIsFiltered() ? MF_ENABLED : MF_GRAYED));
  if (MainState()->list && static_cast<LONG>(SendMessageA(MainState()->list, VLM_GETSELECTION, 0, 0)) == -1)
    EnableMenuItem(menu, CMD_EDIT_JOKE, MF_BYCOMMAND | MF_GRAYED);
  return 0;
}

LRESULT OnClose(HWND hwnd) {
  // Only an explicit Yes loses the changes; a box that could not be shown
  // keeps the window as No does.
  if (savedFlag == 0 &&
      PromptMessageBox(hwnd, "Database not saved!  Lose changes?", "Warning", MB_YESNO) != IDYES)
    return 0;
  // A joke typed in the editor but not saved is not in the database yet:
  // the editor asks before it is lost, and Cancel goes back to it.  Asked
  // after the database question, so a No there keeps the editor as it is.
  if (!CloseJokeDialog(true)) return 0;
  DestroyWindow(hwnd);
  return 0;
}

LRESULT OnTimer(HWND hwnd, WPARAM id) {
  if (id == kSettingsTimerId) {
    KillTimer(hwnd, kSettingsTimerId);
    FlushSettings();
    return 0;
  }
  if (id != kJokeTimerId) return 0;
  std::string autoRand = ReadSetting(Key::OptAutoRand);
  JokeTimerStep step = JokeTimerTick(&TimerHits, autoRand.c_str());
  if (step.stopTimer) {
    KillTimer(hwnd, kJokeTimerId);
    return 0;
  }
  // A modal dialog (a file dialog, a message box, the search or an option
  // dialog) disables the main window while it is up: no joke pops up over
  // it, and none is left open on a table the dialog goes on to replace.
  // This tick's joke is skipped; the next comes as usual.
  if (step.tellJoke && WorkingTable && IsWindowEnabled(hwnd))
    SendMessageA(hwnd, WM_COMMAND, CMD_TELL_JOKE, 0);
  return 0;
}

LRESULT OnDestroy(HWND hwnd) {
  KillTimer(hwnd, kJokeTimerId);
  KillTimer(hwnd, kSettingsTimerId);
  FlushSettings();
  FreeRowBuffer();
  if (relation) DiscardQuery();
  if (WorkingTable) {
    CloseDatabase();
    EngineShutdown(&CodeBase);
    EngineCleanup();
  }
  FreeTypeNames();
  // The list is destroyed before its library goes, so no window is left
  // whose procedure has been unloaded.
  RefreshJokeList = nullptr;
  if (MainState()->list) {
    DestroyWindow(MainState()->list);
    MainState()->list = nullptr;
  }
  if (MainState()->listLibrary) {
    FreeLibrary(MainState()->listLibrary);
    MainState()->listLibrary = nullptr;
  }
  statusPanes = nullptr;
  PostQuitMessage(0);
  return 0;
}

}  // namespace

// ---- Public ------------------------------------------------------------------

void StartJokeTimer(HWND hwnd) {
  KillTimer(hwnd, kJokeTimerId);
  SetTimer(hwnd, kJokeTimerId, kJokeTimerPeriod, nullptr);
}

void StartJokesAfterShow(HWND hwnd) {
  if (!WorkingTable) return;
  if (ReadSetting(Key::OptGenRand) == "1") SendMessageA(hwnd, WM_COMMAND, CMD_TELL_JOKE, 0);
  if (ReadSetting(Key::OptAutoRand) != "0") SetTimer(hwnd, kJokeTimerId, kJokeTimerPeriod, nullptr);
}

ATOM RegisterMainWindowClass(HINSTANCE instance) {
  WNDCLASSA wc;
  std::memset(&wc, 0, sizeof wc);
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = QWDESKWNDPROC;
  wc.hInstance = instance;
  wc.hIcon = LoadIconA(instance, "QWDESK");
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszMenuName = "QWX_MENU";
  wc.lpszClassName = kMainClassName;
  return RegisterClassA(&wc);
}

HWND CreateMainWindow(HINSTANCE instance) {
  hInst = instance;
  // WS_CLIPCHILDREN: the background is not painted over the header buttons,
  // the list and the status bar, so a repaint does not redraw them all
  // (about a quarter of a repaint's time with a large list) and nothing
  // flickers.
  return CreateWindowExA(0, kMainClassName, kMainCaption, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                         CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                         instance, nullptr);
}

static bool AltReleaseAfterAccelerator(const MSG &msg, bool *pending) {
  if (!*pending) return false;
  if ((msg.message == WM_SYSKEYUP || msg.message == WM_KEYUP) && msg.wParam == VK_MENU) {
    *pending = false;
    return true;
  }
  // Another key pressed in between decides for itself.
  if (msg.message == WM_KEYDOWN || (msg.message == WM_SYSKEYDOWN && msg.wParam != VK_MENU)) *pending = false;
  return false;
}

int RunMessageLoop(HACCEL accelerators) {
  MSG msg;
  std::memset(&msg, 0, sizeof msg);
  // An Alt accelerator (Alt+N, Alt+Y, Alt+T) takes the letter's key-down
  // away from the window, so the window would see Alt pressed and released
  // alone, which opens the menu bar: that release is dropped.
  bool altAccelerator = false;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (AltReleaseAfterAccelerator(msg, &altAccelerator)) continue;
    HWND active = GetActiveWindow();
    // The joke display has no use for the main accelerators (it ignores
    // their commands), and Alt+N among them would hide its "&Next Joke".
    bool display = active && active == hJokeDlg && jokeDlgKind == JokeDlgKind::Display;
    if (active && !display && TranslateAcceleratorA(active, accelerators, &msg)) {
      if (msg.message == WM_SYSKEYDOWN) altAccelerator = true;
      continue;
    }
    if (hJokeDlg && IsWindow(hJokeDlg) && IsDialogMessageA(hJokeDlg, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return static_cast<int>(msg.wParam);
}

LRESULT CALLBACK QWDESKWNDPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CREATE) return OnCreate(hwnd);
  if (!MainState() || MainState()->wnd != hwnd) return DefWindowProcA(hwnd, msg, wParam, lParam);

  switch (msg) {
    case WM_PAINT: return OnPaint(hwnd);
    case WM_SIZE: return OnSize(hwnd, wParam, LOWORD(lParam), HIWORD(lParam));
    case WM_MOVE: return OnMove(hwnd);
    case WM_ERASEBKGND: return OnEraseBackground(hwnd, reinterpret_cast<HDC>(wParam));
    case WM_KEYDOWN:
      if (OnKeyDown(wParam)) return 0;
      break;
    case WM_VKEYTOITEM: return OnListKey(wParam, reinterpret_cast<HWND>(lParam));
    case WM_SETFOCUS:
      // The frame itself gets the focus when the window is activated again,
      // after a joke dialog or a box closes: the keys belong to the list, so
      // Enter opens the selected joke and the focus mark shows.
      if (MainState()->list && IsWindowEnabled(MainState()->list)) SetFocus(MainState()->list);
      return 0;
    case WM_INITMENU: return OnInitMenu(hwnd, reinterpret_cast<HMENU>(wParam));
    case WM_CLOSE: return OnClose(hwnd);
    case WM_TIMER: return OnTimer(hwnd, wParam);
    case kWorkingCopyMessage: WorkingCopyEnded(); return 0;
    case WM_DESTROY: return OnDestroy(hwnd);
    case WM_NCDESTROY:
      // The children are gone by now, so none draws with the font any more.
      if (MainState()->font) DeleteObject(MainState()->font);
      delete MainState();
      SetMainState(nullptr);
      if (hMainWnd == hwnd) hMainWnd = nullptr;
      break;
    case WM_COMMAND: {
      LRESULT result = 0;
      if (OnMainCommand(hwnd, wParam, &result)) return result;
      break;
    }
    case VLQ_FIRSTROW:
    case VLQ_ROWBEFORE:
    case VLQ_ROWAFTER:
    case VLQ_LASTROW:
    case VLQ_ROWAT:
    case VLQ_TOTAL:
      if (lParam) AnswerListRequest(hwnd, msg, reinterpret_cast<VLBREQUEST *>(lParam));
      return 0;
    default: break;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}
