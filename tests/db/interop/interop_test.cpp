// Interoperability with Debian's xBase tools: tables written by the engine
// are read the same by Perl's XBase and by dbfread, and tables written by
// Perl's XBase (dBASE IV memos) and python3-dbf (dBASE III memos) are read
// and extended correctly by the engine.
#include <cstdio>
#include <sstream>

#include "tests/db/engine/engine_test_util.h"

namespace {

struct Row {
  int32_t numb;
  int type;
  std::string titl, text, memo;  // Windows-1252 bytes
};

std::string Pattern(size_t n) {
  std::string s;
  for (size_t i = 0; s.size() < n; ++i) s += "line " + std::to_string(i) + " of the joke\r\n";
  s.resize(n);
  return s;
}

const std::vector<Row> kRows = {
    {1, 2, "Caf\xe9 \x80 joke", "Hello memo", ""},  {2, 3, "Long one", std::string(700, 'L'), "notes"},
    {3, 1, "Exact fit", std::string(504, 'x'), ""}, {4, 1, "Big", Pattern(3000), "\x80\x9f\xff bytes"},
    {5, 0, "Deleted later", "gone", "gone too"},    {6, 12, "Quotes ' and \"", "ends with blanks  ", "x"},
};

std::string Hex(const std::string &s) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

std::string Unhex(const std::string &h) {
  std::string out;
  for (size_t i = 0; i + 1 < h.size(); i += 2)
    out.push_back(static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16)));
  return out;
}

std::vector<std::string> Split(const std::string &line) {
  std::vector<std::string> out;
  std::stringstream ss(line);
  std::string item;
  while (std::getline(ss, item, '\t')) out.push_back(item);
  if (!line.empty() && line.back() == '\t') out.push_back("");
  return out;
}

std::string Trim(const std::string &s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// Runs a command; returns its standard output, and fails the test when it
// does not exit with 0.
std::string RunTool(const std::string &command) {
  std::string out;
  FILE *p = popen((command + " 2>&1").c_str(), "r");
  if (!p) {
    ADD_FAILURE() << "cannot run " << command;
    return out;
  }
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int status = pclose(p);
  EXPECT_EQ(status, 0) << command << "\n" << out;
  return out;
}

std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> out;
  std::stringstream ss(text);
  std::string line;
  while (std::getline(ss, line)) out.push_back(line);
  return out;
}

const std::string kDir = QW_INTEROP_DIR;

