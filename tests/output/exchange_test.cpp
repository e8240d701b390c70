// Output to file, export, append and import in-process under Wine, with the
// prompts answered by a script.
#include "output/exchange.h"

#include <cstring>
#include <fstream>

#include "common/paths.h"
#include "common/settings.h"
#include "db/dbf_io.h"
#include "output/addsteps.h"
#include "output/import.h"
#include "output/outfile.h"
#include "tests/output/outtest_util.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/unixside.h"

namespace {

// Binary mode keeps "\n" and "\r\n" on disk exactly as the test spelled them; text mode on Windows
// would turn each "\n" into "\r\n" and spoil the cases about line ends.
void WriteText(const std::string &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// Folders are passed over, which also drops the "." and ".." entries that the pattern "\*"
// returns. A folder that cannot be listed counts as 0, the same as one without files.
int CountFiles(const std::string &folder) {
  int n = 0;
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return 0;
  do {
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++n;
  } while (FindNextFileA(h, &fd));
  FindClose(h);
  return n;
}

// ---- Output to file --------------------------------------------------------

using OutputFile = OutputTest;

// Width 10 forces a break after "Hello ", as "Hello there" would take 11 columns, and again after
// "there ". The blank stays at the end of the folded line, a fold adds a bare "\n", the text's own
// "\r\n" is kept, and the last line gets a closing "\n".
TEST_F(OutputFile, WritesTheFoldedTextToANewFileWithoutAsking) {
  WriteSettingInt(Key::LineLen, 10);
  std::string path = folder.File("out.txt");
  prompts.fileAnswers.push_back(path);
  ASSERT_TRUE(OutputToFile(nullptr, "Hello there world\r\nBye"));
  EXPECT_EQ(ReadFileBytes(path), "Hello \nthere \nworld\r\nBye\n");
  ASSERT_EQ(prompts.asked.size(), 1u);  // the file dialog only
  EXPECT_EQ(prompts.asked[0].text, "Output to File");
}

// With no setting stored the width is 60. A stored -1 comes back as 65535.
TEST_F(OutputFile, WidthDefaultsToSixty) {
  EXPECT_EQ(OutputWidth(), 60);
  WriteSetting(Key::LineLen, "-1");
  EXPECT_EQ(OutputWidth(), 65535);  // no folding
}

// The same file is chosen twice, answered No and then Yes, so both outcomes are checked against
// the same old contents.
TEST_F(OutputFile, AnExistingFileIsReplacedOnlyAfterYes) {
  std::string path = folder.File("old.txt");
  WriteText(path, "old contents");
  prompts.fileAnswers.push_back(path);
  // The file dialog and the message boxes draw on separate queues of answers, so each list must
  // hold its answers in the order in which its own prompts appear.
  prompts.boxAnswers.push_back(IDNO);
  EXPECT_FALSE(OutputToFile(nullptr, "new"));
  EXPECT_EQ(ReadFileBytes(path), "old contents");
  ASSERT_EQ(prompts.BoxCount(), 1);
  EXPECT_EQ(prompts.LastBoxText(), "File already exists.  Overwrite it?");
  EXPECT_EQ(prompts.asked.back().caption, "Warning");
  // The low four bits of a message box type hold the set of buttons; the mask drops the icon and
  // default button bits, so the check does not depend on them.
  EXPECT_EQ(prompts.asked.back().type & 0xF, static_cast<UINT>(MB_YESNO));

  prompts.fileAnswers.push_back(path);
  prompts.boxAnswers.push_back(IDYES);
  EXPECT_TRUE(OutputToFile(nullptr, "new"));
  EXPECT_EQ(ReadFileBytes(path), "new\n");
  EXPECT_EQ(CountFiles(folder.path), 2);  // the settings file and old.txt: no temporary left
}

// No file answer is queued, which the scripted dialog treats as Cancel. The command then returns
// false without a message box, as the user needs no telling.
TEST_F(OutputFile, CancelWritesNothing) {
  EXPECT_FALSE(OutputToFile(nullptr, "text"));
  EXPECT_EQ(prompts.BoxCount(), 0);
}

// The file name is valid but its folder does not exist, so the failure comes from creating the
// output and not from the dialog.
TEST_F(OutputFile, AMissingFolderIsReported) {
  prompts.fileAnswers.push_back(folder.File("no such folder\\out.txt"));
  EXPECT_FALSE(OutputToFile(nullptr, "text"));
  ASSERT_EQ(prompts.BoxCount(), 1);
  EXPECT_NE(prompts.LastBoxText().find("Unable to create the file"), std::string::npos);
  EXPECT_EQ(prompts.asked.back().caption, "Error");
}

// Output to File's file operations, passed on to the system's but for the
// one that is to fail: the n-th write, or the flush, the close or the move.
struct FailingOutputIo : OutputFileIo {
  // Counted from 1. The counter is raised before it is compared, so 0 matches no write and lets
  // them all through.
  int failWriteAt = 0;
  // Names the one call that is to fail: "Flush", "Close" or "Replace". The empty string matches
  // none of them.
  const char *failCall = "";
  // Counts the failed write too, so a test can tell whether the output got as far as the write it
  // wanted to fail.
  int writes = 0;
  // The comparison comes first, so the failing write never reaches the system and leaves no bytes.
  // Writes after it would succeed again: it is up to the caller to stop at the first false.
  bool Write(HANDLE file, const void *data, DWORD count) override {
    return ++writes != failWriteAt && OutputFileIo::Write(file, data, count);
  }
  // When chosen to fail, it returns false without flushing, so the data may already have been
  // written when the error appears.
  bool Flush(HANDLE file) override {
    return std::strcmp(failCall, "Flush") != 0 && OutputFileIo::Flush(file);
  }
  bool Close(HANDLE file) override {
    // The handle is closed either way, as a failing close on a full disk
    // still lets the handle go.
    bool closed = OutputFileIo::Close(file);
    return std::strcmp(failCall, "Close") != 0 && closed;
  }
  // A failing move is not attempted: the target is untouched and the temporary file is still there
  // for the code under test to remove.
  bool Replace(const char *temporary, const char *target) override {
    return std::strcmp(failCall, "Replace") != 0 && OutputFileIo::Replace(temporary, target);
  }
};

// Each case breaks one step of replacing an existing file. The old contents must survive and no
// temporary may stay behind, whichever step fails.
TEST_F(OutputFile, AFailedStepLeavesTheOldFileAndNoTemporary) {
  std::string path = folder.File("keep.txt");
  WriteText(path, "keep me");
  // At width 5 the text "aaaa bbbb cccc dddd" folds into four lines, which gives the output enough
  // writes for the third one to be reached.
  WriteSettingInt(Key::LineLen, 5);
  const struct {
    int failWriteAt;
    const char *failCall;
    const char *message;
  } cases[] = {
      {1, "", "Unable to write the file"},         {3, "", "Unable to write the file"},
      {0, "Flush", "Unable to write the file"},    {0, "Close", "Unable to write the file"},
      {0, "Replace", "Unable to create the file"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.failCall) + " write " + std::to_string(c.failWriteAt));
    prompts.fileAnswers.push_back(path);
    prompts.boxAnswers.push_back(IDYES);
    // Declared before the guard that installs it, so it is destroyed after the guard and is never
    // left installed once it is gone.
    FailingOutputIo io;
    io.failWriteAt = c.failWriteAt;
    io.failCall = c.failCall;
    ScopedOutputFileIo installed(&io);
    EXPECT_FALSE(OutputToFile(nullptr, "aaaa bbbb cccc dddd"));
    // Shows that the write chosen to fail was really reached; without it a case could pass for
    // some other reason. For the cases with failWriteAt 0 it holds trivially.
    EXPECT_GE(io.writes, c.failWriteAt);
    EXPECT_EQ(ReadFileBytes(path), "keep me");
    EXPECT_NE(prompts.LastBoxText().find(c.message), std::string::npos) << prompts.LastBoxText();
    // The two files are the settings file and keep.txt; a temporary left behind would make it
    // three.
    EXPECT_EQ(CountFiles(folder.path), 2);
  }
  // The guards are gone: the system's operations write the file again.
  prompts.fileAnswers.push_back(path);
  prompts.boxAnswers.push_back(IDYES);
  EXPECT_TRUE(OutputToFile(nullptr, "aaaa bbbb"));
  EXPECT_EQ(ReadFileBytes(path), "aaaa \nbbbb\n");
  // The call hands back what was installed before it, so null means that every guard in the loop
  // restored the default operations.
  EXPECT_EQ(SetOutputFileIo(nullptr), nullptr);
}

// The closing "\n" that other outputs get is not added to an empty text: the file is replaced by
// one of zero bytes, and not skipped or deleted.
TEST_F(OutputFile, AnEmptyTextGivesAnEmptyFile) {
  std::string path = folder.File("empty.txt");
  WriteText(path, "something");
  prompts.fileAnswers.push_back(path);
  prompts.boxAnswers.push_back(IDYES);
  EXPECT_TRUE(OutputToFile(nullptr, ""));
  EXPECT_TRUE(PathExists(path));
  EXPECT_EQ(ReadFileBytes(path), "");
}

// ---- Export ----------------------------------------------------------------

using Export = OutputTest;

// The same joke goes out twice to a database holding numbers 1 to 4. The second export must see
// the record added by the first, so the numbers are 5 and then 6.
TEST_F(Export, AddsTheJokeUnderTheNextFreeNumberTwice) {
  OpenWorking("work.dbf", NumberedJokes(2));
  std::string target = folder.File("other.dbf");
  ASSERT_TRUE(WriteJokeDatabase(target, NumberedJokes(4)));
  ExportedJoke joke = {"Pun", "Changed title", "line 1\r\nline 2\r\n", "a note"};
  for (int i = 0; i < 2; ++i) {
    prompts.fileAnswers.push_back(target);
    EXPECT_TRUE(ExportJoke(nullptr, joke));
  }
  std::vector<JokeRecord> jokes = JokesOnDisk(target);
  ASSERT_EQ(jokes.size(), 6u);
  // Indexes 4 and 5 are the fifth and sixth records, so the expected number is the index plus one.
  // Both copies must carry the edited title and text, not those of a stored joke.
  for (int i : {4, 5}) {
    EXPECT_EQ(jokes[i].numb, i + 1);
    EXPECT_EQ(jokes[i].type, 4);  // "Pun"
    EXPECT_EQ(Trimmed(jokes[i].titl), "Changed title");
    EXPECT_EQ(jokes[i].text, "line 1\r\nline 2\r\n");
    EXPECT_EQ(jokes[i].memo, "a note");
  }
  EXPECT_EQ(prompts.asked[0].text, "Export to Database");
  // Each export says which number the joke got there.
  ASSERT_EQ(prompts.BoxCount(), 2);
  // The list of prompts mixes file dialogs and message boxes in the order they came; kind 'M'
  // picks out the boxes.
  std::vector<std::string> said;
  for (const auto &p : prompts.asked)
    if (p.kind == 'M') said.push_back(p.text);
  EXPECT_EQ(said[0], "The joke was added to " + target + " as joke #5.");
  EXPECT_EQ(said[1], "The joke was added to " + target + " as joke #6.");
  // The working database is not touched.
  EXPECT_EQ(savedFlag, 1);
  EXPECT_EQ(WorkingJokes().size(), 2u);
}

// No file answer is queued and the single prompt must be the error box, which proves that the type
// is checked before the user is asked for a file.
TEST_F(Export, AnUnknownTypeIsRefusedBeforeTheFileDialog) {
  ExportedJoke joke = {"No such type", "t", "x", ""};
  EXPECT_FALSE(ExportJoke(nullptr, joke));
  ASSERT_EQ(prompts.asked.size(), 1u);
  EXPECT_EQ(prompts.asked[0].kind, 'M');
  EXPECT_EQ(prompts.asked[0].caption, "Error");
}

// The box text is fixed, so the path has to be in the caption for the user to see which file is
// meant.
TEST_F(Export, AMissingFileIsReportedWithItsPath) {
  std::string target = folder.File("gone.dbf");
  prompts.fileAnswers.push_back(target);
  ExportedJoke joke = {"Pun", "t", "x", ""};
  EXPECT_FALSE(ExportJoke(nullptr, joke));
  ASSERT_EQ(prompts.BoxCount(), 1);
  EXPECT_EQ(prompts.LastBoxText(), "File does not exist.");
  EXPECT_EQ(prompts.asked.back().caption, target);
  EXPECT_TRUE(prompts.asked.back().type & MB_ICONEXCLAMATION);
}

// True only if all bytes were written. An empty string skips WriteFile, and the untouched count of
// 0 then equals its size, so creating a zero-byte file succeeds.
bool WriteFileBytes(const std::string &path, const std::string &bytes) {
  HANDLE h =
      CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = bytes.empty() || WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(h);
  return ok && written == bytes.size();
}

// Marks records deleted in a table pair on disk (1 is the first record).
void MarkDeleted(const std::string &path, std::initializer_list<int32_t> records) {
  // A context of its own keeps this helper's table apart from the working database's engine state.
  EngineContext ctx;
  EngineStart(&ctx);
  EngineStartFinish(&ctx);
  TableHandle *t = TableOpen(&ctx, path.c_str());
  // A fatal assertion leaves only the function it stands in, so a failure here returns to the
  // calling test, which goes on. It also requires this helper to return void.
  ASSERT_NE(t, nullptr);
  for (int32_t r : records) {
    ASSERT_EQ(TableGo(t, r), 0);
    // Deleting marks the record at the current position, hence the TableGo before it. The record
    // stays in the table and still counts in its number of records.
    TableDelete(t);
  }
  EXPECT_EQ(TableClose(t), 0);
  EngineShutdown(&ctx);
}

// Export and append both refuse the working copy, so this also checks that the export's message
// does not speak of appending.
TEST_F(Export, TheWorkingCopyIsRefusedWithItsOwnText) {
  OpenWorking("work.dbf", NumberedJokes(2));
  prompts.fileAnswers.push_back(workingName);
  ExportedJoke joke = {"Pun", "t", "x", ""};
  EXPECT_FALSE(ExportJoke(nullptr, joke));
  ASSERT_EQ(prompts.BoxCount(), 1);
  EXPECT_NE(prompts.LastBoxText().find("working copy"), std::string::npos) << prompts.LastBoxText();
  EXPECT_EQ(prompts.LastBoxText().find("append"), std::string::npos) << prompts.LastBoxText();
  EXPECT_EQ(WorkingJokes().size(), 2u);
}

// A file that is there but is no table is said to be no joke database, for
// export and append alike, and nothing changes.
TEST_F(Export, AFileThatIsNoTableIsNoJokeDatabase) {
  OpenWorking("work.dbf", NumberedJokes(2));
  // One file has bytes that form no table header and the other has none at all, so both a bad
  // header and a missing one are tried.
  const struct {
    const char *name, *bytes;
  } files[] = {{"notes.dbf", "just some words, no table at all\r\n"}, {"empty.dbf", ""}};
  for (const auto &f : files) {
    SCOPED_TRACE(f.name);
    std::string path = folder.File(f.name);
    ASSERT_TRUE(WriteFileBytes(path, f.bytes));
    prompts.asked.clear();
    prompts.fileAnswers.push_back(path);
    ExportedJoke joke = {"Pun", "t", "x", ""};
    EXPECT_FALSE(ExportJoke(nullptr, joke));
    EXPECT_EQ(prompts.LastBoxText(), "This file is not a joke database.  Nothing was copied.");
    prompts.fileAnswers.push_back(path);
    EXPECT_FALSE(AppendFromDatabase(nullptr));
    EXPECT_EQ(prompts.LastBoxText(), "This file is not a joke database.  Nothing was copied.");
    // Both commands have had the file by now, so one comparison shows that neither of them wrote
    // to it.
    EXPECT_EQ(ReadFileBytes(path), f.bytes);
  }
  EXPECT_EQ(WorkingJokes().size(), 2u);
}

// A dBASE table with the joke fields but one: made through the engine.
std::string WriteTableWithout(const ScratchFolder &folder, const char *missing) {
  // The layout ends at an entry with a null name. The copy needs the same end mark, because
  // TableCreate receives a bare pointer and no count.
  std::vector<FieldDescriptor> fields;
  for (const FieldDescriptor *f = JokeLayout; f->name; ++f)
    if (std::string(f->name) != missing) fields.push_back(*f);
  fields.push_back({nullptr, 0, 0, 0});
  // Leaving out "MEMO", for example, gives noMEMO.dbf, so the tables made for different fields do
  // not collide in one folder.
  std::string path = folder.File(std::string("no") + missing + ".dbf");
  EngineContext ctx;
  EngineStart(&ctx);
  EngineStartFinish(&ctx);
  TableHandle *t = TableCreate(&ctx, path.c_str(), fields.data(), nullptr);
  // The path is returned whether or not the table was created; the export test checks for a
  // non-empty file before it relies on it.
  if (t) TableClose(t);
  EngineShutdown(&ctx);
  return path;
}

// Each field is left out in turn, as each one is required. The whole file is compared, so a change
// to the header alone would show as well.
TEST_F(Export, ADatabaseLackingAFieldIsRefusedAndLeftAsItWas) {
  for (const char *missing : {"NUMB", "TYPE", "TITL", "TEXT", "MEMO"}) {
    std::string target = WriteTableWithout(folder, missing);
    std::string before = ReadFileBytes(target);
    ASSERT_FALSE(before.empty()) << missing;
    prompts.fileAnswers.push_back(target);
    ExportedJoke joke = {"Pun", "t", "x", "m"};
    EXPECT_FALSE(ExportJoke(nullptr, joke)) << missing;
    EXPECT_NE(prompts.LastBoxText().find("lacks one of the fields"), std::string::npos) << missing;
    EXPECT_EQ(ReadFileBytes(target), before) << missing;
  }
}

// Sets byte 29 (the code page of the text) of a table written through the
// engine, as another dBASE program would have left it.
void SetLanguageDriver(const std::string &path, unsigned char driver) {
  // Only the mark is changed; the text bytes stay as they are. Changing it therefore changes how
  // existing bytes are read, and the table must not be open while the file is rewritten.
  std::string bytes = ReadFileBytes(path);
  ASSERT_GT(bytes.size(), 29u);
  bytes[29] = static_cast<char>(driver);
  WriteText(path, bytes);
}

// The joke's strings are spelled in 1252 bytes, so the expected results hold only where that is
// the system's ANSI code page.
TEST_F(Export, TheJokeGoesIntoTheOtherDatabasesCodePage) {
  if (GetACP() != 1252) GTEST_SKIP() << "the cases are written for an ANSI code page of 1252";
  OpenWorking("work.dbf", NumberedJokes(1));
  std::string target = folder.File("dos.dbf");
  ASSERT_TRUE(WriteJokeDatabase(target, NumberedJokes(1)));
  SetLanguageDriver(target, 0x02);  // code page 850
  prompts.fileAnswers.push_back(target);
  // In 1252 these are e acute (E9), e grave (E8) and n tilde (F1). Code page 850 keeps them at 82,
  // 8A and A4, so title, text and memo each prove their own conversion.
  EXPECT_TRUE(ExportJoke(nullptr, {"Pun", "Caf\xe9", "cr\xe8me", "\xf1"}));
  std::vector<JokeRecord> jokes = JokesOnDisk(target);
  ASSERT_EQ(jokes.size(), 2u);
  EXPECT_EQ(Trimmed(jokes[1].titl), "Caf\x82");
  EXPECT_EQ(jokes[1].text,
            "cr\x8a"
            "me");
  EXPECT_EQ(jokes[1].memo, "\xa4");
  // The euro has no place in 850: refused, and the file stays as it was.
  const std::string before = ReadFileBytes(target);
  // Taken after the first export, the saved bytes include the joke added above; the refusal must
  // leave that one in place and add nothing.
  prompts.fileAnswers.push_back(target);
  EXPECT_FALSE(ExportJoke(nullptr, {"Pun", "5 \x80", "x", ""}));
  EXPECT_NE(prompts.LastBoxText().find("code page (850) cannot store"), std::string::npos)
      << prompts.LastBoxText();
  EXPECT_EQ(ReadFileBytes(target), before);
}

// Both tables carry their own code page mark, and the text must go from the one to the other. In
// the first case 82 and A4 in 850 become E9 and F1 in 1252.
TEST_F(Export, TextComesFromTheOtherTablesCodePageIntoTheWorkingCopysOwnOnAppend) {
  if (GetACP() != 1252) GTEST_SKIP() << "the cases are written for an ANSI code page of 1252";
  const struct {
    // The values for byte 29 of the source table and of the working table.
    unsigned char source, working;
    // The title as stored in the source and the bytes expected in the working copy. The joke's
    // text uses the same string, so a character field and the longer text are both checked.
    const char *title, *appended;
  } cases[] = {
      {0x02, 0x03, "Caf\x82 \xa4", "Caf\xe9 \xf1"},            // 850 into 1252
      {0x26, 0xC9, "\x8f\xe0\xa8 \xf0", "\xcf\xf0\xe8 \xa8"},  // DOS Cyrillic into Windows Cyrillic
      {0x03, 0x03, "Caf\xe9 \x80", "Caf\xe9 \x80"},            // the program's own: as it is
      {0x01, 0x02, "\xb0 \x82", "\xb0 \x82"},                  // 437 into 850: the same bytes
  };
  int n = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(n);
    const std::string work = folder.File("work" + std::to_string(n) + ".dbf");
    ASSERT_TRUE(WriteJokeDatabase(work, NumberedJokes(1)));
    // The mark has to be on disk before OpenDatabase, which makes the working copy from this file.
    SetLanguageDriver(work, c.working);
    ASSERT_EQ(OpenDatabase(work.c_str()), 1);
    // The number is raised here, after the working file has used it, so each case has a pair such
    // as work0.dbf and source0.dbf and no case reuses an open file.
    std::string source = folder.File("source" + std::to_string(n++) + ".dbf");
    ASSERT_TRUE(WriteJokeDatabase(source, {Joke(1, 0, c.title, c.title, "")}));
    SetLanguageDriver(source, c.source);
    prompts.fileAnswers.push_back(source);
    EXPECT_TRUE(AppendFromDatabase(nullptr));
    std::vector<JokeRecord> jokes = WorkingJokes();
    ASSERT_EQ(jokes.size(), 2u);
    EXPECT_EQ(Trimmed(jokes[1].titl), c.appended);
    EXPECT_EQ(jokes[1].text, c.appended);
    // The append has marked the database as modified; the flag is set back to saved before the
    // next case opens another database in its place.
    SetSaved(1);
  }
}

