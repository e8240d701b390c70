// Writes a help document as one plain HTML page: the contents list, every
// topic under an anchor named by its context string, links between topics as
// links within the page, and the keyword index at the end.
#pragma once

#include <string>

#include "tools/help/helpsource.h"

namespace help {

std::string ToHtml(const Document &doc);

// The anchor of a topic in the page: its context string in lower case, since
// context strings are compared without case.
std::string Anchor(const std::string &context);

}  // namespace help
