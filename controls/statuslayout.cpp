/*
 * Keeps the numbers of a status bar's panes and derives their rectangles from them. Only right
 * edges are stored; a left edge comes from the pane before it, so adding or removing a pane shifts
 * the right edges after it by one common amount. StatusLayoutInit has to run first, because gap
 * and height feed that arithmetic. The text, alignment and removal functions check their index,
 * while the rectangle functions leave that to the caller.
 */
#include "controls/statuslayout.h"

#include <cstring>

int16_t StatusGap(int frameWidth) {
  return static_cast<int16_t>((frameWidth + 1) / 2);
}

// The extra 1 makes the text box exactly one font height deep: font 13 and gap 2 give height 22, a
// frame from 3 to 20 and a text box from 5 to 18.
int16_t StatusHeight(int fontHeight, int16_t gap) {
  return static_cast<int16_t>(fontHeight + 4 * gap + 1);
}

int StatusFontHeight(int logPixelsY, int points) {
  // C++ division truncates toward zero, as the font mapper expects.
  return logPixelsY * points / -72;
}

void StatusLayoutInit(StatusLayout *layout, int frameWidth, int fontHeight) {
  *layout = StatusLayout();
  layout->gap = StatusGap(frameWidth);
  layout->height = StatusHeight(fontHeight, layout->gap);
}

bool PaneIndexValid(const StatusLayout &layout, int index) {
  return index >= 0 && index < layout.count;
}

// Needs only the right edge before index, so it also works for index == count, as LayoutAddPane
// needs when appending. With gap 2 and rights[0] = 52, pane 1 starts at 56.
int PaneLeft(const StatusLayout &layout, int index) {
  if (index <= 0) return layout.gap;
  return static_cast<int16_t>(layout.rights[index - 1] + 2 * layout.gap);
}

PaneBox PaneFrame(const StatusLayout &layout, int index) {
  PaneBox box;
  box.left = PaneLeft(layout, index);
  box.right = layout.rights[index];
  box.top = layout.gap + 1;
  box.bottom = layout.height - layout.gap;
  return box;
}

static PaneBox Shrink(PaneBox box, int by) {
  box.left += by;
  box.top += by;
  box.right -= by;
  box.bottom -= by;
  return box;
}

PaneBox PaneTextBox(const StatusLayout &layout, int index) {
  return Shrink(PaneFrame(layout, index), layout.gap);
}

PaneBox SimpleTextBox(const StatusLayout &layout, int barWidth) {
  PaneBox box;
  box.left = layout.gap;
  box.right = layout.gap + barWidth - 2 * layout.gap;
  box.top = layout.gap + 1;
  box.bottom = layout.height - layout.gap;
  return Shrink(box, layout.gap);
}

// The text box is 2 * gap narrower than the frame, so one gap stays spare: extent 60 with gap 2
// gives width 66 and a box 62 wide.
int PaneWidthForText(const StatusLayout &layout, int textExtent) {
  return textExtent + 3 * layout.gap;
}

int LayoutAddPane(StatusLayout *layout, const char *text, int width, int position) {
  if (layout->count >= kMaxStatusPanes || width < 0) return 0;
  const int count = layout->count;
  if (position < 0 || position > count) position = count;
  // Runs from the end down, so a slot is moved on before it is overwritten.
  for (int i = count; i > position; --i) {
    layout->texts[i] = std::move(layout->texts[i - 1]);
    layout->rights[i] = layout->rights[i - 1];
    layout->aligns[i] = layout->aligns[i - 1];
  }
  layout->texts[position] = text ? text : "";
  layout->aligns[position] = 0;
  layout->rights[position] = static_cast<int16_t>(PaneLeft(*layout, position) + width);
  // With gap 2, inserting width 40 before rights 52 and 86 gives 42, 96 and 130.
  for (int i = position + 1; i <= count; ++i)
    layout->rights[i] = static_cast<int16_t>(layout->rights[i] + width + 2 * layout->gap);
  layout->count = static_cast<int16_t>(count + 1);
  return 1;
}

int LayoutRemovePane(StatusLayout *layout, int index) {
  if (!PaneIndexValid(*layout, index)) return 0;
  // Taken before the loop overwrites rights[index]. Removing pane 0 from 42, 96, 130 with gap 2
  // gives shift 44 and leaves 52 and 86.
  const int shift = layout->rights[index] - PaneLeft(*layout, index) + 2 * layout->gap;
  for (int i = index; i + 1 < layout->count; ++i) {
    layout->texts[i] = std::move(layout->texts[i + 1]);
    layout->rights[i] = static_cast<int16_t>(layout->rights[i + 1] - shift);
    layout->aligns[i] = layout->aligns[i + 1];
  }
  const int last = layout->count - 1;
  layout->texts[last].clear();
  layout->rights[last] = 0;
  layout->aligns[last] = 0;
  layout->count = static_cast<int16_t>(last);
  return 1;
}

int LayoutSetPaneText(StatusLayout *layout, const char *text, int index) {
  if (!PaneIndexValid(*layout, index)) return 0;
  layout->texts[index] = text ? text : "";
  return 1;
}

int LayoutSetPaneAlign(StatusLayout *layout, int index, int alignment) {
  if (!PaneIndexValid(*layout, index)) return -1;
  const int previous = layout->aligns[index];
  layout->aligns[index] = static_cast<int16_t>(alignment & 3);
  return previous;
}

int LayoutGetPaneAlign(const StatusLayout &layout, int index) {
  if (!PaneIndexValid(layout, index)) return -1;
  return layout.aligns[index];
}

void LayoutSetSimpleText(StatusLayout *layout, const char *text) {
  if (!text) {
    layout->simple = false;
    layout->simpleText.clear();
    return;
  }
  layout->simple = true;
  layout->simpleText = *text ? text : " ";
}

int LayoutGetPaneText(const StatusLayout &layout, int index, char *buffer, int maxChars) {
  if (!buffer || maxChars < 0) return 0;
  // Ended before the index check, so a bad index still leaves an empty string.
  buffer[0] = '\0';
  if (!PaneIndexValid(layout, index)) return 0;
  const std::string &text = layout.texts[index];
  size_t n = text.size();
  if (n > static_cast<size_t>(maxChars)) n = static_cast<size_t>(maxChars);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}
