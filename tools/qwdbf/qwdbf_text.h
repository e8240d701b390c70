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

// Appends code point cp as UTF-8.
void AppendUtf8(std::string *out, uint32_t cp);
// Decodes the UTF-8 sequence at s[*i] into *cp and moves *i past it; false
// when it is malformed (overlong forms and surrogates included).
bool NextUtf8(const std::string &s, size_t *i, uint32_t *cp);
