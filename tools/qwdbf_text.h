// Text helpers of the qwdbf tool: a small JSON reader and writer, and the
// conversion between the tables' Windows-1252 text and UTF-8.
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

// Windows-1252 bytes to UTF-8.  Bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D, which
// the code page leaves unassigned, become U+0081 and so on.
std::string Cp1252ToUtf8(const std::string &bytes);
// UTF-8 to Windows-1252.  Returns false and the reason when the text is not
// UTF-8 or holds a character the code page lacks.
bool Utf8ToCp1252(const std::string &utf8, std::string *out, std::string *error);
