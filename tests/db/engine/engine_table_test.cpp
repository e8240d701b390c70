// Tables: the bytes written, reading back, editing, packing and memo
// compression, and raw file blocks.
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>

#include "tests/db/engine/engine_test_util.h"

namespace {

using Table = EngineFixture;

// Creates a table, closes it without a record and checks both files byte by byte. 226 bytes is the
// 225-byte header plus the end mark, so nothing of a record may be written yet.
TEST_F(Table, CreateWritesTheDbase4Header) {
  TableHandle *t = CreateJokeTable(&ctx, Path("jokes.dbf").c_str());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(TableRecordCount(t), 0);
  EXPECT_EQ(TableClose(t), 0);

  std::vector<uint8_t> dbf = ReadBytes(Path("jokes.dbf"));
  ASSERT_EQ(dbf.size(), 226u);
  EXPECT_EQ(dbf[0], 0x8B);
  // The header holds the local date as three bytes. tm_year already counts from 1900 as the header
  // does, but tm_mon counts from 0, hence the 1 added to it.
  std::time_t now = std::time(nullptr);
  std::tm *tm = std::localtime(&now);
  EXPECT_EQ(dbf[1], tm->tm_year);
  EXPECT_EQ(dbf[2], tm->tm_mon + 1);
  EXPECT_EQ(dbf[3], tm->tm_mday);
  EXPECT_EQ(LE32(dbf, 4), 0u);
  // Two-byte numbers are stored low byte first. The header length is 32 + 6 * 32 + 1 = 225, the
  // last byte being the 0x0D after the descriptors; the record length is 1 + 10 + 4 + 4 + 254 + 10
  // + 10 = 293, the first byte being the deletion mark.
  EXPECT_EQ(dbf[8] | dbf[9] << 8, 225);
  EXPECT_EQ(dbf[10] | dbf[11] << 8, 293);
  EXPECT_EQ(dbf[29], 0x03);
  struct {
    const char *name;
    char type;
    int length;
  } want[] = {{"NUMB", 'N', 10},  {"TYPE", 'N', 4},  {"SUBJ", 'N', 4},
              {"TITL", 'C', 254}, {"TEXT", 'M', 10}, {"MEMO", 'M', 10}};
  // Descriptor i starts at 32 + 32 * i, so the sixth ends at byte 223 and the terminator checked
  // below sits at 224. The name is compared as a C string, which also needs a zero byte after it.
  for (int i = 0; i < 6; ++i) {
    const uint8_t *d = &dbf[32 + 32 * i];
    EXPECT_STREQ(reinterpret_cast<const char *>(d), want[i].name);
    EXPECT_EQ(d[11], want[i].type);
    EXPECT_EQ(d[16], want[i].length);
    EXPECT_EQ(d[17], 0);
    EXPECT_EQ(d[18], 0);
  }
  EXPECT_EQ(dbf[224], 0x0D);
  EXPECT_EQ(dbf[225], 0x1A);

  std::vector<uint8_t> dbt = ReadBytes(Path("jokes.dbt"));
  ASSERT_EQ(dbt.size(), 512u);
  // The first four bytes name the next free block. The header itself is block 0, so a memo file
  // without texts says 1.
  EXPECT_EQ(LE32(dbt, 0), 1u);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(&dbt[8])), "JOKES");
  EXPECT_EQ(dbt[16], 0);
  EXPECT_EQ(dbt[17], 0x02);
  EXPECT_EQ(dbt[18], 0x01);
  EXPECT_EQ(dbt[20] | dbt[21] << 8, 512);
}

TEST_F(Table, TableWithoutMemoIsVersion03WithoutDbt) {
  const FieldDescriptor layout[] = {
      {"ID", 'N', 6, 0}, {"NAME", 'C', 20, 0}, {"PRICE", 'N', 8, 2}, {nullptr, 0, 0, 0}};
  TableHandle *t = TableCreate(&ctx, Path("plain.dbf").c_str(), layout, nullptr);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(TableAppendStart(t, 0), 0);
  TableBlank(t);
  // The name is given in lower case on purpose: the lookup has to find ID whatever the case.
  FieldAssignLong(TableFieldByName(t, "id"), 42);
  FieldAssignString(TableFieldByName(t, "NAME"), "widget");
  FieldAssignLong(TableFieldByName(t, "PRICE"), -5);
  ASSERT_EQ(TableAppend(t), 0);
  EXPECT_EQ(TableClose(t), 0);
  std::vector<uint8_t> dbf = ReadBytes(Path("plain.dbf"));
  EXPECT_EQ(dbf[0], 0x03);
  EXPECT_FALSE(std::filesystem::exists(Path("plain.dbt")));
  // The header takes 32 + 3 * 32 + 1 = 129 bytes, the one record 1 + 6 + 20 + 8 = 35, and the end
  // mark 1. The record therefore starts at byte 129.
  ASSERT_EQ(dbf.size(), 32u + 3 * 32 + 1 + 35 + 1);
  std::string rec(dbf.begin() + 129, dbf.begin() + 129 + 35);
  // The first blank is the deletion mark, then come six columns of ID, twenty of NAME and eight of
  // PRICE. Numbers are right-aligned and text left-aligned; the whole number -5 gets the two
  // decimals of its field.
  EXPECT_EQ(rec, "     42widget                 -5.00");
  EXPECT_EQ(dbf.back(), 0x1A);
}

// Checks the four sample records against the exact bytes of both files. Later tests build on the
// block numbers seen here: record 1's text in block 1, record 2's text in 2 and 3 and its notes in
// 4, record 3's text in 5 and 6, and no memo for record 4.
TEST_F(Table, AppendWritesRecordsAndMemoBlocksAsDbaseDoes) {
  TableHandle *t = CreateJokeTable(&ctx, Path("ref4.dbf").c_str());
  ASSERT_NE(t, nullptr);
  AddSample(t);
  EXPECT_EQ(TableRecordCount(t), 4);
  EXPECT_EQ(t->rec_num, 4);
  ASSERT_EQ(TableClose(t), 0);

  std::vector<uint8_t> dbf = ReadBytes(Path("ref4.dbf"));
  ASSERT_EQ(dbf.size(), 225u + 4 * 293 + 1);
  EXPECT_EQ(LE32(dbf, 4), 4u);
  EXPECT_EQ(dbf.back(), 0x1A);
  // Cuts a field out of the raw file: rec counts from 0 and off from the deletion mark, so NUMB is
  // at 1, TYPE at 11, SUBJ at 15, TITL at 19, TEXT at 273 and MEMO at 283.
  auto field = [&](int rec, int off, int len) {
    return std::string(dbf.begin() + 225 + 293 * rec + off, dbf.begin() + 225 + 293 * rec + off + len);
  };
  EXPECT_EQ(field(0, 0, 1), " ");
  EXPECT_EQ(field(0, 1, 10), "         1");
  EXPECT_EQ(field(0, 11, 4), "   2");
  EXPECT_EQ(field(0, 15, 4), "   0");
  EXPECT_EQ(field(0, 19, 254), "Short one" + std::string(245, ' '));
  // A memo field holds the number of its first block as right-aligned digits, and blanks when
  // there is no memo.
  EXPECT_EQ(field(0, 273, 10), "         1");
  EXPECT_EQ(field(0, 283, 10), std::string(10, ' '));
  // Record 2's text starts in block 2 and its notes in block 4: 700 bytes with the 8-byte block
  // header do not fit one block of 512, so the text takes blocks 2 and 3.
  EXPECT_EQ(field(1, 273, 10), "         2");
  EXPECT_EQ(field(1, 283, 10), "         4");
  EXPECT_EQ(field(2, 273, 10), "         5");
  EXPECT_EQ(field(3, 273, 10), std::string(10, ' '));

  std::vector<uint8_t> dbt = ReadBytes(Path("ref4.dbt"));
  ASSERT_EQ(dbt.size(), 7u * 512);  // 504 bytes + 8 fill a block: a spare one follows
  EXPECT_EQ(LE32(dbt, 0), 7u);
  const uint8_t sig[4] = {0xFF, 0xFF, 0x08, 0x00};
  EXPECT_EQ(std::memcmp(&dbt[512], sig, 4), 0);
  // The stored length counts the 8 bytes in front of the text: 10 + 8 = 18. In the same way the
  // checks below expect 700 + 8 = 708, 5 + 8 = 13 and 504 + 8 = 512.
  EXPECT_EQ(LE32(dbt, 516), 18u);
  EXPECT_EQ(std::string(dbt.begin() + 520, dbt.begin() + 530), "Hello memo");
  // 0x1F ends the text for readers that take the stored length as the
  // text's (dbfread); zeros fill the rest of the block.
  EXPECT_EQ(dbt[530], 0x1F);
  EXPECT_EQ(std::vector<uint8_t>(dbt.begin() + 531, dbt.begin() + 1024), std::vector<uint8_t>(1024 - 531, 0));
  EXPECT_EQ(dbt[1032 + 700], 0x1F);
  EXPECT_EQ(LE32(dbt, 1024 + 4), 708u);
  EXPECT_EQ(std::string(dbt.begin() + 1032, dbt.begin() + 1032 + 700), kLetters700);
  EXPECT_EQ(LE32(dbt, 2048 + 4), 13u);
  EXPECT_EQ(LE32(dbt, 2560 + 4), 512u);
}

