// qwdbf: look into a joke database, or bulk-load one, from a script.
//
//   qwdbf info T.dbf
//   qwdbf dump T.dbf [--filter EXPR] [--sort EXPR] [--deleted]
//   qwdbf count T.dbf [--filter EXPR] [--deleted]
//   qwdbf create T.dbf
//   qwdbf load T.dbf < records.jsonl
//   qwdbf pack T.dbf
//   qwdbf discard-marker T.dbf
//   qwdbf --help | --version
//
// Records travel as JSON Lines keyed by field name, text in UTF-8; the
// tables keep the code page their language driver byte names (Windows-1252
// for the tables the program writes).  Expressions are converted the same
// way as values.  Every command first finishes (or undoes) a replacement of
// the table's files that a killed process left unfinished.  Every failure
// is one line on standard error and a non-zero exit status.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>
#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#include "db/engine.h"
#include "db/joke_layout.h"
#include "db/dbf_io.h"
#include "common/version.h"
#include "db/memo_file.h"
#include "db/pair_replace.h"
#include "tools/qwdbf/qwdbf_codepage.h"
#include "tools/qwdbf/qwdbf_text.h"

namespace {

const char kUsage[] =
    "usage: qwdbf info|dump|count|create|load|pack|discard-marker T.dbf [--filter EXPR] [--sort EXPR] "
    "[--deleted]";

// What --help prints on standard output.
const char kHelp[] =
    "usage: qwdbf COMMAND T.dbf [OPTIONS]\n"
    "Looks into a joke database (a dBASE IV table T.dbf with its memo file T.dbt)\n"
    "or bulk-loads one.  Records travel as JSON Lines, text in UTF-8.\n"
    "\n"
    "Commands:\n"
    "  info T.dbf     the table's header, fields and record count\n"
    "  dump T.dbf     every record, one JSON object a line\n"
    "  count T.dbf    the number of records\n"
    "  create T.dbf   a new, empty joke database\n"
    "  load T.dbf     appends the records read from standard input\n"
    "  pack T.dbf     removes the deleted records and compacts the memo file\n"
    "  discard-marker T.dbf\n"
    "                 removes a damaged record of an unfinished replacement\n"
    "                 (T.dbf.pair), when a command says it is damaged\n"
    "\n"
    "Every command first finishes or undoes a replacement of the table's files\n"
    "that was cut short.\n"
    "\n"
    "Options of dump and count:\n"
    "  --filter EXPR  only the records for which the dBASE expression is true\n"
    "  --sort EXPR    (dump) in the order of the expression's values\n"
    "  --deleted      the deleted records too\n"
    "\n"
    "  --help         this text\n"
    "  --version      the version\n"
    "\n"
    "Every failure is one line on standard error and exit status 1 (2 for a\n"
    "command line that cannot be read).\n";

struct Failure {
  std::string text;
};

[[noreturn]] void Fail(const std::string &text) {
  throw Failure{text};
}

struct Options {
  std::string command, path, filter, sort;
  bool deleted = false;
};

bool Exists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// The engine gives a table name without an extension ".dbf"; so does qwdbf.
std::string TablePath(const std::string &path) {
  size_t slash = path.find_last_of("/\\");
  size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ".dbf";
  return path;
}

// The memo file the engine writes beside a new table: the extension .dbt in
// the case of the table's own extension.
std::string MemoPathBeside(const std::string &dbfPath) {
  const size_t dot = dbfPath.find_last_of('.');
  const bool upper = dot + 1 < dbfPath.size() && dbfPath[dot + 1] >= 'A' && dbfPath[dot + 1] <= 'Z';
  return dbfPath.substr(0, dot) + (upper ? ".DBT" : ".dbt");
}

std::string Describe(int code) {
  switch (code) {
    case e4open: return "cannot be opened";
    case e4create: return "cannot be created";
    case e4read: return "cannot be read";
    case e4write: return "cannot be written";
    case e4data: return "is not a dBASE table, or its header is damaged";
    case e4memo: return "has a missing or damaged memo file (.dbt)";
    case e4memory: return "is too large for the memory available";
    case e4changed: return "changed by another program while being read";
    default: return "failed (engine error " + std::to_string(code) + ")";
  }
}

// Why a file the engine took for no dBASE table was refused, told by its
// first bytes where they name another kind of table.
std::string NotATable(const std::string &path) {
  unsigned char head[16] = {0};
  FILE *f = std::fopen(path.c_str(), "rb");
  const size_t n = f ? std::fread(head, 1, sizeof head, f) : 0;
  if (f) std::fclose(f);
  if (n >= 1) {
    switch (head[0]) {
      case 0x30:
      case 0x31:
      case 0x32: return "is a Visual FoxPro table, which Quipworks does not read";
      case 0xF5:
      case 0xFB: return "is a FoxPro table, which Quipworks does not read";
      case 0x04:
      case 0x8C: return "is a dBASE 7 table, which Quipworks does not read";
    }
  }
  if (n == sizeof head && head[15] == 1 && (head[0] == 0x03 || head[0] == 0x83 || head[0] == 0x8B))
    return "is encrypted (dBASE PROTECT), which Quipworks does not read";
  return Describe(e4data);
}

// Brings the pair at path to a whole state before anything else looks at
// it: a replacement a killed process left is finished or undone, even when
// the .dbf itself is not (yet) in its place.
void Recover(const std::string &path) {
  std::string why;
  if (RecoverPair(path, &why)) return;
  Fail(path + " cannot be opened: " + why +
       (MarkerIsDamaged(path) && NotAFile(PairMarkerPath(path)).empty()
            ? " (qwdbf discard-marker " + path + " removes it, and the table is then read as its files stand)"
            : ""));
}

class Session {
 public:
  Session() {
    EngineStart(&ctx_);
    EngineStartFinish(&ctx_);
  }
  ~Session() {
    EngineShutdown(&ctx_);
    EngineCleanup();
  }
  EngineContext *Context() { return &ctx_; }
  // The last failure in words, with the engine's own reason when it has one
  // (a damaged record of an unfinished replacement, a file in the way).
  std::string Failure() {
    const std::string why = EngineErrorText(&ctx_);
    return Describe(ctx_.error_code) + (why.empty() ? "" : ": " + why);
  }

