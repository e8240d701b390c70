/*
 * Cuts a text into printed lines and works out the margins, font height and line counts for laying
 * them out. StartPrintCursor must run before the first NextPrintLine; each later call resumes at
 * the cursor's position until -1 comes back. The other functions keep no state and work from their
 * arguments alone.
 */
#include "output/printlines.h"

#include <cstring>

void StartPrintCursor(PrintCursor *cursor, const char *text) {
  cursor->text = text ? text : "";
  cursor->length = static_cast<int32_t>(std::strlen(cursor->text));
  cursor->position = 0;
}

int16_t NextPrintLine(PrintCursor *cursor, char *line, uint16_t fold) {
  if (cursor->length <= cursor->position) return -1;
  const char *text = cursor->text;
  int32_t p = cursor->position;
  int32_t i = 0;
  while (text[p] != '\r' && i < fold && text[p] != '\0') line[i++] = text[p++];

  // Here p is one past the copied characters, so a word ending exactly at the fold stays whole:
  // "hello world" at fold 5 gives "hello", and the next line starts at position 6.
  if (i >= fold) {
    // Full: break at the last space, looking from the character just past
    // the line backwards.  A space at the line's first position is no break.
    while (text[p] != ' ' && i > 0) {
      --i;
      --p;
    }
    // The search moved only the indexes; line still holds its fold characters, so both are simply
    // put back.
    if (i == 0) {
      i = fold;
      p += fold;
    }
  }
  line[i] = '\0';

  if (text[p] == '\r') ++p;
  if (text[p] == '\n') ++p;
  if (text[p] == ' ') ++p;
  cursor->position = p;
  return static_cast<int16_t>(i);
}

std::string JokeBlock(const std::string &numberText, const char *title, const char *text, uint16_t fold) {
  std::string heading = numberText + ": " + (title ? title : "");
  while (!heading.empty() && heading.back() == ' ') heading.pop_back();
  size_t dashCount = heading.size() + 6;
  if (fold > 0 && dashCount > fold) dashCount = fold;
  std::string dashes(dashCount, '-');
  std::string block;
  // Besides three headings and the text, the block needs 23 characters: 12 dashes, "Joke #" and
  // five carriage returns.
  block.reserve(3 * heading.size() + 24 + (text ? std::strlen(text) : 0));
  block += '\r';
  block += dashes;
  block += '\r';
  block += "Joke #";
  block += heading;
  block += '\r';
  block += dashes;
  block += '\r';
  block += text ? text : "";
  block += '\r';
  return block;
}

PageGeometry MakePageGeometry(int textHeight, int externalLeading, int pageHeight) {
  PageGeometry g;
  g.lineHeight = textHeight + externalLeading;
  // A zero height would make the division below fail.
  if (g.lineHeight < 1) g.lineHeight = 1;
  g.linesPerPage = pageHeight / g.lineHeight;
  g.lastLine = g.linesPerPage - 2;
  return g;
}

uint16_t PrintFoldWidth(uint16_t outputWidth) {
  return outputWidth >= 1 ? outputWidth : 60;
}

PrintArea MakePrintArea(int printableWidth, int printableHeight, int dpiX, int dpiY) {
  int mx = dpiX / 2, my = dpiY / 2;
  // At 600 dpi the margin is 300, so a width below 1200 gets a tenth instead.
  if (printableWidth < 4 * mx) mx = printableWidth / 10;
  if (printableHeight < 4 * my) my = printableHeight / 10;
  if (mx < 0) mx = 0;
  if (my < 0) my = 0;
  PrintArea a;
  a.left = mx;
  a.top = my;
  a.width = printableWidth - 2 * mx;
  a.height = printableHeight - 2 * my;
  if (a.width < 1) a.width = 1;
  if (a.height < 1) a.height = 1;
  return a;
}

int FittingFontHeight(uint16_t fold, int width, int height, int charWidth, int minHeight) {
  const int64_t need = static_cast<int64_t>(fold) * charWidth;
  // With fold 80, characters 10 wide, width 600 and height 20, need is 800 and the new height 15.
  if (need <= width || height <= minHeight) return height;
  int64_t scaled = static_cast<int64_t>(height) * width / (need > 0 ? need : 1);
  if (scaled >= height) scaled = height - 1;
  return scaled < minHeight ? minHeight : static_cast<int>(scaled);
}

uint16_t FittingFold(uint16_t fold, int width, int charWidth) {
  if (charWidth < 1) charWidth = 1;
  int fits = width / charWidth;
  if (fits < 1) fits = 1;
  return fits < fold ? static_cast<uint16_t>(fits) : fold;
}