// Three jokes are offered and one fits. A joke with a character that cannot be stored is left out
// whole, even if only its memo is affected, and not stored with a substitute.
TEST_F(Export, AJokeTheWorkingCopysCodePageCannotHoldIsLeftOutOfAnAppendAndTold) {
  if (GetACP() != 1252) GTEST_SKIP() << "the cases are written for an ANSI code page of 1252";
  const std::string work = folder.File("work850.dbf");
  ASSERT_TRUE(WriteJokeDatabase(work, NumberedJokes(1)));
  SetLanguageDriver(work, 0x02);  // code page 850
  ASSERT_EQ(OpenDatabase(work.c_str()), 1);
  const std::string source = folder.File("cyrillic.dbf");
  // Windows-1251: "Hello" fits any page; "\xcf\xf0\xe8" (Cyrillic) has no
  // form in 850, in the title of one joke and in the memo of another.
  ASSERT_TRUE(
      WriteJokeDatabase(source, {Joke(1, 0, "Hello", "plain", ""), Joke(2, 0, "\xcf\xf0\xe8", "x", ""),
                                 Joke(3, 0, "Notes", "y", "\xcf\xf0\xe8")}));
  // With this mark the high bytes are read as Windows-1251 letters. The same bytes taken as 1252
  // would be other characters, and the case would test something else.
  SetLanguageDriver(source, 0xC9);
  prompts.fileAnswers.push_back(source);
  // Leaving jokes out still counts as a finished append, so the result is true and the single
  // message box tells of the two left behind.
  EXPECT_TRUE(AppendFromDatabase(nullptr));
  std::vector<JokeRecord> jokes = WorkingJokes();
  ASSERT_EQ(jokes.size(), 2u);
  EXPECT_EQ(Trimmed(jokes[1].titl), "Hello");
  ASSERT_EQ(prompts.BoxCount(), 1);
  EXPECT_NE(prompts.LastBoxText().find("2 jokes"), std::string::npos) << prompts.LastBoxText();
  EXPECT_NE(prompts.LastBoxText().find("(850)"), std::string::npos) << prompts.LastBoxText();
  SetSaved(1);
}

