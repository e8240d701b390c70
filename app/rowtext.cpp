#include "app/rowtext.h"

#include "app/shellrules.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

size_t FormatListRow(char *out, size_t outSize, int32_t number, const char *typeName, const char *title) {
  if (outSize == 0) return 0;
  int n = std::snprintf(out, outSize, "%ld\t%s\t%s", static_cast<long>(number), typeName ? typeName : "",
                        title ? title : "");
  if (n < 0) {
    out[0] = '\0';
    return 0;
  }
  return static_cast<size_t>(n) < outSize ? static_cast<size_t>(n) : outSize - 1;
}

int32_t JokeNumberOfRow(const char *rowText) {
  if (!rowText) return 0;
  // The number ends at the first tab; strtoll stops there by itself, but a
  // copy keeps digits of the next column from being read when the number is
  // missing.
  char head[32];
  size_t len = std::strcspn(rowText, "\t");
  if (len >= sizeof head) len = sizeof head - 1;
  std::memcpy(head, rowText, len);
  head[len] = '\0';
  return LeadingNumber(head);
}