  TableHandle *Open(const std::string &path, bool readOnly) {
    Recover(path);
    if (!Exists(path)) Fail(path + ": no such file");
    ctx_.readOnly = readOnly ? 1 : 0;
    TableHandle *t = TableOpen(&ctx_, path.c_str());
    if (!t) Fail(path + " " + (ctx_.error_code == e4data ? NotATable(path) : Failure()));
    page_ = CodePageOfDriver(TableLanguageDriver(t));
    if (!page_) {
      std::fprintf(stderr,
                   "qwdbf: %s: language driver 0x%02X names no code page qwdbf knows; its text is taken as "
                   "Windows-1252\n",
                   path.c_str(), TableLanguageDriver(t));
      page_ = &Windows1252();
    }
    return t;
  }
  // The code page of the table opened last.
  const CodePage &Page() const { return *page_; }
  std::string Decode(const std::string &bytes) const { return DecodeText(*page_, bytes); }

 private:
  EngineContext ctx_;
  const CodePage *page_ = &Windows1252();
};

// An expression typed in UTF-8, in the table's code page, so that the
// constants it holds compare with the table's text.
std::string ExpressionBytes(const Session &s, const char *what, const std::string &expression) {
  std::string bytes, error;
  if (!EncodeText(s.Page(), expression, &bytes, &error))
    Fail(std::string(what) + " expression \"" + expression + "\": " + error);
  return bytes;
}

QueryHandle *MakeQuery(const Session &s, TableHandle *t, const Options &o) {
  const std::string filter = ExpressionBytes(s, "filter", o.filter);
  const std::string sort = ExpressionBytes(s, "sort", o.sort);
  QueryHandle *q = QueryCreate(t);
  if (!q) Fail(o.path + ": cannot start a query");
  QueryIncludeDeleted(q, o.deleted ? 1 : 0);
  if (QuerySetFilter(q, filter.c_str()) != 0 || q->code_base->error_code < 0)
    Fail("bad filter expression \"" + o.filter + "\": " + s.Decode(QueryErrorText(q)));
  if (QuerySetSort(q, sort.c_str()) != 0 || q->code_base->error_code < 0)
    Fail("bad sort expression \"" + o.sort + "\": " + s.Decode(QueryErrorText(q)));
  return q;
}

// Ends the command when the last engine call failed; a file changed under
// the engine is named by the engine's own text.
void FailOnTrouble(Session &s, const std::string &path) {
  const int code = s.Context()->error_code;
  if (code == e4changed) Fail(EngineErrorText(s.Context()));
  if (code < 0) Fail(path + " " + Describe(code));
}

void Info(const Options &o) {
  Session s;
  TableHandle *t = s.Open(o.path, true);
  const int version = TableVersion(t);
  const char *kind = "dBASE table";
  switch (version) {
    case 0x03: kind = "dBASE III/IV without memo"; break;
    case 0x83: kind = "dBASE III with memo"; break;
    case 0x8B: kind = "dBASE IV with memo"; break;
    case 0x8E: kind = "dBASE IV SQL table with memo"; break;
    case 0x84: kind = "dBASE with memo"; break;
  }
  std::printf("file: %s\n", o.path.c_str());
  std::printf("version: 0x%02X (%s)\n", version, kind);
  int y, m, d;
  if (TableLastUpdate(t, &y, &m, &d) == 0)
    std::printf("last update: %04d-%02d-%02d\n", y, m, d);
  else
    std::printf("last update: (not a valid date)\n");
  std::printf("records: %ld%s\n", static_cast<long>(TableRecordCount(t)),
              TableDamaged(t) ? " (the header counts more than the file holds)" : "");
  std::printf("record width: %ld\n", static_cast<long>(TableRecordWidth(t)));
  const int driver = TableLanguageDriver(t);
  if (!CodePageOfDriver(driver))
    std::printf("language driver: 0x%02X (not known here; text taken as Windows-1252)\n", driver);
  else if (driver == 0)
    std::printf("language driver: 0x00 (no code page stated; text taken as Windows-1252)\n");
  else
    std::printf("language driver: 0x%02X (code page %d, %s)\n", driver, s.Page().number, s.Page().name);
  std::printf("joke layout: %s\n", CheckLayout(t) ? "yes" : "no");
  std::printf("fields: %d\n", TableFieldCount(t));
  for (int i = 0; i < TableFieldCount(t); ++i) {
    FieldHandle *f = TableFieldByIndex(t, i);
    std::printf("  %-10s %c %3d %2d\n", s.Decode(FieldName(f)).c_str(), FieldType(f), FieldLength(f),
                FieldDecimals(f));
  }
}

// What a dump met that it could not show: memos that could not be read and
// were written as empty text.
struct DumpTrouble {
  long unreadable = 0;
  std::string first;  // "TEXT of record 7"
};

// How each field of a record goes into a dump line: what comes before its
// value (the separator and the field's name as JSON) is made once.
struct DumpField {
  FieldHandle *field;
  char type;
  std::string key;  // "NAME": or ,"NAME":
};

std::vector<DumpField> DumpFields(const Session &s, TableHandle *t) {
  std::vector<DumpField> fields;
  for (int i = 0; i < TableFieldCount(t); ++i) {
    FieldHandle *f = TableFieldByIndex(t, i);
    DumpField d{f, FieldType(f), i ? "," : ""};
    AppendJsonString(&d.key, s.Decode(FieldName(f)));
    d.key += ":";
    fields.push_back(std::move(d));
  }
  return fields;
}

// The memos of one record that could not be read.
struct RecordTrouble {
  int unreadable = 0;
  FieldHandle *first = nullptr;
  int32_t record = 0;
};

// Appends the current record as one JSON line.  Field texts are written
// straight from the engine's bytes: no copy of a field is made to trim or
// to convert it.
void AppendRecordJson(std::string *line, TableHandle *t, const std::vector<DumpField> &fields,
                      const JsonTextWriter &text, bool withDeleted, RecordTrouble *trouble) {
  line->push_back('{');
  for (const DumpField &d : fields) {
    line->append(d.key);
    FieldHandle *f = d.field;
    if (d.type == 'N' || d.type == 'F') {
      AppendJsonNumber(line, FieldString(f), static_cast<size_t>(FieldLength(f)));
    } else if (d.type == 'M') {
      EngineClearError(t->code_base);
      const char *data = MemoData(f);
      const uint32_t length = MemoLength(f);
      // The engine's text names the file that changed.
      if (t->code_base->error_code == e4changed) Fail(EngineErrorText(t->code_base));
      if (t->code_base->error_code == e4memo) {
        if (trouble->unreadable++ == 0) trouble->first = f;
        EngineClearError(t->code_base);
      }
      text.Append(line, data, length);
    } else if (d.type == 'L') {
      const char c = FieldString(f)[0];
      *line += (c == 'T' || c == 't' || c == 'Y' || c == 'y')   ? "true"
               : (c == 'F' || c == 'f' || c == 'N' || c == 'n') ? "false"
                                                                : "null";
    } else {
      // Character fields lose their blank (or NUL) padding at the end,
      // dates their blanks on either side.
      const char *p = FieldString(f);
      size_t b = 0, e = static_cast<size_t>(FieldLength(f));
      if (d.type == 'D') {
        while (b < e && p[b] == ' ') ++b;
        while (e > b && p[e - 1] == ' ') --e;
        if (b == e) {
          line->append("null", 4);
          continue;
        }
      } else {
        e = UnpaddedLength(p, e);
      }
      text.Append(line, p + b, e - b);
    }
  }
  if (withDeleted) *line += TableDeleted(t) ? ",\"_deleted\":true" : ",\"_deleted\":false";
  line->append("}\n", 2);
}

void Dump(const Options &o) {
  Session s;
  TableHandle *t = s.Open(o.path, true);
  QueryHandle *q = MakeQuery(s, t, o);
  const std::vector<DumpField> fields = DumpFields(s, t);
  const JsonTextWriter text(s.Page());
  const int32_t rows = QueryCount(q);
  FailOnTrouble(s, o.path);
  DumpTrouble trouble;
  // The rows go out a batch at a time.  A batch is read in record order,
  // the order of the table and memo files, so that a sorted dump reads them
  // in long runs instead of jumping about them (which costs a new view of
  // the memo file for nearly every memo of a large one), and its lines are
  // then written in the order of the rows.  A batch makes about kBatchBytes
  // of lines.
  const size_t kBatchBytes = size_t(1) << 20;
  struct Visit {
    int32_t record, slot;
  };
  std::vector<Visit> visits;
  std::vector<std::pair<size_t, size_t>> spans;  // of each row's line in lines
  std::vector<RecordTrouble> troubles;
  std::string lines, out;
  size_t batch = 64;
  for (int32_t row = 0; row < rows;) {
    const size_t n = std::min(batch, static_cast<size_t>(rows - row));
    visits.resize(n);
    for (size_t k = 0; k < n; ++k) {
      visits[k] = {QueryRowRecord(q, row + static_cast<int32_t>(k)), static_cast<int32_t>(k)};
      if (visits[k].record == 0) {
        FailOnTrouble(s, o.path);
        Fail(o.path + " " + Describe(e4read));
      }
    }
    bool inOrder = true;
    for (size_t k = 1; k < n && inOrder; ++k) inOrder = visits[k - 1].record < visits[k].record;
    if (!inOrder)
      std::sort(visits.begin(), visits.end(), [](const Visit &a, const Visit &b) {
        return a.record != b.record ? a.record < b.record : a.slot < b.slot;
      });
    lines.clear();
    spans.resize(n);
    troubles.assign(n, RecordTrouble());
    for (const Visit &v : visits) {
      if (TableGo(t, v.record) != 0) {
        FailOnTrouble(s, o.path);
        Fail(o.path + " " + Describe(e4read));
      }
      const size_t begin = lines.size();
      AppendRecordJson(&lines, t, fields, text, o.deleted, &troubles[v.slot]);
      spans[v.slot] = {begin, lines.size() - begin};
      troubles[v.slot].record = v.record;
    }
    // What went wrong is told in the order of the rows.
    for (const RecordTrouble &r : troubles) {
      if (r.unreadable == 0) continue;
      if (trouble.unreadable == 0)
        trouble.first = s.Decode(FieldName(r.first)) + " of record " + std::to_string(r.record);
      trouble.unreadable += r.unreadable;
    }
    if (inOrder) {
      std::fwrite(lines.data(), 1, lines.size(), stdout);
    } else {
      out.clear();
      for (const auto &span : spans) out.append(lines, span.first, span.second);
      std::fwrite(out.data(), 1, out.size(), stdout);
    }
    // Output that cannot be written ends the dump at once, not after the
    // whole table was read for nothing.
    if (std::ferror(stdout)) Fail("standard output cannot be written");
    row += static_cast<int32_t>(n);
    const size_t perRow = std::max<size_t>(1, lines.size() / n);
    batch = std::min<size_t>(std::max<size_t>(kBatchBytes / perRow, 16), 16384);
  }
  FailOnTrouble(s, o.path);
  QueryFree(q, 0);
  // Every record has been written; the damage is told once, at the end.
  if (trouble.unreadable > 0)
    Fail(o.path + ": " + std::to_string(trouble.unreadable) + (trouble.unreadable == 1 ? " memo" : " memos") +
         " could not be read from the memo file and " + (trouble.unreadable == 1 ? "was" : "were") +
         " written as empty text (first: " + trouble.first + ")");
}

void Count(const Options &o) {
  Session s;
  TableHandle *t = s.Open(o.path, true);
  QueryHandle *q = MakeQuery(s, t, o);
  int32_t n = QueryCount(q);
  FailOnTrouble(s, o.path);
  std::printf("%ld\n", static_cast<long>(n));
  QueryFree(q, 0);
}

// Whether the table at path is an empty joke table, as a create leaves it.
bool IsEmptyJokeTable(Session &s, const std::string &path) {
  EngineContext *ctx = s.Context();
  ctx->readOnly = 1;
  TableHandle *t = TableOpen(ctx, path.c_str());
  ctx->readOnly = 0;
  if (!t) return false;
  const bool empty = CheckLayout(t) && TableRecordCount(t) == 0;
  TableClose(t);
  return empty;
}

void Create(const Options &o) {
  Session s;
  const std::string dbt = MemoPathBeside(o.path);
  // A create killed after it recorded its replacement is finished here: the
  // table it was making is then in place, and that is what was asked for.
  const bool finishing = Exists(PairMarkerPath(o.path));
  Recover(o.path);
  if (finishing && Exists(o.path) && Exists(dbt) && IsEmptyJokeTable(s, o.path)) return;
  if (Exists(o.path)) Fail(o.path + ": already exists; not overwritten");
  // A memo file without its table may still be someone's only copy of the
  // texts; the new table would empty it.
  if (Exists(dbt)) Fail(dbt + ": already exists; not overwritten");
  // Neither file was there before, so whatever a failed create leaves behind
  // (an empty or half-written memo file on a full disk) is removed.
  // The engine's own words name the file in the way (a FIFO or folder at a
  // new name), which the error code alone does not.
  auto failed = [&]() {
    const std::string why = s.Failure();
    std::remove(o.path.c_str());
    std::remove(dbt.c_str());
    Fail(o.path + " " + why);
  };
  s.Context()->safety = 1;
  TableHandle *t = CreateJokeTable(s.Context(), o.path.c_str());
  if (!t) failed();
  if (TableClose(t) != 0) failed();
}

// One value of a line, checked and converted to what the field stores.
struct Assignment {
  FieldHandle *field;
  std::string stored;  // the field's text (memo text for M)
};

struct PendingRecord {
  std::vector<Assignment> values;
  bool deleted = false;
};

std::string NumberText(const JsonValue &v, FieldHandle *f, const std::string &name,
                       const std::string &where) {
  const int width = FieldLength(f), decimals = FieldDecimals(f);
  // A literal beyond what a double holds (1e400) would be stored as "inf".
  if (!std::isfinite(v.number))
    Fail(where + ": " + v.text + " does not fit " + name + " (" + std::to_string(width) + " characters)");
  // Whole numbers, what most fields hold, without the cost of printf.
  if (decimals == 0 && std::fabs(v.number) < 1e15 && v.number == std::trunc(v.number)) {
    std::string text = std::to_string(static_cast<long long>(v.number));
    if (text.size() > static_cast<size_t>(width))
      Fail(where + ": " + v.text + " does not fit " + name + " (" + std::to_string(width) + " characters)");
    return text;
  }
  const double scale = std::pow(10.0, decimals);
  const double rounded = std::round(v.number * scale) / scale;
  if (std::fabs(rounded - v.number) > 1e-9 * std::max(1.0, std::fabs(v.number)))
    Fail(where + ": " + v.text + " has more decimals than " + name + " keeps (" + std::to_string(decimals) +
         ")");
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%.*f", decimals, rounded);
  if (n < 0 || n > width)
    Fail(where + ": " + v.text + " does not fit " + name + " (" + std::to_string(width) + " characters)");
  return std::string(buf, n);
}

// What a memo field of this table can hold.  A dBASE III memo ends at the
// first 0x1A, so that byte cannot be stored in one; a dBASE IV memo stores
// its length and keeps any byte.
struct MemoRules {
  bool dbase3;
};

PendingRecord CheckLine(const Session &s, TableHandle *t, const MemoRules &memo, bool jokeTable,
                        const std::string &line, const std::string &where) {
  JsonValue v;
  std::string error;
  if (!ParseJson(line, &v, &error)) Fail(where + ": not valid JSON: " + error);
  if (v.kind != JsonValue::Object) Fail(where + ": a JSON object is expected");
  PendingRecord rec;
  std::vector<FieldHandle *> seen;
  for (auto &member : v.members) {
    const std::string &name = member.first;
    const JsonValue &value = member.second;
    if (name == "_deleted") {
      if (value.kind != JsonValue::Bool) Fail(where + ": _deleted must be true or false");
      rec.deleted = value.boolean;
      continue;
    }
    // Keys are UTF-8 like the rest of the line; the table's names are not.
    std::string tableName, unused;
    FieldHandle *f =
        EncodeText(s.Page(), name, &tableName, &unused) ? TableFieldByName(t, tableName.c_str()) : nullptr;
    if (!f) Fail(where + ": the table has no field \"" + name + "\"");
    for (FieldHandle *other : seen)
      if (other == f) Fail(where + ": field \"" + name + "\" given twice");
    seen.push_back(f);
    if (value.kind == JsonValue::Null) continue;  // stays blank
    const char type = FieldType(f);
    const std::string fieldName = s.Decode(FieldName(f));
    const std::string at = where + ": field " + fieldName;
    Assignment a{f, std::string()};
    if (type == 'N' || type == 'F') {
      if (value.kind != JsonValue::Number) Fail(at + " needs a number");
      a.stored = NumberText(value, f, fieldName, where);
      // The program keeps joke numbers as 32-bit numbers; a wider one in
      // the field would be shown and looked up as another joke's.
      if (jokeTable && fieldName == "NUMB" && (value.number < -2147483648.0 || value.number > 2147483647.0))
        Fail(at + ": " + value.text + " is outside the joke numbers -2147483648 to 2147483647");
    } else if (type == 'L') {
      if (value.kind != JsonValue::Bool) Fail(at + " needs true or false");
      a.stored = value.boolean ? "T" : "F";
    } else {
      if (value.kind != JsonValue::String) Fail(at + " needs a string");
      const bool anyByte = type == 'M' && !memo.dbase3;
      if (!anyByte && value.text.find('\0') != std::string::npos) Fail(at + " holds a NUL character");
      if (type == 'M' && memo.dbase3 && value.text.find('\x1a') != std::string::npos)
        Fail(at + " holds the character U+001A, which would end the text early in this dBASE III memo file");
      if (!EncodeText(s.Page(), value.text, &a.stored, &error)) Fail(at + ": " + error);
      if (type == 'D' && !a.stored.empty()) {
        bool digits = a.stored.size() == 8;
        for (char c : a.stored) digits = digits && c >= '0' && c <= '9';
        if (!digits) Fail(at + " needs a date as YYYYMMDD");
      }
      if (type == 'M' && a.stored.size() > MemoFile::kMaxMemo)
        Fail(at + " is longer than the " + std::to_string(MemoFile::kMaxMemo) + " bytes a memo holds");
      if (type != 'M' && a.stored.size() > static_cast<size_t>(FieldLength(f)))
        Fail(at + " is longer than its " + std::to_string(FieldLength(f)) + " characters");
    }
    rec.values.push_back(std::move(a));
  }
  return rec;
}

// The lines of a file read in large pieces (a bulk load is mostly reading).
class LineReader {
 public:
  explicit LineReader(FILE *in) : in_(in) {}
  // The next line without its LF; false at the end of the input or when it
  // cannot be read (Failed tells which).
  bool Next(std::string *line) {
    while (true) {
      const size_t nl = buf_.find('\n', scan_);
      if (nl != std::string::npos) {
        line->assign(buf_, pos_, nl - pos_);
        pos_ = scan_ = nl + 1;
        return true;
      }
      if (end_) {
        if (pos_ == buf_.size()) return false;
        line->assign(buf_, pos_, std::string::npos);
        pos_ = scan_ = buf_.size();
        return true;
      }
      buf_.erase(0, pos_);
      pos_ = 0;
      scan_ = buf_.size();  // the part before holds no LF
      const size_t old = buf_.size();
      buf_.resize(old + kPiece);
      const size_t n = std::fread(&buf_[old], 1, kPiece, in_);
      buf_.resize(old + n);
      if (n < kPiece) {
        end_ = true;
        failed_ = std::ferror(in_) != 0;
      }
    }
  }
  bool Failed() const { return failed_; }

