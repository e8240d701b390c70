// Files the engine did not write: other dBASE versions and damaged files of
// every kind.  Each damaged file gives an error code, never a crash or a
// read outside the file.
#include <cstring>
#include <functional>

#include "tests/db/engine/engine_test_util.h"

namespace {

// One field descriptor for BuildDbf. The length is the field's width in bytes within a record, and
// the name has to fit the 11 bytes in front of the type byte.
struct Desc {
  const char *name;
  char type;
  int length;
  int decimals;
};

// A .dbf as another tool would write it.
std::vector<uint8_t> BuildDbf(uint8_t version, const std::vector<Desc> &fields,
                              const std::vector<std::string> &records) {
  // Starts at 1 for the deletion flag byte that leads each record. An ID of width 3 thus makes
  // records of 4 bytes, and the record strings passed in must include that flag.
  int recordLength = 1;
  for (auto &f : fields) recordLength += f.length;
  // A 32 byte prefix, 32 bytes for each field and one terminator byte. The vector is zero filled,
  // so short field names end up padded with NUL.
  const size_t hl = 32 + 32 * fields.size() + 1;
  std::vector<uint8_t> b(hl, 0);
  b[0] = version;
  b[1] = 100;
  b[2] = 6;
  b[3] = 12;
  // Only the low byte of the count is written, so this builder serves tables of up to 255 records.
  b[4] = uint8_t(records.size());
  b[8] = uint8_t(hl);
  b[9] = uint8_t(hl >> 8);
  b[10] = uint8_t(recordLength);
  b[11] = uint8_t(recordLength >> 8);
  for (size_t i = 0; i < fields.size(); ++i) {
    uint8_t *d = &b[32 + 32 * i];
    std::memcpy(d, fields[i].name, std::strlen(fields[i].name));
    d[11] = uint8_t(fields[i].type);
    d[16] = uint8_t(fields[i].length);
    d[17] = uint8_t(fields[i].decimals);
  }
  b[hl - 1] = 0x0D;
  for (const std::string &r : records) {
    std::string padded = r;
    // Pads a short record with spaces and would cut a long one, so that the data stays in step
    // with the record length in the header.
    padded.resize(recordLength, ' ');
    b.insert(b.end(), padded.begin(), padded.end());
  }
  b.push_back(0x1A);
  return b;
}

using Foreign = EngineFixture;

// Tables of other programs are refused, saying what they are.
TEST_F(Foreign, FoxProAndDbase7TablesAreRefusedByName) {
  const struct {
    uint8_t version;
    const char *text;
  } cases[] = {
      {0x30, "a Visual FoxPro table, which Quipworks does not read"},
      {0x31, "a Visual FoxPro table, which Quipworks does not read"},
      {0xF5, "a FoxPro table, which Quipworks does not read"},
      {0xFB, "a FoxBASE table, which Quipworks does not read"},
      {0x04, "a dBASE 7 table, which Quipworks does not read"},
      {0x8C, "a dBASE 7 table, which Quipworks does not read"},
      {0x99, ""},  // nothing known: only damaged
  };
  for (const auto &c : cases) {
    WriteBytes(Path("other.dbf"), BuildDbf(c.version, {{"ID", 'N', 3, 0}}, {"   1"}));
    EXPECT_EQ(TableOpen(&ctx, Path("other.dbf").c_str()), nullptr) << int(c.version);
    EXPECT_EQ(ctx.error_code, e4data) << int(c.version);
    // The 0x99 case follows one that left a text behind, so its empty text also shows that a
    // failed open clears the message of the failure before.
    EXPECT_STREQ(EngineErrorText(&ctx), c.text) << int(c.version);
  }
  // The next failure says nothing more than its code.
  EXPECT_EQ(TableOpen(&ctx, Path("none.dbf").c_str()), nullptr);
  EXPECT_STREQ(EngineErrorText(&ctx), "");
}

// A dBASE III memo ends at its first 0x1A, so such a text is refused whole;
// a dBASE IV memo keeps every byte, NUL and 0x1A included.
TEST_F(Foreign, EveryByteRoundTripsWhereTheMemoFileCanHoldIt) {
  std::string every;
  for (int c = 0; c < 256; ++c) every.push_back(static_cast<char>(c));
  WriteBytes(Path("d3.dbf"), BuildDbf(0x83, {{"ID", 'N', 3, 0}, {"NOTE", 'M', 10, 0}}, {"   1          "}));
  // A bare memo header whose next free block is 1, the block right after the header itself.
  std::vector<uint8_t> header(512, 0);
  header[0] = 1;
  WriteBytes(Path("d3.dbt"), header);
  TableHandle *t = TableOpen(&ctx, Path("d3.dbf").c_str());
  ASSERT_NE(t, nullptr);
  FieldHandle *note = TableFieldByName(t, "NOTE");
  ASSERT_EQ(TableGo(t, 1), 0);
  // The literal is split because a hex escape takes in all hex digits that follow, and the "a" and
  // "f" of "after" are such digits.
  const std::string cut =
      "before\x1a"
      "after";
  // The refusal comes back both as the return value and in the context, with a message that names
  // the offending byte.
  EXPECT_EQ(MemoAssignBytes(note, cut.data(), static_cast<uint32_t>(cut.size())), e4value);
  EXPECT_EQ(ctx.error_code, e4value);
  EXPECT_NE(std::string(EngineErrorText(&ctx)).find("0x1A"), std::string::npos) << EngineErrorText(&ctx);
  // Bytes 0x01 to 0x19 and 0x1B to 0xFF, 254 in all.
  const std::string kept = every.substr(1, 0x19) + every.substr(0x1B);  // no NUL, no 1A
  ASSERT_EQ(MemoAssignBytes(note, kept.data(), static_cast<uint32_t>(kept.size())), 0);
  ASSERT_EQ(TableFlush(t), 0);
  ASSERT_EQ(TableClose(t), 0);
  t = TableOpen(&ctx, Path("d3.dbf").c_str());
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(TableGo(t, 1), 0);
  // The field handle is looked up again because the earlier one came from the table that has been
  // closed.
  note = TableFieldByName(t, "NOTE");
  EXPECT_EQ(std::string(MemoData(note), MemoLength(note)), kept);
  ASSERT_EQ(TableClose(t), 0);

  t = CreateJokeTable(&ctx, Path("d4.dbf").c_str());
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(AddJoke(t, 1, 1, "Bytes", "", ""), 0);
  FieldHandle *text = TableFieldByName(t, "TEXT");
  ASSERT_EQ(MemoAssignBytes(text, every.data(), static_cast<uint32_t>(every.size())), 0);
  ASSERT_EQ(TableFlush(t), 0);
  ASSERT_EQ(TableClose(t), 0);
  t = TableOpen(&ctx, Path("d4.dbf").c_str());
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(TableGo(t, 1), 0);
  text = TableFieldByName(t, "TEXT");
  // Built from pointer and length, since the text begins with a NUL and a C string comparison
  // would stop at once.
  EXPECT_EQ(std::string(MemoData(text), MemoLength(text)), every);
  ASSERT_EQ(TableClose(t), 0);
}

TEST_F(Foreign, Dbase3MemosEndAtTheFirst1A) {
  // Each record is the flag byte, a 3 wide ID and a 10 wide block number. The memos are in blocks
  // 1 and 2, none for the third record, and block 3 for the last.
  std::vector<uint8_t> dbf =
      BuildDbf(0x83, {{"ID", 'N', 3, 0}, {"NOTE", 'M', 10, 0}},
               {"   1         1", "   2         2", "   3          ", "   4         3"});
  WriteBytes(Path("d3.dbf"), dbf);
  std::vector<uint8_t> dbt(512, 0);
  // Next free block 4, as blocks 1 to 3 are taken. The file itself stops 4 bytes into block 3, at
  // 1540 bytes.
  dbt[0] = 4;
  // Appends a text in whole 512 byte blocks, with zeros after it. The text must fit the blocks
  // asked for, since it is copied without a check.
  auto add = [&](const std::string &text, size_t blocks) {
    std::vector<uint8_t> blk(blocks * 512, 0);
    std::memcpy(blk.data(), text.data(), text.size());
    dbt.insert(dbt.end(), blk.begin(), blk.end());
  };
  add("Hello memo\x1a\x1a", 1);
  add("single end\x1a garbage", 1);
  // The last memo has no end mark and the file just stops.
  dbt.insert(dbt.end(), {'t', 'a', 'i', 'l'});
  WriteBytes(Path("d3.dbt"), dbt);

  TableHandle *t = TableOpen(&ctx, Path("d3.dbf").c_str());
  ASSERT_NE(t, nullptr);
  FieldHandle *note = TableFieldByName(t, "NOTE");
  const char *want[] = {"Hello memo", "single end", "", "tail"};
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(TableGo(t, i + 1), 0);
    EXPECT_STREQ(MemoString(note), want[i]) << i;
  }
  // Writing keeps the table's own memo style: text ended by 1A 1A.
  ASSERT_EQ(TableGo(t, 3), 0);
  ASSERT_EQ(MemoAssign(note, "added"), 0);
  ASSERT_EQ(TableFlush(t), 0);
  EXPECT_STREQ(MemoString(note), "added");
  ASSERT_EQ(TableClose(t), 0);
  std::vector<uint8_t> after = ReadBytes(Path("d3.dbt"));
  // The new memo goes to block 4, at byte 2048, although the old file ended in the middle of block
  // 3. The next free block then becomes 5.
  ASSERT_GE(after.size(), 4u * 512 + 7);
  EXPECT_EQ(std::string(after.begin() + 4 * 512, after.begin() + 4 * 512 + 7), "added\x1a\x1a");
  EXPECT_EQ(LE32(after, 0), 5u);
  EXPECT_EQ(ReadBytes(Path("d3.dbf"))[0], 0x83);
}

