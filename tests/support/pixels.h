// Test support: pixels copied from a window or the screen, saved as bitmaps
// for people to look at, and compared row by row (what the screen shows
// against the same rows painted afresh).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

struct Pixels {
  int width = 0, height = 0;
  std::vector<uint32_t> data;  // top-down, 0x00RRGGBB
  uint32_t At(int x, int y) const { return data[(size_t)y * width + x]; }
};

// The w x h pixels of `from` at (x, y); empty when there are none.
Pixels CopyPixels(HDC from, int x, int y, int w, int h);

// The window's client area as drawn into its device context.
Pixels ClientPixels(HWND hwnd);

// The window's client area as the screen shows it now.
Pixels ScreenClientPixels(HWND hwnd);

// Writes the pixels as a 32-bit BMP file.  False when nothing was written.
bool SaveBitmap(const Pixels &p, const std::string &path);

// The pixel rows (y) where two captures of the same size differ ({-1} when
// their sizes differ).
std::vector<int> DifferingLines(const Pixels &a, const Pixels &b);

// The list rows (by pixel line / row height cy) whose painted inside differs
// between two captures ({-1} when their sizes differ).  The outer ring of
// each row is left out: the list box draws its focus rectangle there by
// inverting pixels, which a scroll step may leave off while a fresh paint
// draws it.
std::vector<int> DifferingRows(const Pixels &a, const Pixels &b, int cy);
