// Geometry of the main window's children: the three header buttons above
// the jokes list, and the list's columns.  Pure arithmetic, free of
// windows.h, so it is tested natively.
//
// All places are pixels.  Column widths are kept in dialog units of the
// list's font: four units make one average character width of that font,
// and a number of units is turned into pixels the way the list box turns
// its tab stops into pixels (rounded to the nearest pixel), so the header
// buttons start exactly where the list's columns start.
#pragma once

#include <cstdint>

struct LayoutRect {
  int x, y, width, height;
};

// The list's default tab stops in dialog units: the number column starts at
// the list's left edge, the type column at the first stop, the title column
// at the second.  The number column is never narrower than the first stop;
// the type column is always 50 units wide.
constexpr int kTabStops[3] = {25, 75, 125};
constexpr int kMinNumberUnits = kTabStops[0];
constexpr int kTypeUnits = kTabStops[1] - kTabStops[0];
// Room left after the widest number before the type column: one average
// character.
constexpr int kNumberGapUnits = 4;
constexpr int kHeaderTop = 10;
constexpr int kHeaderHeight = 25;
constexpr int kListLeft = 10;
constexpr int kListTop = 35;

// The average character width of a font as the list box reckons it, from
// the extent of the 52 letters "A".."Z", "a".."z" in that font.
int AverageCharWidth(int alphabetExtent);

// Pixels of n dialog units for a font of average character width avg,
// rounded to the nearest pixel as the list box converts its tab stops.
int ListUnitsToPixels(int avg, int units);

// Pixel widths of the number texts in the list's font.
struct NumberGlyphs {
  int avg;    // average character width (AverageCharWidth)
  int digit;  // the widest of the digits 0 to 9
  int minus;  // the minus sign
};

// Width in pixels the widest of the numbers min .. max takes: the most digits
// either end has, each as wide as the widest digit, with the minus sign
// when that end is negative.
int WidestNumberPixels(int32_t minNumber, int32_t maxNumber, const NumberGlyphs &g);

// Width of the number column in dialog units for jokes numbered min .. max:
// room for the widest of them and a character's gap, and never less than
// the default first tab stop.
int NumberColumnUnits(int32_t minNumber, int32_t maxNumber, const NumberGlyphs &g);

// The list's three tab stops for a number column of the given width.
struct TabStops {
  int units[3];
};
TabStops TabStopsFor(int numberUnits);

struct MainLayout {
  LayoutRect list;
  LayoutRect header[3];  // "&Num", "T&ype", "&Title"
};

// The list's place for a client area of the given size; sb is the status
// bar's height (-1 when there is no status bar, used as it is).
LayoutRect ListRect(int clientWidth, int clientHeight, int sb);

// Every child's place for a client area.  avg is the list font's average
// character width, tabs the list's tab stops, rowsInset the distance from
// the list's left edge to where its rows' text area begins (its frame).
// "&Num" starts at the list's left edge and ends where the type column
// starts, "T&ype" spans the type column, "&Title" starts at the title column
// and ends at the list's right edge.
MainLayout ComputeMainLayout(int clientWidth, int clientHeight, int sb, int avg, const TabStops &tabs,
                             int rowsInset);