TEST_F(Foreign, Version84WithDbase4BlocksAndOtherFieldTypes) {
  std::vector<uint8_t> dbf = BuildDbf(
      0x84, {{"D", 'D', 8, 0}, {"L", 'L', 1, 0}, {"F", 'F', 8, 3}, {"N", 'N', 5, 1}, {"M", 'M', 10, 0}},
      {" 20261230T   1.250 -2.5         1", "         ?                        "});
  WriteBytes(Path("v84.dbf"), dbf);
  std::vector<uint8_t> dbt(512, 0);
  dbt[0] = 2;
  dbt[20] = 0;
  // Bytes 20 and 21 hold the block size with the low byte first: 0x0200 is 512.
  dbt[21] = 2;
  std::vector<uint8_t> blk(512, 0);
  // A dBASE IV block opens with an 8 byte head: four signature bytes and a length that includes
  // the head, so 5 characters are stored as 13.
  const uint8_t head[8] = {0xFF, 0xFF, 0x08, 0x00, 8 + 5, 0, 0, 0};
  std::memcpy(blk.data(), head, 8);
  std::memcpy(blk.data() + 8, "abcdeXXXX", 9);  // bytes past the length are not text
  dbt.insert(dbt.end(), blk.begin(), blk.end());
  WriteBytes(Path("v84.dbt"), dbt);

  TableHandle *t = TableOpen(&ctx, Path("v84.dbf").c_str());
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(TableGoFirst(t), 0);
  EXPECT_STREQ(FieldString(TableFieldByName(t, "D")), "20261230");
  EXPECT_STREQ(FieldString(TableFieldByName(t, "L")), "T");
  EXPECT_STREQ(FieldString(TableFieldByName(t, "F")), "   1.250");
  EXPECT_EQ(FieldDecimals(TableFieldByName(t, "F")), 3);
  // -2.5 is cut toward zero, not rounded down to -3.
  EXPECT_EQ(FieldLong(TableFieldByName(t, "N")), -2);
  EXPECT_STREQ(MemoString(TableFieldByName(t, "M")), "abcde");
  EXPECT_EQ(MemoLength(TableFieldByName(t, "M")), 5u);
  QueryHandle *q = QueryCreate(t);
  // The second record has "?" for L, which is not true, and a blank F, so only the first record
  // passes.
  ASSERT_EQ(QuerySetFilter(q, "L .AND. F > 1"), 0);
  EXPECT_EQ(QueryCount(q), 1);
  QueryFree(q, 0);
}

