// Text helpers of the qwdbf tool: a small JSON reader and writer, and UTF-8
// sequences.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct JsonValue {
  enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
  bool boolean = false;
  double number = 0;
  std::string text;                                        // String: UTF-8; Number: the literal as written
  std::vector<JsonValue> items;                            // Array
  std::vector<std::pair<std::string, JsonValue>> members;  // Object, in order
};

// Parses one JSON text (the whole of text, blanks around it allowed).
// Returns false and a one-line reason in *error when it is not valid JSON.
bool ParseJson(const std::string &text, JsonValue *out, std::string *error);

// Appends s as a JSON string literal (quotes included); s is UTF-8.
void AppendJsonString(std::string *out, const std::string &s);
void AppendJsonString(std::string *out, const char *s, size_t n);
// The bytes at s before the first that needs an escape in a JSON string
// literal (a quote, a backslash, a control character) or is not ASCII;
// n when there is none.
size_t JsonPlainRun(const char *s, size_t n);
// Appends the escape of one ASCII character c that needs one (a quote, a
// backslash, a control character, DEL); other characters as they are.
void AppendJsonEscape(std::string *out, unsigned char c);

// The length of s without the blanks and NULs that pad it at the end,
// looked at eight bytes at a time.
size_t UnpaddedLength(const char *s, size_t n);

// Appends the number a dBASE numeric field stores (n bytes of text, blank
// padded) as a JSON number: without its padding, leading zeros and trailing
// zeros of the fraction, "-0" as 0; null when it is blank or not a number.
void AppendJsonNumber(std::string *out, const char *s, size_t n);

// Appends code point cp as UTF-8.
void AppendUtf8(std::string *out, uint32_t cp);
// Decodes the UTF-8 sequence at s[*i] into *cp and moves *i past it; false
// when it is malformed (overlong forms and surrogates included).
bool NextUtf8(const std::string &s, size_t *i, uint32_t *cp);
