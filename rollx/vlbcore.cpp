#include "rollx/vlbcore.h"

#include <cstring>

namespace rollx {

int ThumbPosition(int32_t lTop, int32_t lTotal, int32_t nVisible) {
  if ((int64_t)lTop >= (int64_t)lTotal - nVisible) return 100;
  if (lTop == 0) return 0;
  int64_t span = (int64_t)lTotal - nVisible + 1;
  int64_t pos = (int64_t)lTop * 100 / span;
  if (pos < 0) return 0;
  if (pos > 100) return 100;
  return (int)pos;
}

int32_t ThumbRow(uint32_t p, int32_t lTotal, int32_t nVisible) {
  int64_t span = (int64_t)lTotal - nVisible + 1;
  int64_t row = (int64_t)p * span / 100;
  if (row < 0) return 0;
  if (row > INT32_MAX) return INT32_MAX;
  return (int32_t)row;
}

uint32_t RowWindowStyle(uint32_t s) {
  const uint32_t removed = 0x00800000u    // WS_BORDER
                           | 0x00040000u  // WS_THICKFRAME
                           | 0x00200000u  // WS_VSCROLL
                           | 0x00100000u  // WS_HSCROLL
                           | 0x0002u      // LBS_SORT
                           | 0x0008u      // LBS_MULTIPLESEL
                           | 0x0020u      // LBS_OWNERDRAWVARIABLE
                           | 0x0200u      // LBS_MULTICOLUMN
                           | 0x0800u      // LBS_EXTENDEDSEL: the rows hold one selection
                           | 0x2000u      // LBS_NODATA: the rows keep their data values
                           | 0x4000u      // the control's sunken frame; to a Win32 list box it is LBS_NOSEL
                           | 0x8000u;     // the control's VALUE keying bit
  const uint32_t added = 0x0001u          // LBS_NOTIFY
                         | 0x0100u        // LBS_NOINTEGRALHEIGHT
                         | 0x0400u        // LBS_WANTKEYBOARDINPUT
                         | 0x40000000u;   // WS_CHILD
  return (s & ~removed) | added;
}

int IntegralWindowHeight(int windowHeight, int clientHeight, int cyRow) {
  if (cyRow <= 0 || clientHeight % cyRow == 0) return windowHeight;
  return (windowHeight - clientHeight) + (clientHeight / cyRow) * cyRow;
}

#define ENTRY(mask, name, id) \
  { mask, name, sizeof(name) - 1, id }
const StyleEntry ControlStyles[] = {
    ENTRY(0x0001, "VLBS_NOTIFY", 1010),
    ENTRY(0x0080, "VLBS_USETABSTOPS", 1005),
    ENTRY(0x0004, "VLBS_NOREDRAW", 1002),
    ENTRY(0x1000, "VLBS_DISABLENOSCROLL", 1008),
    ENTRY(0x0100, "VLBS_NOINTEGRALHEIGHT", 1006),
    ENTRY(0x0400, "VLBS_WANTKEYBOARDINPUT", 1007),
    ENTRY(0x0010, "VLBS_OWNERDRAWFIXED", 1003),
    ENTRY(0x0040, "VLBS_HASSTRINGS", 1004),
    {0, nullptr, 0, 0},
};
#undef ENTRY

const StyleEntry BasicStyles[] = {
    {0x00800000, nullptr, 0, 109},  // WS_BORDER
    {0x00200000, nullptr, 0, 111},  // WS_VSCROLL
    {0x00100000, nullptr, 0, 112},  // WS_HSCROLL
    {0x10000000, nullptr, 0, 103},  // WS_VISIBLE
    {0x08000000, nullptr, 0, 104},  // WS_DISABLED
    {0x00020000, nullptr, 0, 115},  // WS_GROUP
    {0x00010000, nullptr, 0, 116},  // WS_TABSTOP
    {0, nullptr, 0, 0},
};

int StyleText(uint16_t style, char *buffer, uint16_t size) {
  if (size == 0 || buffer == nullptr) return 0;
  buffer[0] = '\0';
  unsigned length = 0;
  for (const StyleEntry *e = ControlStyles; e->mask != 0; ++e) {
    if ((style & e->mask) == 0) continue;
    if ((unsigned)size <= length + e->nameLength + 3) continue;
    if (length != 0) {
      std::memcpy(buffer + length, " | ", 4);
      length += 3;
    }
    std::memcpy(buffer + length, e->name, e->nameLength + 1);
    length += (unsigned)e->nameLength;
  }
  return (int)length;
}

void CentreOn(const Rect &dialog, const Rect &owner, int screenWidth, int screenHeight, int *x, int *y) {
  int width = dialog.right - dialog.left;
  int height = dialog.bottom - dialog.top;
  int left = owner.left + ((owner.right - owner.left) - width) / 2;
  int top = owner.top + ((owner.bottom - owner.top) - height) / 2;
  if (left + width > screenWidth) left = screenWidth - width;
  if (left < 0) left = 0;
  if (top + height > screenHeight) top = screenHeight - height;
  if (top < 0) top = 0;
  *x = left;
  *y = top;
}

bool DisplayGoodEnough(int bitsPerPixel, int planes, int screenWidth, int screenHeight) {
  if (screenWidth == 640 && screenHeight == 350) return false;
  return bitsPerPixel * planes >= 4;
}

}  // namespace rollx