// ---- Append ----------------------------------------------------------------

using Append = OutputTest;

// Numbering starts at the record count plus one, 4 here, and passes over taken numbers: 4 is free,
// 5 is taken, then 6 and 7. It does not start above the highest number, 11, and the source's own
// 100, 3 and 1 are not used.
TEST_F(Append, NumbersTheCopiesWithTheFreeNumbersAboveTheCount) {
  OpenWorking("work.dbf", {Joke(1, 0, "one", "t1"), Joke(5, 1, "five", "t5"), Joke(11, 2, "eleven", "t11")});
  std::string source = folder.File("source.dbf");
  ASSERT_TRUE(WriteJokeDatabase(source, {Joke(100, 40, "Far type   ", "text a", "memo a"),
                                         Joke(3, 4, "Second", "text b"), Joke(1, 2, "Third", "")}));
  prompts.fileAnswers.push_back(source);
  EXPECT_TRUE(AppendFromDatabase(nullptr));
  std::vector<JokeRecord> jokes = WorkingJokes();
  ASSERT_EQ(jokes.size(), 6u);
  EXPECT_EQ(jokes[3].numb, 4);
  EXPECT_EQ(jokes[4].numb, 6);
  EXPECT_EQ(jokes[5].numb, 7);
  EXPECT_EQ(jokes[3].type, 40);  // kept, though no type of that number has a name
  EXPECT_EQ(jokes[3].titl.substr(0, 11), "Far type   ");
  EXPECT_EQ(jokes[3].text, "text a");
  EXPECT_EQ(jokes[3].memo, "memo a");
  EXPECT_EQ(jokes[4].subj, 0);
  EXPECT_EQ(Trimmed(jokes[5].titl), "Third");
  // 0 means modified and 1 means saved; an append that adds jokes leaves 0.
  EXPECT_EQ(savedFlag, 0);
  EXPECT_EQ(prompts.asked[0].text, "Append from Database");
  EXPECT_EQ(prompts.BoxCount(), 0);
}

