/*
 * Captures go from a device context into a Pixels value by way of a temporary 32-bit bitmap, and
 * the rest works on that value alone. The window and screen captures differ only in the context
 * and origin they hand to the common copy. A failed or empty capture has size 0 x 0 and no data,
 * so two such captures compare as equal; a caller that needs a picture has to check for that.
 */
#include "tests/support/pixels.h"

#include <cstdio>

Pixels CopyPixels(HDC from, int x, int y, int w, int h) {
  Pixels p;
  if (w <= 0 || h <= 0) return p;
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  // A negative height makes the bitmap top-down, so the first pixel in memory is the top left one,
  // as At() expects.
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void *bits = nullptr;
  HBITMAP bmp = CreateDIBSection(from, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bmp) return p;
  HDC mem = CreateCompatibleDC(from);
  HGDIOBJ old = SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, w, h, from, x, y, SRCCOPY);
  GdiFlush();
  p.width = w;
  p.height = h;
  const uint32_t *src = static_cast<const uint32_t *>(bits);
  p.data.assign(src, src + (size_t)w * h);
  // The top byte of a 32-bit BI_RGB pixel carries no colour and may hold anything; cleared, it
  // cannot make equal colours differ.
  for (uint32_t &px : p.data) px &= 0x00FFFFFF;
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(bmp);
  return p;
}

Pixels ClientPixels(HWND hwnd) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  HDC dc = GetDC(hwnd);
  Pixels p = CopyPixels(dc, 0, 0, rc.right, rc.bottom);
  ReleaseDC(hwnd, dc);
  return p;
}

Pixels ScreenClientPixels(HWND hwnd) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  POINT origin = {0, 0};
  ClientToScreen(hwnd, &origin);
  HDC screen = GetDC(nullptr);
  Pixels p = CopyPixels(screen, origin.x, origin.y, rc.right, rc.bottom);
  ReleaseDC(nullptr, screen);
  return p;
}

bool SaveBitmap(const Pixels &p, const std::string &path) {
  if (p.data.empty()) return false;
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  BITMAPFILEHEADER fh = {};
  BITMAPINFOHEADER ih = {};
  ih.biSize = sizeof ih;
  ih.biWidth = p.width;
  ih.biHeight = -p.height;
  ih.biPlanes = 1;
  ih.biBitCount = 32;
  ih.biCompression = BI_RGB;
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof fh + sizeof ih;
  fh.bfSize = fh.bfOffBits + static_cast<DWORD>(p.data.size() * 4);
  bool ok = std::fwrite(&fh, sizeof fh, 1, f) == 1 && std::fwrite(&ih, sizeof ih, 1, f) == 1 &&
            std::fwrite(p.data.data(), 4, p.data.size(), f) == p.data.size();
  // The file is closed even after a failed write, and the close counts too, since buffered data
  // may reach the disk only then.
  return std::fclose(f) == 0 && ok;
}

std::vector<int> DifferingLines(const Pixels &a, const Pixels &b) {
  std::vector<int> lines;
  if (a.width != b.width || a.height != b.height) return {-1};
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      if (a.At(x, y) != b.At(x, y)) {
        lines.push_back(y);
        break;
      }
  return lines;
}

std::vector<int> DifferingRows(const Pixels &a, const Pixels &b, int cy) {
  std::vector<int> rows;
  if (a.width != b.width || a.height != b.height || cy <= 2) return {-1};
  for (int y = 0; y < a.height; ++y) {
    int inRow = y % cy;
    if (inRow == 0 || inRow == cy - 1) continue;
    for (int x = 1; x + 1 < a.width; ++x)
      if (a.At(x, y) != b.At(x, y)) {
        // Lines come in rising order, so looking at the last entry is enough to list each row
        // once.
        if (rows.empty() || rows.back() != y / cy) rows.push_back(y / cy);
        break;
      }
  }
  return rows;
}