// Reopens the sample table and reads it through the field and memo calls, then tries moves inside
// and outside the record range.
TEST_F(Table, ReadsBackWhatWasWritten) {
  TableHandle *t = CreateJokeTable(&ctx, Path("back.dbf").c_str());
  ASSERT_NE(t, nullptr);
  AddSample(t);
  ASSERT_EQ(TableClose(t), 0);

  t = TableOpen(&ctx, Path("back.dbf").c_str());
  ASSERT_NE(t, nullptr);
  JokeFields f;
  ASSERT_EQ(BindJokeFields(t, &f), 1);
  ASSERT_EQ(TableGoFirst(t), 0);
  EXPECT_EQ(t->rec_num, 1);
  EXPECT_EQ(FieldLong(f.numb), 1);
  EXPECT_EQ(FieldInt(f.type), 2);
  const char *titl = FieldString(f.titl);
  EXPECT_EQ(std::strlen(titl), 254u);  // the stored width, blanks included
  EXPECT_EQ(Trimmed(titl), "Short one");
  EXPECT_EQ(MemoLength(f.text), 10u);
  EXPECT_STREQ(MemoString(f.text), "Hello memo");
  // A blank memo field reads as an empty string of length 0, not as a null pointer.
  EXPECT_EQ(MemoLength(f.memo), 0u);
  EXPECT_STREQ(MemoData(f.memo), "");
  ASSERT_EQ(TableSkip(t, 1), 0);
  EXPECT_EQ(MemoString(f.text), kLetters700);
  EXPECT_STREQ(MemoString(f.memo), "notes");
  ASSERT_EQ(TableSkip(t, 1), 0);
  EXPECT_EQ(MemoString(f.text), std::string(504, 'x'));
  ASSERT_EQ(TableSkip(t, 1), 0);
  EXPECT_EQ(t->rec_num, 4);
  // A skip past either end fails and leaves the table on record 4: a skip of -4 would reach record
  // 0, while the -3 after it lands on record 1.
  EXPECT_NE(TableSkip(t, 1), 0);
  EXPECT_NE(TableSkip(t, -4), 0);
  EXPECT_EQ(TableSkip(t, -3), 0);
  EXPECT_EQ(t->rec_num, 1);
  // Record numbers run from 1 to the count, so both 5 and 0 are refused in a table of four.
  EXPECT_NE(TableGo(t, 5), 0);
  EXPECT_NE(TableGo(t, 0), 0);
  EXPECT_EQ(TableGo(t, 3), 0);
  EXPECT_EQ(FieldLong(f.numb), 3);
  // Running off the end is an ordinary answer given by the return value; it must not leave an
  // error in the context.
  EXPECT_EQ(ctx.error_code, 0);
}

// With no records both moves report failure, which is what ends a loop of TableGoFirst and
// TableSkip before its first turn. The memo file exists even though nothing was stored in it.
TEST_F(Table, EmptyTableHasNoFirstRecord) {
  TableHandle *t = CreateJokeTable(&ctx, Path("empty.dbf").c_str());
  ASSERT_NE(t, nullptr);
  EXPECT_NE(TableGoFirst(t), 0);
  EXPECT_NE(TableSkip(t, 1), 0);
  EXPECT_EQ(TableRecordCount(t), 0);
  EXPECT_TRUE(std::filesystem::exists(Path("empty.dbt")));
}

// Edits a title and a memo of an existing record and follows them into the files. The record is
// rewritten in its place, while the new memo text goes into a fresh block and the field is pointed
// at it.
TEST_F(Table, FlushRewritesTheRecordAndAppendsTheNewMemo) {
  TableHandle *t = CreateJokeTable(&ctx, Path("edit.dbf").c_str());
  ASSERT_NE(t, nullptr);
  AddSample(t);
  JokeFields f;
  ASSERT_EQ(BindJokeFields(t, &f), 1);
  ASSERT_EQ(TableGo(t, 2), 0);
  FieldAssignString(f.titl, "Changed");
  ASSERT_EQ(MemoAssign(f.text, "New text"), 0);
  EXPECT_STREQ(MemoString(f.text), "New text");  // visible before the flush
  ASSERT_EQ(TableFlush(t), 0);
  ASSERT_EQ(TableClose(t), 0);

  std::vector<uint8_t> dbt = ReadBytes(Path("edit.dbt"));
  // The sample memo file has 7 blocks. "New text" needs one more, which becomes block 7, the
  // number the TEXT field shows after the reopening below.
  EXPECT_EQ(dbt.size(), 8u * 512);  // appended at the end, old blocks left alone
  t = TableOpen(&ctx, Path("edit.dbf").c_str());
  ASSERT_NE(t, nullptr);
  // The handles in f came from the table closed above, so they have to be bound again before any
  // field of the new one is read.
  ASSERT_EQ(BindJokeFields(t, &f), 1);
  ASSERT_EQ(TableGo(t, 2), 0);
  EXPECT_EQ(Trimmed(FieldString(f.titl)), "Changed");
  EXPECT_STREQ(MemoString(f.text), "New text");
  // The notes were not assigned, so their field keeps its old block number and must still read.
  EXPECT_STREQ(MemoString(f.memo), "notes");
  EXPECT_STREQ(FieldString(f.text), "         7");
  ASSERT_EQ(TableGo(t, 3), 0);
  EXPECT_EQ(MemoString(f.text), std::string(504, 'x'));
}

// An edit needs no explicit flush: leaving the record writes it. The file is read while the table
// is still open, so the bytes can only have come from the move and not from closing.
TEST_F(Table, MovingWritesAnEditedRecord) {
  TableHandle *t = CreateJokeTable(&ctx, Path("move.dbf").c_str());
  ASSERT_NE(t, nullptr);
  AddSample(t);
  JokeFields f;
  ASSERT_EQ(BindJokeFields(t, &f), 1);
  ASSERT_EQ(TableGo(t, 1), 0);
  FieldAssignLong(f.numb, 77);
  ASSERT_EQ(TableSkip(t, 1), 0);
  ASSERT_EQ(TableGo(t, 1), 0);
  EXPECT_EQ(FieldLong(f.numb), 77);
  std::vector<uint8_t> dbf = ReadBytes(Path("move.dbf"));
  // Record 1 starts at byte 225 with its deletion mark, so the ten bytes of NUMB are 226 to 235.
  EXPECT_EQ(std::string(dbf.begin() + 226, dbf.begin() + 236), "        77");
}

// Pins down how values are fitted to the width of a field: numbers that do not fit become
// asterisks, text is cut or padded with blanks.
TEST_F(Table, AssignmentsFormatAsDbaseStoresThem) {
  const FieldDescriptor layout[] = {
      {"N3", 'N', 3, 0}, {"N52", 'N', 5, 2}, {"C4", 'C', 4, 0}, {nullptr, 0, 0, 0}};
  TableHandle *t = TableCreate(&ctx, Path("fmt.dbf").c_str(), layout, nullptr);
  ASSERT_NE(t, nullptr);
  FieldHandle *n3 = TableFieldByIndex(t, 0), *n52 = TableFieldByIndex(t, 1), *c4 = TableFieldByIndex(t, 2);
  ASSERT_EQ(TableAppendStart(t, 0), 0);
  TableBlank(t);
  struct {
    int32_t value;
    const char *n3, *n52;
  } cases[] = {{7, "  7", " 7.00"},   {-5, " -5", "-5.00"},   {-12, "-12", "*****"},  {99, " 99", "99.00"},
               {100, "100", "*****"}, {1000, "***", "*****"}, {-100, "***", "*****"}, {0, "  0", " 0.00"}};
  // What counts is the width of the finished text, sign and decimals included. In the field of
  // width 5 with 2 decimals, 99 gives "99.00" and fits, while -12 would give "-12.00", six
  // characters, and is stored as asterisks.
  for (auto &c : cases) {
    FieldAssignLong(n3, c.value);
    FieldAssignLong(n52, c.value);
    EXPECT_STREQ(FieldString(n3), c.n3) << c.value;
    EXPECT_STREQ(FieldString(n52), c.n52) << c.value;
  }
  FieldAssignString(c4, "abcdef");
  EXPECT_STREQ(FieldString(c4), "abcd");
  FieldAssignString(c4, "x");
  EXPECT_STREQ(FieldString(c4), "x   ");
  // Text assigned to a number field loses its surrounding blanks and is aligned right again.
  FieldAssignString(n3, " 42 ");
  EXPECT_STREQ(FieldString(n3), " 42");
  EXPECT_EQ(FieldLong(n3), 42);
  // An empty string leaves a number field blank, which is not the same bytes as a stored 0 even
  // though both read as 0.
  FieldAssignString(n3, "");
  EXPECT_STREQ(FieldString(n3), "   ");
  EXPECT_EQ(FieldLong(n3), 0);
  EXPECT_EQ(TableAppend(t), 0);
}

// TableAppendStart begins a new record from the current one. With 1 the memos come along as copies
// of their own; with 0 the plain fields are still carried over but the memo fields are blank.
TEST_F(Table, AppendStartCopiesOrClearsMemos) {
  TableHandle *t = CreateJokeTable(&ctx, Path("copy.dbf").c_str());
  ASSERT_NE(t, nullptr);
  AddSample(t);
  JokeFields f;
  ASSERT_EQ(BindJokeFields(t, &f), 1);
  ASSERT_EQ(TableGo(t, 1), 0);
  ASSERT_EQ(TableAppendStart(t, 1), 0);
  // The record being built has no number until TableAppend adds it, here as the fifth after the
  // four samples.
  EXPECT_EQ(t->rec_num, 0);
  FieldAssignLong(f.numb, 5);
  ASSERT_EQ(TableAppend(t), 0);
  EXPECT_EQ(t->rec_num, 5);
  EXPECT_STREQ(MemoString(f.text), "Hello memo");
  // Its own block, not record 1's.
  EXPECT_NE(Trimmed(FieldString(f.text)), "1");
  // The append left the new record current, so the table goes back to record 1 to have the same
  // source for the second way.
  ASSERT_EQ(TableGo(t, 1), 0);
  ASSERT_EQ(TableAppendStart(t, 0), 0);
  FieldAssignLong(f.numb, 6);
  ASSERT_EQ(TableAppend(t), 0);
  EXPECT_EQ(Trimmed(FieldString(f.titl)), "Short one");
  EXPECT_STREQ(MemoString(f.text), "");
  EXPECT_STREQ(FieldString(f.text), "          ");
}

