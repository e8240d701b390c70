// The conversion of a table's text (in the code page its language driver
// byte names, see db/codepage.h) to and from UTF-8.
#pragma once

#include <string>

#include "db/codepage.h"

// Table bytes to UTF-8.  Every byte has a character, so any bytes decode and
// encode back unchanged.
std::string DecodeText(const CodePage &page, const std::string &bytes);
// UTF-8 to table bytes.  Returns false and the reason when the text is not
// UTF-8 or holds a character the code page lacks.
bool EncodeText(const CodePage &page, const std::string &utf8, std::string *out, std::string *error);
