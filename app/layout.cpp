/*
 * Turns a range of joke numbers and font measures into column widths, and those into pixel
 * rectangles. NumberColumnUnits gives the width that TabStopsFor expands into stops, from which
 * ComputeMainLayout places the headers. Nothing is kept between calls.
 */
#include "app/layout.h"

int AverageCharWidth(int alphabetExtent) {
  // Dividing by 26 gives twice the average, so the halving can round up: 390 gives 15, then 8.
  return (alphabetExtent / 26 + 1) / 2;
}

int ListUnitsToPixels(int avg, int units) {
  // MulDiv (units, avg, 4): halves round away from zero.
  int64_t product = static_cast<int64_t>(units) * avg;
  // Division truncates toward zero, so negatives are rounded as magnitudes: -2 becomes -1, as 2
  // becomes 1.
  int64_t pixels = product >= 0 ? (product + 2) / 4 : -((-product + 2) / 4);
  return static_cast<int>(pixels);
}

namespace {

int DigitCount(int32_t n) {
  // Worked on the magnitude as unsigned, so the most negative number has
  // its ten digits too.
  uint32_t m = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
  int digits = 1;
  while (m >= 10) {
    m /= 10;
    ++digits;
  }
  return digits;
}

int NumberPixels(int32_t n, const NumberGlyphs &g) {
  return DigitCount(n) * g.digit + (n < 0 ? g.minus : 0);
}

}  // namespace

int WidestNumberPixels(int32_t minNumber, int32_t maxNumber, const NumberGlyphs &g) {
  int a = NumberPixels(minNumber, g);
  int b = NumberPixels(maxNumber, g);
  return a > b ? a : b;
}

int NumberColumnUnits(int32_t minNumber, int32_t maxNumber, const NumberGlyphs &g) {
  if (g.avg <= 0) return kMinNumberUnits;
  // Five digits of 8 pixels take 40; with avg 7 that is 23 units, 27 with the gap.
  int pixels = WidestNumberPixels(minNumber, maxNumber, g);
  // Enough units that their pixels hold the text, then the gap.
  int units = (pixels * 4 + g.avg - 1) / g.avg + kNumberGapUnits;
  return units > kMinNumberUnits ? units : kMinNumberUnits;
}

TabStops TabStopsFor(int numberUnits) {
  if (numberUnits < kMinNumberUnits) numberUnits = kMinNumberUnits;
  int typeEnd = numberUnits + kTypeUnits;
  // Later stops move along with the first: 27 gives 27, 77, 127.
  return {{numberUnits, typeEnd, typeEnd + (kTabStops[2] - kTabStops[1])}};
}

LayoutRect ListRect(int clientWidth, int clientHeight, int sb) {
  // Leaves 10 pixels at the right and above the status bar; a tiny client area gives negative
  // sizes.
  return {kListLeft, kListTop, clientWidth - 20, clientHeight - sb - 45};
}

MainLayout ComputeMainLayout(int clientWidth, int clientHeight, int sb, int avg, const TabStops &tabs,
                             int rowsInset) {
  MainLayout m;
  m.list = ListRect(clientWidth, clientHeight, sb);
  int left = m.list.x;
  int typeStart = left + rowsInset + ListUnitsToPixels(avg, tabs.units[0]);
  int titleStart = left + rowsInset + ListUnitsToPixels(avg, tabs.units[1]);
  int right = m.list.x + m.list.width;
  m.header[0] = {left, kHeaderTop, typeStart - left, kHeaderHeight};
  m.header[1] = {typeStart, kHeaderTop, titleStart - typeStart, kHeaderHeight};
  m.header[2] = {titleStart, kHeaderTop, right - titleStart, kHeaderHeight};
  return m;
}
