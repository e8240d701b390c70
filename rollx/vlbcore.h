// Pure arithmetic and tables of the Rollx list control, free of windows.h so
// they build and are tested natively.
#ifndef ROLLX_VLBCORE_H
#define ROLLX_VLBCORE_H

#include <cstddef>
#include <cstdint>

namespace rollx {

// Scroll-bar thumb (range 0..100) for a window of nVisible rows whose top row
// is lTop in a list of lTotal rows, for lTotal > nVisible.  The product is
// taken in 64 bits so lists up to 2^31 - 1 rows give the right position.
int ThumbPosition(int32_t lTop, int32_t lTotal, int32_t nVisible);

// First row to show when the thumb is released at position p (1..99) on a
// list of lTotal rows with nVisible rows in the window; 64-bit intermediate,
// result kept within 0..INT32_MAX.
int32_t ThumbRow(uint32_t p, int32_t lTotal, int32_t nVisible);

// Window style of the inner list box, derived from the control's style.
uint32_t RowWindowStyle(uint32_t controlStyle);

// Height the control takes so that its client area holds whole rows:
// (window height - client height) + (client height / cyRow) * cyRow.
// Returns windowHeight when no change is needed.
int IntegralWindowHeight(int windowHeight, int clientHeight, int cyRow);

// One entry of the style tables used by the styles dialog and the style text.
struct StyleEntry {
  uint32_t mask;
  const char *name;  // null for the basic window styles
  size_t nameLength;
  int checkBoxId;
};

// Control styles in table order, ended by an entry with mask 0.
extern const StyleEntry ControlStyles[];
// Basic window styles in table order, ended by an entry with mask 0.
extern const StyleEntry BasicStyles[];

// Writes the names of the control styles set in the 16-bit style into
// buffer (size bytes, always terminated when size > 0) joined by " | ",
// leaving out names that do not fit.  Returns the length written.
int StyleText(uint16_t style, char *buffer, uint16_t size);

// Position of a dialog centred on its owner and kept on the screen.
struct Rect {
  int left, top, right, bottom;
};
void CentreOn(const Rect &dialog, const Rect &owner, int screenWidth, int screenHeight, int *x, int *y);

// The frame's colours need at least 16 colours, and a 640 x 350 (EGA)
// screen is never good enough.
bool DisplayGoodEnough(int bitsPerPixel, int planes, int screenWidth, int screenHeight);

}  // namespace rollx

#endif