// Deleted records count for neither side: the source's are not copied, and
// a number held only by a deleted record of the working table is free.
TEST_F(Append, DeletedRecordsOfEitherTableAreLeftOut) {
  OpenWorking("work.dbf", {Joke(1, 0, "one", "t1"), Joke(2, 0, "two", "t2"), Joke(5, 0, "five", "t5")});
  // Record 3 is the joke numbered 5: TableGo takes a position in the table, not a joke number.
  ASSERT_EQ(TableGo(WorkingTable, 3), 0);
  TableDelete(WorkingTable);
  ASSERT_EQ(TableFlush(WorkingTable), 0);
  std::string source = folder.File("source.dbf");
  ASSERT_TRUE(WriteJokeDatabase(
      source, {Joke(7, 1, "Kept A", "a"), Joke(8, 1, "Deleted B", "b"), Joke(9, 1, "Kept C", "c")}));
  MarkDeleted(source, {2});
  prompts.fileAnswers.push_back(source);
  EXPECT_TRUE(AppendFromDatabase(nullptr));
  std::vector<std::string> titles;
  std::vector<int32_t> numbers;
  // The table is walked by hand so that deleted records can be told apart. Both calls return 0
  // while they land on a record, and another value at the end stops the loop.
  for (int rc = TableGoFirst(WorkingTable); rc == 0; rc = TableSkip(WorkingTable, 1)) {
    if (TableDeleted(WorkingTable)) continue;
    titles.push_back(Trimmed(FieldString(Jokes.titl)));
    numbers.push_back(FieldLong(Jokes.numb));
  }
  // Clears any code that reaching the end left in the shared engine state, so that it is not
  // carried into later engine calls.
  CodeBase.error_code = 0;
  EXPECT_EQ(titles, (std::vector<std::string>{"one", "two", "Kept A", "Kept C"}));
  // The count (3, the deleted record too) is where numbering starts: 4,
  // then 5, which only the deleted joke held.
  EXPECT_EQ(numbers, (std::vector<int32_t>{1, 2, 4, 5}));
  EXPECT_EQ(prompts.BoxCount(), 0);
}

