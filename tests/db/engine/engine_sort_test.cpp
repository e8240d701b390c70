// Sorting records by a key: the sort that keeps a few bytes of each key
// against a plain sort of every whole key (std::stable_sort of the keys the
// evaluator builds), over small tables of awkward shapes; and the bytes of
// a key made straight from a record against the evaluator's.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/db/engine/engine_test_util.h"
#include "db/name_compare.h"
#include "db/sort_records.h"
#include "db/stored_record.h"
#include "db/table.h"
#include "db/table_schema.h"

namespace {


// One record of a fixture: its stored text per field (numbers as stored,
// right-aligned by the fixture), and whether it is marked deleted.
struct Row {
  std::string numb, type, titl, amnt, date;
  bool deleted = false;
};

const FieldDescriptor kLayout[] = {{"NUMB", 'N', 10, 0}, {"TYPE", 'N', 4, 0}, {"TITL", 'C', 254, 0},
                                   {"AMNT", 'N', 12, 2}, {"DATE", 'D', 8, 0}, {nullptr, 0, 0, 0}};

std::string Right(const std::string &s, size_t width) {
  return s.size() >= width ? s.substr(0, width) : std::string(width - s.size(), ' ') + s;
}

// A small deterministic generator, so a failing case can be had again.
struct Rng {
  uint64_t s;
  uint32_t Below(uint32_t n) {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<uint32_t>((s >> 33) % n);
  }
};

Row Plain(long numb, int type, const std::string &titl) {
  Row r;
  r.numb = Right(std::to_string(numb), 10);
  r.type = Right(std::to_string(type), 4);
  r.titl = titl;
  r.amnt = Right(std::to_string(numb % 1000) + ".25", 12);
  r.date = "20240101";
  return r;
}

// Fixtures, each a list of records.
std::vector<Row> EqualTitles() {
  std::vector<Row> rows;
  Rng g{1};
  for (int i = 0; i < 400; ++i)
    rows.push_back(Plain(long(g.Below(100000)), int(g.Below(5)),
                         "How many mechanics does it take to change a light bulb?"));
  return rows;
}

// Titles equal for their first n bytes, then one of a few endings (some
// of them the same), and a few that end right there.
std::vector<Row> SharedFor(size_t n) {
  std::vector<Row> rows;
  Rng g{n};
  std::string base;
  for (size_t i = 0; base.size() < n; ++i) base += static_cast<char>('a' + i % 26);
  const char *const endings[] = {"", "a", "b", "ab", "a ", "z", " z", "\x01", "\xE9"};
  for (int i = 0; i < 300; ++i)
    rows.push_back(Plain(long(g.Below(1000)) - 500, int(g.Below(3)), base + endings[g.Below(9)]));
  return rows;
}

std::vector<Row> BlankTitles() {
  std::vector<Row> rows;
  Rng g{7};
  for (int i = 0; i < 300; ++i) rows.push_back(Plain(long(g.Below(50)), int(g.Below(2)), ""));
  return rows;
}

// Bytes at or above 0x80 and 0x00, inside and at the ends of titles.
std::vector<Row> HighAndZeroBytes() {
  std::vector<Row> rows;
  Rng g{11};
  const std::string parts[] = {std::string("\x80"), std::string("\xFF"), std::string(1, '\0'),
                               std::string("A"),    std::string(" "),    std::string("\x7F"),
                               std::string("\xE9t\xE9")};
  for (int i = 0; i < 400; ++i) {
    std::string t;
    const uint32_t n = g.Below(6);
    for (uint32_t k = 0; k < n; ++k) t += parts[g.Below(7)];
    if (g.Below(4) == 0) t = std::string(40, 'q') + t;  // past the first bytes
    rows.push_back(Plain(long(i % 17), int(g.Below(3)), t));
  }
  return rows;
}

// Negative and wide numbers, some too wide for the STR widths asked, and
// numbers stored in ways the plain-digit reading does not take.
std::vector<Row> AwkwardNumbers() {
  const char *const numbs[] = {"-999999999", "9999999999", "         0", "        -0", "        -1",
                               "       007", "   12.5   ", "          ", "*********", "   1e3    ",
                               "  -0000012", "    123456", "-123456789", "   +42    "};
  const char *const amnts[] = {"     -0.005", "      1.005", "99999999.99", "          ", "    -123.45",
                               "       0.50", "********.**"};
  std::vector<Row> rows;
  Rng g{13};
  for (int i = 0; i < 300; ++i) {
    Row r = Plain(0, 0, std::string("Same title ") + static_cast<char>('a' + g.Below(2)));
    r.numb = Right(numbs[g.Below(14)], 10);
    r.type = Right(std::to_string(int(g.Below(20000)) - 9999), 4);
    r.amnt = Right(amnts[g.Below(7)], 12);
    r.date = g.Below(3) == 0 ? "        " : "2023120" + std::to_string(g.Below(10));
    rows.push_back(r);
  }
  return rows;
}

std::vector<Row> DistinctTitles() {
  std::vector<Row> rows;
  Rng g{17};
  for (int i = 0; i < 500; ++i) {
    std::string t;
    const uint32_t n = 1 + g.Below(60);
    for (uint32_t k = 0; k < n; ++k) t += static_cast<char>('A' + g.Below(58));
    rows.push_back(Plain(i, int(g.Below(25)), t));
  }
  return rows;
}

// The generated kind, with some marked deleted.
std::vector<Row> WithDeleted() {
  std::vector<Row> rows;
  Rng g{19};
  const char *const titles[] = {"A priest, a rabbi and a dog walk into a bar",
                                "A priest, a rabbi and a cat walk into a bar",
                                "Why did the programmer cross the road?", "The tired dog"};
  for (int i = 0; i < 500; ++i) {
    Row r = Plain(long(g.Below(300)), int(g.Below(4)), titles[g.Below(4)]);
    r.deleted = g.Below(5) == 0;
    rows.push_back(r);
  }
  return rows;
}

// Writes the fixture's records, their bytes as given, into a new table.
TableHandle *MakeTable(EngineContext *ctx, const std::string &path, const std::vector<Row> &rows) {
  TableHandle *t = TableCreate(ctx, path.c_str(), kLayout, nullptr);
  if (!t) return nullptr;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (TableAppendStart(t, 0) != 0) return nullptr;
    TableBlank(t);
    if (TableAppend(t) != 0) return nullptr;
  }
  const size_t headerLength = t->impl->layout.headerLength, rl = t->impl->layout.recordLength;
  const std::vector<DbfField> fields = t->impl->layout.fields;
  if (TableClose(t) != 0) return nullptr;
  std::vector<uint8_t> bytes = ReadBytes(path);
  for (size_t i = 0; i < rows.size(); ++i) {
    uint8_t *rec = bytes.data() + headerLength + i * rl;
    rec[0] = rows[i].deleted ? '*' : ' ';
    const std::string *values[] = {&rows[i].numb, &rows[i].type, &rows[i].titl, &rows[i].amnt, &rows[i].date};
    for (size_t f = 0; f < fields.size(); ++f) {
      std::string v = values[f]->substr(0, size_t(fields[f].length));
      v.resize(size_t(fields[f].length), ' ');
      std::memcpy(rec + fields[f].offset, v.data(), v.size());
    }
  }
  WriteBytes(path, bytes);
  return TableOpen(ctx, path.c_str());
}

