// Filter and sort expressions for the jokes list.
#include "jokedb/filterexpr.h"

#include "db/expr.h"
#include "resources/qwdesk_res.h"

#include <cstdio>

namespace {

const char *const kFieldNames[] = {"TEXT", "MEMO", "TITL"};

// The same letters as the expression language's UPPER(), so a search text
// with accented letters still matches the upper-cased field.
void UpperCaseInPlace(std::string &s, const CaseMap &cases) {
  for (char &c : s) c = static_cast<char>(cases.upper[static_cast<unsigned char>(c)]);
}

std::string Delimit(const std::string &piece, char quote) {
  return quote + piece + quote;
}

}  // namespace

const char *SearchFieldName(int field) {
  if (field < 0 || field > 2) return nullptr;
  return kFieldNames[field];
}

std::string QuoteLiteral(const std::string &text) {
  const bool hasSingle = text.find('\'') != std::string::npos;
  const bool hasDouble = text.find('"') != std::string::npos;
  if (!hasSingle) return Delimit(text, '\'');
  if (!hasDouble) return Delimit(text, '"');

  // Both quote characters: cut the text into the longest pieces that each
  // lack one of them, and delimit each piece with the one it lacks.
  std::string out = "(";
  std::string piece;
  bool pieceSingle = false, pieceDouble = false;
  auto flush = [&]() {
    if (out.size() > 1) out += " + ";
    out += Delimit(piece, pieceSingle ? '"' : '\'');
    piece.clear();
    pieceSingle = pieceDouble = false;
  };
  for (char c : text) {
    const bool single = c == '\'', dbl = c == '"';
    if ((single && pieceDouble) || (dbl && pieceSingle)) flush();
    piece += c;
    pieceSingle |= single;
    pieceDouble |= dbl;
  }
  flush();
  out += ")";
  return out;
}

std::string TextTerm(const SearchRow &row) {
  const char *field = SearchFieldName(row.field);
  return "(" + QuoteLiteral(row.text) + " $ UPPER(" + (field ? field : "") + "))";
}

std::string BuildFilterExpression(SearchCriteria &criteria, bool *anyTerm, const SearchText &text) {
  const CaseMap &shownCases = text.shownCases ? *text.shownCases : CaseMapOf(&Windows1252());
  const CaseMap &storedCases = text.storedCases ? *text.storedCases : shownCases;
  bool any = false;
  std::string textPart;
  int textTerms = 0;
  for (SearchRow &row : criteria.rows) {
    if (row.text.empty()) continue;
    UpperCaseInPlace(row.text, shownCases);
    if (!SearchFieldName(row.field)) continue;
    any = true;
    if (textTerms > 0) textPart += " .OR. ";
    SearchRow stored = row;
    if (text.bridge && text.bridge->Converts()) {
      if (!text.bridge->ToStored(row.text, &stored.text)) {
        textPart += ".F.";
        ++textTerms;
        continue;
      }
      UpperCaseInPlace(stored.text, storedCases);
    }
    textPart += TextTerm(stored);
    ++textTerms;
  }

  std::string typePart;
  for (int type : criteria.SearchTypes) {
    if (type == -1) continue;
    any = true;
    if (!typePart.empty()) typePart += " .OR. ";
    typePart += "(TYPE = " + std::to_string(type) + ")";
  }

  std::string expr;
  if (typePart.empty()) {
    expr = textPart;
  } else if (textTerms == 0) {
    expr = "(" + typePart + ")";
  } else {
    // .AND. binds tighter than .OR.: several text terms are grouped so the
    // type filter restricts all of them, not only the last.
    expr = textTerms > 1 ? "(" + textPart + ")" : textPart;
    expr += " .AND. (" + typePart + ")";
  }
  if (anyTerm) *anyTerm = any;
  return expr;
}

const char *SortExpression(int sortCmd) {
  switch (sortCmd) {
    case CMD_SORT_TYPE: return "STR(TYPE, 4, 0) + TITL + STR(NUMB, 10, 0)";
    case CMD_SORT_TITLE: return "TITL + STR(NUMB, 10, 0)";
    default: return "NUMB";
  }
}

std::string NumberFilter(int32_t number) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "NUMB = %ld", static_cast<long>(number));
  return buf;
}

void ClearSearchRows(SearchCriteria &criteria) {
  for (SearchRow &row : criteria.rows) {
    row.field = 0;
    row.text.clear();
  }
}

void ClearSearchTypes(SearchCriteria &criteria) {
  for (int &type : criteria.SearchTypes) type = -1;
}