// The saved file is a different file from the working copy made of it, so it may serve as a
// source. Its three jokes are added as numbers 4 to 6 behind the originals.
TEST_F(Append, ItsOwnSavedFileAddsCopiesAboveTheCount) {
  OpenWorking("work.dbf", NumberedJokes(3));
  prompts.fileAnswers.push_back(folder.File("work.dbf"));
  EXPECT_TRUE(AppendFromDatabase(nullptr));
  std::vector<JokeRecord> jokes = WorkingJokes();
  ASSERT_EQ(jokes.size(), 6u);
  EXPECT_EQ(jokes[5].numb, 6);
  EXPECT_EQ(Trimmed(jokes[5].titl), "Joke 3");
}

// Here the file chosen is the open copy itself, where reading and adding would meet in one table.
// It is refused before any change, so the saved flag stays 1.
TEST_F(Append, TheWorkingCopyIsRefused) {
  OpenWorking("work.dbf", NumberedJokes(3));
  prompts.fileAnswers.push_back(workingName);
  EXPECT_FALSE(AppendFromDatabase(nullptr));
  EXPECT_EQ(WorkingJokes().size(), 3u);
  EXPECT_NE(prompts.LastBoxText().find("working copy"), std::string::npos);
  EXPECT_EQ(savedFlag, 1);
}

// The fields are checked before the first joke is copied, so a source without MEMO adds nothing,
// not even jokes whose memo is empty.
TEST_F(Append, ASourceLackingAFieldIsRefused) {
  OpenWorking("work.dbf", NumberedJokes(2));
  prompts.fileAnswers.push_back(WriteTableWithout(folder, "MEMO"));
  EXPECT_FALSE(AppendFromDatabase(nullptr));
  EXPECT_EQ(WorkingJokes().size(), 2u);
  EXPECT_NE(prompts.LastBoxText().find("lacks one of the fields"), std::string::npos);
}

TEST_F(Append, AMissingSourceIsReportedAndNothingIsCopied) {
  OpenWorking("work.dbf", NumberedJokes(2));
  prompts.fileAnswers.push_back(folder.File("gone.dbf"));
  EXPECT_FALSE(AppendFromDatabase(nullptr));
  EXPECT_EQ(prompts.LastBoxText(), "File does not exist.");
  EXPECT_EQ(WorkingJokes().size(), 2u);
}

// An append from a table with no records succeeds. It still marks the database as modified, unlike
// the import of an empty text file, which leaves the flag at 1.
TEST_F(Append, AnEmptySourceAppendsNothing) {
  OpenWorking("work.dbf", NumberedJokes(2));
  std::string source = folder.File("empty.dbf");
  ASSERT_TRUE(WriteJokeDatabase(source, {}));
  prompts.fileAnswers.push_back(source);
  EXPECT_TRUE(AppendFromDatabase(nullptr));
  EXPECT_EQ(WorkingJokes().size(), 2u);
  EXPECT_EQ(savedFlag, 0);
}

// ---- Import ----------------------------------------------------------------

using Import = OutputTest;

// A record is four heading lines in fixed order, each followed by its content. Type and Title have
// one line here, while Text runs over several lines until the Memo heading.
const char kOneRecord[] =
    "Type\nPun\nTitle\nA short one\nText\nfirst line of the joke\nsecond line\nMemo\nheard at work\n";

// Creates the new database "new.dbf" through the save dialog.
void CreateNew(OutputTest *t, ScriptedPrompts &prompts, const ScratchFolder &folder) {
  // The answer must be queued before the call, which shows the save dialog at once and takes it
  // from the list.
  prompts.fileAnswers.push_back(folder.File("new.dbf"));
  ASSERT_TRUE(CreateAndOpenDatabase(nullptr));
  (void)t;
}

// The file has bare "\n" ends, but text and memo are stored with "\r\n" after each line, the last
// one included. Title and type are stored without a line end.
TEST_F(Import, TheOneRecordExample) {
  CreateNew(this, prompts, folder);
  EXPECT_EQ(savedFlag, 1);
  std::string file = folder.File("one.txt");
  WriteText(file, kOneRecord);
  EXPECT_TRUE(ImportTextFileInto(file.c_str()));
  std::vector<JokeRecord> jokes = WorkingJokes();
  ASSERT_EQ(jokes.size(), 1u);
  EXPECT_EQ(jokes[0].numb, 1);
  EXPECT_EQ(jokes[0].type, 4);
  EXPECT_EQ(jokes[0].subj, 0);
  EXPECT_EQ(Trimmed(jokes[0].titl), "A short one");
  EXPECT_EQ(jokes[0].text, "first line of the joke\r\nsecond line\r\n");
  EXPECT_EQ(jokes[0].memo, "heard at work\r\n");
  EXPECT_EQ(savedFlag, 0);
  EXPECT_EQ(prompts.BoxCount(), 0);
}