// Damaged variants of one good joke table.
class Damaged : public EngineFixture {
 protected:
  // Writes a sound table once and keeps its bytes in memory. The tests alter copies of these bytes
  // and write them under other names.
  void SetUp() override {
    EngineFixture::SetUp();
    TableHandle *t = CreateJokeTable(&ctx, Path("good.dbf").c_str());
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(AddJoke(t, 1, 1, "one", "Hello memo", ""), 0);
    ASSERT_EQ(AddJoke(t, 2, 1, "two", std::string(700, 'A'), "notes"), 0);
    ASSERT_EQ(AddJoke(t, 3, 1, "three", "third", ""), 0);
    ASSERT_EQ(AddJoke(t, 4, 1, "four", "fourth", ""), 0);
    ASSERT_EQ(TableClose(t), 0);
    dbf = ReadBytes(Path("good.dbf"));
    dbt = ReadBytes(Path("good.dbt"));
    // The fixed offsets in the tests rest on this layout: a header of 32 + 6 * 32 + 1 = 225 bytes,
    // four records of 293 bytes and the end-of-file byte. If the joke table's fields change, those
    // offsets have to change too.
    ASSERT_EQ(dbf.size(), 225u + 4 * 293 + 1);
  }
  // Reads every record and memo and runs a filtered, sorted query.
  void ReadEverything(TableHandle *t) {
    for (int rc = TableGoFirst(t); rc == 0; rc = TableSkip(t, 1)) {
      for (int i = 0; i < TableFieldCount(t); ++i) {
        FieldHandle *f = TableFieldByIndex(t, i);
        FieldString(f);
        FieldLong(f);
        if (FieldType(f) == 'M') {
          // Holds for unreadable memos as well, which give an empty string and length 0. It needs
          // texts without a NUL inside, as the ones in this fixture are.
          EXPECT_EQ(std::strlen(MemoString(f)), MemoLength(f));
        }
      }
    }
    QueryHandle *q = QueryCreate(t);
    ASSERT_NE(q, nullptr);
    // The filter looks into the memo text, so damaged memos are also met on the query's own path
    // and not just through MemoString.
    QuerySetFilter(q, "'e' $ TEXT .OR. 'o' $ TITL");
    QuerySetSort(q, "TITL + STR(NUMB, 10, 0)");
    for (int rc = QueryFirst(q); rc == 0; rc = QuerySkip(q, 1)) MemoString(TableFieldByName(t, "TEXT"));
    QueryFree(q, 0);
  }
  std::vector<uint8_t> dbf, dbt;
};

