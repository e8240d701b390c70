// The fields of an open table as the expression compiler sees them: names,
// kinds, widths and the letter cases of the table's code page.
#pragma once

#include <string_view>

#include "db/codepage.h"
#include "db/dbf_header.h"
#include "db/expr.h"
#include "db/name_compare.h"
#include "db/table.h"

// Answers the expression compiler's questions about fields straight from the layout of an open
// table. FieldIndex turns a name into a position, or -1, and the other field methods index with
// that position unchecked, so -1 must not reach them. The table is held by reference and has to
// outlive this object.
class TableSchema : public ExprSchema {
 public:
  explicit TableSchema(const TableImpl &t) : t_(t) {}
  int FieldIndex(std::string_view name) const override {
    for (size_t i = 0; i < t_.layout.fields.size(); ++i)
      if (SameNameNoCase(t_.layout.fields[i].name, name)) return static_cast<int>(i);
    return -1;
  }
  ExprFieldKind FieldKind(int index) const override {
    switch (t_.layout.fields[index].type) {
      case 'N':
      case 'F': return ExprFieldKind::Number;
      case 'M': return ExprFieldKind::Memo;
      case 'D': return ExprFieldKind::Date;
      case 'L': return ExprFieldKind::Logical;
      default: return ExprFieldKind::Char;
    }
  }
  int FieldWidth(int index) const override { return t_.layout.fields[index].length; }
  int FieldDecimals(int index) const override { return t_.layout.fields[index].decimals; }
  const CaseMap &Cases() const override {
    // The table's own map wins. Otherwise a header too short to hold the driver byte counts as
    // driver 0, and a driver without a page falls back to Windows1252.
    if (t_.cases) return *t_.cases;
    const CodePage *page =
        CodePageOfDriver(t_.header.size() > kLanguageDriver ? t_.header[kLanguageDriver] : 0);
    return CaseMapOf(page ? page : &Windows1252());
  }

 private:
  const TableImpl &t_;
};