// The middle record has its Memo heading right after Text, giving an empty text and not a line
// end. Type names match by exact case, so "pun" is stored as type 0 and the record is still taken.
TEST_F(Import, ThreeRecordsWithCrLfLineEnds) {
  CreateNew(this, prompts, folder);
  std::string file = folder.File("three.txt");
  WriteText(file,
            "Type\r\nPun\r\nTitle\r\nOne\r\nText\r\na\r\nMemo\r\n"
            "Type\r\npun\r\nTitle\r\nTwo\r\nText\r\nMemo\r\n"
            "Type\r\nLimerick\r\nTitle\r\nThree\r\nText\r\nc\r\nMemo\r\nnote\r\n");
  EXPECT_TRUE(ImportTextFileInto(file.c_str()));
  std::vector<JokeRecord> jokes = WorkingJokes();
  ASSERT_EQ(jokes.size(), 3u);
  EXPECT_EQ(jokes[0].numb, 1);
  EXPECT_EQ(jokes[1].numb, 2);
  EXPECT_EQ(jokes[2].numb, 3);
  EXPECT_EQ(jokes[1].type, 0);  // "pun" names no type
  EXPECT_EQ(jokes[2].type, 1);
  EXPECT_EQ(jokes[1].text, "");
  EXPECT_EQ(jokes[2].memo, "note\r\n");
  EXPECT_EQ(CountQueryRows(), 3);
}

// The cases are a file that ends after its type, one that starts with the wrong heading, and one
// whose second record has no Memo heading. The last keeps the complete record before the fault.
TEST_F(Import, TheLayoutErrorsShowTheirTexts) {
  struct Case {
    const char *file;
    const char *message;
    size_t jokes;
  } cases[] = {
      {"Type\nPun\n", "Unexpectedly reached the end of the imported file.", 0},
      {"Title\nT\nText\nMemo\n", "Something is wrong with the format of this imported file.", 0},
      {"Type\nPun\nTitle\nT\nText\nMemo\nType\nPun\nTitle\nU\nText\nno memo\n",
       "Something is wrong with the format of this imported file.", 1},
  };
  for (const Case &c : cases) {
    // Each round begins with an empty database, so the number of jokes and the saved flag belong
    // to this case alone.
    CloseDatabase();
    CreateNew(this, prompts, folder);
    std::string file = folder.File("bad.txt");
    WriteText(file, c.file);
    EXPECT_FALSE(ImportTextFileInto(file.c_str()));
    // Only the start is compared, so the message may go on with further details.
    EXPECT_EQ(prompts.LastBoxText().substr(0, std::strlen(c.message)), c.message);
    EXPECT_EQ(prompts.asked.back().caption, "Error");
    EXPECT_EQ(WorkingJokes().size(), c.jokes);
    // Jokes that were added mark the database modified.
    EXPECT_EQ(savedFlag, c.jokes ? 0 : 1);
  }
}

// The first record is good and is kept; the second is over the limit, so the message must name
// record 2.
TEST_F(Import, AnOverlongTextIsRefusedNamingTheRecord) {
  CreateNew(this, prompts, folder);
  std::string text = "Type\nPun\nTitle\nok\nText\nshort\nMemo\nType\nPun\nTitle\nlong\nText\n";
  std::string line(200, 'x');
  // Replacing the last character keeps each line at 200 bytes with its line end. 170 of them make
  // 34000, above the limit of 32766 even before "\n" grows into "\r\n".
  line.back() = '\n';
  for (int i = 0; i < 170; ++i) text += line;
  text += "Memo\n";
  std::string file = folder.File("long.txt");
  WriteText(file, text);
  EXPECT_FALSE(ImportTextFileInto(file.c_str()));
  // The blank after the number keeps "Record 20" or the like from matching.
  EXPECT_NE(prompts.LastBoxText().find("Record 2 "), std::string::npos) << prompts.LastBoxText();
  EXPECT_NE(prompts.LastBoxText().find("text longer than 32766"), std::string::npos);
  EXPECT_EQ(WorkingJokes().size(), 1u);
}

TEST_F(Import, AMissingFileIsReported) {
  CreateNew(this, prompts, folder);
  std::string file = folder.File("gone.txt");
  EXPECT_FALSE(ImportTextFileInto(file.c_str()));
  EXPECT_EQ(prompts.LastBoxText(), "File does not exist.");
  EXPECT_EQ(prompts.asked.back().caption, file);
}

// No record is not an error: the import succeeds, and as nothing was added the saved flag stays 1.
TEST_F(Import, AnEmptyFileImportsNothingAndLeavesTheDatabaseUnmodified) {
  CreateNew(this, prompts, folder);
  std::string file = folder.File("empty.txt");
  WriteText(file, "");
  EXPECT_TRUE(ImportTextFileInto(file.c_str()));
  EXPECT_TRUE(WorkingJokes().empty());
  EXPECT_EQ(savedFlag, 1);
}

// Presses a button of this thread's dialog with the given caption once it
// shows.
struct DialogPresser {
  // The members are static because Windows calls Find and Tick as plain functions without an
  // object. They keep their values between tests, so each test sets all three before it starts the
  // timer.
  static std::string caption;
  static int button;
  static bool seen;
  // Returning FALSE ends the enumeration once the dialog is found; TRUE goes on to the thread's
  // next window.
  static BOOL CALLBACK Find(HWND hwnd, LPARAM) {
    char text[100];
    GetWindowTextA(hwnd, text, sizeof text);
    // A dialog that exists but is not yet visible is passed over, and a later tick tries again.
    if (caption == text && IsWindowVisible(hwnd)) {
      seen = true;
      // Posted and not sent, so the timer callback returns first and the dialog handles the press
      // from its own message loop, as with a real click.
      PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
      return FALSE;
    }
    return TRUE;
  }
  // The dialog's own message loop dispatches the timer, so this runs on the thread that owns the
  // dialog, and listing the current thread's windows is enough to find it.
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) { EnumThreadWindows(GetCurrentThreadId(), Find, 0); }
};
std::string DialogPresser::caption;
int DialogPresser::button = 0;
bool DialogPresser::seen = false;

