// The status bar's panes as plain data: texts, right edges and alignments,
// and the arithmetic of their rectangles. Free of windows.h; the bar window
// measures texts and draws, this keeps the numbers.
//
// Pane i spans left(i) ... rights[i] horizontally, with left(0) = gap and
// left(i) = rights[i - 1] + 2 * gap, and gap + 1 ... height - gap vertically.
// Edges are 16-bit like the rest of the bar's numbers.
#pragma once

#include <cstdint>
#include <string>

constexpr int kMaxStatusPanes = 10;

struct PaneBox {
  int left, top, right, bottom;  // frame edges, inclusive
};

struct StatusLayout {
  int16_t gap = 0;
  int16_t height = 0;
  int16_t count = 0;
  std::string texts[kMaxStatusPanes];  // empty = no text
  int16_t rights[kMaxStatusPanes] = {};
  int16_t aligns[kMaxStatusPanes] = {};
  bool simple = false;  // show simpleText alone, no panes
  std::string simpleText;
};

// (SM_CXFRAME + 1) / 2.
int16_t StatusGap(int frameWidth);
// Font tmHeight + 4 * gap + 1.
int16_t StatusHeight(int fontHeight, int16_t gap);
// Character height for CreateFont: logPixelsY * points / -72, truncated.
int StatusFontHeight(int logPixelsY, int points);

void StatusLayoutInit(StatusLayout *layout, int frameWidth, int fontHeight);

bool PaneIndexValid(const StatusLayout &layout, int index);
int PaneLeft(const StatusLayout &layout, int index);
PaneBox PaneFrame(const StatusLayout &layout, int index);
// The frame shrunk by gap on every side: where the text goes.
PaneBox PaneTextBox(const StatusLayout &layout, int index);
// The simple text's box in a bar of the given width.
PaneBox SimpleTextBox(const StatusLayout &layout, int barWidth);

// Width of a pane sized to a text of the given extent: extent + 3 * gap.
int PaneWidthForText(const StatusLayout &layout, int textExtent);

// Adds a pane; width is already resolved (negative = none could be found).
// Position below 0 or above count means the end. Returns 1 added, 0 when ten
// panes exist or there is no width; a refused pane changes nothing.
int LayoutAddPane(StatusLayout *layout, const char *text, int width, int position);
// 1 removed, 0 bad index. Later panes move left by the removed pane's width
// plus 2 * gap.
int LayoutRemovePane(StatusLayout *layout, int index);
// 1 set, 0 bad index. Null and "" both mean no text.
int LayoutSetPaneText(StatusLayout *layout, const char *text, int index);
// Previous alignment, -1 bad index; keeps the low two bits.
int LayoutSetPaneAlign(StatusLayout *layout, int index, int alignment);
int LayoutGetPaneAlign(const StatusLayout &layout, int index);
// Null returns to the panes; "" is kept as " ".
void LayoutSetSimpleText(StatusLayout *layout, const char *text);
// Copies at most maxChars characters plus a zero; returns the count.
int LayoutGetPaneText(const StatusLayout &layout, int index, char *buffer, int maxChars);
