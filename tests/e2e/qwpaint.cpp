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

struct Capture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // top-down, 0x00RRGGBB
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The row window's client area as the screen shows it now.
Capture CaptureClient(HWND rows) {
  Capture c;
  RECT rc;
  GetClientRect(rows, &rc);
  POINT origin = {0, 0};
  ClientToScreen(rows, &origin);
  int w = rc.right, h = rc.bottom;
  if (w <= 0 || h <= 0) return c;
  HDC screen = GetDC(nullptr);
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void *bits = nullptr;
  HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bmp) {
    HDC mem = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, w, h, screen, origin.x, origin.y, SRCCOPY);
    GdiFlush();
    const uint32_t *src = static_cast<const uint32_t *>(bits);
    c.width = w;
    c.height = h;
    c.pixels.assign(src, src + static_cast<size_t>(w) * h);
    for (uint32_t &p : c.pixels) p &= 0x00FFFFFF;
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(bmp);
  }
  ReleaseDC(nullptr, screen);
  return c;
}

void Save(const Capture &c, const std::string &path) {
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  BITMAPFILEHEADER fh = {};
  BITMAPINFOHEADER ih = {};
  ih.biSize = sizeof ih;
  ih.biWidth = c.width;
  ih.biHeight = -c.height;
  ih.biPlanes = 1;
  ih.biBitCount = 32;
  ih.biCompression = BI_RGB;
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof fh + sizeof ih;
  fh.bfSize = fh.bfOffBits + static_cast<DWORD>(c.pixels.size() * 4);
  std::fwrite(&fh, sizeof fh, 1, f);
  std::fwrite(&ih, sizeof ih, 1, f);
  std::fwrite(c.pixels.data(), 4, c.pixels.size(), f);
  std::fclose(f);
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

// Rows whose inside differs between the two captures.  The outer ring of
// each row is left out: the list box inverts pixels there for its focus
// rectangle, which a scroll may leave off while a fresh paint draws it.
int Compare(const std::string &folder, const std::string &name) {
  HWND rows = RowWindow();
  if (!rows) return 1;
  int cy = static_cast<int>(SendMessageA(rows, LB_GETITEMHEIGHT, 0, 0));
  if (cy <= 2) return 1;
  Capture painted = CaptureClient(rows);
  RedrawWindow(rows, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  Sleep(500);  // the X server shows the new paint a moment later
  Capture fresh = CaptureClient(rows);
  Save(painted, folder + "\\" + name + "-painted.bmp");
  Save(fresh, folder + "\\" + name + "-fresh.bmp");
  if (painted.pixels.empty() || painted.width != fresh.width || painted.height != fresh.height) {
    std::printf("no capture of the list\n");
    return 1;
  }
  int top = static_cast<int>(SendMessageA(rows, LB_GETTOPINDEX, 0, 0));
  int differing = 0;
  for (int row = 0; row * cy < painted.height; ++row) {
    bool differs = false;
    for (int y = row * cy + 1; y < (row + 1) * cy - 1 && y < painted.height && !differs; ++y)
      for (int x = 1; x + 1 < painted.width; ++x)
        if (painted.At(x, y) != fresh.At(x, y)) {
          differs = true;
          break;
        }
    if (differs) {
      std::printf("row %d (%s) is painted otherwise than afresh\n", row, RowText(rows, top + row).c_str());
      ++differing;
    }
  }
  return differing == 0 ? 0 : 1;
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