// Deletes records 2 and 4, one from the middle and one from the end, and checks that 1 and 3 close
// up as 1 and 2 with their memos still attached.
TEST_F(Table, PackRemovesDeletedRecordsAndKeepsTheirNeighbours) {
  TableHandle *t = CreateJokeTable(&ctx, Path("pack.dbf").c_str());
  ASSERT_NE(t, nullptr);
  AddSample(t);
  JokeFields f;
  ASSERT_EQ(BindJokeFields(t, &f), 1);
  ASSERT_EQ(TableGo(t, 2), 0);
  TableDelete(t);
  EXPECT_EQ(TableDeleted(t), 1);
  // Moving away writes the mark of record 2; the return to record 2 further down then reads it
  // back from the table.
  ASSERT_EQ(TableGo(t, 4), 0);
  TableDelete(t);
  ASSERT_EQ(TableGo(t, 2), 0);
  EXPECT_EQ(TableDeleted(t), 1);
  ASSERT_EQ(TablePack(t), 0);
  EXPECT_EQ(TableRecordCount(t), 2);
  ASSERT_EQ(TableGoFirst(t), 0);
  EXPECT_EQ(FieldLong(f.numb), 1);
  EXPECT_EQ(TableDeleted(t), 0);
  // The former record 3 is now record 2. Its TEXT field moved with it, so the same memo block is
  // still found.
  ASSERT_EQ(TableSkip(t, 1), 0);
  EXPECT_EQ(FieldLong(f.numb), 3);
  EXPECT_EQ(MemoString(f.text), std::string(504, 'x'));
  ASSERT_EQ(TableClose(t), 0);
  std::vector<uint8_t> dbf = ReadBytes(Path("pack.dbf"));
  ASSERT_EQ(dbf.size(), 225u + 2 * 293 + 1);
  EXPECT_EQ(LE32(dbf, 4), 2u);
  EXPECT_EQ(dbf.back(), 0x1A);
  // No temporary file may stay behind once the packed table is in place.
  EXPECT_FALSE(std::filesystem::exists(Path("pack.dbf.tmp")));
}

// Deletion is only a mark in the record, so it can be taken back even after it was written. The
// pack afterwards shows that the mark is really gone, since it keeps all four records.
TEST_F(Table, RecallUndoesDelete) {
  TableHandle *t = CreateJokeTable(&ctx, Path("recall.dbf").c_str());
  ASSERT_NE(t, nullptr);
  AddSample(t);
  ASSERT_EQ(TableGo(t, 1), 0);
  TableDelete(t);
  ASSERT_EQ(TableFlush(t), 0);
  TableRecall(t);
  ASSERT_EQ(TableFlush(t), 0);
  ASSERT_EQ(TablePack(t), 0);
  EXPECT_EQ(TableRecordCount(t), 4);
}

// Makes unused memo blocks in two ways, by replacing a text and by packing a record away, then
// checks that compression drops them and every remaining memo still reads.
TEST_F(Table, CompressMemoDropsUnusedBlocksAndKeepsEveryText) {
  TableHandle *t = CreateJokeTable(&ctx, Path("cm.dbf").c_str());
  ASSERT_NE(t, nullptr);
  AddSample(t);
  JokeFields f;
  ASSERT_EQ(BindJokeFields(t, &f), 1);
  // Each turn replaces record 2's text by one of 701 bytes, which takes two new blocks and leaves
  // the previous ones unused. Only the text ending in "4" is still referred to afterwards.
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(TableGo(t, 2), 0);
    ASSERT_EQ(MemoAssign(f.text, (kLetters700 + std::to_string(i)).c_str()), 0);
    ASSERT_EQ(TableFlush(t), 0);
  }
  ASSERT_EQ(TableGo(t, 3), 0);
  TableDelete(t);
  // The pack removes record 3, so its memo in blocks 5 and 6 has no record any more; record 4,
  // which has no memo, becomes record 3.
  ASSERT_EQ(TablePack(t), 0);
  const uint64_t before = std::filesystem::file_size(Path("cm.dbt"));
  ASSERT_EQ(TableCompressMemo(t), 0);
  const uint64_t after = std::filesystem::file_size(Path("cm.dbt"));
  // Live memos: 10 (1 block), 701 (2), 5 (1).
  EXPECT_EQ(after, 5u * 512);
  EXPECT_LT(after, before);
  ASSERT_EQ(TableClose(t), 0);

  t = TableOpen(&ctx, Path("cm.dbf").c_str());
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(BindJokeFields(t, &f), 1);
  ASSERT_EQ(TableGo(t, 1), 0);
  EXPECT_STREQ(MemoString(f.text), "Hello memo");
  ASSERT_EQ(TableGo(t, 2), 0);
  EXPECT_EQ(MemoString(f.text), kLetters700 + "4");
  EXPECT_STREQ(MemoString(f.memo), "notes");
  ASSERT_EQ(TableGo(t, 3), 0);
  EXPECT_STREQ(MemoString(f.text), "");
  // The next free block in the header has to go down with the file. Left at its old value, it
  // would not match the five blocks that are there.
  EXPECT_EQ(LE32(ReadBytes(Path("cm.dbt")), 0), 5u);
}

// Every record of the table at path as "title|text|notes", in order.
std::vector<std::string> JokeTexts(EngineContext *ctx, const std::string &path) {
  // Failure to open or bind gives a one-line list instead of an empty one, so that a comparison
  // fails with a readable reason and cannot pass as an empty table.
  std::vector<std::string> out;
  TableHandle *t = TableOpen(ctx, path.c_str());
  if (!t) return {"<cannot open>"};
  JokeFields f;
  if (BindJokeFields(t, &f) != 1) return {"<not a joke table>"};
  // TableGoFirst fails on an empty table and TableSkip after the last record, so the one condition
  // ends the loop in both cases.
  for (int rc = TableGoFirst(t); rc == 0; rc = TableSkip(t, 1)) {
    std::string title = FieldString(f.titl);
    // For a title of blanks only, find_last_not_of gives npos; adding 1 wraps it to 0 and the
    // whole title is erased.
    title.erase(title.find_last_not_of(' ') + 1);
    out.push_back(title + "|" + MemoString(f.text) + "|" + MemoString(f.memo));
  }
  TableClose(t);
  return out;
}

// Writes a compressed pair under other names. The source has to keep its bytes and its unused
// blocks, and the new pair must hold the same records and texts.
TEST_F(Table, WriteCompressedWritesTheCompressedPairElsewhereAndLeavesTheTable) {
  TableHandle *t = CreateJokeTable(&ctx, Path("wc.dbf").c_str());
  ASSERT_NE(t, nullptr);
  AddSample(t);
  JokeFields f;
  ASSERT_EQ(BindJokeFields(t, &f), 1);
  // Unused memos at the front (a packed record's), in the middle (texts
  // replaced) and at the end.
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(TableGo(t, 2), 0);
    ASSERT_EQ(MemoAssign(f.text, (kLetters700 + std::to_string(i)).c_str()), 0);
    ASSERT_EQ(TableFlush(t), 0);
  }
  ASSERT_EQ(TableGo(t, 1), 0);
  TableDelete(t);
  ASSERT_EQ(TablePack(t), 0);
  // The pack removed a record with a memo, so the table now reports a compression as due. The same
  // answer is expected after the write below, because only the new pair was compressed.
  ASSERT_EQ(TableMemoOwed(t), 1);
  // Both files are kept as they are on disk after the pack, to be compared once the compressed
  // pair has been written.
  const std::vector<uint8_t> dbf = ReadBytes(Path("wc.dbf")), dbt = ReadBytes(Path("wc.dbt"));

  ASSERT_EQ(TableWriteCompressed(t, Path("out.dbf").c_str(), Path("out.dbt").c_str()), 0);
  EXPECT_EQ(ReadBytes(Path("wc.dbf")), dbf);
  EXPECT_EQ(ReadBytes(Path("wc.dbt")), dbt);
  EXPECT_EQ(TableMemoOwed(t), 1);
  ASSERT_EQ(TableClose(t), 0);

  // The source is read back first and serves as the expected result, so the two pairs are compared
  // by their texts and not by block numbers, which differ.
  const std::vector<std::string> texts = JokeTexts(&ctx, Path("wc.dbf"));
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(JokeTexts(&ctx, Path("out.dbf")), texts);
  // Live memos: the 702-byte text and the notes (2 + 1 blocks), the exact
  // fit (2 blocks), after the header block; the header says what is next.
  const std::vector<uint8_t> out = ReadBytes(Path("out.dbt"));
  EXPECT_EQ(out.size(), 6u * 512);
  EXPECT_EQ(LE32(out, 0), 6u);
  EXPECT_LT(out.size(), dbt.size());
}

// Writes the memo block number of the TEXT field of record n into the .dbf.
void PutTextBlock(const std::string &path, uint32_t n, uint32_t block) {
  // Works on the bytes of the file itself, so the tests call it while the table is closed. Records
  // are counted from 1, as the engine does.
  std::vector<uint8_t> bytes = ReadBytes(path);
  const size_t header = bytes[8] | bytes[9] << 8, length = bytes[10] | bytes[11] << 8;
  // Starts at 1 to step over the deletion mark, then adds the width of each field in front of
  // TEXT. For the joke layout that is 1 + 10 + 4 + 4 + 254 = 273.
  size_t offset = 1;
  for (size_t d = 32; d + 32 <= header && bytes[d] != '\r'; d += 32) {
    // Five bytes are compared so that the zero after the name counts too; a longer name that
    // merely starts with TEXT does not match.
    if (std::memcmp(&bytes[d], "TEXT", 5) == 0) break;
    offset += bytes[d + 16];
  }
  char digits[11];
  // Ten digits are the most a 32-bit number needs, and the eleventh byte takes the closing zero.
  // Only the ten columns are copied, right-aligned like the engine's own.
  std::snprintf(digits, sizeof digits, "%10u", block);
  std::memcpy(&bytes[header + (n - 1) * length + offset], digits, 10);
  WriteBytes(path, bytes);
}

