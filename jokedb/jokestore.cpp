#include "jokedb/jokestore.h"

#include <cstring>

#include "jokedb/filterexpr.h"

namespace {

// The title as the field stores it: cut to the field's width.
std::string StoredTitle(const JokeFields &f, const std::string &title) {
  size_t width = static_cast<size_t>(FieldLength(f.titl));
  return title.size() > width ? title.substr(0, width) : title;
}

}  // namespace

std::string TrimTrailingBlanks(const char *text) {
  size_t n = std::strlen(text);
  while (n > 0 && text[n - 1] == ' ') --n;
  return std::string(text, n);
}

bool FindJoke(TableHandle *table, int32_t number) {
  QueryHandle *q = QueryCreate(table);
  if (!q) return false;
  QuerySetFilter(q, NumberFilter(number).c_str());
  int rc = QueryFirst(q);
  QueryRelease(q);
  QueryFree(q, 0);
  EngineClearError(table->code_base);
  return rc == 0;
}

StoreResult AppendJoke(TableHandle *table, const JokeFields &f, const JokeEntry &entry) {
  if (TableAppendStart(table, 0) != 0) return StoreResult::Failed;
  TableRecall(table);
  TableBlank(table);
  FieldAssignLong(f.numb, entry.number);
  FieldAssignInt(f.type, entry.type);
  FieldAssignString(f.titl, entry.title.c_str());
  bool ok = MemoAssign(f.text, entry.text.c_str()) == 0 && MemoAssign(f.memo, entry.memo.c_str()) == 0 &&
            TableAppend(table) == 0;
  if (ok) return StoreResult::Done;
  TableRevert(table);
  return StoreResult::Failed;
}

StoreResult UpdateJoke(TableHandle *table, const JokeFields &f, int32_t number, const JokeEntry &entry) {
  if (!FindJoke(table, number)) return StoreResult::NotFound;
  const std::string titleBefore = TrimTrailingBlanks(FieldString(f.titl));
  const bool numb = FieldLong(f.numb) != entry.number;
  const bool type = FieldInt(f.type) != entry.type;
  const bool titl = titleBefore != TrimTrailingBlanks(StoredTitle(f, entry.title).c_str());
  const bool text = MemoString(f.text) != entry.text;
  const bool memo = MemoString(f.memo) != entry.memo;
  if (!numb && !type && !titl && !text && !memo) return StoreResult::Done;

  if (numb) FieldAssignLong(f.numb, entry.number);
  if (type) FieldAssignInt(f.type, entry.type);
  if (titl) FieldAssignString(f.titl, entry.title.c_str());
  bool ok = (!text || MemoAssign(f.text, entry.text.c_str()) == 0) &&
            (!memo || MemoAssign(f.memo, entry.memo.c_str()) == 0) && TableFlush(table) == 0;
  if (ok) return StoreResult::Done;

  // Nothing of the change stays pending: the record reads as stored again.
  TableRevert(table);
  return StoreResult::Failed;
}

DeleteResult DeleteJoke(TableHandle *table, int32_t number) {
  if (!FindJoke(table, number)) return DeleteResult::NotFound;
  TableDelete(table);
  if (const int rc = TablePack(table); rc != 0) {
    // The pack failed before the table changed: the record is still the
    // current one, so its deletion mark is taken back.
    TableRecall(table);
    if (TableFlush(table) != 0) TableRevert(table);
    return rc == e4memo ? DeleteResult::MemosUnreadable : DeleteResult::Failed;
  }
  // Compressing rewrites the whole memo file, seconds for a large
  // database: it waits while the unused share is small, and the next Save
  // compresses what the packs left
  // (TableMemoOwed), so the saved database is as compact as ever.
  const int waste = TableMemoWastePercent(table);
  if (waste >= 0 && waste < kCompressAtWastePercent) return DeleteResult::Deleted;
  if (TableCompressMemo(table) != 0) return DeleteResult::MemoNotCompacted;
  return DeleteResult::Deleted;
}
