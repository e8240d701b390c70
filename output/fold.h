// Folding a joke text into the lines of an output file.  Pure logic, no
// windows.h.
//
// The text is cut into pieces no longer than the width: a piece ends at a
// carriage return of the text (kept, with no line feed added), at the last
// space within reach of the width (kept as the piece's last character), or,
// when the width is reached without a space, after width + 1 characters.
// Every piece that does not end with a carriage return is followed by one
// line feed.  The line feed after a carriage return stays in the text and
// starts the next piece.
#pragma once

#include <cstdint>
#include <string>

// Receives one piece and whether a line feed follows it; false stops the
// folding (a failed write).
typedef bool (*FoldSink)(void *context, const char *piece, uint32_t length, bool lineFeed);

// Folds `length` characters of `text` at `width` and hands every piece to
// `sink` in order.  True when every piece was taken.
bool FoldPieces(const char *text, int32_t length, uint16_t width, FoldSink sink, void *context);

// The bytes a folded write produces.
std::string FoldedText(const char *text, int32_t length, uint16_t width);