// Two memo files that are unusual but readable: two records pointing at one block, and a last memo
// whose end mark is missing because the file stops exactly at the stored length.
TEST_F(Table, WriteCompressedCopiesSharedMemosAndAMemoCutAtItsLength) {
  TableHandle *t = CreateJokeTable(&ctx, Path("sh.dbf").c_str());
  ASSERT_NE(t, nullptr);
  AddSample(t);
  ASSERT_EQ(TableClose(t), 0);
  // Record 4 shares record 1's text (block 1); the exact fit (blocks 5 and
  // 6, its stored length filling block 5) loses its spare block at the end
  // of the file, as another program may write it.
  PutTextBlock(Path("sh.dbf"), 4, 1);
  // Six blocks are numbers 0 to 5. Block 5 holds the 8-byte header and all 504 bytes of text, so
  // only the block with the end mark is lost.
  std::filesystem::resize_file(Path("sh.dbt"), 6 * 512);
  const std::vector<std::string> texts = JokeTexts(&ctx, Path("sh.dbf"));
  ASSERT_EQ(texts.size(), 4u);
  // Confirms that the change to the file took effect: record 4 had no memo before and now reads
  // record 1's.
  ASSERT_EQ(texts[3], "No memo|Hello memo|");

  t = TableOpen(&ctx, Path("sh.dbf").c_str());
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(TableWriteCompressed(t, Path("out.dbf").c_str(), Path("out.dbt").c_str()), 0);
  ASSERT_EQ(TableClose(t), 0);
  EXPECT_EQ(JokeTexts(&ctx, Path("out.dbf")), texts);
  // Each record has its own copy: 1 + 2 + 1 + 2 + 1 blocks after the header.
  const std::vector<uint8_t> out = ReadBytes(Path("out.dbt"));
  EXPECT_EQ(out.size(), 8u * 512);
  EXPECT_EQ(LE32(out, 0), 8u);
}

// A record that points at a block outside the memo file makes the whole write fail with e4memo,
// and neither output file may be left behind half made.
TEST_F(Table, WriteCompressedRefusesATableWithoutMemosOrAnUnreadableMemo) {
  TableHandle *t = CreateJokeTable(&ctx, Path("bad.dbf").c_str());
  ASSERT_NE(t, nullptr);
  AddSample(t);
  ASSERT_EQ(TableClose(t), 0);
  PutTextBlock(Path("bad.dbf"), 4, 99);  // past the end of the memo file
  t = TableOpen(&ctx, Path("bad.dbf").c_str());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(TableWriteCompressed(t, Path("out.dbf").c_str(), Path("out.dbt").c_str()), e4memo);
  EXPECT_FALSE(std::filesystem::exists(Path("out.dbf")));
  EXPECT_FALSE(std::filesystem::exists(Path("out.dbt")));
  EngineClearError(&ctx);
  ASSERT_EQ(TableClose(t), 0);
}

// Makes the pack and the compression fail at different steps and checks each time that both files,
// the leftovers and the open table are as before. Once nothing is in the way, the same calls must
// succeed.
TEST_F(Table, PackAndCompressThatCannotWriteLeaveTheTableAsItWas) {
  TableHandle *t = CreateJokeTable(&ctx, Path("safe.dbf").c_str());
  ASSERT_NE(t, nullptr);
  AddSample(t);
  JokeFields f;
  ASSERT_EQ(BindJokeFields(t, &f), 1);
  ASSERT_EQ(TableGo(t, 2), 0);
  ASSERT_EQ(MemoAssign(f.text, "changed"), 0);
  TableDelete(t);
  // The edit and the deletion mark are written first, so the bytes taken on the next line already
  // hold them and any later difference comes from a failed step.
  ASSERT_EQ(TableFlush(t), 0);
  const std::vector<uint8_t> dbf = ReadBytes(Path("safe.dbf")), dbt = ReadBytes(Path("safe.dbt"));
  // A folder where a new file would go makes each step fail: the new .dbf,
  // the new .dbt, and the record of the replacement.
  for (const char *blocker : {"safe.dbf.new", "safe.dbt.new", "safe.dbf.pair.new"}) {
    std::filesystem::create_directory(Path(blocker));
    // Only the compression is expected to need a new .dbt. A pack that went through here would
    // remove record 2 and spoil the comparisons of the following turns.
    if (std::string(blocker) != "safe.dbt.new") {
      EXPECT_NE(TablePack(t), 0);
    }
    EXPECT_NE(TableCompressMemo(t), 0) << blocker;
    EXPECT_LT(ctx.error_code, 0);
    // The folder has to go before the check for leftovers, since its own name is among those that
    // must not exist.
    std::filesystem::remove(Path(blocker));
    EXPECT_EQ(ReadBytes(Path("safe.dbf")), dbf) << blocker;
    EXPECT_EQ(ReadBytes(Path("safe.dbt")), dbt) << blocker;
    for (const char *left : {"safe.dbf.new", "safe.dbt.new", "safe.dbf.pair", "safe.dbf.pair.new"})
      EXPECT_FALSE(std::filesystem::exists(Path(left))) << blocker << " " << left;
    // The open table goes on working.
    EXPECT_EQ(TableRecordCount(t), 4);
    // Reads a memo through handles bound before the failures, which shows that the table still has
    // both its files open and in step.
    ASSERT_EQ(TableGo(t, 3), 0);
    EXPECT_EQ(MemoString(f.text), std::string(504, 'x'));
  }
  // With the names free again, the deleted record 2 goes, three are left, and the former record 3
  // is read as record 2.
  ASSERT_EQ(TablePack(t), 0);
  ASSERT_EQ(TableCompressMemo(t), 0);
  EXPECT_EQ(TableRecordCount(t), 3);
  ASSERT_EQ(TableGo(t, 2), 0);
  EXPECT_EQ(MemoString(f.text), std::string(504, 'x'));
  for (const char *left : {"safe.dbf.new", "safe.dbt.new", "safe.dbf.pair", "safe.dbf.pair.new"})
    EXPECT_FALSE(std::filesystem::exists(Path(left))) << left;
}

// Opens a table with the context set to read-only. Assigning to a field still works, because it
// only changes the record in memory; flushing, starting an append and packing are refused.
TEST_F(Table, ReadOnlyContextRefusesWritesAndChangesNothing) {
  TableHandle *t = CreateJokeTable(&ctx, Path("ro.dbf").c_str());
  ASSERT_NE(t, nullptr);
  AddSample(t);
  ASSERT_EQ(TableClose(t), 0);
  std::vector<uint8_t> before = ReadBytes(Path("ro.dbf"));
  ctx.readOnly = 1;
  t = TableOpen(&ctx, Path("ro.dbf").c_str());
  ASSERT_NE(t, nullptr);
  JokeFields f;
  ASSERT_EQ(BindJokeFields(t, &f), 1);
  ASSERT_EQ(TableGo(t, 1), 0);
  FieldAssignLong(f.numb, 99);
  EXPECT_NE(TableFlush(t), 0);
  EXPECT_EQ(ctx.error_code, e4write);
  EXPECT_NE(TableAppendStart(t, 0), 0);
  EXPECT_NE(TablePack(t), 0);
  ctx.readOnly = 0;
  EXPECT_EQ(ReadBytes(Path("ro.dbf")), before);
}

// Goes through the reasons for which creating a table fails: a faulty layout, an existing file
// while safety is on, and a folder that is not there.
TEST_F(Table, CreateRefusesBadLayoutsAndExistingFilesUnderSafety) {
  // The two names differ only in case, and since fields are found whatever the case, they count as
  // the same.
  const FieldDescriptor duplicate[] = {{"A", 'N', 4, 0}, {"a", 'C', 4, 0}, {nullptr, 0, 0, 0}};
  // Eleven characters, one more than a field name may have.
  const FieldDescriptor longName[] = {{"ABCDEFGHIJK", 'N', 4, 0}, {nullptr, 0, 0, 0}};
  const FieldDescriptor zeroWidth[] = {{"A", 'C', 0, 0}, {nullptr, 0, 0, 0}};
  const FieldDescriptor badType[] = {{"A", 'X', 4, 0}, {nullptr, 0, 0, 0}};
  // Nothing but the closing entry: a table needs at least one field. A null layout is refused as
  // well, below.
  const FieldDescriptor none[] = {{nullptr, 0, 0, 0}};
  for (const FieldDescriptor *layout : {duplicate, longName, zeroWidth, badType, none}) {
    EXPECT_EQ(TableCreate(&ctx, Path("bad.dbf").c_str(), layout, nullptr), nullptr);
    EXPECT_LT(ctx.error_code, 0);
  }
  EXPECT_EQ(TableCreate(&ctx, Path("bad.dbf").c_str(), nullptr, nullptr), nullptr);
  TableHandle *t = CreateJokeTable(&ctx, Path("s.dbf").c_str());
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(TableClose(t), 0);
  // With safety on, an existing file is not overwritten and the failure is reported as e4create.
  // With it off, the missing folder further down still makes creation fail.
  ctx.safety = 1;
  EXPECT_EQ(CreateJokeTable(&ctx, Path("s.dbf").c_str()), nullptr);
  EXPECT_EQ(ctx.error_code, e4create);
  ctx.safety = 0;
  EXPECT_EQ(CreateJokeTable(&ctx, (dir + "/no/such/folder/x.dbf").c_str()), nullptr);
  EXPECT_EQ(TableOpen(&ctx, Path("missing.dbf").c_str()), nullptr);
  EXPECT_EQ(ctx.error_code, e4open);
}

// Both creating and opening add .dbf to a name without an extension, so the same short name finds
// the table again. The memo file gets the same base name.
TEST_F(Table, PathWithoutExtensionGetsDbf) {
  TableHandle *t = CreateJokeTable(&ctx, Path("noext").c_str());
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(TableClose(t), 0);
  EXPECT_TRUE(std::filesystem::exists(Path("noext.dbf")));
  EXPECT_TRUE(std::filesystem::exists(Path("noext.dbt")));
  EXPECT_NE(TableOpen(&ctx, Path("noext").c_str()), nullptr);
}

// Shuts the engine down with an edited record that was never flushed. The edit has to be in the
// file afterwards.
TEST_F(Table, ShutdownClosesOpenTablesAndWritesEdits) {
  TableHandle *t = CreateJokeTable(&ctx, Path("shut.dbf").c_str());
  ASSERT_NE(t, nullptr);
  AddSample(t);
  ASSERT_EQ(TableGo(t, 1), 0);
  FieldAssignLong(TableFieldByName(t, "NUMB"), 123);
  // The shutdown closes the table, so t must not be used after this line until it is set again;
  // the context has to be started anew before it can open anything.
  ASSERT_EQ(EngineShutdown(&ctx), 0);
  ASSERT_EQ(EngineStart(&ctx), 0);
  t = TableOpen(&ctx, Path("shut.dbf").c_str());
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(TableGoFirst(t), 0);
  EXPECT_EQ(FieldLong(TableFieldByName(t, "NUMB")), 123);
}

