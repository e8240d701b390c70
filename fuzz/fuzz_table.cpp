// libFuzzer target: any bytes as a table.  The input is split into a .dbf
// and a .dbt (see SplitInput), written to a private folder, opened through
// the engine, read record by record and memo by memo, queried with a filter
// and a sort key built from its own fields, walked, and, when the control
// byte asks for it, changed (append, delete, pack, compress memo).
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "db/engine.h"
#include "db/joke_layout.h"

namespace {

std::string g_dir;

// Input layout: byte 0 control bits (1: a .dbt is written, 2: the table is
// changed, 4 to 32: the expressions, 64: opened read-only, through a mapped
// view), bytes 1-4 the .dbf length (little endian, taken modulo what is
// left), then the .dbf bytes, then the .dbt bytes.
struct Parts {
  uint8_t control = 0;
  const uint8_t *dbf = nullptr;
  size_t dbfSize = 0;
  const uint8_t *dbt = nullptr;
  size_t dbtSize = 0;
};

Parts SplitInput(const uint8_t *data, size_t size) {
  Parts p;
  if (size < 5) {
    p.dbf = data;
    p.dbfSize = size;
    return p;
  }
  p.control = data[0];
  uint32_t len =
      uint32_t(data[1]) | uint32_t(data[2]) << 8 | uint32_t(data[3]) << 16 | uint32_t(data[4]) << 24;
  size_t rest = size - 5;
  p.dbf = data + 5;
  p.dbfSize = rest ? len % (rest + 1) : 0;
  p.dbt = p.dbf + p.dbfSize;
  p.dbtSize = rest - p.dbfSize;
  return p;
}

void WriteFile(const std::string &path, const uint8_t *data, size_t size) {
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}

volatile size_t g_sink;

void Touch(const char *s) {
  if (s) g_sink += std::strlen(s);
}

void ReadEverything(TableHandle *t) {
  int n = TableFieldCount(t);
  for (int rc = TableGoFirst(t); rc == 0; rc = TableSkip(t, 1)) {
    g_sink += TableDeleted(t);
    for (int i = 0; i < n; ++i) {
      FieldHandle *f = TableFieldByIndex(t, i);
      if (!f) continue;
      if (FieldType(f) == 'M') {
        g_sink += MemoLength(f);
        Touch(MemoString(f));
      } else {
        Touch(FieldString(f));
        g_sink += static_cast<size_t>(FieldLong(f));
      }
    }
  }
}

// A filter and a sort key from the table's first character, numeric and
// memo fields, so any table gets expressions that compile.
void Expressions(TableHandle *t, uint8_t control, std::string *filter, std::string *sort) {
  std::string c, num, memo;
  int n = TableFieldCount(t);
  for (int i = 0; i < n; ++i) {
    FieldHandle *f = TableFieldByIndex(t, i);
    if (!f) continue;
    char type = FieldType(f);
    std::string name = FieldName(f);
    bool plain = !name.empty();
    for (char ch : name)
      if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '_')) plain = false;
    if (!plain || std::isdigit(static_cast<unsigned char>(name[0]))) continue;
    if ((type == 'C' || type == 'D') && c.empty()) c = name;
    if ((type == 'N' || type == 'F') && num.empty()) num = name;
    if (type == 'M' && memo.empty()) memo = name;
  }
  switch ((control >> 2) & 3) {
    case 0: *filter = ""; break;
    case 1: *filter = c.empty() ? "('DOG' $ UPPER(TITL))" : "('A' $ UPPER(" + c + "))"; break;
    case 2: *filter = num.empty() ? "NUMB = 3" : num + " = 3"; break;
    case 3: *filter = memo.empty() ? "'X' $ TEXT" : "('E' $ UPPER(" + memo + ")) .OR. .NOT. .T."; break;
  }
  switch ((control >> 4) & 3) {
    case 0: *sort = ""; break;
    case 1: *sort = num.empty() ? "NUMB" : num; break;
    case 2:
      *sort = (c.empty() || num.empty()) ? "TITL + STR(NUMB, 10, 0)" : c + " + STR(" + num + ", 10, 0)";
      break;
    case 3: *sort = "STR(TYPE, 4, 0) + TITL + STR(NUMB, 10, 0)"; break;
  }
}

void Query(TableHandle *t, uint8_t control) {
  std::string filter, sort;
  Expressions(t, control, &filter, &sort);
  QueryHandle *q = QueryCreate(t);
  if (!q) return;
  QuerySetFilter(q, filter.c_str());
  QuerySetSort(q, sort.c_str());
  int32_t walked = 0;
  for (int rc = QueryFirst(q); rc == 0 && walked < 100000; rc = QuerySkip(q, 1)) {
    ++walked;
    FieldHandle *f = TableFieldByIndex(t, 0);
    if (f && FieldType(f) != 'M') Touch(FieldString(f));
  }
  int32_t count = QueryCount(q);
  if (count > 0) QueryGoRow(q, count - 1);
  QueryGoRow(q, count);
  QuerySkip(q, -1);
  QueryRelease(q);
  QueryFree(q, 0);
}

void Change(TableHandle *t) {
  JokeFields jf;
  bool joke = CheckLayout(t) && BindJokeFields(t, &jf);
  if (TableAppendStart(t, 0) == 0) {
    TableBlank(t);
    TableRecall(t);
    if (joke) {
      FieldAssignLong(jf.numb, 3);
      FieldAssignString(jf.titl, "A dog");
      MemoAssign(jf.text, "Some text");
    } else {
      int n = TableFieldCount(t);
      for (int i = 0; i < n; ++i) {
        FieldHandle *f = TableFieldByIndex(t, i);
        if (!f) continue;
        if (FieldType(f) == 'M')
          MemoAssign(f, "memo");
        else
          FieldAssignString(f, "7");
      }
    }
    TableAppend(t);
  }
  if (TableGoFirst(t) == 0) {
    TableDelete(t);
    TableFlush(t);
  }
  TablePack(t);
  TableCompressMemo(t);
  ReadEverything(t);
}

void RemoveFolder() {
  // The engine's own new files (packing) sit beside the table too.
  for (const char *name : {"/t.dbf", "/t.dbt", "/t.dbf.new", "/t.dbt.new", "/t.dbf.pair", "/t.dbf.pair.new"})
    unlink((g_dir + name).c_str());
  rmdir(g_dir.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  char tmpl[] = "/tmp/qw-fuzz-table-XXXXXX";
  if (!mkdtemp(tmpl)) std::abort();
  g_dir = tmpl;
  std::atexit(RemoveFolder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Parts p = SplitInput(data, size);
  const std::string dbf = g_dir + "/t.dbf", dbt = g_dir + "/t.dbt";
  WriteFile(dbf, p.dbf, p.dbfSize);
  if (p.control & 1)
    WriteFile(dbt, p.dbt, p.dbtSize);
  else
    unlink(dbt.c_str());

  EngineContext ctx;
  EngineStart(&ctx);
  // A table opened read-only is read through a view of its mapped files.
  ctx.readOnly = (p.control & 0x40) ? 1 : 0;
  EngineStartFinish(&ctx);
  TableHandle *t = TableOpen(&ctx, dbf.c_str());
  if (t) {
    g_sink += TableRecordCount(t) + TableRecordWidth(t);
    ReadEverything(t);
    Query(t, p.control);
    if (p.control & 2) Change(t);
    // A query left open when the table closes must not be touched again.
    QueryHandle *left = QueryCreate(t);
    TableClose(t);
    if (left) QueryFree(left, 0);
  }
  EngineShutdown(&ctx);
  EngineCleanup();
  return 0;
}
