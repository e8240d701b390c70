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

  if (i >= fold) {
    // Full: break at the last space, looking from the character just past
    // the line backwards.  A space at the line's first position is no break.
    while (text[p] != ' ' && i > 0) {
      --i;
      --p;
    }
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

std::string JokeBlock(const std::string &numberText, const char *title, const char *text) {
  std::string heading = numberText + ": " + (title ? title : "");
  while (!heading.empty() && heading.back() == ' ') heading.pop_back();
  std::string dashes(heading.size() + 6, '-');
  std::string block;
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
  if (g.lineHeight < 1) g.lineHeight = 1;
  g.linesPerPage = pageHeight / g.lineHeight;
  g.lastLine = g.linesPerPage - 2;
  return g;
}

uint16_t PrintFoldWidth(uint16_t outputWidth) {
  return outputWidth >= 1 ? outputWidth : 60;
}