TEST_F(Import, TheWholeCommandThroughTheImportDialog) {
  std::string file = folder.File("one.txt");
  WriteText(file, kOneRecord);
  // The order matters: the save dialog for the new database comes first and takes made.dbf, then
  // the open dialog takes the text file.
  prompts.fileAnswers.push_back(folder.File("made.dbf"));
  prompts.fileAnswers.push_back(file);
  DialogPresser::caption = "Importing Text Files";
  DialogPresser::button = IDOK;
  DialogPresser::seen = false;
  // The timer must run before the command starts, because the command does not return until its
  // dialog is closed. Without a window the system picks the timer's id, which KillTimer needs
  // later.
  UINT_PTR timer = SetTimer(nullptr, 0, 50, DialogPresser::Tick);
  EXPECT_TRUE(ImportFromTextFile(nullptr));
  KillTimer(nullptr, timer);
  // Tells a pressed dialog from one that never showed.
  EXPECT_TRUE(DialogPresser::seen);
  EXPECT_TRUE(PathExists(folder.File("made.dbf")));
  EXPECT_EQ(WorkingJokes().size(), 1u);
  ASSERT_EQ(prompts.asked.size(), 2u);
  EXPECT_EQ(prompts.asked[0].kind, 'S');
  EXPECT_EQ(prompts.asked[1].text, "Import from Text File");
}

// Cancel comes before any file dialog, so the list of prompts stays empty and the open database
// keeps its jokes.
TEST_F(Import, CancelInTheImportDialogDoesNothing) {
  OpenWorking("work.dbf", NumberedJokes(2));
  DialogPresser::caption = "Importing Text Files";
  DialogPresser::button = IDCANCEL;
  DialogPresser::seen = false;
  UINT_PTR timer = SetTimer(nullptr, 0, 50, DialogPresser::Tick);
  EXPECT_FALSE(ImportFromTextFile(nullptr));
  KillTimer(nullptr, timer);
  EXPECT_TRUE(DialogPresser::seen);
  EXPECT_TRUE(prompts.asked.empty());
  EXPECT_EQ(WorkingJokes().size(), 2u);
}

}  // namespace

// ---- A failing engine step -----------------------------------------------------

namespace {

// Three records with empty memos, so that there is one before and one after the record that fails.
const char kThreeRecords[] =
    "Type\nPun\nTitle\nOne\nText\na\nMemo\nType\nPun\nTitle\nTwo\nText\nb\nMemo\nType\nPun\nTitle\nThree\nTex"
    "t\n"
    "c\nMemo\n";

// The engine's steps of adding a joke, passed on but for the n-th (counted
// from the replacement's installation), which fails without being taken, as
// on a full disk.
struct FailingStep : AddSteps {
  explicit FailingStep(int at) : failAt(at) {}
  // Counted from 1 over all three kinds of step together, not for each kind separately.
  int failAt;
  // Includes the failing step. If it still equals failAt afterwards, no further adding step was
  // tried after the failure.
  int seen = 0;
  bool Fails() { return ++seen == failAt; }
  // A failing step returns -1 without calling the engine, so the table is left just as the steps
  // before it made it.
  int AppendStart(TableHandle *table, int useMemoEntries) override {
    return Fails() ? -1 : AddSteps::AppendStart(table, useMemoEntries);
  }
  int AssignMemo(FieldHandle *field, const char *text) override {
    return Fails() ? -1 : AddSteps::AssignMemo(field, text);
  }
  int Append(TableHandle *table) override { return Fails() ? -1 : AddSteps::Append(table); }
};

}  // namespace

using EngineFailure = OutputTest;

TEST_F(EngineFailure, ImportStopsWithoutAHalfAddedRecord) {
  // Four steps a record: the second record fails at each of its steps.
  for (int step = 5; step <= 8; ++step) {
    CloseDatabase();
    // A new name for each round, so no round meets the file left by the one before.
    prompts.fileAnswers.push_back(folder.File("new" + std::to_string(step) + ".dbf"));
    ASSERT_TRUE(CreateAndOpenDatabase(nullptr));
    std::string file = folder.File("three.txt");
    WriteText(file, kThreeRecords);
    {
      // The inner block ends the replacement before the second import below, which has to run on
      // the engine's real steps.
      FailingStep failing(step);
      ScopedAddSteps installed(&failing);
      EXPECT_FALSE(ImportTextFileInto(file.c_str())) << step;
      EXPECT_EQ(failing.seen, step);
    }
    EXPECT_NE(prompts.LastBoxText().find("Unable to add record 2"), std::string::npos)
        << prompts.LastBoxText();
    std::vector<JokeRecord> jokes = WorkingJokes();
    // Record 1 was complete and stays. Record 2 must leave no blank or partial record, and record
    // 3 must not be tried.
    ASSERT_EQ(jokes.size(), 1u) << step;
    EXPECT_EQ(Trimmed(jokes[0].titl), "One");
    EXPECT_EQ(CountQueryRows(), 1);
    EXPECT_EQ(savedFlag, 0);
    // The table takes further jokes afterwards.
    WriteText(file, "Type\nPun\nTitle\nLater\nText\nx\nMemo\n");
    EXPECT_TRUE(ImportTextFileInto(file.c_str()));
    EXPECT_EQ(WorkingJokes().size(), 2u);
  }
}

// With four steps a record, steps 5 to 8 all fall in the second copy. The first copy is kept and
// the third is never begun.
TEST_F(EngineFailure, AppendKeepsTheJokesBeforeTheFailureOnly) {
  for (int step = 5; step <= 8; ++step) {
    CloseDatabase();
    OpenWorking("work" + std::to_string(step) + ".dbf", NumberedJokes(2));
    std::string source = folder.File("source.dbf");
    ASSERT_TRUE(WriteJokeDatabase(source, NumberedJokes(3)));
    prompts.fileAnswers.push_back(source);
    {
      FailingStep failing(step);
      ScopedAddSteps installed(&failing);
      EXPECT_FALSE(AppendFromDatabase(nullptr)) << step;
      EXPECT_EQ(failing.seen, step);
    }
    EXPECT_NE(prompts.LastBoxText().find("Unable to append every joke"), std::string::npos);
    std::vector<JokeRecord> jokes = WorkingJokes();
    ASSERT_EQ(jokes.size(), 3u) << step;  // two of its own and the first copy
    // The table held two jokes, so the first copy gets number 3. As it stays in the table, the
    // database counts as modified although the command failed.
    EXPECT_EQ(jokes[2].numb, 3);
    EXPECT_EQ(savedFlag, 0);
  }
}

TEST_F(EngineFailure, ExportLeavesTheOtherDatabaseWithoutTheJoke) {
  std::string target = folder.File("other.dbf");
  ASSERT_TRUE(WriteJokeDatabase(target, NumberedJokes(4)));
  ExportedJoke joke = {"Pun", "t", "x", "m"};
  // An export adds one joke, so steps 1 to 4 cover the whole of it.
  for (int step = 1; step <= 4; ++step) {
    prompts.fileAnswers.push_back(target);
    {
      FailingStep failing(step);
      ScopedAddSteps installed(&failing);
      EXPECT_FALSE(ExportJoke(nullptr, joke)) << step;
      EXPECT_EQ(failing.seen, step);
    }
    EXPECT_NE(prompts.LastBoxText().find("Unable to add the joke"), std::string::npos);
    // Read from disk after each failure. The same target serves all rounds, so a partial record
    // left by one would also show in the next.
    EXPECT_EQ(JokesOnDisk(target).size(), 4u) << step;
  }
  prompts.fileAnswers.push_back(target);
  // After four failures the file still takes a joke, which would not work if one of them had left
  // it locked or damaged.
  EXPECT_TRUE(ExportJoke(nullptr, joke));
  EXPECT_EQ(JokesOnDisk(target).size(), 5u);
  // Null here means that no replacement is still installed for the tests that follow.
  EXPECT_EQ(SetAddSteps(nullptr), nullptr);
}

