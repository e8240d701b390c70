// Internal state of an open table, its fields and its numeric indexes.
// The public operations in engine.h are thin wrappers over TableImpl.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "dbf_header.h"
#include "dbf_io.h"
#include "engine.h"
#include "memo_file.h"

struct TableImpl;

struct FieldHandle {
  TableImpl *table = nullptr;
  int index = 0;
  DbfField def;
  std::string text;  // what FieldString last returned
  // Memo fields: the text of the current record, read on first use, and a
  // text assigned but not yet written.
  bool memoLoaded = false;
  std::string memoText;
  bool memoPending = false;
};

// Record numbers of every record by the value of one numeric field, kept up
// to date on every write so a lookup of "FIELD = n" costs one hash probe.
struct NumericIndex {
  std::unordered_map<double, std::vector<uint32_t>> byValue;  // sorted record numbers
  std::vector<double> values;                                 // by record number - 1
};

struct QueryImpl;

struct EngineState {
  std::vector<TableImpl *> tables;
  std::vector<QueryImpl *> orphans;  // queries whose table was closed
};

struct TableImpl {
  EngineContext *ctx = nullptr;
  TableHandle handle{};
  std::string dbfPath, dbtPath;
  RawFile dbf;
  MemoFile memo;
  DbfLayout layout;
  std::vector<uint8_t> header;  // the header bytes as read or written
  bool readOnly = false;

  // Every record, read from the file on first use (one read), and written
  // through on every change.
  bool loaded = false;
  std::vector<uint8_t> records;
  uint32_t count = 0;

  std::vector<uint8_t> cur;  // the current record being read or edited
  bool changed = false;
  bool appending = false;
  uint32_t recno = 0;        // 0: none (or appending)
  bool headerDated = false;  // today's date written in this session

  uint64_t generation = 0;  // bumped by every change of the data
  std::vector<std::unique_ptr<FieldHandle>> fields;
  std::unordered_map<int, std::unique_ptr<NumericIndex>> indexes;
  std::vector<QueryImpl *> queries;

  // Opening and creating.  Return 0 or a negative EngineError.
  int Open(const std::string &path);
  int Create(const std::string &path, const FieldDescriptor *descriptors);
  void MakeFields();
  void CloseFiles();

  int EnsureLoaded();
  const uint8_t *Record(uint32_t n) const { return records.data() + size_t(n - 1) * layout.recordLength; }

  // Moving.  Go flushes a changed current record first.
  int Go(uint32_t n);
  int Flush();
  int AppendStart(bool copyMemos);
  int Append();
  void Blank();
  int Pack();
  int CompressMemo();

  // Memo access by the stored reference of a record.
  int ReadMemo(const uint8_t *record, const DbfField &f, std::string *out);
  std::string &CurrentMemo(FieldHandle *f);

  NumericIndex *IndexOf(int fieldIndex);

 private:
  int WriteHeaderCount();
  int WritePendingMemos();
  void ResetFieldState();
  void IndexUpdate(uint32_t n, const uint8_t *oldRecord, const uint8_t *newRecord);
  int WriteDbfCopy(const std::string &path, const std::vector<uint8_t> &recordBytes, uint32_t newCount,
                   std::vector<uint8_t> *head);
  int ReplaceDbf(const std::vector<uint8_t> &recordBytes, uint32_t newCount);
};

// Text helpers shared by the field operations.
// Parses the leading number of an N, F or C field's bytes (blanks ignored).
int64_t ParseLong(const char *p, size_t n);
// Right-aligned number text of exactly width bytes; '*' fill when it does
// not fit.
std::string FormatNumber(double value, int width, int decimals);
// The block number a memo field's bytes refer to: 0 for none, -1 when the
// bytes are not a number.
int64_t MemoBlockOf(const uint8_t *p, size_t n);

void SetError(EngineContext *ctx, int code);

// Records the last build of a query looked at (diagnostics and tests: a
// lookup through a numeric index looks only at the matching records).
uint32_t QueryRecordsExamined(QueryHandle *q);
