// The spin button's arithmetic, free of windows.h: style bits, hit testing,
// reading the buddy's number and writing the next one. Numbers are 16-bit and
// wrap (32767 + 1 = -32768), with no bounds.
#pragma once

#include <cstdint>
#include <string>

constexpr int kSpinMaxText = 63;  // longer buddy texts are left alone

// Repeat interval in ms from the style: (style & 0x7F) * 4, or 125.
int SpinInterval(unsigned style);
bool SpinIsHorizontal(unsigned style);

// +1 for the up (or right) arrow, -1 for the down (or left) one, 0 outside
// the client area of the given size.
int SpinHitTest(int x, int y, int clientWidth, int clientHeight, bool horizontal);

// The buddy's item number from the control's window text: leading blanks,
// then decimal digits up to the first other character; 0 when there are none.
uint16_t SpinBuddyId(const char *text);

// Reads a number: blanks (space, tab, CR, LF), one optional '+', an optional
// '-', then decimal digits running to the end, accumulated in 16 bits. An
// empty or blank text is 0. Returns false when the text is not a number.
bool SpinParse(const std::string &text, int16_t *value);

// value + step in 16 bits, as text ("%d").
std::string SpinNext(int16_t value, int step);

// What a step does to the buddy edit: text and selection in, edit out.
struct SpinEdit {
  bool valid = false;            // false: beep, change nothing
  bool replaceSel = false;       // true: replace the selection with text, else set the whole text
  std::string text;              // the new number
  int selStart = 0, selEnd = 0;  // selection to set afterwards
};

constexpr int kSpinSelectAll = 32767;

// text is the buddy's whole text, selStart ... selEnd its selection.
SpinEdit SpinApply(const std::string &text, int selStart, int selEnd, int step);