struct DbfCase {
  const char *name;
  std::function<void(std::vector<uint8_t> &)> change;
  // Otherwise the smaller of the header's count and the whole records present. A count of 6 over
  // four records gives 4, and a file cut by 100 bytes has 1298 - 225 = 1073 bytes of data, which
  // is 3 full records of 293.
  int count;  // -1: the open is refused with e4data
};

TEST_F(Damaged, HeadersAndCounts) {
  const DbfCase cases[] = {
      {"empty file", [](auto &b) { b.clear(); }, -1},
      {"cut inside the header prefix", [](auto &b) { b.resize(20); }, -1},
      {"cut inside the descriptors", [](auto &b) { b.resize(100); }, -1},
      {"header length past the file",
       [](auto &b) {
         // Both bytes together give 65535, far beyond the 1398 bytes of the file.
         b[8] = 0xFF;
         b[9] = 0xFF;
       },
       -1},
      {"header length too small",
       [](auto &b) {
         // 40 is less than the 65 bytes a header with a single field takes.
         b[8] = 40;
         b[9] = 0;
       },
       -1},
      {"header length 32 short", [](auto &b) { b[8] = 225 - 32; }, -1},
      {"header length 32 long",
       [](auto &b) {
         // 0x0101 is 257, which is 225 + 32: room for one descriptor more than there is, so the
         // terminator is not where the length puts it.
         b[8] = 1;
         b[9] = 1;
       },
       -1},
      {"FoxPro version", [](auto &b) { b[0] = 0x30; }, -1},
      {"FoxPro 2 version", [](auto &b) { b[0] = 0xF5; }, -1},
      {"dBASE 7 version", [](auto &b) { b[0] = 0x04; }, -1},
      {"dBASE 7 with memo", [](auto &b) { b[0] = 0x8C; }, -1},
      {"terminator missing", [](auto &b) { b[224] = 'X'; }, -1},
      {"field length 0", [](auto &b) { b[32 + 32 * 3 + 16] = 0; }, -1},
      {"unknown field type", [](auto &b) { b[32 + 11] = 'X'; }, -1},
      {"record length one more", [](auto &b) { b[10] += 1; }, -1},
      {"record length one less", [](auto &b) { b[10] -= 1; }, -1},
      {"record length 0",
       [](auto &b) {
         // Both bytes are cleared because 293 does not fit in one.
         b[10] = 0;
         b[11] = 0;
       },
       -1},
      {"duplicate field names", [](auto &b) { std::memcpy(&b[64], "NUMB", 4); }, -1},
      {"empty field name", [](auto &b) { std::memset(&b[64], 0, 11); }, -1},
      {"decimals as wide as the field", [](auto &b) { b[32 + 17] = 10; }, -1},
      {"encrypted", [](auto &b) { b[15] = 1; }, -1},
      {"count past the end", [](auto &b) { b[4] = 6; }, 4},
      {"count huge", [](auto &b) { b[4] = b[5] = b[6] = b[7] = 0xFF; }, 4},
      {"count one less", [](auto &b) { b[4] = 3; }, 3},
      {"count 0", [](auto &b) { b[4] = 0; }, 0},
      {"cut inside the last record", [](auto &b) { b.resize(b.size() - 100); }, 3},
      {"cut right after the header", [](auto &b) { b.resize(225); }, 0},
      {"no end-of-file byte", [](auto &b) { b.pop_back(); }, 4},
      {"junk after the end", [](auto &b) { b.insert(b.end(), 700, 'J'); }, 4},
      {"odd flag byte", [](auto &b) { b[225] = 0; }, 4},
      {"garbage numbers and memo refs", [](auto &b) { std::memset(&b[226], '\xFF', 292); }, 4},
      {"transaction and index flags",
       [](auto &b) {
         b[14] = 1;
         b[28] = 1;
       },
       4},
      {"unknown language driver", [](auto &b) { b[29] = 0x99; }, 4},
      {"one NUL of padding after the terminator",
       [](auto &b) {
         // The extra byte sits between the terminator at 224 and the first record, so the header
         // length grows by one with it and the records are still found.
         b.insert(b.begin() + 225, 0);
         b[8] = 226;
       },
       4},
  };
  for (const DbfCase &c : cases) {
    // A fresh copy for each case, and the sound memo file beside it, so that one change alone
    // decides the result.
    std::vector<uint8_t> bytes = dbf;
    c.change(bytes);
    WriteBytes(Path("bad.dbf"), bytes);
    WriteBytes(Path("bad.dbt"), dbt);
    TableHandle *t = TableOpen(&ctx, Path("bad.dbf").c_str());
    if (c.count < 0) {
      EXPECT_EQ(t, nullptr) << c.name;
      EXPECT_EQ(ctx.error_code, e4data) << c.name;
      continue;
    }
    ASSERT_NE(t, nullptr) << c.name;
    EXPECT_EQ(TableRecordCount(t), c.count) << c.name;
    ReadEverything(t);
    // A table read with a clamped count still takes new records at its end.
    ASSERT_EQ(AddJoke(t, 9, 1, "nine", "added", ""), 0) << c.name;
    EXPECT_EQ(TableRecordCount(t), c.count + 1) << c.name;
    ASSERT_EQ(TableClose(t), 0) << c.name;
    // Opening again takes the count from the file, which shows that the append wrote a correct one
    // over the damaged value.
    t = TableOpen(&ctx, Path("bad.dbf").c_str());
    ASSERT_NE(t, nullptr) << c.name;
    EXPECT_EQ(TableRecordCount(t), c.count + 1) << c.name;
    ASSERT_EQ(TableGo(t, c.count + 1), 0) << c.name;
    EXPECT_STREQ(MemoString(TableFieldByName(t, "TEXT")), "added") << c.name;
    ASSERT_EQ(TableClose(t), 0) << c.name;
  }
}

