// The .dbt memo file: reading dBASE III and dBASE IV memos, appending new
// ones, and creating an empty dBASE IV memo file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "db/dbf_header.h"
#include "db/dbf_io.h"

class MemoFile {
 public:
  // Opens an existing memo file laid out as kind.  Returns 0 or e4open / e4memo.
  int Open(const std::string &path, bool readOnly, MemoKind kind);
  // Creates an empty memo file laid out as kind (dBASE IV unless kDbase3)
  // for the table with this base name.  Returns 0, e4create or e4write.
  int Create(const std::string &path, const std::string &baseName, MemoKind kind);
  // Why the open file cannot be a memo file that may be written to, in
  // words ("is shorter than ..."); empty when it can.  Writing appends after
  // the last block and rewrites the header's first bytes, so a file shorter
  // than its 512-byte header block, or whose header gives no believable
  // next free block (0, the header itself, or one beyond the 2 GB a memo
  // file can hold), is no memo file, and writing would destroy what it holds.
  std::string WriteFault();
  // Pushes what was written to the disk.
  bool Flush() { return file_.Flush(); }
  void Close();
  bool IsOpen() const { return file_.IsOpen(); }
  bool ReadOnly() const { return file_.ReadOnly(); }
  MemoKind Kind() const { return kind_; }
  uint32_t BlockSize() const { return blockSize_; }
  uint64_t Size() const { return file_.Size(); }

  // Reads the memo that starts at block.  Returns 0, or e4memo when the block
  // lies outside the file or its header or length is damaged (out is then
  // empty), or e4changed when another program cut the file shorter while it
  // was read (see Changed).
  int Read(uint32_t block, std::string *out);
  // Whether the memo that starts at block can be read (what Read checks,
  // without reading the text): 0 or e4memo.
  int Check(uint32_t block);
  // Why the last write failed, when known ("the disk is full").
  const std::string &Problem() const { return file_.Problem(); }

  // Another program cut the file shorter while it was being read.
  bool Changed() const { return windows_.Changed(); }
  const std::string &Path() const { return windows_.Path(); }
  // The blocks the dBASE IV memo at block takes as this engine writes it
  // (its stored length, 8 bytes to spare, whole blocks); 0 when unreadable.
  uint32_t BlocksOf(uint32_t block);
  // The bytes the dBASE IV memo at block takes (its header's length), or 0
  // when there is none there.
  uint32_t BytesOf(uint32_t block);
  // Writes zeros over count bytes at the start of block, which no record
  // refers to any more, so that the text it held is gone from the file.
  bool Blank(uint32_t block, uint32_t count);
  // The first four bytes of the file (the next free block), and putting
  // them back with the file cut to size: taking appended memos back.
  bool Head(uint8_t *four) { return file_.ReadExact(0, four, 4); }
  int TakeBack(uint64_t size, const uint8_t *four);
  // Reads up to count bytes at pos straight from the file, not through the
  // views (a long sequential copy has no use for them); the bytes read.
  size_t ReadRaw(uint64_t pos, void *out, size_t count) { return file_.ReadAt(pos, out, count); }
  // Unmaps what was read (before the file is replaced).
  void DropViews() { windows_.Drop(); }
  // Writes text as a new memo at the end of the file and updates the next
  // free block in the header.  Returns 0 or e4write.
  int Append(const std::string &text, uint32_t *block);
  // Writes several texts as new memos one after the other, with one write
  // for them all; blocks[i] receives the first block of texts[i].
  int Append(const std::vector<const std::string *> &texts, uint32_t *blocks);

  // Gathering: while on, Append keeps the new memos in memory (their block
  // numbers already given) until WriteGathered writes them with one write
  // and then the header, or DropGathered forgets them.  Gathered memos cannot
  // be read before they are written.
  void Gather(bool on) { gather_ = on; }
  int WriteGathered();
  void DropGathered() { gathered_.clear(); }
  size_t GatheredBytes() const { return gathered_.size(); }

  // The 512-byte header block of a new dBASE IV memo file.
  static std::vector<uint8_t> Dbase4Header(const std::string &baseName, uint32_t nextFree);
  // The bytes of one dBASE IV memo: header, text, a 0x1F right after the
  // text, and zero padding to whole blocks, at least 8 bytes of it: a reader
  // that takes the stored length as the text's and cuts it at its first
  // 0x1F (dbfread) reads the text exactly.
  static std::vector<uint8_t> Dbase4Memo(const std::string &text, uint32_t blockSize);
  // The bytes of one dBASE III memo: the text, 1A 1A, zero padding to whole
  // blocks.
  static std::vector<uint8_t> Dbase3Memo(const std::string &text);

  // Largest memo text the engine reads.
  static const uint32_t kMaxMemo = 16u * 1024 * 1024;

 private:
  bool ReadBytes(uint64_t pos, size_t count, uint8_t *out);
  int ReadOne(uint32_t block, std::string *out);
  int ReadDbase3(uint64_t pos, std::string *out);
  uint32_t EndBlock() const;

  RawFile file_;
  FileWindows windows_;  // memos are read through these
  bool gather_ = false;
  std::vector<uint8_t> gathered_;  // memos appended after the end of the file
  MemoKind kind_ = MemoKind::kDbase4;
  uint32_t blockSize_ = 512;
};