// ---- Files that are not files ------------------------------------------------

namespace {

// A FIFO, a folder or a device (a Unix link to /dev/zero, whose reading
// never ends) at the name the user chose for an import, an Output to File,
// an append, an export or a new database: the command is refused at once
// with a message naming the file and what it is, and the thing at the name
// stays as it was.
class NotAFileChosen : public OutputTest {
 protected:
  void SetUp() override {
    // The base set-up comes first, as it makes the folder whose Unix name is asked for. An empty
    // name means there is no Unix side, and the test body is then skipped.
    OutputTest::SetUp();
    if (UnixPath(folder.path).empty()) GTEST_SKIP() << "not under Wine";
  }
  void TearDown() override {
    // Planted things go by their Unix names: removing a link through
    // Windows would remove what it points to.
    for (const std::string &name : planted) RunUnix(folder.path, "rm -rf '" + UnixPath(name) + "'");
    OutputTest::TearDown();
  }
  // Plants `kind` ("a FIFO", "a folder", "a device") at path.
  void Plant(const std::string &kind, const std::string &path) {
    // Noted before it is made, so that tear-down removes it even if a check below fails.
    planted.push_back(path);
    const std::string unix = "'" + UnixPath(path) + "'";
    // Any kind other than the first two makes the link to the device.
    const std::string command = kind == "a FIFO"     ? "mkfifo " + unix
                                : kind == "a folder" ? "mkdir " + unix
                                                     : "ln -s /dev/zero " + unix;
    ASSERT_TRUE(RunUnix(folder.path, command));
    // Confirms that the program's own test sees the thing as the kind meant, before a command is
    // judged by it.
    ASSERT_EQ(NotAFile(path), kind) << path;
  }
  std::vector<std::string> planted;
};

TEST_F(NotAFileChosen, IsRefusedNamingItWithoutWaitingOnIt) {
  struct Command {
    const char *name;
    const char *planted;  // the name the thing stands at
    // The lambdas below capture nothing, so they convert to this plain function pointer; what they
    // need comes in as arguments.
    bool (*run)(ScriptedPrompts &prompts, const std::string &chosen);
  };
  const Command commands[] = {
      {"import", "chosen.txt",
       [](ScriptedPrompts &, const std::string &chosen) { return ImportTextFileInto(chosen.c_str()); }},
      {"output to file", "chosen.txt",
       [](ScriptedPrompts &prompts, const std::string &chosen) {
         prompts.fileAnswers.push_back(chosen);
         prompts.boxAnswers.push_back(IDYES);  // were it asked whether to overwrite
         return OutputToFile(nullptr, "some text");
       }},
      {"append from its table", "chosen.dbf",
       [](ScriptedPrompts &prompts, const std::string &chosen) {
         prompts.fileAnswers.push_back(chosen);
         return AppendFromDatabase(nullptr);
       }},
      {"append from its memo file", "chosen.dbt",
       [](ScriptedPrompts &prompts, const std::string &chosen) {
         // The user picks the table, chosen.dbf, while the planted thing stands at its memo file,
         // so the append has to check both files of the pair.
         prompts.fileAnswers.push_back(paths::PairFile(chosen, "dbf"));
         return AppendFromDatabase(nullptr);
       }},
      {"export", "chosen.dbf",
       [](ScriptedPrompts &prompts, const std::string &chosen) {
         prompts.fileAnswers.push_back(chosen);
         return ExportJoke(nullptr, {"Pun", "t", "x", ""});
       }},
      {"new database", "chosen.dbf",
       [](ScriptedPrompts &prompts, const std::string &chosen) {
         prompts.fileAnswers.push_back(chosen);
         return CreateAndOpenDatabase(nullptr);
       }},
  };
  OpenWorking("work.dbf", NumberedJokes(2));
  ASSERT_TRUE(WriteJokeDatabase(folder.File("plain.dbf"), NumberedJokes(1)));
  for (const Command &c : commands) {
    for (const std::string kind : {"a FIFO", "a folder", "a device"}) {
      const std::string what = std::string(c.name) + ", " + kind;
      const std::string chosen = folder.File(c.planted);
      if (std::string(c.planted) == "chosen.dbt") {  // a table whose memo file is the thing
        // The table must be a real one, so that the memo file is the only cause for refusal. The
        // copy is made anew for each kind, as it is deleted at the end of the round.
        ASSERT_TRUE(CopyFileA(folder.File("plain.dbf").c_str(), folder.File("chosen.dbf").c_str(), FALSE));
      }
      Plant(kind, chosen);
      // Counts all prompts so far, file dialogs included, for comparison after the command.
      const size_t boxes = prompts.asked.size();
      bool done;
      {
        // The watch covers just the command. Opening a FIFO with nobody at its other end or
        // reading /dev/zero to its end would otherwise hang the whole run.
        HangWatch watch(what, 20);
        done = c.run(prompts, chosen);
      }
      EXPECT_FALSE(done) << what;
      // Without a new prompt, the last box text would be the one from the round before, and the
      // check below could pass on it.
      ASSERT_GT(prompts.asked.size(), boxes) << what << ": the refusal is told";
      const std::string said = chosen + " is " + kind + ", not a file.";
      // Only the opening sentence is compared; for example it ends in "chosen.txt is a FIFO, not a
      // file." and more may follow.
      EXPECT_EQ(prompts.LastBoxText().substr(0, said.size()), said) << what;
      EXPECT_EQ(NotAFile(chosen), kind) << what << ": the thing at the name stays";
      EXPECT_EQ(WorkingJokes().size(), 2u) << what;
      // Some answers may not have been used, such as the Yes queued for Output to File, and would
      // otherwise be given to the next command.
      prompts.boxAnswers.clear();
      prompts.fileAnswers.clear();
      // The name has to be free before the next kind is planted at it. The Unix name is used so
      // that a link goes and not its target.
      RunUnix(folder.path, "rm -rf '" + UnixPath(chosen) + "'");
      // Removes the table copied for the memo file case; in the other rounds nothing is left at
      // this name.
      DeleteFileA(folder.File("chosen.dbf").c_str());
      planted.clear();
    }
  }
}

}  // namespace