struct MemoCase {
  const char *name;
  std::function<void(std::vector<uint8_t> &dbf, std::vector<uint8_t> &dbt)> change;
  const char *second;  // record 2's TEXT as read; null: unreadable (e4memo)
};

TEST_F(Damaged, Memos) {
  // The header, the first record and the offset of TEXT within a record. The ten bytes there are
  // the block number as digits, here block 2.
  const size_t rec2Text = 225 + 293 + 273;
  const MemoCase cases[] = {
      {"block past the end", [&](auto &b, auto &) { std::memcpy(&b[rec2Text], "     99999", 10); }, nullptr},
      {"block number not digits", [&](auto &b, auto &) { std::memcpy(&b[rec2Text], "       abc", 10); },
       nullptr},
      {"block number too big", [&](auto &b, auto &) { std::memcpy(&b[rec2Text], "9999999999", 10); },
       nullptr},
      {"block 0 means none", [&](auto &b, auto &) { std::memcpy(&b[rec2Text], "         0", 10); }, ""},
      {"leading zeros", [&](auto &b, auto &) { std::memcpy(&b[rec2Text], "0000000002", 10); }, "AAAA"},
      {"length huge",
       [](auto &, auto &m) {
         // Block 2 starts at byte 1024, and its length is in bytes 4 to 7 with the low byte first.
         // This makes it 0x7FFFFFFF, a value that could overflow when an offset is added to it.
         m[1024 + 4] = m[1024 + 5] = m[1024 + 6] = 0xFF;
         m[1024 + 7] = 0x7F;
       },
       nullptr},
      {"length past the file", [](auto &, auto &m) { m[1024 + 5] = 0x20; }, nullptr},
      {"length below 8",
       [](auto &, auto &m) {
         // The true length is 700 + 8 = 708, which takes two bytes, so both are set. A length of 3
         // is less than the head it has to include, and subtracting 8 from it would go below zero.
         m[1024 + 4] = 3;
         m[1024 + 5] = 0;
       },
       nullptr},
      {"signature wrong", [](auto &, auto &m) { m[1024] = 'x'; }, nullptr},
      {"cut inside the memo", [](auto &, auto &m) { m.resize(1200); }, nullptr},
      {"cut inside the memo header", [](auto &, auto &m) { m.resize(1024 + 6); }, nullptr},
      {"block size nonsense",
       [](auto &, auto &m) {
         // 100 is not a usable block size. That the text is still found at byte 1024 shows that
         // blocks of 512 are assumed instead.
         m[20] = 100;
         m[21] = 0;
       },
       "AAAA"},
      {"block size 0",
       [](auto &, auto &m) {
         m[20] = 0;
         m[21] = 0;
       },
       "AAAA"},
      {"next free block wrong", [](auto &, auto &m) { m[0] = 1; }, "AAAA"},
  };
  for (const MemoCase &c : cases) {
    std::vector<uint8_t> b = dbf, m = dbt;
    c.change(b, m);
    WriteBytes(Path("bad.dbf"), b);
    WriteBytes(Path("bad.dbt"), m);
    TableHandle *t = TableOpen(&ctx, Path("bad.dbf").c_str());
    ASSERT_NE(t, nullptr) << c.name;
    FieldHandle *text = TableFieldByName(t, "TEXT");
    ASSERT_EQ(TableGo(t, 2), 0) << c.name;
    // Cleared so that the error code checked below can only come from this one read.
    EngineClearError(&ctx);
    std::string got = MemoString(text);
    if (c.second) {
      // Record 2 holds 700 times "A"; the first four are enough to tell the right block, and a
      // memo that is absent stays an empty string.
      EXPECT_EQ(got.substr(0, 4), c.second) << c.name;
      EXPECT_EQ(ctx.error_code, 0) << c.name;
    } else {
      EXPECT_EQ(got, "") << c.name;
      EXPECT_EQ(MemoLength(text), 0u) << c.name;
      EXPECT_EQ(ctx.error_code, e4memo) << c.name;
    }
    ReadEverything(t);
    // New memos go after everything in the file and read back.
    ASSERT_EQ(AddJoke(t, 9, 1, "nine", "added", "more"), 0) << c.name;
    // AddJoke leaves the table on the new record, and a field handle follows the current record,
    // so the old handle reads the new memo.
    EXPECT_STREQ(MemoString(text), "added") << c.name;
    // Record 1's memo lies in block 1. In the case with the next free block set to 1, an append
    // that followed the header would have written over it.
    ASSERT_EQ(TableGo(t, 1), 0);
    if (m.size() >= 1024) {
      EXPECT_STREQ(MemoString(text), "Hello memo") << c.name;
    }
    ASSERT_EQ(TableClose(t), 0) << c.name;
  }
}

