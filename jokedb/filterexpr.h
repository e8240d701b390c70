// The search criteria and the filter and sort expressions built from them
// for the engine's dBASE expression language.  Pure: no windows.h.
#pragma once

#include <cstdint>
#include <string>

#include "db/codepage.h"

// Field choices of a search row: 0 "Joke" (TEXT), 1 "Memo" (MEMO),
// 2 "Title" (TITL); -1 none chosen.
struct SearchRow {
  int field = 0;
  std::string text;  // empty: the row has no text
};

enum { SearchRowCount = 5, SearchTypeCount = 2 };

struct SearchCriteria {
  SearchRow rows[SearchRowCount];
  int SearchTypes[SearchTypeCount] = {-1, -1};  // type number or -1
};

// Field name of a field choice ("TEXT", "MEMO", "TITL"), null for others.
const char *SearchFieldName(int field);

// `text` as a string literal of the expression language that no character of
// the text can end early: 'text' when it holds no single quote, "text" when
// it holds a single quote but no double quote, otherwise pieces each lacking
// one quote character, each delimited by the one it lacks, joined by " + "
// and enclosed in parentheses.
std::string QuoteLiteral(const std::string &text);

// ('TEXT' $ UPPER(FIELD)) for a row (its text as stored, not upper-cased here).
std::string TextTerm(const SearchRow &row);

// How search texts, typed in the program's code page ("shown"), meet the
// table's text ("stored"): the conversion between the pages and the letter
// cases of each.
struct SearchText {
  const TextBridge *bridge = nullptr;    // null: the same page
  const CaseMap *shownCases = nullptr;   // null: Windows-1252's
  const CaseMap *storedCases = nullptr;  // null: shownCases
};

// Upper-cases the text of every row in place (the letters UPPER() maps:
// a-z and the accented ones of the shown page), then builds the
// filter: the text terms joined by " .OR. " (in parentheses when there are
// two or more and a type filter follows), then " .AND. (" the type terms
// "(TYPE = n)" joined by " .OR. " ")".  `anyTerm` tells whether a term was
// added (the "Full Database" command is enabled then).  The terms hold each
// text in the table's page, upper-cased there; a text with a character the
// table's page lacks cannot be in the table, so its term is .F.
std::string BuildFilterExpression(SearchCriteria &criteria, bool *anyTerm, const SearchText &text = {});

// Sort expression of a sort command: CMD_SORT_TYPE, CMD_SORT_TITLE, else by
// number.
const char *SortExpression(int sortCmd);

// "NUMB = <n>" with all 32 bits and a minus sign for negative numbers.
std::string NumberFilter(int32_t number);

void ClearSearchRows(SearchCriteria &criteria);   // field 0, no text
void ClearSearchTypes(SearchCriteria &criteria);  // both -1
