#include "output/fold.h"

namespace {

constexpr char kCR = '\r';

}  // namespace

bool FoldPieces(const char *text, int32_t length, uint16_t width, FoldSink sink, void *context) {
  const char *rest = text;
  int32_t left = length;
  while (left > 0) {
    int32_t limit = width < left ? width : left;
    // The carriage return test comes first, so a carriage return just past
    // the width still ends the piece there.
    int32_t i = 0;
    while (!(i < left && rest[i] == kCR) && i < limit) ++i;

    int32_t k;
    if (i < left && rest[i] == kCR) {
      k = i;  // hard break: the piece keeps its carriage return
    } else if (i == left) {
      k = left - 1;  // the rest fits
    } else {
      // Back to the last space; one at the piece's first position is never
      // used, and without one the piece is cut after width + 1 characters.
      k = i;
      while (k > 0 && rest[k] != ' ') --k;
      if (k == 0) k = i;
    }

    bool lineFeed = rest[k] != kCR;
    if (!sink(context, rest, static_cast<uint32_t>(k + 1), lineFeed)) return false;
    rest += k + 1;
    left -= k + 1;
  }
  return true;
}

namespace {

bool AppendPiece(void *context, const char *piece, uint32_t length, bool lineFeed) {
  std::string *out = static_cast<std::string *>(context);
  out->append(piece, length);
  if (lineFeed) out->push_back('\n');
  return true;
}

}  // namespace

std::string FoldedText(const char *text, int32_t length, uint16_t width) {
  std::string out;
  FoldPieces(text, length, width, AppendPiece, &out);
  return out;
}