TEST_F(Damaged, AChangeClearsTheIndexFlagsItCannotHonour) {
  std::vector<uint8_t> b = dbf;
  b[28] = 1;
  // The last byte of the first field's descriptor, which marks a field as indexed; byte 28 is the
  // flag for the whole table.
  b[32 + 31] = 1;
  WriteBytes(Path("mdx.dbf"), b);
  WriteBytes(Path("mdx.dbt"), dbt);
  TableHandle *t = TableOpen(&ctx, Path("mdx.dbf").c_str());
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(TableGoFirst(t), 0);
  ASSERT_EQ(TableClose(t), 0);
  EXPECT_EQ(ReadBytes(Path("mdx.dbf")), b);  // reading changes nothing
  t = TableOpen(&ctx, Path("mdx.dbf").c_str());
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(AddJoke(t, 5, 1, "five", "", ""), 0);
  ASSERT_EQ(TableClose(t), 0);
  std::vector<uint8_t> after = ReadBytes(Path("mdx.dbf"));
  EXPECT_EQ(after[28], 0);
  EXPECT_EQ(after[32 + 31], 0);
  EXPECT_EQ(LE32(after, 4), 5u);
}

TEST_F(Damaged, PackAndCompressAsTheFirstChangeClearTheIndexFlagsToo) {
  std::vector<uint8_t> b = dbf;
  b[28] = 1;
  b[32 + 31] = 1;
  // The deletion flag is the first byte of a record, so record 2's is one record length past the
  // header.
  b[225 + 293] = '*';  // record 2 was deleted by another tool
  for (int step = 0; step < 2; ++step) {
    // Both files are written anew for each step, so that the compression too is the first change
    // made to a flagged table.
    WriteBytes(Path("mdx.dbf"), b);
    WriteBytes(Path("mdx.dbt"), dbt);
    TableHandle *t = TableOpen(&ctx, Path("mdx.dbf").c_str());
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(step == 0 ? TablePack(t) : TableCompressMemo(t), 0) << step;
    ASSERT_EQ(TableClose(t), 0);
    std::vector<uint8_t> after = ReadBytes(Path("mdx.dbf"));
    // Packing drops the deleted record and leaves 3; compressing the memos leaves the records
    // alone, the deleted one included, so 4.
    EXPECT_EQ(LE32(after, 4), step == 0 ? 3u : 4u) << step;
    EXPECT_EQ(after[28], 0) << step;
    EXPECT_EQ(after[32 + 31], 0) << step;
  }
}

