// Geometry of the main window's children: the three header buttons above
// the jokes list.  Pure arithmetic, free of windows.h, so it is tested
// natively.
//
// All values are pixels.  bx is the horizontal dialog base unit; four
// dialog units make bx pixels.  Each product of bx and a number of dialog
// units is taken in 16 bits (as the layout always was) and divided by four
// with the remainder dropped.
#pragma once

#include <cstdint>

struct LayoutRect {
  int x, y, width, height;
};

// The list's tab stops in dialog units: the number column starts at the
// list's left edge, the type column at the first stop, the title column at
// the second.
constexpr int kTabStops[3] = {25, 75, 125};
constexpr int kHeaderTop = 10;
constexpr int kHeaderHeight = 25;
constexpr int kListLeft = 10;
constexpr int kListTop = 35;

struct MainLayout {
  LayoutRect list;
  LayoutRect header[3];  // "&Num", "T&ype", "&Title"
};

// Pixels of n dialog units with base unit bx, the product wrapped to 16 bits.
int DialogUnitsToPixels(int bx, int units);

// The list's place for a client area of the given size; sb is the status
// bar's height (-1 when there is no status bar, used as it is).
LayoutRect ListRect(int clientWidth, int clientHeight, int sb);

// The "&Title" button's place for a client width.
LayoutRect TitleButtonRect(int clientWidth, int bx);

// Every child's place for a client area.
MainLayout ComputeMainLayout(int clientWidth, int clientHeight, int sb, int bx);