// Looking up by name and by index gives the same handle, so handles may be compared as pointers.
// Indexes count from 0, which makes TITL number 3.
TEST_F(Table, FieldsByNameAndIndex) {
  TableHandle *t = CreateJokeTable(&ctx, Path("f.dbf").c_str());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(TableFieldCount(t), 6);
  EXPECT_EQ(TableRecordWidth(t), 293);
  FieldHandle *titl = TableFieldByName(t, "titl");
  ASSERT_NE(titl, nullptr);
  EXPECT_EQ(titl, TableFieldByIndex(t, 3));
  EXPECT_STREQ(FieldName(titl), "TITL");
  EXPECT_EQ(FieldType(titl), 'C');
  EXPECT_EQ(FieldLength(titl), 254);
  EXPECT_EQ(FieldDecimals(titl), 0);
  // An unknown name gives a null handle and also leaves e4field in the context.
  EXPECT_EQ(TableFieldByName(t, "NOPE"), nullptr);
  EXPECT_EQ(ctx.error_code, e4field);
  // Six fields have the indexes 0 to 5; one past the end and a negative index both give null.
  EXPECT_EQ(TableFieldByIndex(t, 6), nullptr);
  EXPECT_EQ(TableFieldByIndex(t, -1), nullptr);
}

// Exercises the raw file calls below the tables: each read and write names its own position, and a
// read returns how many bytes it got.
TEST_F(Table, FileBlocksReadAndWriteAtPositions) {
  FileBlock b;
  const std::string p = Path("raw.bin");
  ASSERT_EQ(FileCreate(&b, &ctx, p.c_str(), 0), 0);
  ASSERT_EQ(FileWrite(&b, 0, "hello world", 11), 0);
  // Writes over the middle of what is there: five bytes from position 6 turn "hello world" into
  // "hello WORLD" without changing the length.
  ASSERT_EQ(FileWrite(&b, 6, "WORLD", 5), 0);
  ASSERT_EQ(FileClose(&b), 0);
  ASSERT_EQ(FileOpen(&b, &ctx, p.c_str(), 1), 0);
  char buf[1024];
  // Asking for more than the file holds is not an error: the read gives the 11 bytes there are. At
  // the end or far beyond it, as in the reads below, it gives 0.
  EXPECT_EQ(FileRead(&b, 0, buf, sizeof buf), 11u);
  EXPECT_EQ(std::string(buf, 11), "hello WORLD");
  EXPECT_EQ(FileRead(&b, 6, buf, 3), 3u);
  EXPECT_EQ(std::string(buf, 3), "WOR");
  EXPECT_EQ(FileRead(&b, 11, buf, sizeof buf), 0u);
  EXPECT_EQ(FileRead(&b, 5000, buf, sizeof buf), 0u);
  ASSERT_EQ(FileClose(&b), 0);
  EXPECT_NE(FileCreate(&b, &ctx, p.c_str(), 1), 0);  // safety: it exists
  ASSERT_EQ(FileCreate(&b, &ctx, p.c_str(), 0), 0);  // emptied
  ASSERT_EQ(FileClose(&b), 0);
  EXPECT_EQ(std::filesystem::file_size(p), 0u);
  EXPECT_NE(FileOpen(&b, &ctx, Path("none.bin").c_str(), 1), 0);
  EXPECT_EQ(ctx.error_code, e4open);
}

}  // namespace

namespace {

// Appends n jokes with memos of many lengths; the 10th is edited after its
// append, as a program correcting a record it just added would.
void AddMany(TableHandle *t, int n) {
  JokeFields f;
  ASSERT_EQ(BindJokeFields(t, &f), 1);
  for (int i = 1; i <= n; ++i) {
    // Text lengths go up by 37 and wrap at 1500, so record 41 gets 1517 - 1500 = 17 bytes, and
    // record 1500 gets none. Every third record has notes too. Both tables are filled by this same
    // rule, which makes their bytes comparable.
    ASSERT_EQ(
        AddJoke(t, i, i % 7, "Joke " + std::to_string(i), std::string(size_t(i * 37 % 1500), 'a' + i % 26),
                i % 3 ? "" : "note " + std::to_string(i)),
        0);
    // Record 10 had no notes, as 10 is not a multiple of 3, so this gives it a first memo out of
    // turn, after its text was already stored.
    if (i == 10) {
      FieldAssignString(f.titl, "Edited after its append");
      ASSERT_EQ(MemoAssign(f.memo, "a memo added later"), 0);
      ASSERT_EQ(TableFlush(t), 0);
    }
  }
}

}  // namespace

// Fills one table record by record and another with bulk appending on, by the same calls in the
// same order, and requires both pairs of files to be equal to the last byte.
TEST_F(Table, BulkAppendingWritesWhatSingleAppendsWrite) {
  // The same name in two folders, so that the memo files' headers agree.
  std::filesystem::create_directories(Path("one"));
  std::filesystem::create_directories(Path("bulk"));
  TableHandle *one = CreateJokeTable(&ctx, Path("one/j.dbf").c_str());
  TableHandle *bulk = CreateJokeTable(&ctx, Path("bulk/j.dbf").c_str());
  ASSERT_NE(one, nullptr);
  ASSERT_NE(bulk, nullptr);
  AddMany(one, 5000);
  ASSERT_EQ(TableBulkAppend(bulk, 1), 0);
  AddMany(bulk, 5000);
  // Held records are counted, and written before anything reads them.
  EXPECT_EQ(TableRecordCount(bulk), 5000);
  // The count already includes the records still in memory, but the file does not, so it is
  // shorter than that of the other table.
  EXPECT_LT(std::filesystem::file_size(Path("bulk/j.dbf")), std::filesystem::file_size(Path("one/j.dbf")));
  QueryHandle *q = QueryCreate(bulk);
  // Record 4998 is a multiple of 3 and so has notes, and it is near the end of the 5000. The query
  // finds it only if the held records and their memos are written before it reads.
  ASSERT_EQ(QuerySetFilter(q, "'NOTE 4998' $ UPPER(MEMO)"), 0);
  EXPECT_EQ(QueryCount(q), 1);
  ASSERT_EQ(QueryFree(q, 0), 0);
  // Goes on appending after the query made the table write what it held, to show that an
  // interruption does not change the result. The order of the two tables does not matter here.
  AddMany(bulk, 20);
  AddMany(one, 20);
  ASSERT_EQ(TableClose(one), 0);
  ASSERT_EQ(TableClose(bulk), 0);
  // Compared after closing, because only then is nothing held back in memory.
  EXPECT_EQ(ReadBytes(Path("bulk/j.dbf")), ReadBytes(Path("one/j.dbf")));
  EXPECT_EQ(ReadBytes(Path("bulk/j.dbt")), ReadBytes(Path("one/j.dbt")));
}

namespace {

// The change count moves on with every change of the records and with
// nothing else, and no two tables or opens share a value, so a reader that
// remembers one knows whether the records it looked at are still the same.
TEST_F(Table, ChangeCountMovesWithTheRecordsOnly) {
  // Runs a list of steps on one table and compares the count before and after each. A second table
  // stays untouched beside it for comparing values between tables.
  const std::string a = Path("counted.dbf"), b = Path("other.dbf");
  TableHandle *t = CreateJokeTable(&ctx, a.c_str());
  ASSERT_NE(t, nullptr);
  TableHandle *u = CreateJokeTable(&ctx, b.c_str());
  ASSERT_NE(u, nullptr);
  EXPECT_NE(TableChangeCount(t), TableChangeCount(u));
  // A null table answers 0.
  EXPECT_EQ(TableChangeCount(nullptr), 0u);
  uint64_t seen = TableChangeCount(t);
  struct Step {
    const char *what;
    bool changes;
    // An ASSERT inside one of these functions leaves only that function; the loop below still goes
    // on to compare the count.
    std::function<void()> run;
  } steps[] = {
      {"append", true, [&] { ASSERT_EQ(AddJoke(t, 1, 2, "One", "text", ""), 0); }},
      {"second append", true, [&] { ASSERT_EQ(AddJoke(t, 2, 2, "Two", "text", ""), 0); }},
      {"moving", false, [&] { ASSERT_EQ(TableGo(t, 1), 0); }},
      {"a query", false,
       [&] {
         QueryHandle *q = QueryCreate(t);
         ASSERT_EQ(QuerySetSort(q, "TITL"), 0);
         ASSERT_EQ(QueryFirst(q), 0);
         QueryFree(q, 0);
       }},
      {"an edit", true,
       [&] {
         ASSERT_EQ(TableGo(t, 1), 0);
         FieldAssignLong(TableFieldByName(t, "NUMB"), 7);
         ASSERT_EQ(TableFlush(t), 0);
       }},
      {"a deletion mark", true,
       [&] {
         ASSERT_EQ(TableGo(t, 2), 0);
         TableDelete(t);
         ASSERT_EQ(TableFlush(t), 0);
       }},
      {"a pack", true, [&] { ASSERT_EQ(TablePack(t), 0); }},
  };
  // The steps build on each other and keep their order: the edit needs the appended records, and
  // the pack needs the deletion mark set just before it.
  for (const Step &s : steps) {
    s.run();
    const uint64_t now = TableChangeCount(t);
    if (s.changes) {
      EXPECT_GT(now, seen) << s.what;
    } else {
      EXPECT_EQ(now, seen) << s.what;
    }
    // Taken over after each step, so a step is measured against the one before it and not against
    // the start.
    seen = now;
  }
  ASSERT_EQ(TableClose(t), 0);
  t = TableOpen(&ctx, a.c_str());
  ASSERT_NE(t, nullptr);
  // Opening the same unchanged file again gives a higher value, so a value remembered from before
  // the close can never match by chance.
  EXPECT_GT(TableChangeCount(t), seen) << "a new open";
  EXPECT_NE(TableChangeCount(t), TableChangeCount(u));
  ASSERT_EQ(TableClose(t), 0);
  ASSERT_EQ(TableClose(u), 0);
}

}  // namespace

