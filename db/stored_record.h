// One stored record of a table as the expression evaluator reads it: the
// bytes of its fields straight from the record, its memos through the
// table's memo file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "db/expr.h"
#include "db/table.h"

class StoredRecord : public ExprRecord {
 public:
  explicit StoredRecord(TableImpl &t) : t_(t), memos_(t.layout.fields.size()) {}
  void Set(const uint8_t *record) { rec_ = record; }
  std::string_view FieldBytes(int index) override {
    const DbfField &f = t_.layout.fields[index];
    return std::string_view(reinterpret_cast<const char *>(rec_) + f.offset, f.length);
  }
  std::string_view FieldMemo(int index) override {
    std::string &text = memos_[index];
    // An unreadable memo reads as empty text; the table stays usable.
    t_.ReadMemo(rec_, t_.layout.fields[index], &text);
    return text;
  }

 private:
  TableImpl &t_;
  const uint8_t *rec_ = nullptr;
  std::vector<std::string> memos_;
};