 private:
  static const size_t kPiece = 1 << 16;
  FILE *in_;
  std::string buf_;
  size_t pos_ = 0, scan_ = 0;
  bool end_ = false, failed_ = false;
};

void Load(const Options &o) {
  Session s;
  TableHandle *t = s.Open(o.path, false);
  const MemoRules memo{TableVersion(t) == 0x83};
  const bool jokeTable = CheckLayout(t) != 0;
  // The records go out a batch at a time, each line checked before its
  // record is appended; a batch that cannot be written is dropped whole,
  // so the table ends with the batches before it.  A bad line takes back
  // every record appended before it, so it leaves the table as it was.
  auto failAppend = [&]() {
    Fail(o.path + " " + s.Failure() + "; the table holds " + std::to_string(TableRecordCount(t)) +
         " records");
  };
  if (TableBulkAppend(t, 1) != 0) failAppend();
  std::string line;
  long number = 0;
  LineReader input(stdin);
  auto takeBack = [&](const std::string &why) {
    if (TableBulkUndo(t) != 0)
      Fail(why + "; " + o.path + " " + s.Failure() + " and holds " + std::to_string(TableRecordCount(t)) +
           " records");
    Fail(why);
  };
  while (input.Next(&line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    PendingRecord rec;
    try {
      rec = CheckLine(s, t, memo, jokeTable, line, "line " + std::to_string(number));
    } catch (const Failure &f) {
      takeBack(f.text);
    }
    if (TableAppendStart(t, 0) != 0) failAppend();
    TableBlank(t);
    TableRecall(t);
    for (const Assignment &a : rec.values) {
      if (FieldType(a.field) == 'M') {
        if (MemoAssignBytes(a.field, a.stored.data(), static_cast<uint32_t>(a.stored.size())) != 0)
          Fail(o.path + " " + Describe(s.Context()->error_code));
      } else {
        FieldAssignString(a.field, a.stored.c_str());
      }
    }
    if (rec.deleted) TableDelete(t);
    if (TableAppend(t) != 0) failAppend();
  }
  // A read error (a folder given as input, say) ends the lines like the end
  // of the input does; only the stream's error mark tells them apart.
  if (input.Failed()) takeBack("standard input cannot be read");
  if (TableBulkAppend(t, 0) != 0) failAppend();
  if (TableClose(t) != 0) Fail(o.path + " " + s.Failure());
}

void DiscardMarker(const Options &o) {
  std::string why;
  if (!DiscardDamagedMarker(o.path, &why)) Fail(o.path + ": " + why);
  // Without the marker the new files beside the pair are strays of a
  // replacement that never took effect.
  Recover(o.path);
  std::printf(
      "%s: the damaged record of an unfinished replacement was removed; the table is read as its "
      "files stand\n",
      o.path.c_str());
}

void Pack(const Options &o) {
  Session s;
  TableHandle *t = s.Open(o.path, false);
  if (TablePack(t) != 0) Fail(o.path + " " + s.Failure());
  // The records are packed by now, and the table is whole with its memo
  // file as it was: the message says so, not only that something failed.
  if (TableCompressMemo(t) != 0)
    Fail(o.path + ": the deleted records were removed, but the memo file was not compacted: it " +
         s.Failure());
  if (TableClose(t) != 0) Fail(o.path + " " + Describe(s.Context()->error_code));
}

Options ParseArgs(int argc, char **argv) {
  Options o;
  if (argc < 3) Fail("a command and a table are needed; " + std::string(kUsage));
  o.command = argv[1];
  o.path = TablePath(argv[2]);
  const bool query = o.command == "dump" || o.command == "count";
  for (int i = 3; i < argc; ++i) {
    std::string a = argv[i];
    if (query && (a == "--filter" || a == "--sort")) {
      if (i + 1 >= argc) Fail(a + " needs an expression");
      (a == "--filter" ? o.filter : o.sort) = argv[++i];
    } else if (query && a == "--deleted") {
      o.deleted = true;
    } else {
      Fail("unknown argument \"" + a + "\" for " + o.command);
    }
  }
  if (o.command == "count" && !o.sort.empty()) Fail("count takes no --sort");
  return o;
}

}  // namespace

int main(int argc, char **argv) {
#if defined(_WIN32)
  // JSON Lines end their lines with LF on every system; a CR before it is
  // dropped when read, and a text-mode 0x1A would end the input unseen.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stdin), _O_BINARY);
#endif
  try {
    const std::string first = argc > 1 ? argv[1] : "";
    if (first == "--help" || first == "-h") {
      std::fputs(kHelp, stdout);
      if (std::fflush(stdout) != 0 || std::ferror(stdout)) Fail("standard output cannot be written");
      return 0;
    }
    if (first == "--version") {
      std::printf("qwdbf (Quipworks) %s\n", QW_VERSION_TEXT);
      if (std::fflush(stdout) != 0 || std::ferror(stdout)) Fail("standard output cannot be written");
      return 0;
    }
    Options o = ParseArgs(argc, argv);
    if (o.command == "info")
      Info(o);
    else if (o.command == "dump")
      Dump(o);
    else if (o.command == "count")
      Count(o);
    else if (o.command == "create")
      Create(o);
    else if (o.command == "load")
      Load(o);
    else if (o.command == "pack")
      Pack(o);
    else if (o.command == "discard-marker")
      DiscardMarker(o);
    else
      Fail("unknown command \"" + o.command + "\"; " + std::string(kUsage));
    // A write that failed earlier leaves only the error mark: the last flush
    // may well succeed with nothing left to write.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) Fail("standard output cannot be written");
    return 0;
  } catch (const Failure &f) {
    std::fflush(stdout);
    std::fprintf(stderr, "qwdbf: %s\n", f.text.c_str());
    return f.text.find("usage:") != std::string::npos ? 2 : 1;
  } catch (const std::bad_alloc &) {
    std::fprintf(stderr, "qwdbf: out of memory\n");
    return 1;
  }
}