// Record numbers of the records not deleted whose filter holds, put in key
// order by a stable sort of their whole keys.
std::vector<uint32_t> Reference(TableImpl &t, const std::string &filter, const std::string &key) {
  TableSchema schema(t);
  int error = 0;
  std::unique_ptr<Expr> k = Expr::Compile(key, schema, &error);
  std::unique_ptr<Expr> f = filter.empty() ? nullptr : Expr::CompileFilter(filter, schema, &error);
  EXPECT_TRUE(k && (filter.empty() || f)) << key << " / " << filter;
  if (!k || (!filter.empty() && !f)) return {};
  StoredRecord rec(t);
  std::vector<std::pair<std::string, uint32_t>> rows;
  for (uint32_t n = 1; n <= t.count; ++n) {
    const uint8_t *r = t.Record(n);
    if (r[0] == '*') continue;
    rec.Set(r);
    if (f && !f->IsTrue(rec)) continue;
    std::string bytes;
    k->BuildKey(rec, &bytes);
    rows.emplace_back(std::move(bytes), n);
  }
  std::stable_sort(rows.begin(), rows.end(),
                   [](const auto &a, const auto &b) { return a.first < b.first; });  // unsigned bytes
  std::vector<uint32_t> out;
  for (const auto &r : rows) out.push_back(r.second);
  return out;
}

std::vector<uint32_t> QueryRows(TableHandle *t, const std::string &filter, const std::string &key) {
  QueryHandle *q = QueryCreate(t);
  EXPECT_EQ(QuerySetFilter(q, filter.c_str()), 0) << filter;
  EXPECT_EQ(QuerySetSort(q, key.c_str()), 0) << key;
  std::vector<uint32_t> out;
  const int32_t n = QueryCount(q);
  for (int32_t i = 0; i < n; ++i) out.push_back(static_cast<uint32_t>(QueryRowRecord(q, i)));
  QueryFree(q, 0);
  return out;
}

const char *const kKeys[] = {
    "TITL + STR(NUMB, 10, 0)",
    "STR(TYPE, 4, 0) + TITL + STR(NUMB, 10, 0)",
    "NUMB",
    "TITL",
    "UPPER(TITL) + STR(NUMB, 4, 0)",
    "LOWER(TITL) + 'x' + STR(AMNT, 8, 1)",
    "DATE + TITL + STR(AMNT, 12, 2)",
    "STR(TYPE, 2) + STR(NUMB)",
    "TRIM(TITL) + STR(NUMB, 10, 0)",  // not made of fixed pieces: through the evaluator
    "AMNT",
};

struct Shape {
  const char *name;
  std::function<std::vector<Row>()> rows;
};

