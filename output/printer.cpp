#include "output/printer.h"

#include <commdlg.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/appstate.h"
#include "common/common.h"
#include "common/prompts.h"
#include "common/win.h"
#include "jokedb/dbstate.h"
#include "jokedb/jokequery.h"
#include "jokedb/tabletext.h"
#include "output/outfile.h"
#include "output/printlines.h"
#include "resources/output_res.h"

namespace {

constexpr int kReservedLines = 2;

// The one print job.
struct PrintJob {
  HDC dc = nullptr;
  int startFlag = 1;  // 1: the next call starts a job
  int lastLine = 0;
  int line = 0;  // next line on the page; 0 = no page open
  int lineHeight = 0;
  int x = 0;    // left margin
  int top = 0;  // top margin: line n is drawn at top + n * lineHeight
  // The job's font, chosen at its first call so the fold width fits across
  // the page, and the fold it was chosen for.
  HFONT font = nullptr;
  HGDIOBJ oldFont = nullptr;
  uint16_t fontFold = 0;
  uint16_t fold = 0;        // characters per body line: the fold, or what fits
  uint16_t headerFold = 0;  // characters per header line: what fits
  PrintCursor cursor;
  int abortFlag = 0;
  HWND abortDialog = nullptr;
  bool inCall = false;  // PrintText is running (its abort procedure may dispatch commands)
  bool docStarted = false;
};

PrintJob job;

SpoolerCalls systemCalls;
SpoolerCalls *spooler = &systemCalls;

const char *const kSpoolerTexts[] = {
    "Unknown general error", "Abort by application", "User abort by Print Manager",
    "Out of disk",           "Out of memory",
};

// Ends what a job holds: the abort dialog, the DC; the next call starts anew.
void ResetJob() {
  if (job.abortDialog) DestroyWindow(job.abortDialog);
  job.abortDialog = nullptr;
  // A document that was not ended is discarded by the spooler.
  if (job.dc && job.docStarted) spooler->AbortDocument(job.dc);
  job.docStarted = false;
  if (job.dc && job.oldFont) SelectObject(job.dc, job.oldFont);
  job.oldFont = nullptr;
  if (job.font) DeleteObject(job.font);
  job.font = nullptr;
  job.fontFold = 0;
  if (job.dc) DeleteDC(job.dc);
  job.dc = nullptr;
  job.startFlag = 1;
  job.line = 0;
}

bool Checked(const char *call, int result) {
  return CheckPrintResult(call, result) == 0;
}

bool StartJob() {
  job.abortFlag = 0;
  HWND owner = GetFocus();
  job.abortDialog = CreateDialogA(Instance(), "AbrtDlg", owner, ABRTDLGP);
  SetAbortProc(job.dc, ABRTPROC);
  Trace("Sending StartDoc");
  DOCINFOA info;
  std::memset(&info, 0, sizeof info);
  info.cbSize = sizeof info;
  // A document needs a name under Wine: its CUPS port takes the job's title
  // from it and fails the job without one.
  info.lpszDocName = "Quipworks";
  if (!Checked("StartDoc", spooler->StartDocument(job.dc, &info))) return false;
  job.docStarted = true;
  job.line = 0;
  return true;
}

// Asks the abort procedure whether to go on, as the 16-bit QueryAbort did
// (Win32 has no such call; the spooler calls the procedure itself while it
// takes pages).
bool GoOn() {
  return ABRTPROC(job.dc, 0) != FALSE;
}

// The widest advance of the characters a text can hold, in the DC's font.
int WidestCharacter(HDC dc) {
  INT widths[224];
  int widest = 0;
  if (GetCharWidth32A(dc, 32, 255, widths))
    for (INT w : widths) widest = w > widest ? w : widest;
  if (widest < 1) {
    TEXTMETRICA tm;
    std::memset(&tm, 0, sizeof tm);
    GetTextMetricsA(dc, &tm);
    widest = tm.tmMaxCharWidth > 0 ? tm.tmMaxCharWidth : 1;
  }
  return widest;
}

// Chooses the job's font: a fixed-pitch one of 12 points, smaller when
// `fold` characters would not fit across the area (down to 6 points, below
// which the lines are folded at what fits instead).
void ChooseFont(uint16_t fold, const PrintArea &area) {
  if (job.font && job.fontFold == fold) return;
  if (job.oldFont) SelectObject(job.dc, job.oldFont);
  job.oldFont = nullptr;
  if (job.font) DeleteObject(job.font);
  job.font = nullptr;
  const int dpiY = GetDeviceCaps(job.dc, LOGPIXELSY) > 0 ? GetDeviceCaps(job.dc, LOGPIXELSY) : 72;
  const int minHeight = MulDiv(6, dpiY, 72) > 0 ? MulDiv(6, dpiY, 72) : 1;
  int height = MulDiv(12, dpiY, 72);
  int widest = 1;
  for (int tries = 0; tries < 40; ++tries) {
    HFONT font =
        CreateFontA(-height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, "Courier New");
    if (!font) break;
    HGDIOBJ old = SelectObject(job.dc, font);
    if (job.font) DeleteObject(job.font);
    job.font = font;
    if (!job.oldFont) job.oldFont = old;
    widest = WidestCharacter(job.dc);
    int next = FittingFontHeight(fold, area.width, height, widest, minHeight);
    if (next == height) break;
    height = next;
  }
  if (!job.font) widest = WidestCharacter(job.dc);
  job.fontFold = fold;
  job.fold = FittingFold(fold, area.width, widest);
  job.headerFold = FittingFold(0xFFFF, area.width, widest);
}

// Draws line `job.line` of the page.
void DrawLine(const char *text, int length) {
  TextOutA(job.dc, job.x, job.top + job.line * job.lineHeight, text, length);
}

// Prints the lines of the text while the job is not cancelled.  A page
// starts with the header, wrapped when it is wider than the page.
bool PrintLines(char *line, uint16_t fold, const char *header) {
  int16_t n;
  while (job.abortFlag == 0 && (n = NextPrintLine(&job.cursor, line, fold)) != -1 && GoOn()) {
    if (job.line == 0) {
      Trace("Sending StartPage");
      if (!Checked("StartPage", spooler->StartPage(job.dc))) return false;
      // Some drivers reset the DC at a new page.
      if (job.font) SelectObject(job.dc, job.font);
      job.line = 1;
      Trace("Sending TextOut (header)");
      PrintCursor head;
      StartPrintCursor(&head, header);
      std::vector<char> headLine(job.headerFold + 1u, '\0');
      int16_t k;
      bool any = false;
      while ((k = NextPrintLine(&head, headLine.data(), job.headerFold)) != -1) {
        // The header keeps at least one body line on the page.
        if (any && job.line >= job.lastLine) break;
        DrawLine(headLine.data(), k);
        ++job.line;
        any = true;
      }
      if (!any) ++job.line;
    }
    Trace("Sending TextOut");
    DrawLine(line, n);
    ++job.line;
    if (job.line > job.lastLine) {
      job.line = 0;
      Trace("Sending EndPage");
      if (!Checked("EndPage", spooler->EndPage(job.dc))) return false;
    }
  }
  return true;
}

bool EndJob() {
  if (job.line > 0) {
    job.line = 0;
    Trace("Sending EndPage");
    if (!Checked("EndPage", spooler->EndPage(job.dc))) return false;
  }
  Trace("Sending EndDoc");
  int rc = spooler->EndDocument(job.dc);
  // A document whose end failed is still open: the reset of the job
  // discards it, so it does not stay with the spooler half-done.
  if (rc >= 0) job.docStarted = false;
  return Checked("EndDoc", rc);
}

// Refuses a second job while one runs.
bool RefuseWhileRunning() {
  if (!PrintJobRunning()) return false;
  ErrorBox(LoadText(IDS_PRINT_BUSY));
  return true;
}

}  // namespace