namespace {

using TableCases = EngineFixture;

// A memo changed on a record that bulk appending had already written, read
// back after the table was closed: the new text is there, whether or not
// records after it were still held in memory.
TEST_F(TableCases, AMemoChangedWhileBulkAppendingIsKept) {
  // Runs once with both records in the file and nothing held, and once with a third record still
  // in memory when the first one is changed.
  for (const bool held : {false, true}) {
    const std::string path = Path(held ? "held.dbf" : "written.dbf");
    TableHandle *t = CreateJokeTable(&ctx, path.c_str());
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(TableBulkAppend(t, 1), 0);
    ASSERT_EQ(AddJoke(t, 1, 1, "First", "first text", ""), 0);
    ASSERT_EQ(AddJoke(t, 2, 1, "Second", "second text", ""), 0);
    ASSERT_EQ(TableFlush(t), 0);  // both records reach the file
    if (held) ASSERT_EQ(AddJoke(t, 3, 1, "Third", "third text", ""), 0);
    FieldHandle *text = TableFieldByName(t, "TEXT");
    ASSERT_EQ(TableGo(t, 1), 0);
    ASSERT_EQ(MemoAssign(text, "first text, changed"), 0);
    ASSERT_EQ(TableGo(t, 2), 0);  // writes record 1 while bulk appending is on
    // Bulk appending is turned off before the close, so a held third record has to reach the file
    // too; the count after reopening checks that.
    ASSERT_EQ(TableBulkAppend(t, 0), 0);
    ASSERT_EQ(TableClose(t), 0);
    t = TableOpen(&ctx, path.c_str());
    ASSERT_NE(t, nullptr);
    text = TableFieldByName(t, "TEXT");
    const char *want[] = {"first text, changed", "second text", "third text"};
    ASSERT_EQ(TableRecordCount(t), held ? 3 : 2);
    for (int32_t r = 1; r <= TableRecordCount(t); ++r) {
      ASSERT_EQ(TableGo(t, r), 0);
      EXPECT_STREQ(MemoString(text), want[r - 1]) << r << (held ? " held" : "");
    }
    ASSERT_EQ(TableClose(t), 0);
  }
}

// Compressing the memo file while the last record is the current one: its
// memo reads from the new memo file without moving first.
TEST_F(TableCases, TheCurrentRecordsMemoReadsAfterACompression) {
  // Compression gives memos new block numbers. The record already in memory must get its new
  // numbers too, or it would look for its texts at their old places.
  TableHandle *t = CreateJokeTable(&ctx, Path("c.dbf").c_str());
  ASSERT_NE(t, nullptr);
  AddSample(t);
  ASSERT_EQ(AddJoke(t, 5, 1, "Last", "the last text", "last notes"), 0);
  FieldHandle *text = TableFieldByName(t, "TEXT"), *memo = TableFieldByName(t, "MEMO");
  ASSERT_EQ(TableGo(t, 2), 0);
  ASSERT_EQ(MemoAssign(text, "rewritten"), 0);  // leaves an unused block
  // The move also writes the edit of record 2, and record 5 is then the one in memory when the
  // memo file is replaced.
  ASSERT_EQ(TableGo(t, 5), 0);
  ASSERT_EQ(TableCompressMemo(t), 0);
  EXPECT_EQ(t->rec_num, 5);
  EXPECT_STREQ(MemoString(text), "the last text");
  EXPECT_STREQ(MemoString(memo), "last notes");
  ASSERT_EQ(TableClose(t), 0);
}

// Blanking a record marked deleted clears its fields, not its mark.
TEST_F(TableCases, BlankingADeletedRecordKeepsItDeleted) {
  // Marks a record, blanks it, and looks at the result both in memory and after a reopening.
  // Closing writes the changed record, as no flush is called.
  const std::string path = Path("b.dbf");
  TableHandle *t = CreateJokeTable(&ctx, path.c_str());
  ASSERT_NE(t, nullptr);
  AddSample(t);
  ASSERT_EQ(TableGo(t, 2), 0);
  TableDelete(t);
  TableBlank(t);
  EXPECT_EQ(TableDeleted(t), 1);
  EXPECT_STREQ(MemoString(TableFieldByName(t, "TEXT")), "");
  ASSERT_EQ(TableClose(t), 0);
  t = TableOpen(&ctx, path.c_str());
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(TableGo(t, 2), 0);
  EXPECT_EQ(TableDeleted(t), 1);
  EXPECT_EQ(Trimmed(FieldString(TableFieldByName(t, "TITL"))), "");
  ASSERT_EQ(TableClose(t), 0);
}

using MemoWaste = EngineFixture;

// The unused share of the memo file is kept up to date through edits and
// packs, and agrees with what a fresh count over the reopened table finds;
// a pack that removed memos leaves the memo file owed a compression.
TEST_F(MemoWaste, IsKeptUpToDateAndAgreesWithAFreshCount) {
  // Takes one table through an edit, a pack and a compression, and after each step compares the
  // share kept by the open table with one worked out by a second context.
  const std::string path = Path("w.dbf");
  TableHandle *t = CreateJokeTable(&ctx, path.c_str());
  ASSERT_NE(t, nullptr);
  // 600 bytes of text, 8 in front and the end mark make 609, so each memo takes two blocks and the
  // ten of them 20.
  for (int i = 1; i <= 10; ++i) ASSERT_EQ(AddJoke(t, i, 0, "J", std::string(600, 'x'), ""), 0);  // 2 blocks each
  JokeFields f;
  ASSERT_TRUE(BindJokeFields(t, &f));
  const struct {
    const char *step;
    int percent;  // of the blocks behind the header
    int owed;
  } steps[] = {
      {"none", 0, 0},
      {"edit", 9, 0},   // record 1's two blocks replaced: 2 of the 22 unused
      {"pack", 18, 1},  // record 2 packed away as well: 4 of 22
      {"compress", 0, 0},
  };
  // The steps add up. The edit appends two blocks, making 22 with 2 unused, about 9 percent;
  // packing away record 2 leaves its two unused as well, 4 of 22 or about 18 percent. An edit
  // alone does not make a compression due, the pack does.
  for (const auto &s : steps) {
    const std::string step = s.step;
    if (step == "edit") {
      ASSERT_EQ(TableGo(t, 1), 0);
      ASSERT_EQ(MemoAssign(f.text, std::string(600, 'y').c_str()), 0);
      ASSERT_EQ(TableFlush(t), 0);
    } else if (step == "pack") {
      ASSERT_EQ(TableGo(t, 2), 0);
      TableDelete(t);
      ASSERT_EQ(TablePack(t), 0);
    } else if (step == "compress") {
      ASSERT_EQ(TableCompressMemo(t), 0);
    }
    EXPECT_EQ(TableMemoWastePercent(t), s.percent) << step;
    EXPECT_EQ(TableMemoOwed(t), s.owed) << step;
    // Counted afresh.
    EngineContext other;
    // A context of its own opens the table from the files alone, so it knows nothing of the share
    // the first one has kept.
    EngineStart(&other);
    TableHandle *again = TableOpen(&other, path.c_str());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(TableMemoWastePercent(again), s.percent) << step;
    TableClose(again);
    EngineShutdown(&other);
  }
  ASSERT_EQ(TableClose(t), 0);
}

// A pack reads every memo's header before it writes: a table first asked
// after it gets the share that pass worked out, the memos of the records
// packed away included, and it agrees with a fresh count.
TEST_F(MemoWaste, FirstAskedAfterAPackItIsTheFreshCount) {
  const std::string path = Path("w.dbf");
  TableHandle *t = CreateJokeTable(&ctx, path.c_str());
  ASSERT_NE(t, nullptr);
  for (int i = 1; i <= 10; ++i) ASSERT_EQ(AddJoke(t, i, 0, "J", std::string(600, 'x'), ""), 0);  // 2 blocks each
  ASSERT_EQ(TableClose(t), 0);
  // Reopened so that the table has no share worked out yet; it must not be asked for one before
  // the pack, or this would test the running count instead.
  t = TableOpen(&ctx, path.c_str());
  ASSERT_NE(t, nullptr);
  JokeFields f;
  ASSERT_TRUE(BindJokeFields(t, &f));
  ASSERT_EQ(TableGo(t, 1), 0);
  ASSERT_EQ(MemoAssign(f.text, std::string(600, 'y').c_str()), 0);
  ASSERT_EQ(TableFlush(t), 0);
  // Moving to record 3 writes the mark of record 2, and the pack below takes in the mark of record
  // 3 that is still in memory.
  for (int32_t n : {2, 3}) {
    ASSERT_EQ(TableGo(t, n), 0);
    TableDelete(t);
  }
  ASSERT_EQ(TablePack(t), 0);
  // Record 1's old text and the memos of 2 and 3: 6 of the 22 blocks.
  EXPECT_EQ(TableMemoWastePercent(t), 27);
  ASSERT_EQ(TableClose(t), 0);
  // The same figure from a table that has never seen the pack: 6 of 22 blocks is 27.27 percent,
  // given as 27.
  t = TableOpen(&ctx, path.c_str());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(TableMemoWastePercent(t), 27);
  ASSERT_EQ(TableClose(t), 0);
}

// A table opened read-only going on with a copy of its pair: what the copy
// must be, and what the first write asks of the caller.
struct MoveFixture {
  std::string copy;  // the copy's .dbf
  // How often the hook was called; the tests expect one call however many writes follow.
  int asked = 0;
  // False makes the hook do nothing, for the case of a caller that has no copy to offer.
  bool move = true;
};

// The hook returns nothing, so a failed move is not reported here; the tests see it from
// TableWritable and from the write that fails.
void MoveOnFirstWrite(TableHandle *t, void *user) {
  auto *m = static_cast<MoveFixture *>(user);
  ++m->asked;
  if (m->move) TableMoveToCopy(t, m->copy.c_str());
}

// Follows a table opened read-only through its first write: the hook moves it to a copy, and the
// same handle, its field handles and its query go on working there while the original files stay
// as they were.
TEST_F(Table, AReadOnlyTableGoesOnWithItsCopyAtTheFirstWrite) {
  TableHandle *t = CreateJokeTable(&ctx, Path("own.dbf").c_str());
  ASSERT_NE(t, nullptr);
  AddSample(t);
  ASSERT_EQ(TableClose(t), 0);
  std::filesystem::copy_file(Path("own.dbf"), Path("copy.dbf"));
  std::filesystem::copy_file(Path("own.dbt"), Path("copy.dbt"));
  const auto ownDbf = ReadBytes(Path("own.dbf")), ownDbt = ReadBytes(Path("own.dbt"));

  ctx.readOnly = 1;
  t = TableOpen(&ctx, Path("own.dbf").c_str());
  // Being read-only is fixed for the table when it is opened. Setting the context back does not
  // make this table writable, as the check below shows.
  ctx.readOnly = 0;
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(TableWritable(t), 0);
  // A sorted query made before the move goes on working after it.
  QueryHandle *q = QueryCreate(t);
  ASSERT_EQ(QuerySetSort(q, "TITL"), 0);
  ASSERT_EQ(QueryCount(q), 4);
  MoveFixture m;
  m.copy = Path("copy.dbf");
  TableSetWriteHook(t, MoveOnFirstWrite, &m);
  JokeFields f;
  ASSERT_TRUE(BindJokeFields(t, &f));
  ASSERT_EQ(TableGo(t, 2), 0);
  FieldAssignString(f.titl, "Changed");
  ASSERT_EQ(MemoAssign(f.text, "A new text"), 0);
  // Assigning a field and a memo changes only the record in memory; the hook is first asked by the
  // flush.
  EXPECT_EQ(m.asked, 0);  // nothing is written yet
  ASSERT_EQ(TableFlush(t), 0);
  EXPECT_EQ(m.asked, 1);
  EXPECT_EQ(TableWritable(t), 1);
  ASSERT_EQ(AddJoke(t, 5, 1, "Added", "After the move", ""), 0);
  // The table is writable now, so the append goes straight to the copy without asking again.
  EXPECT_EQ(m.asked, 1);
  // The query was made with four records and takes in the fifth. Sorted by title, "Added" comes
  // before "Changed" and so is its first row.
  EXPECT_EQ(QueryCount(q), 5);
  ASSERT_EQ(QueryFirst(q), 0);
  EXPECT_EQ(Trimmed(FieldString(f.titl)), "Added");
  QueryFree(q, 0);
  ASSERT_EQ(TableClose(t), 0);

  // The table's own files are as they were; the copy holds the changes.
  EXPECT_EQ(ReadBytes(Path("own.dbf")), ownDbf);
  EXPECT_EQ(ReadBytes(Path("own.dbt")), ownDbt);
  t = TableOpen(&ctx, Path("copy.dbf").c_str());
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(BindJokeFields(t, &f));
  EXPECT_EQ(TableRecordCount(t), 5);
  ASSERT_EQ(TableGo(t, 2), 0);
  EXPECT_EQ(Trimmed(FieldString(f.titl)), "Changed");
  EXPECT_STREQ(MemoString(f.text), "A new text");
  // A record nobody touched is read from the copy as well, to show that the copy is whole and not
  // just the changed part.
  ASSERT_EQ(TableGo(t, 3), 0);
  EXPECT_EQ(Trimmed(FieldString(f.titl)), "Exact fit");
  TableClose(t);
}

// Offers the table copies that are spoiled in different ways, and one hook that makes no move.
// Each time the table must stay with its own files, readable, and refuse to write.
TEST_F(Table, OnlyAWholeCopyIsTakenAndAWriteWithoutOneFails) {
  TableHandle *t = CreateJokeTable(&ctx, Path("own.dbf").c_str());
  ASSERT_NE(t, nullptr);
  AddSample(t);
  ASSERT_EQ(TableClose(t), 0);
  const struct {
    const char *what;
    // Called after fresh copies of both files were made, to damage or remove one or both of them.
    std::function<void(const std::string &dbf, const std::string &dbt)> spoil;
    bool move;
  } cases[] = {
      {"a copy of the table cut short",
       [](const std::string &dbf, const std::string &) { std::filesystem::resize_file(dbf, 100); }, true},
      {"a copy of the memo file cut short",
       [](const std::string &, const std::string &dbt) { std::filesystem::resize_file(dbt, 512); }, true},
      {"no copy of the memo file", [](const std::string &, const std::string &dbt) { std::filesystem::remove(dbt); },
       true},
      {"no copy at all",
       [](const std::string &dbf, const std::string &dbt) {
         std::filesystem::remove(dbf);
         std::filesystem::remove(dbt);
       },
       true},
      {"a hook that makes no copy", [](const std::string &, const std::string &) {}, false},
  };
  for (const auto &c : cases) {
    // copy_file does not overwrite an existing file, so what the previous case left has to go
    // first. Removing a file that is not there does no harm.
    std::filesystem::remove(Path("copy.dbf"));
    std::filesystem::remove(Path("copy.dbt"));
    std::filesystem::copy_file(Path("own.dbf"), Path("copy.dbf"));
    std::filesystem::copy_file(Path("own.dbt"), Path("copy.dbt"));
    c.spoil(Path("copy.dbf"), Path("copy.dbt"));
    ctx.readOnly = 1;
    t = TableOpen(&ctx, Path("own.dbf").c_str());
    ctx.readOnly = 0;
    ASSERT_NE(t, nullptr) << c.what;
    // The move is first tried directly, where its result can be seen; the same copy is then
    // offered again through the hook.
    if (c.move) EXPECT_NE(TableMoveToCopy(t, Path("copy.dbf").c_str()), 0) << c.what;
    MoveFixture m;
    m.copy = Path("copy.dbf");
    m.move = c.move;
    TableSetWriteHook(t, MoveOnFirstWrite, &m);
    JokeFields f;
    ASSERT_TRUE(BindJokeFields(t, &f));
    // The table reads its own files still, and refuses every write; the
    // hook is asked once, not by each write.
    ASSERT_EQ(TableGo(t, 2), 0) << c.what;
    EXPECT_EQ(Trimmed(FieldString(f.titl)), "Long one") << c.what;
    EXPECT_EQ(std::string(MemoString(f.text)), kLetters700) << c.what;
    FieldAssignString(f.titl, "Changed");
    EXPECT_NE(TableFlush(t), 0) << c.what;
    EXPECT_NE(TableAppendStart(t, 0), 0) << c.what;
    EXPECT_NE(TablePack(t), 0) << c.what;
    // Three writes were refused but the hook was called only for the first.
    EXPECT_EQ(m.asked, 1) << c.what;
    EXPECT_EQ(TableWritable(t), 0) << c.what;
    // Drops the edit that could not be written, so that closing the table has nothing left to
    // write.
    TableRevert(t);
    TableClose(t);
  }
}


// How often text occurs in the file at path.
int Occurrences(const std::string &path, const std::string &text) {
  // The whole file is searched as one string; the zero bytes in it do not end it. Going on from at
  // + 1 also counts places that overlap.
  const std::vector<uint8_t> bytes = ReadBytes(path);
  const std::string all(bytes.begin(), bytes.end());
  int n = 0;
  for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
  return n;
}

// Does the same pack on an ordinary table and on one marked as scratch, then searches the memo
// file itself for the text of the removed record.
TEST_F(Table, AScratchTablesPackBlanksTheMemosOfTheRecordsItRemoves) {
  for (const bool scratch : {false, true}) {
    const std::string name = Path(scratch ? "scratch.dbf" : "plain.dbf");
    TableHandle *t = CreateJokeTable(&ctx, name.c_str());
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(AddJoke(t, 1, 1, "Kept", "Kept text of the first joke", ""), 0);
    ASSERT_EQ(AddJoke(t, 2, 1, "Gone", "SECRET text of the deleted joke", "SECRET notes"), 0);
    ASSERT_EQ(AddJoke(t, 3, 1, "Kept too", kLetters700, "notes of the third"), 0);
    TableSetScratch(t, scratch ? 1 : 0);
    ASSERT_EQ(TableGo(t, 2), 0);
    TableDelete(t);
    ASSERT_EQ(TablePack(t), 0);
    JokeFields f;
    ASSERT_TRUE(BindJokeFields(t, &f));
    // The third joke is record 2 after the pack. Its memos lie behind the blanked ones and must
    // come through whole.
    ASSERT_EQ(TableGo(t, 2), 0);
    EXPECT_EQ(std::string(MemoString(f.text)), kLetters700);
    EXPECT_STREQ(MemoString(f.memo), "notes of the third");
    ASSERT_EQ(TableClose(t), 0);
    // Only the last three letters differ between the two names of a pair. The file is searched
    // after the table was closed, when everything has been written.
    const std::string dbt = name.substr(0, name.size() - 3) + "dbt";
    // The memo file keeps the unused blocks either way (until compressed);
    // only a working copy's have their text wiped.
    EXPECT_EQ(Occurrences(dbt, "SECRET"), scratch ? 0 : 2) << scratch;
    EXPECT_EQ(Occurrences(dbt, "Kept text of the first joke"), 1) << scratch;
    t = TableOpen(&ctx, name.c_str());
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(BindJokeFields(t, &f));
    EXPECT_EQ(TableRecordCount(t), 2);
    ASSERT_EQ(TableGo(t, 1), 0);
    EXPECT_STREQ(MemoString(f.text), "Kept text of the first joke");
    TableClose(t);
  }
}

// Blanking must go by which blocks are still in use, not only by which records are removed: here
// the deleted record points at the same block as the kept one.
TEST_F(Table, AMemoAKeptRecordSharesIsNotBlanked) {
  // A damaged table whose deleted record refers to a kept record's memo.
  TableHandle *t = CreateJokeTable(&ctx, Path("shared.dbf").c_str());
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(AddJoke(t, 1, 1, "Kept", "The one text both refer to", ""), 0);
  ASSERT_EQ(AddJoke(t, 2, 1, "Gone", "Its own text", ""), 0);
  ASSERT_EQ(TableClose(t), 0);
  std::vector<uint8_t> dbf = ReadBytes(Path("shared.dbf"));
  const size_t header = dbf[8] | dbf[9] << 8, width = dbf[10] | dbf[11] << 8;
  // TEXT lies after NUMB (10), TYPE (4), SUBJ (4) and TITL (254).
  const size_t text = 1 + 10 + 4 + 4 + 254;
  // Copies the ten digits of record 1's TEXT over those of record 2, one record width further on.
  // Both records then name the same block.
  std::copy_n(dbf.begin() + header + text, 10, dbf.begin() + header + width + text);
  WriteBytes(Path("shared.dbf"), dbf);
  t = TableOpen(&ctx, Path("shared.dbf").c_str());
  ASSERT_NE(t, nullptr);
  TableSetScratch(t, 1);
  ASSERT_EQ(TableGo(t, 2), 0);
  TableDelete(t);
  ASSERT_EQ(TablePack(t), 0);
  JokeFields f;
  ASSERT_TRUE(BindJokeFields(t, &f));
  ASSERT_EQ(TableGo(t, 1), 0);
  EXPECT_STREQ(MemoString(f.text), "The one text both refer to");
  TableClose(t);
}


// Checks the lowest and highest NUMB the table reports after each kind of change, including
// changes still in memory. The values include a negative number and the largest 32-bit one.
TEST_F(Table, TheNumberRangeIsThatOfTheRecordsNotDeleted) {
  TableHandle *t = CreateJokeTable(&ctx, Path("range.dbf").c_str());
  ASSERT_NE(t, nullptr);
  JokeFields f;
  ASSERT_TRUE(BindJokeFields(t, &f));
  int32_t lo = 0, hi = 0;
  EXPECT_EQ(TableNumberRange(t, f.numb, &lo, &hi), 0);  // no records
  const int32_t numbers[] = {40, -7, 12, 2147483647, 5, 40, 9};
  for (int32_t n : numbers) ASSERT_EQ(AddJoke(t, n, 1, "J", "", ""), 0);
  // Checked against a pass over the records after each change: deletions
  // at either end, appends after the index was made, an edit, a pack.
  auto expect = [&](const char *what) {
    // Asked first: the pass below writes a changed record as it moves.
    int32_t gotLo = 0, gotHi = 0;
    const int got = TableNumberRange(t, f.numb, &gotLo, &gotHi);
    bool any = false;
    int32_t wantLo = 0, wantHi = 0;
    for (int rc = TableGoFirst(t); rc == 0; rc = TableSkip(t, 1)) {
      if (TableDeleted(t)) continue;
      const int32_t n = FieldLong(f.numb);
      // The first record found sets both ends. Without that, the starting zeros would count as
      // numbers: a range of 3 to 100000 would come out as 0 to 100000.
      if (!any || n < wantLo) wantLo = n;
      if (!any || n > wantHi) wantHi = n;
      any = true;
    }
    // No remaining record means a return value of 0, and then the two ends are not compared.
    ASSERT_EQ(got, any ? 1 : 0) << what;
    if (!any) return;
    EXPECT_EQ(gotLo, wantLo) << what;
    EXPECT_EQ(gotHi, wantHi) << what;
  };
  expect("as appended");
  // Record 4 holds 2147483647. With it marked, the highest becomes 40, which two records share,
  // and the mark is still in memory when the range is asked for.
  ASSERT_EQ(TableGo(t, 4), 0);  // the highest
  TableDelete(t);
  expect("the highest deleted, not yet written");
  // The pass in expect left the table at the end, so each change first goes to its record again.
  // Without -7 the lowest is 5.
  ASSERT_EQ(TableGo(t, 2), 0);  // the lowest
  TableDelete(t);
  expect("the lowest deleted too");
  ASSERT_EQ(AddJoke(t, -100, 1, "Appended", "", ""), 0);
  ASSERT_EQ(AddJoke(t, 100000, 1, "Appended", "", ""), 0);
  expect("appended after the index was made");
  // Record 8 is the appended -100. Changing it to 3 has to take the old number out of the range as
  // well as bring in the new one, leaving 3 to 100000.
  ASSERT_EQ(TableGo(t, 8), 0);
  FieldAssignLong(f.numb, 3);
  expect("an edited number, not yet written");
  ASSERT_EQ(TablePack(t), 0);
  expect("after a pack");
  // Each move writes the mark before it, but the mark of the last record is still only in memory
  // when expect asks.
  for (int32_t n = 1; n <= TableRecordCount(t); ++n) {
    ASSERT_EQ(TableGo(t, n), 0);
    TableDelete(t);
  }
  expect("every record deleted");
  TableClose(t);
}


TEST_F(Table, AMemoThatRunsOverARemovedOneKeepsItsBytes) {
  // A damaged memo file: the kept record's memo says it is longer than it
  // is and takes in the removed record's memo behind it, bytes a reader
  // that goes by the length would read as the kept record's text.
  TableHandle *t = CreateJokeTable(&ctx, Path("over.dbf").c_str());
  ASSERT_NE(t, nullptr);
  // 1016 bytes and the 8 in front fill two blocks exactly, so the end mark needs a third.
  ASSERT_EQ(AddJoke(t, 1, 1, "Kept", std::string(1016, 'k'), ""), 0);  // blocks 1 to 3
  ASSERT_EQ(AddJoke(t, 2, 1, "Gone", "Its own text", ""), 0);           // block 4
  ASSERT_EQ(TableClose(t), 0);
  std::vector<uint8_t> dbt = ReadBytes(Path("over.dbt"));
  const uint32_t longer = 3 * 512 + 100;  // on into block 4
  // Writes the length low byte first at bytes 4 to 7 of block 1. 3 * 512 + 100 is 1636, stored as
  // 0x64, 0x06, 0, 0, and reaches 100 bytes into block 4.
  for (int i = 0; i < 4; ++i) dbt[512 + 4 + i] = static_cast<uint8_t>(longer >> (8 * i));
  WriteBytes(Path("over.dbt"), dbt);
  t = TableOpen(&ctx, Path("over.dbf").c_str());
  ASSERT_NE(t, nullptr);
  TableSetScratch(t, 1);
  ASSERT_EQ(TableGo(t, 2), 0);
  TableDelete(t);
  ASSERT_EQ(TablePack(t), 0);
  ASSERT_EQ(TableClose(t), 0);
  const std::vector<uint8_t> after = ReadBytes(Path("over.dbt"));
  // Makes sure the file is still long enough, since the comparison below reads that many bytes
  // from it without checking.
  ASSERT_GE(after.size(), size_t(512 + longer));
  // Compares all the bytes the kept memo lays claim to, the first 100 of the removed record's
  // block included, which the pack would otherwise have blanked.
  EXPECT_TRUE(std::equal(dbt.begin() + 512, dbt.begin() + 512 + longer, after.begin() + 512));
}


// What the replace hook saw: how often it was asked, and whether the
// table's own file still had its old size then (asked before the rename).
struct ReplaceSeen {
  std::string dbf;
  // Set by the test just before each replacement, as the size the file has until then.
  uintmax_t oldSize = 0;
  int asked = 0, beforeTheRename = 0;
};

void NoteReplace(TableHandle *, void *user) {
  auto *seen = static_cast<ReplaceSeen *>(user);
  ++seen->asked;
  if (std::filesystem::file_size(seen->dbf) == seen->oldSize) ++seen->beforeTheRename;
}

// The hook is called once for a pack and once for a compression, but not when a record is
// rewritten in place, and no longer once it has been taken off.
TEST_F(Table, TheReplaceHookIsAskedBeforeEachReplacementOfTheFiles) {
  TableHandle *t = CreateJokeTable(&ctx, Path("hook.dbf").c_str());
  ASSERT_NE(t, nullptr);
  AddSample(t);
  ReplaceSeen seen;
  seen.dbf = Path("hook.dbf");
  TableSetReplaceHook(t, NoteReplace, &seen);
  ASSERT_EQ(TableFlush(t), 0);
  ASSERT_EQ(TableGo(t, 2), 0);
  FieldAssignString(TableFieldByName(t, "TITL"), "Edited, not replaced");
  ASSERT_EQ(TableFlush(t), 0);
  EXPECT_EQ(seen.asked, 0);  // an edit replaces nothing
  TableDelete(t);
  // The pack takes the .dbf from 225 + 4 * 293 + 1 = 1398 bytes to 1105, so a call that came after
  // the rename would find another size and not be counted.
  seen.oldSize = std::filesystem::file_size(seen.dbf);
  ASSERT_EQ(TablePack(t), 0);
  EXPECT_EQ(seen.asked, 1);
  // The size has to be read again, because the pack has just changed it; the old value would not
  // match any more.
  seen.oldSize = std::filesystem::file_size(seen.dbf);
  ASSERT_EQ(TableCompressMemo(t), 0);
  EXPECT_EQ(seen.asked, 2);
  EXPECT_EQ(seen.beforeTheRename, 2);
  // A null hook turns the calls off. The pack that follows still works, and the count stays at 2.
  TableSetReplaceHook(t, nullptr, nullptr);
  ASSERT_EQ(TableGo(t, 1), 0);
  TableDelete(t);
  ASSERT_EQ(TablePack(t), 0);
  EXPECT_EQ(seen.asked, 2);
  TableClose(t);
}

}  // namespace

// A failure's code stays with the context for the caller to read until
// EngineClearError clears it.
TEST_F(Table, EngineClearErrorClearsTheLastFailure) {
  // The failed open is only there to leave an error behind. After the clearing both the code and
  // the text must be empty.
  EXPECT_EQ(TableOpen(&ctx, Path("missing.dbf").c_str()), nullptr);
  EXPECT_LT(ctx.error_code, 0);
  EngineClearError(&ctx);
  EXPECT_EQ(ctx.error_code, 0);
  EXPECT_STREQ(EngineErrorText(&ctx), "");
  EngineClearError(nullptr);  // ignored
}