TEST_F(EngineFixture, SortsAsAStableSortOfTheWholeKeys) {
  const Shape shapes[] = {
      {"equal titles", EqualTitles},
      {"titles equal for 32 bytes", [] { return SharedFor(32); }},
      {"titles equal for 64 bytes", [] { return SharedFor(64); }},
      {"titles equal for 100 bytes", [] { return SharedFor(100); }},
      {"titles equal for 254 bytes", [] { return SharedFor(254); }},
      {"blank titles", BlankTitles},
      {"bytes 0x80 and above, and 0x00", HighAndZeroBytes},
      {"negative and wide numbers", AwkwardNumbers},
      {"all titles distinct", DistinctTitles},
      {"deleted records", WithDeleted},
  };
  const char *const filters[] = {"", "NUMB > 0 .AND. 'a' $ TITL"};
  int n = 0;
  for (const Shape &shape : shapes) {
    TableHandle *t = MakeTable(&ctx, Path("s" + std::to_string(++n) + ".dbf"), shape.rows());
    ASSERT_NE(t, nullptr) << shape.name;
    TableSchema schema(*t->impl);
    for (const char *key : kKeys) {
      for (const char *filter : filters) {
        const std::vector<uint32_t> want = Reference(*t->impl, filter, key);
        EXPECT_EQ(QueryRows(t, filter, key), want) << shape.name << ", " << key << ", filter " << filter;
        // The sort alone, over the rows in record order, also with little
        // or no room for what it keeps beside its items.
        int error = 0;
        std::unique_ptr<Expr> k = Expr::Compile(key, schema, &error);
        ASSERT_TRUE(k) << key;
        // Ranked where the key allows (unless rankBytes is 0, or too
        // small for the values, when it gives up part-way).
        const SortLimits limits[] = {SortLimits(), {0, 0, 0}, {600, 3, 1000}, {5000, 1, 0}, {0, 0, 100}};
        for (const SortLimits &l : limits) {
          std::vector<uint32_t> rows = want;
          std::sort(rows.begin(), rows.end());
          ASSERT_EQ(SortRecords(*t->impl, *k, &rows, l), 0);
          EXPECT_EQ(rows, want) << shape.name << ", " << key << ", filter " << filter << ", room "
                                << l.guideBytes << "/" << l.heads << "/" << l.rankBytes;
        }
      }
    }
    ASSERT_EQ(TableClose(t), 0);
  }
}

// A key made of fixed pieces is made from the record with the evaluator's
// bytes; any other is refused.
TEST_F(EngineFixture, KeysMadeFromTheRecordAreTheEvaluatorsBytes) {
  std::vector<Row> rows = AwkwardNumbers();
  const std::vector<Row> high = HighAndZeroBytes();
  rows.insert(rows.end(), high.begin(), high.end());
  TableHandle *t = MakeTable(&ctx, Path("plan.dbf"), rows);
  ASSERT_NE(t, nullptr);
  TableImpl &impl = *t->impl;
  TableSchema schema(impl);
  struct Case {
    const char *key;
    bool pieces;
  } cases[] = {
      {"TITL + STR(NUMB, 10, 0)", true}, {"STR(TYPE, 4, 0) + TITL + STR(NUMB, 10, 0)", true},
      {"NUMB", true},                    {"UPPER(TITL) + LOWER(TITL)", true},
      {"STR(AMNT, 6, 3) + DATE", true},  {"STR(NUMB, 3) + 'abc' + (TITL + DATE)", true},
      {"STR(NUMB, 300, 20)", true},      {"TRIM(TITL)", false},
      {"STR(NUMB + 1, 10, 0)", false},   {"STR(NUMB, TYPE)", false},
      {"TYPE + NUMB", false},            {"NUMB = 1", false},
  };
  for (const Case &c : cases) {
    int error = 0;
    std::unique_ptr<Expr> key = Expr::Compile(c.key, schema, &error);
    ASSERT_TRUE(key) << c.key;
    KeyPlan plan;
    ASSERT_EQ(plan.Make(*key, impl.layout.fields), c.pieces) << c.key;
    if (!c.pieces) continue;
    StoredRecord rec(impl);
    std::string want;
    for (uint32_t n = 1; n <= impl.count; ++n) {
      const uint8_t *r = impl.Record(n);
      rec.Set(r);
      key->BuildKey(rec, &want);
      ASSERT_EQ(plan.Length(), want.size()) << c.key;
      plan.Start(r);
      std::string made(want.size(), '\0');
      plan.Write(0, made.size(), reinterpret_cast<unsigned char *>(&made[0]));
      EXPECT_EQ(made, want) << c.key << ", record " << n;
      // A part from the middle, and how far it agrees with a changed copy.
      if (want.size() > 12) {
        std::string part(7, '\0');
        plan.Write(5, 12, reinterpret_cast<unsigned char *>(&part[0]));
        EXPECT_EQ(part, want.substr(5, 7)) << c.key;
        std::string other = want.substr(3);
        other[other.size() / 2] ^= 1;
        EXPECT_EQ(plan.Common(3, reinterpret_cast<const unsigned char *>(other.data()), other.size()),
                  other.size() / 2)
            << c.key;
      }
    }
  }
  ASSERT_EQ(TableClose(t), 0);
}

}  // namespace
