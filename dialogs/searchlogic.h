// What the search dialog does with the texts and choices it reads, free of
// windows.h so it is tested natively.
#pragma once

#include <string>

#include "jokedb/filterexpr.h"

// The field choices in the order of the combo boxes and of the criteria.
constexpr const char *kSearchFieldChoices[3] = {"Joke", "Memo", "Title"};

// Longest search text a row keeps.
constexpr size_t kSearchTextMax = 255;

// Position of `text` among "Joke", "Memo", "Title"; -1 for anything else
// (nothing chosen).
int SearchFieldChoice(const std::string &text);

// One row as the dialog shows it: the edit's text and the chosen field text.
struct SearchRowInput {
  std::string text;
  std::string field;
};

// Applies the five rows to `criteria` in order: a row whose text is empty
// loses its text and keeps its field choice; any other row takes the text
// (at most 255 characters) and the chosen field.  Returns the index of the
// first row that has a text but no field chosen, -1 when every row is
// complete.  The rows after an incomplete one are left as they were.
int ApplySearchRows(SearchCriteria &criteria, const SearchRowInput (&rows)[SearchRowCount]);
