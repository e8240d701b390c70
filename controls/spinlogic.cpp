/*
 * Turns the text and selection of an edit control into the result of one step, without touching a
 * window. SpinApply is the main path: it clamps the selection, has SpinParse read the chosen
 * number and SpinNext format the next one, and returns the new text with the selection to set. The
 * other functions decode style bits, pointer positions and the buddy's item number. Nothing is
 * kept between calls.
 */
#include "controls/spinlogic.h"

#include <cstdio>

int SpinInterval(unsigned style) {
  const unsigned units = style & 0x7F;
  return units ? static_cast<int>(units * 4) : 125;
}

bool SpinIsHorizontal(unsigned style) {
  return (style & 0x80) != 0;
}

int SpinHitTest(int x, int y, int clientWidth, int clientHeight, bool horizontal) {
  if (x < 0 || y < 0 || x >= clientWidth || y >= clientHeight) return 0;
  if (horizontal) return x >= clientWidth / 2 ? 1 : -1;
  return y < clientHeight / 2 ? 1 : -1;
}

static bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

uint16_t SpinBuddyId(const char *text) {
  if (!text) return 0;
  while (IsBlank(*text)) ++text;
  uint16_t id = 0;
  for (; *text >= '0' && *text <= '9'; ++text) id = static_cast<uint16_t>(id * 10 + (*text - '0'));
  return id;
}

bool SpinParse(const std::string &text, int16_t *value) {
  size_t i = 0;
  const size_t n = text.size();
  while (i < n && IsBlank(text[i])) ++i;
  if (i < n && text[i] == '+') ++i;
  bool negative = false;
  if (i < n && text[i] == '-') {
    negative = true;
    ++i;
  }
  int16_t v = 0;
  // Wraps at 16 bits: "32768" becomes -32768, and "-32768" comes out right because negating that
  // wraps back to itself.
  for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) v = static_cast<int16_t>(v * 10 + (text[i] - '0'));
  if (i != n) return false;
  *value = negative ? static_cast<int16_t>(-v) : v;
  return true;
}

std::string SpinNext(int16_t value, int step) {
  const int16_t next = static_cast<int16_t>(value + step);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d", next);
  return buf;
}

SpinEdit SpinApply(const std::string &text, int selStart, int selEnd, int step) {
  SpinEdit edit;
  const int len = static_cast<int>(text.size());
  if (selStart > selEnd) {
    const int t = selStart;
    selStart = selEnd;
    selEnd = t;
  }
  if (selStart < 0) selStart = 0;
  if (selEnd > len) selEnd = len;
  if (selStart > selEnd) selStart = selEnd;

  const bool hasSel = selStart != selEnd;
  const std::string number = hasSel ? text.substr(selStart, selEnd - selStart) : text;
  int16_t value = 0;
  if (!SpinParse(number, &value)) return edit;
  edit.valid = true;
  edit.replaceSel = hasSel;
  edit.text = SpinNext(value, step);
  if (hasSel) {
    edit.selStart = selStart;
    // The new number stays selected when its length changes: "9" at 3 to 4 becomes "10" at 3 to 5,
    // ready for the next step.
    edit.selEnd = selStart + static_cast<int>(edit.text.size());
  } else {
    edit.selStart = 0;
    edit.selEnd = kSpinSelectAll;
  }
  return edit;
}