class Interop : public EngineFixture {
 protected:
  std::string RowsFile(const std::vector<Row> &rows) {
    std::string path = Path("rows.tsv");
    std::string text;
    for (const Row &r : rows)
      text += std::to_string(r.numb) + "\t" + std::to_string(r.type) + "\t" + Hex(r.titl) + "\t" +
              Hex(r.text) + "\t" + Hex(r.memo) + "\n";
    WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
    return path;
  }
  void WriteWithEngine(const std::string &path) {
    TableHandle *t = CreateJokeTable(&ctx, path.c_str());
    ASSERT_NE(t, nullptr);
    for (const Row &r : kRows) ASSERT_EQ(AddJoke(t, r.numb, r.type, r.titl, r.text, r.memo), 0);
    ASSERT_EQ(TableGo(t, 5), 0);
    TableDelete(t);
    ASSERT_EQ(TableClose(t), 0);
  }
  // Checks the engine reads rows from path in order, then appends one joke and
  // rewrites the memo of the second record.
  void ReadAndExtendWithEngine(const std::string &path, const std::vector<Row> &rows, int version) {
    TableHandle *t = TableOpen(&ctx, path.c_str());
    ASSERT_NE(t, nullptr) << ctx.error_code;
    EXPECT_EQ(TableVersion(t), version);
    JokeFields f;
    ASSERT_EQ(BindJokeFields(t, &f), 1);
    ASSERT_EQ(TableRecordCount(t), static_cast<int32_t>(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
      ASSERT_EQ(TableGo(t, static_cast<int32_t>(i + 1)), 0);
      EXPECT_EQ(FieldLong(f.numb), rows[i].numb);
      EXPECT_EQ(FieldInt(f.type), rows[i].type);
      EXPECT_EQ(Trim(FieldString(f.titl)), Trim(rows[i].titl));
      EXPECT_EQ(std::string(MemoData(f.text), MemoLength(f.text)), rows[i].text) << i;
      EXPECT_EQ(std::string(MemoData(f.memo), MemoLength(f.memo)), rows[i].memo) << i;
    }
    EXPECT_EQ(ctx.error_code, 0);
    ASSERT_EQ(AddJoke(t, 99, 7, "Added by the engine", "engine text", "engine memo"), 0);
    ASSERT_EQ(TableGo(t, 2), 0);
    ASSERT_EQ(MemoAssign(f.text, "rewritten"), 0);
    ASSERT_EQ(TableFlush(t), 0);
    ASSERT_EQ(TableClose(t), 0);
  }
  std::vector<Row> Extended(std::vector<Row> rows) {
    rows[1].text = "rewritten";
    rows.push_back({99, 7, "Added by the engine", "engine text", "engine memo"});
    return rows;
  }
  // Compares the output of xbase_read.pl with rows (deleted[i] marks).
  void ExpectXBaseSees(const std::string &out, const std::vector<Row> &rows,
                       const std::vector<bool> &deleted) {
    std::vector<std::string> lines = Lines(out);
    ASSERT_EQ(lines.size(), rows.size() + 1) << out;
    for (size_t i = 0; i < rows.size(); ++i) {
      std::vector<std::string> v = Split(lines[i + 1]);
      ASSERT_EQ(v.size(), 7u) << lines[i + 1];
      auto text = [](const std::string &h) { return h == "-" ? std::string() : Unhex(h); };
      EXPECT_EQ(text(v[0]), deleted[i] ? "1" : "0") << i;
      EXPECT_EQ(text(v[1]), std::to_string(rows[i].numb)) << i;
      EXPECT_EQ(text(v[2]), std::to_string(rows[i].type)) << i;
      EXPECT_EQ(text(v[3]), "0") << i;
      EXPECT_EQ(text(v[4]), Trim(rows[i].titl)) << i;
      EXPECT_EQ(text(v[5]), rows[i].text) << i;
      EXPECT_EQ(text(v[6]), rows[i].memo) << i;
    }
  }
};

TEST_F(Interop, EngineTablesReadTheSameInPerlXBase) {
  const std::string path = Path("eng.dbf");
  WriteWithEngine(path);
  std::string out = RunTool("/usr/bin/perl " + kDir + "/xbase_read.pl " + path);
  EXPECT_EQ(Lines(out)[0], "version 139");
  ExpectXBaseSees(out, kRows, {false, false, false, false, true, false});

  // After pack and memo compression the table still reads the same.
  TableHandle *t = TableOpen(&ctx, path.c_str());
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(TablePack(t), 0);
  ASSERT_EQ(TableCompressMemo(t), 0);
  ASSERT_EQ(TableClose(t), 0);
  std::vector<Row> kept = kRows;
  kept.erase(kept.begin() + 4);
  ExpectXBaseSees(RunTool("/usr/bin/perl " + kDir + "/xbase_read.pl " + path), kept,
                  std::vector<bool>(kept.size(), false));
}

TEST_F(Interop, EngineTablesReadTheSameInDbfread) {
  const std::string path = Path("eng.dbf");
  WriteWithEngine(path);
  std::vector<std::string> lines = Lines(RunTool("/usr/bin/python3 " + kDir + "/dbfread_read.py " + path));
  ASSERT_EQ(lines.size(), kRows.size()) << lines.size();
  // Live records first, in order, then the deleted one.
  std::vector<size_t> order = {0, 1, 2, 3, 5, 4};
  for (size_t k = 0; k < order.size(); ++k) {
    const Row &r = kRows[order[k]];
    std::vector<std::string> v = Split(lines[k]);
    ASSERT_EQ(v.size(), 7u) << lines[k];
    EXPECT_EQ(v[0], order[k] == 4 ? "D" : "L");
    EXPECT_EQ(v[1], "n:" + std::to_string(r.numb));
    EXPECT_EQ(v[2], "n:" + std::to_string(r.type));
    EXPECT_EQ(v[3], "n:0");
    EXPECT_EQ(v[4], "s:" + Hex(Trim(r.titl)));
    // dbfread reads 8 bytes past a dBASE IV memo's text and cuts what it
    // read at the first 0x1F, which the engine writes right after the text:
    // the texts come back exactly.
    for (int m = 0; m < 2; ++m) {
      const std::string &want = m == 0 ? r.text : r.memo;
      const std::string &got = v[5 + m];
      if (want.empty()) {
        EXPECT_EQ(got, "-") << k;
        continue;
      }
      ASSERT_EQ(got.compare(0, 2, "s:"), 0) << got;
      EXPECT_EQ(Unhex(got.substr(2)), want) << k;
    }
  }
}

// Texts whose end falls within 8 bytes of their block's end (496 to 504
// bytes, and the same one block further on): dbfread's 8 extra bytes must
// still be the memo's own bytes, never the next memo's header, and the text
// comes back exactly.
TEST_F(Interop, DbfreadFindsOnlyZerosAfterTextsEndingNearABlockEnd) {
  const std::string path = Path("edges.dbf");
  TableHandle *t = CreateJokeTable(&ctx, path.c_str());
  ASSERT_NE(t, nullptr);
  std::vector<std::string> texts;
  for (size_t base : {size_t(496), size_t(1008)})
    for (size_t n = base; n <= base + 8; ++n) texts.push_back(Pattern(n));
  for (size_t i = 0; i < texts.size(); ++i)
    ASSERT_EQ(AddJoke(t, static_cast<int32_t>(i + 1), 1, "Edge", texts[i], texts[texts.size() - 1 - i]), 0);
  ASSERT_EQ(TableClose(t), 0);
  std::vector<std::string> lines = Lines(RunTool("/usr/bin/python3 " + kDir + "/dbfread_read.py " + path));
  ASSERT_EQ(lines.size(), texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    std::vector<std::string> v = Split(lines[i]);
    ASSERT_EQ(v.size(), 7u) << lines[i];
    for (int m = 0; m < 2; ++m) {
      const std::string &want = m == 0 ? texts[i] : texts[texts.size() - 1 - i];
      ASSERT_EQ(v[5 + m].compare(0, 2, "s:"), 0) << v[5 + m];
      EXPECT_EQ(Unhex(v[5 + m].substr(2)), want) << want.size();
    }
  }
}

TEST_F(Interop, PerlXBaseVersion4TablesReadAndExtendInTheEngine) {
  const std::string path = Path("px4.dbf");
  RunTool("/usr/bin/perl " + kDir + "/xbase_write.pl create 4 " + path + " " + RowsFile(kRows));
  ReadAndExtendWithEngine(path, kRows, 0x84);
  std::vector<Row> rows = Extended(kRows);
  ExpectXBaseSees(RunTool("/usr/bin/perl " + kDir + "/xbase_read.pl " + path), rows,
                  std::vector<bool>(rows.size(), false));
}

TEST_F(Interop, PerlXBaseDbase4TablesReadAndExtendInTheEngine) {
  const std::string path = Path("p8b.dbf");
  RunTool("/usr/bin/perl " + kDir + "/xbase_write.pl create 139 " + path + " " + RowsFile(kRows));
  ReadAndExtendWithEngine(path, kRows, 0x8B);
  std::vector<Row> rows = Extended(kRows);
  ExpectXBaseSees(RunTool("/usr/bin/perl " + kDir + "/xbase_read.pl " + path), rows,
                  std::vector<bool>(rows.size(), false));
}

TEST_F(Interop, PerlXBaseAppendsToEngineTables) {
  const std::string path = Path("eng.dbf");
  WriteWithEngine(path);
  std::vector<Row> more = {{7, 2, "From Perl", "perl text", "perl memo"}};
  RunTool("/usr/bin/perl " + kDir + "/xbase_write.pl append " + path + " " + RowsFile(more));
  TableHandle *t = TableOpen(&ctx, path.c_str());
  ASSERT_NE(t, nullptr);
  JokeFields f;
  ASSERT_EQ(BindJokeFields(t, &f), 1);
  ASSERT_EQ(TableRecordCount(t), 7);
  ASSERT_EQ(TableGo(t, 7), 0);
  EXPECT_EQ(FieldLong(f.numb), 7);
  EXPECT_STREQ(MemoString(f.text), "perl text");
  EXPECT_STREQ(MemoString(f.memo), "perl memo");
  ASSERT_EQ(TableGo(t, 4), 0);
  EXPECT_EQ(MemoString(f.text), kRows[3].text);
}

TEST_F(Interop, PythonDbfDbase3TablesReadAndExtendInTheEngine) {
  const std::string path = Path("py3.dbf");
  RunTool("/usr/bin/python3 " + kDir + "/pydbf_write.py create " + path + " " + RowsFile(kRows));
  ReadAndExtendWithEngine(path, kRows, 0x83);
  // python3-dbf reads the engine's dBASE III memos and new record back.
  std::vector<Row> rows = Extended(kRows);
  std::vector<std::string> lines =
      Lines(RunTool("/usr/bin/python3 " + kDir + "/pydbf_write.py read " + path));
  ASSERT_EQ(lines.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    std::vector<std::string> v = Split(lines[i]);
    ASSERT_EQ(v.size(), 7u) << lines[i];
    EXPECT_EQ(v[0], "0");
    EXPECT_EQ(Unhex(v[1]), std::to_string(rows[i].numb));
    EXPECT_EQ(Trim(Unhex(v[4])), Trim(rows[i].titl));
    EXPECT_EQ(Unhex(v[5]), rows[i].text) << i;
    EXPECT_EQ(Unhex(v[6]), rows[i].memo) << i;
  }
}

// A Perl XBase dBASE IV table whose memo file uses 1024-byte blocks (its
// header says so; Perl's XBase honours it when appending): the engine reads
// every memo, and what it appends Perl's XBase reads back.
TEST_F(Interop, MemoBlocksOfAnotherSizeReadAndExtend) {
  const std::string path = Path("b1k.dbf");
  RunTool("/usr/bin/perl " + kDir + "/xbase_write.pl create 139 " + path + " " + RowsFile({}));
  std::vector<uint8_t> dbt = ReadBytes(Path("b1k.dbt"));
  ASSERT_GE(dbt.size(), 22u);
  dbt.resize(1024, 0);
  dbt[0] = 1, dbt[1] = dbt[2] = dbt[3] = 0;
  dbt[20] = 0x00, dbt[21] = 0x04;  // 1024
  WriteBytes(Path("b1k.dbt"), dbt);
  RunTool("/usr/bin/perl " + kDir + "/xbase_write.pl append " + path + " " + RowsFile(kRows));
  ASSERT_EQ(ReadBytes(Path("b1k.dbt")).size() % 1024, 0u);
  ReadAndExtendWithEngine(path, kRows, 0x8B);
  std::vector<Row> rows = Extended(kRows);
  ExpectXBaseSees(RunTool("/usr/bin/perl " + kDir + "/xbase_read.pl " + path), rows,
                  std::vector<bool>(rows.size(), false));
}

// Variants of other tools' tables that every reader takes as the same
// table: padding after the descriptors (header length one more), no
// end-of-file byte, bytes after it.  The engine, dbfread and Perl's XBase
// each read every variant as they read the table itself.
TEST_F(Interop, HeaderAndEndVariantsReadAsTheTableItself) {
  const std::string py = Path("py3.dbf"), px = Path("px8b.dbf");
  RunTool("/usr/bin/python3 " + kDir + "/pydbf_write.py create " + py + " " + RowsFile(kRows));
  RunTool("/usr/bin/perl " + kDir + "/xbase_write.pl create 139 " + px + " " + RowsFile(kRows));
  auto engineRows = [this](const std::string &path) {
    std::vector<std::string> out;
    TableHandle *t = TableOpen(&ctx, path.c_str());
    if (!t) return std::vector<std::string>{"cannot open"};
    for (int rc = TableGoFirst(t); rc == 0; rc = TableSkip(t, 1)) {
      std::string row = TableDeleted(t) ? "*" : " ";
      for (int i = 0; i < TableFieldCount(t); ++i) {
        FieldHandle *f = TableFieldByIndex(t, i);
        row += "|" +
               (FieldType(f) == 'M' ? std::string(MemoData(f), MemoLength(f)) : std::string(FieldString(f)));
      }
      out.push_back(row);
    }
    TableClose(t);
    return out;
  };
  auto readers = [&](const std::string &path) {
    std::vector<std::string> all = engineRows(path);
    all.push_back(RunTool("/usr/bin/python3 " + kDir + "/dbfread_read.py " + path));
    all.push_back(RunTool("/usr/bin/perl " + kDir + "/xbase_read.pl " + path));
    return all;
  };
  for (const std::string &base : {py, px}) {
    const std::vector<std::string> want = readers(base);
    ASSERT_EQ(want.size(), kRows.size() + 2);
    const std::vector<uint8_t> dbf = ReadBytes(base);
    const std::string memo = base.substr(0, base.size() - 3) + "dbt";
    const size_t hl = dbf[8] | dbf[9] << 8;
    std::vector<uint8_t> padded(dbf.begin(), dbf.begin() + hl);
    padded.push_back(0);
    padded.insert(padded.end(), dbf.begin() + hl, dbf.end());
    padded[8] = static_cast<uint8_t>(hl + 1), padded[9] = static_cast<uint8_t>((hl + 1) >> 8);
    std::vector<uint8_t> noEnd(dbf.begin(), dbf.end() - 1), junk = dbf;
    ASSERT_EQ(dbf.back(), 0x1A);
    for (char c : std::string("JUNK")) junk.push_back(static_cast<uint8_t>(c));
    const struct {
      const char *what;
      const std::vector<uint8_t> &bytes;
    } variants[] = {{"padded header", padded}, {"no end byte", noEnd}, {"bytes after the end", junk}};
    for (const auto &v : variants) {
      const std::string path = Path("variant.dbf");
      WriteBytes(path, v.bytes);
      WriteBytes(Path("variant.dbt"), ReadBytes(memo));
      EXPECT_EQ(readers(path), want) << base << ": " << v.what;
    }
  }
}

}  // namespace