bool PrintJobRunning() {
  return job.inCall || job.startFlag == 0;
}

int SpoolerCalls::StartDocument(HDC dc, const DOCINFOA *info) {
  return ::StartDocA(dc, info);
}

int SpoolerCalls::StartPage(HDC dc) {
  return ::StartPage(dc);
}

int SpoolerCalls::EndPage(HDC dc) {
  return ::EndPage(dc);
}

int SpoolerCalls::EndDocument(HDC dc) {
  return ::EndDoc(dc);
}

int SpoolerCalls::AbortDocument(HDC dc) {
  return ::AbortDoc(dc);
}

SpoolerCalls *SetSpoolerCalls(SpoolerCalls *calls) {
  SpoolerCalls *previous = spooler == &systemCalls ? nullptr : spooler;
  spooler = calls ? calls : &systemCalls;
  return previous;
}

HDC CreatePrinterDC(HGLOBAL devNames, HGLOBAL devMode) {
  if (!devNames) return nullptr;
  DEVNAMES *names = static_cast<DEVNAMES *>(GlobalLock(devNames));
  if (!names) return nullptr;
  DEVMODEA *mode = devMode ? static_cast<DEVMODEA *>(GlobalLock(devMode)) : nullptr;
  const char *base = reinterpret_cast<const char *>(names);
  // An empty port names none: the printer's own port is used.  Handed on
  // as "", it would send the job to a port of that name, which is no port.
  const char *port = base + names->wOutputOffset;
  HDC dc = CreateDCA(base + names->wDriverOffset, base + names->wDeviceOffset, *port ? port : nullptr, mode);
  if (mode) GlobalUnlock(devMode);
  GlobalUnlock(devNames);
  return dc;
}

int CheckPrintResult(const char *call, int result) {
  if (result >= 0) return 0;
  int index = (result < -5) ? 0 : -result - 1;
  char text[80];
  std::snprintf(text, sizeof text, "%s returned %i (%s).", call, result, kSpoolerTexts[index]);
  // Owned by the window that asked for the print (a joke dialog or the
  // main window), so it does not fall behind it.
  OwnedMessageBox(BoxOwnerWindow(), nullptr, text, nullptr, MB_OK | MB_ICONSTOP);
  return 1;
}

