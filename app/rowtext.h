// Text of the jokes list rows and the small rules around them.  Pure, free of
// windows.h, tested natively.
#pragma once

#include <cstddef>
#include <cstdint>

// 11 characters of number, a type name of up to 255 characters, the
// 254-character title, two tabs and the terminator.
constexpr size_t kRowBufferSize = 523;

constexpr const char *kNoDatabaseRow0 = "No Database Loaded";
constexpr const char *kNoDatabaseRow1 = "Use the File Menu to Open or Create One";

// Writes "%ld\t%s\t%s" (number, type name, title) into out, cut to outSize
// characters including the terminator.  Returns the length written.
size_t FormatListRow(char *out, size_t outSize, int32_t number, const char *typeName, const char *title);

// The joke number at the start of a row: the text up to the first tab (the
// whole text when it has none) read as a decimal number; 0 when it holds no
// number.  Values beyond 32 bits are clamped.
int32_t JokeNumberOfRow(const char *rowText);