TEST_F(Damaged, MissingMemoFileRefusesTheTable) {
  WriteBytes(Path("nodbt.dbf"), dbf);
  EXPECT_EQ(TableOpen(&ctx, Path("nodbt.dbf").c_str()), nullptr);
  // The code is e4memo and not e4data, which tells a missing memo file from a damaged table.
  EXPECT_EQ(ctx.error_code, e4memo);
}

// A reference that cannot be read stops the compression before it writes:
// the reference stays as it was (the memo may yet be found, by another tool
// or once the memo file is mended), and so does every other memo.
TEST_F(Damaged, CompressMemoKeepsWhatCannotBeRead) {
  std::vector<uint8_t> b = dbf;
  // The first record's TEXT reference, now a block far past the end of the memo file.
  std::memcpy(&b[225 + 273], "     99999", 10);
  WriteBytes(Path("cm.dbf"), b);
  WriteBytes(Path("cm.dbt"), dbt);
  TableHandle *t = TableOpen(&ctx, Path("cm.dbf").c_str());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(TableCompressMemo(t), e4memo);
  EXPECT_NE(std::string(EngineErrorText(&ctx)).find("1 memo could not be read (first: TEXT of record 1)"),
            std::string::npos)
      << EngineErrorText(&ctx);
  FieldHandle *text = TableFieldByName(t, "TEXT");
  ASSERT_EQ(TableGo(t, 1), 0);
  EXPECT_STREQ(MemoString(text), "");
  // FieldString gives the raw reference digits while MemoString gives the text, so this pair shows
  // the reference kept although nothing can be read through it.
  EXPECT_STREQ(FieldString(text), "     99999");
  ASSERT_EQ(TableGo(t, 2), 0);
  EXPECT_EQ(MemoString(text), std::string(700, 'A'));
  EXPECT_STREQ(MemoString(TableFieldByName(t, "MEMO")), "notes");
  ASSERT_EQ(TableGo(t, 4), 0);
  EXPECT_STREQ(MemoString(text), "fourth");
  TableClose(t);
  // Compared after the close, so anything written while closing would be noticed as well.
  EXPECT_EQ(ReadBytes(Path("cm.dbf")), b);
  EXPECT_EQ(ReadBytes(Path("cm.dbt")), dbt);
}

}  // namespace