bool PrintText(const char *text, uint16_t fold, int last, const char *header) {
  if (fold < 1) fold = PrintFoldWidth(fold);
  std::vector<char> line(fold + 1u, '\0');
  StartPrintCursor(&job.cursor, text);
  job.inCall = true;
  bool ok = true;

  if (!job.dc) job.dc = CreatePrinterDC(PrinterSetup.devNames, PrinterSetup.devMode);
  if (!job.dc) {
    // No printer: nothing is printed, and a job that was running is over.
    ResetJob();
    job.inCall = false;
    return false;
  }

  // Nothing may run off the paper: the font is chosen so the fold width
  // fits across the page inside its margins, or, where even the smallest
  // font would not do, the lines are folded at what fits.
  PrintArea area = MakePrintArea(GetDeviceCaps(job.dc, HORZRES), GetDeviceCaps(job.dc, VERTRES),
                                 GetDeviceCaps(job.dc, LOGPIXELSX), GetDeviceCaps(job.dc, LOGPIXELSY));
  ChooseFont(fold, area);
  TEXTMETRICA tm;
  std::memset(&tm, 0, sizeof tm);
  GetTextMetricsA(job.dc, &tm);
  PageGeometry g = MakePageGeometry(tm.tmHeight, tm.tmExternalLeading, area.height);
  job.lineHeight = g.lineHeight;
  job.lastLine = g.lastLine;
  job.x = area.left;
  job.top = area.top;
  if (job.fold < fold) {
    fold = job.fold;
    line.assign(fold + 1u, '\0');
  }

  if (job.startFlag) ok = StartJob();
  if (ok) {
    job.startFlag = 0;
    ok = PrintLines(line.data(), fold, header ? header : "");
  }
  if (ok && last) ok = EndJob();

  if (!ok || last) ResetJob();
  job.inCall = false;
  return ok;
}

bool PrintText(HWND, const char *text) {
  if (RefuseWhileRunning()) return false;
  size_t length = text ? std::strlen(text) : 0;
  Trace("Allocating %d bytes", static_cast<int>(length + 1));
  const char *header = LoadText((length % 2) ? IDS_PRINT_HEADER_WEB : IDS_PRINT_HEADER_PHONE);
  std::string headerText = header;
  return PrintText(text ? text : "", PrintFoldWidth(OutputWidth()), 1, headerText.c_str());
}

bool RunPrintSetup(HWND owner) {
  if (RefuseWhileRunning()) return false;
  PRINTDLGA pd;
  std::memset(&pd, 0, sizeof pd);
  pd.lStructSize = sizeof pd;
  pd.hwndOwner = owner;
  pd.Flags = PD_PRINTSETUP;
  pd.hDevMode = PrinterSetup.devMode;
  pd.hDevNames = PrinterSetup.devNames;
  PromptPrintDlg(&pd);
  // The dialog hands back the handles it keeps, confirmed or cancelled.
  PrinterSetup.devMode = pd.hDevMode;
  PrinterSetup.devNames = pd.hDevNames;
  return true;
}

void PrintJokeList(JokeRowText rows, void *context) {
  if (RefuseWhileRunning()) return;
  uint16_t width = PrintFoldWidth(OutputWidth());
  std::string block;
  bool haveBlock = false;
  int32_t blockNumber = 0;
  std::string rowText;
  for (int32_t r = 0; rows(context, r, &rowText); ++r) {
    if (haveBlock) {
      std::string header = LoadText((blockNumber % 2 == 0) ? IDS_PRINT_HEADER_WEB : IDS_PRINT_HEADER_PHONE);
      if (!PrintText(block.c_str(), width, 0, header.c_str())) return;
      haveBlock = false;
    }
    std::string numberText = rowText.substr(0, rowText.find('\t'));
    int32_t number = static_cast<int32_t>(std::strtol(numberText.c_str(), nullptr, 10));
    // A joke number another program stored beyond 32 bits shows in the list
    // as the nearest 32-bit number, which finds no joke: that joke is left
    // out, and the others are printed.
    if (!WorkingTable || !GetJokeByNum(WorkingTable, number)) continue;
    std::string title = WorkingText.Shown(FieldString(Jokes.titl));
    block = JokeBlock(numberText, title.c_str(), WorkingText.Shown(MemoString(Jokes.text)).c_str(), width);
    haveBlock = true;
    blockNumber = number;
  }
  std::string header = LoadText((blockNumber % 2 == 0) ? IDS_PRINT_HEADER_WEB : IDS_PRINT_HEADER_PHONE);
  PrintText(haveBlock ? block.c_str() : "", width, 1, header.c_str());
}

INT_PTR CALLBACK ABRTDLGP(HWND dialog, UINT msg, WPARAM, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowTextA(dialog, "Printing");
      job.abortDialog = dialog;
      return TRUE;
    case WM_COMMAND:
      // Its only command is Cancel; the dialog stays until the job ends.
      job.abortFlag = 1;
      return TRUE;
    default: return FALSE;
  }
}

BOOL CALLBACK ABRTPROC(HDC, int) {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // The message loop's to take: put it back and stop dispatching.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (!job.abortDialog || !IsDialogMessageA(job.abortDialog, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  return job.abortFlag == 0;
}
