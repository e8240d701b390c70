/*
 * Copies the dialog's rows into the criteria, turning field names into indexes.
 */
#include "dialogs/searchlogic.h"

int SearchFieldChoice(const std::string &text) {
  for (int i = 0; i < 3; ++i)
    if (text == kSearchFieldChoices[i]) return i;
  return -1;
}

int ApplySearchRows(SearchCriteria &criteria, const SearchRowInput (&rows)[SearchRowCount]) {
  for (int i = 0; i < SearchRowCount; ++i) {
    SearchRow &row = criteria.rows[i];
    row.text.clear();
    if (rows[i].text.empty()) continue;
    row.text = rows[i].text.substr(0, kSearchTextMax);
    row.field = SearchFieldChoice(rows[i].field);
    // The failing row already holds its new text and field -1, and earlier rows stay changed.
    if (row.field == -1) return i;
  }
  return -1;
}
