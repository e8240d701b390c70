// The .dbt memo file: reading dBASE III and dBASE IV memos, appending new
// ones, and creating an empty dBASE IV memo file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dbf_header.h"
#include "dbf_io.h"

class MemoFile {
 public:
  // Opens an existing memo file laid out as kind.  Returns 0 or e4open / e4memo.
  int Open(const std::string &path, bool readOnly, MemoKind kind);
  // Creates an empty dBASE IV memo file for the table with this base name.
  int Create(const std::string &path, const std::string &baseName);
  void Close();
  bool IsOpen() const { return file_.IsOpen(); }
  bool ReadOnly() const { return file_.ReadOnly(); }
  MemoKind Kind() const { return kind_; }
  uint32_t BlockSize() const { return blockSize_; }
  uint64_t Size() const { return file_.Size(); }

  // Reads the memo that starts at block.  Returns 0, or e4memo when the block
  // lies outside the file or its header or length is damaged (out is then
  // empty).
  int Read(uint32_t block, std::string *out);
  // Writes text as a new memo at the end of the file and updates the next
  // free block in the header.  Returns 0 or e4write.
  int Append(const std::string &text, uint32_t *block);

  // The 512-byte header block of a new dBASE IV memo file.
  static std::vector<uint8_t> Dbase4Header(const std::string &baseName, uint32_t nextFree);
  // The bytes of one dBASE IV memo (header, text, zero padding to whole blocks).
  static std::vector<uint8_t> Dbase4Memo(const std::string &text, uint32_t blockSize);

  // Largest memo text the engine reads.
  static const uint32_t kMaxMemo = 16u * 1024 * 1024;

 private:
  bool ReadBytes(uint64_t pos, size_t count, uint8_t *out);
  int ReadDbase3(uint64_t pos, std::string *out);
  uint32_t EndBlock() const;

  RawFile file_;
  MemoKind kind_ = MemoKind::kDbase4;
  uint32_t blockSize_ = 512;
  // One cached stretch of the file, so memos read in file order cost one
  // system call per 64 KB instead of one per memo.
  std::vector<uint8_t> cache_;
  uint64_t cachePos_ = 0;
  size_t cacheLen_ = 0;
};