namespace {

using CutWhileRead = EngineFixture;

// A file another program cuts shorter while the engine reads it through its
// views ends the read with e4changed and a message naming the file, never
// with the end of the process; the table can still be closed.
TEST_F(CutWhileRead, EndsWithAMessageNamingTheFile) {
  // The sizes leave the start of each file in place, so the failure comes in the middle of the
  // work. 8192 bytes of the .dbf hold 27 whole records, and record 2900 would start at byte
  // 849632.
  const struct {
    const char *file;  // the one cut
    uint64_t size;
    const char *read;  // "go", "memo", "query", "pack"
  } cases[] = {
      {"dbt", 4096, "memo"},  {"dbt", 4096, "query"}, {"dbt", 600 * 1024, "pack"},
      {"dbf", 8192, "go"},    {"dbf", 8192, "query"}, {"dbf", 300 * 1024, "pack"},
  };
  for (const auto &c : cases) {
    const std::string what = std::string(c.file) + " cut to " + std::to_string(c.size) + ", " + c.read;
    // Each case has a directory of its own, so the listing at the end shows what that case alone
    // left behind.
    const std::string dir = Path(std::string(c.file) + "_" + c.read);
    std::filesystem::create_directories(dir);
    const std::string dbf = dir + "/t.dbf";
    TableHandle *t = CreateJokeTable(&ctx, dbf.c_str());
    ASSERT_NE(t, nullptr) << what;
    // Bulk mode is switched on just for the 3000 appends and off again before the table is closed.
    ASSERT_EQ(TableBulkAppend(t, 1), 0);
    for (int i = 1; i <= 3000; ++i)
      ASSERT_EQ(AddJoke(t, i, i % 7, "Joke " + std::to_string(i), std::string(600, char('a' + i % 26)), ""), 0);
    ASSERT_EQ(TableBulkAppend(t, 0), 0);
    ASSERT_EQ(TableClose(t), 0);

    t = TableOpen(&ctx, dbf.c_str());
    ASSERT_NE(t, nullptr) << what;
    FieldHandle *text = TableFieldByName(t, "TEXT");
    // Both files are mapped: the first record and its memo are read.
    ASSERT_EQ(TableGo(t, 1), 0) << what;
    ASSERT_EQ(std::string(MemoString(text)), std::string(600, 'b')) << what;
    // The cut has to come after the open and the first read, when the engine has already seen the
    // full length. Done earlier, it would just be a short file, as in the damaged cases.
    ASSERT_TRUE(CutFile(dir + "/t." + c.file, c.size)) << what;
    int rc = 0;
    std::string message;
    const std::string read = c.read;
    if (read == "go") {
      rc = TableGo(t, 2900);
    } else if (read == "memo") {
      rc = TableGo(t, 2900);
      // With the .dbt cut, moving to the record can still succeed, because the .dbf is whole. The
      // memo read then returns an empty string and reports its failure through the context alone.
      if (rc == 0) {
        EXPECT_STREQ(MemoString(text), "") << what;
        rc = ctx.error_code;
      }
    } else if (read == "query") {
      QueryHandle *q = QueryCreate(t);
      // No record contains QQQ, so the search for a first match has to go through the whole table
      // and reaches the part cut away.
      ASSERT_EQ(QuerySetFilter(q, "'QQQ' $ UPPER(TEXT) .OR. 'QQQ' $ TITL"), 0);
      rc = QueryFirst(q);
      // Fetched right after the failure, before the count and the free below could replace the
      // text.
      message = EngineErrorText(&ctx);
      EXPECT_EQ(QueryCount(q), 0) << what;
      QueryFree(q, 0);
    } else {
      // Marks the current record, the first, so that the pack has something to remove.
      TableDelete(t);
      // Whichever of the two fails first supplies the code; compression runs only if the pack
      // succeeded.
      rc = TablePack(t) != 0 ? ctx.error_code : TableCompressMemo(t);
    }
    if (read != "query") message = EngineErrorText(&ctx);
    EXPECT_EQ(rc, e4changed) << what;
    // The expected path is the table's own with the last three letters replaced by the extension
    // of the file that was cut.
    EXPECT_EQ(message,
              dbf.substr(0, dbf.size() - 3) + c.file + " changed by another program while being read")
        << what;
    TableClose(t);
    // Nothing was put in the table's place.
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // A directory is listed in no fixed order, so the names are sorted before they are compared. A
    // temporary file left by the broken pack would show up here as a third name.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"t.dbf", "t.dbt"})) << what;
  }
}

}  // namespace
