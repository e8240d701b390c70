// qwpaint: compares what the running Quipworks's jokes list shows on the
// screen with the same rows painted afresh, as an end-to-end test of the
// list's scrolling needs it.
//
//   qwpaint unwhole               resizes the main window so that the list's
//                                 height is not a whole number of rows
//   qwpaint arrow                 x y of the centre of the list's up arrow
//   qwpaint compare FOLDER NAME   captures the list from the screen, repaints
//                                 it, captures it again and compares the two
//                                 row by row; both captures go to FOLDER as
//                                 NAME-painted.bmp and NAME-fresh.bmp
//
// Exit status 0 when done (for compare: no row differs), 1 when a row differs
// or the window is not there.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/pixels.h"

namespace {

HWND MainWindow() {
  return FindWindowA("QWDESK", "Quipworks");
}

HWND RowWindow() {
  HWND main = MainWindow();
  if (!main) return nullptr;
  HWND list = GetDlgItem(main, 160);
  return list ? FindWindowExA(list, nullptr, "ListBox", nullptr) : nullptr;
}

std::string RowText(HWND rows, int pos) {
  WCHAR wide[600];
  LRESULT len = SendMessageW(rows, LB_GETTEXTLEN, pos, 0);
  if (len < 0 || len >= static_cast<LRESULT>(sizeof wide / sizeof wide[0])) return "";
  len = SendMessageW(rows, LB_GETTEXT, pos, reinterpret_cast<LPARAM>(wide));
  if (len < 0) return "";
  char text[1200];
  int n =
      WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(len), text, sizeof text - 1, nullptr, nullptr);
  std::string row(text, n > 0 ? static_cast<size_t>(n) : 0);
  for (char &ch : row)
    if (ch == '\t') ch = ' ';
  while (!row.empty() && row.back() == ' ') row.pop_back();
  return row;
}

// Rows whose inside differs between the two captures (see DifferingRows).
int Compare(const std::string &folder, const std::string &name) {
  HWND rows = RowWindow();
  if (!rows) return 1;
  int cy = static_cast<int>(SendMessageA(rows, LB_GETITEMHEIGHT, 0, 0));
  if (cy <= 2) return 1;
  Pixels painted = ScreenClientPixels(rows);
  RedrawWindow(rows, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  Sleep(500);  // the X server shows the new paint a moment later
  Pixels fresh = ScreenClientPixels(rows);
  SaveBitmap(painted, folder + "\\" + name + "-painted.bmp");
  SaveBitmap(fresh, folder + "\\" + name + "-fresh.bmp");
  if (painted.data.empty() || painted.width != fresh.width || painted.height != fresh.height) {
    std::printf("no capture of the list\n");
    return 1;
  }
  int top = static_cast<int>(SendMessageA(rows, LB_GETTOPINDEX, 0, 0));
  std::vector<int> differing = DifferingRows(painted, fresh, cy);
  for (int row : differing)
    std::printf("row %d (%s) is painted otherwise than afresh\n", row, RowText(rows, top + row).c_str());
  return differing.empty() ? 0 : 1;
}

// Grows the main window until the row window's client height is a whole
// number of rows and half a row.
int Unwhole() {
  HWND main = MainWindow();
  HWND rows = RowWindow();
  if (!main || !rows) return 1;
  int cy = static_cast<int>(SendMessageA(rows, LB_GETITEMHEIGHT, 0, 0));
  if (cy <= 2) return 1;
  RECT rc;
  GetClientRect(rows, &rc);
  int extra = (cy / 2 - rc.bottom % cy + cy) % cy;
  RECT w;
  GetWindowRect(main, &w);
  SetWindowPos(main, nullptr, 0, 0, w.right - w.left, w.bottom - w.top + extra,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  Sleep(300);
  GetClientRect(rows, &rc);
  std::printf("list client height %ld, rows of %d\n", rc.bottom, cy);
  return rc.bottom % cy != 0 ? 0 : 1;
}

int Arrow() {
  HWND rows = RowWindow();
  if (!rows) return 1;
  RECT w;
  GetWindowRect(rows, &w);
  int cx = GetSystemMetrics(SM_CXVSCROLL), cyArrow = GetSystemMetrics(SM_CYVSCROLL);
  std::printf("%ld %ld\n", w.right - cx / 2 - 1, w.top + cyArrow / 2 + 1);
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) return 2;
  std::string cmd = argv[1];
  if (cmd == "unwhole") return Unwhole();
  if (cmd == "arrow") return Arrow();
  if (cmd == "compare" && argc == 4) return Compare(argv[2], argv[3]);
  std::fprintf(stderr, "qwpaint: unknown command\n");
  return 2;
}
