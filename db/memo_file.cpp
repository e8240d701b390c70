#include "db/memo_file.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "db/engine_types.h"

namespace {
const uint32_t kDbase3Block = 512;
// The shortest header block a memo file has (it is one block long).
const uint32_t kHeaderBlock = 512;
// The format's positions are 32-bit and signed.
const uint64_t kMaxMemoFileSize = 0x7FFFFFFFu;
const uint32_t kMaxDbase3 = 4u * 1024 * 1024;  // a III memo with no 1A ends here
}  // namespace

int MemoFile::Open(const std::string &path, bool readOnly, MemoKind kind) {
  Close();
  if (!file_.Open(path, readOnly)) return e4open;
  kind_ = kind;
  blockSize_ = 512;
  uint8_t h[22];
  if (kind != MemoKind::kDbase3 && file_.ReadExact(0, h, sizeof h)) {
    uint32_t bs = GetLE16(h + 20);
    // Only whole multiples of 512 are believable; anything else is read as
    // 512, which is what most tools write.
    if (bs >= 512 && bs % 512 == 0) blockSize_ = bs;
  }
  if (kind == MemoKind::kDbase3) blockSize_ = kDbase3Block;
  // Memos are read through views of the file: the engine only ever adds
  // memos after the end (and rewrites the header's first bytes, which no
  // memo read looks at), so what a view shows does not change under it, and
  // a view is mapped again when a read needs memos added since.
  windows_.Attach(&file_, path);
  return e4ok;
}

std::string MemoFile::WriteFault() {
  const uint64_t size = file_.Size();
  if (size < kHeaderBlock)
    return "is shorter than the " + std::to_string(kHeaderBlock) + "-byte header block of a memo file (" +
           std::to_string(size) + (size == 1 ? " byte)" : " bytes)");
  uint8_t h[4];
  if (!file_.ReadExact(0, h, sizeof h)) return "cannot be read";
  // A next free block past the end is believed (a file cut short still
  // takes new memos after what it holds), but not one beyond the 2 GB a
  // memo file can reach even in its smallest blocks: that is text, or other
  // bytes, where the header should be (printable text at offset 0 reads as
  // a block hundreds of gigabytes out).
  const uint32_t next = GetLE32(h);
  if (next == 0 || uint64_t(next) * kHeaderBlock > kMaxMemoFileSize)
    return "does not begin with a memo file's header (its next free block, " + std::to_string(next) +
           (next == 0 ? ", is the header itself)" : ", lies beyond the 2 GB a memo file can hold)");
  return std::string();
}

int MemoFile::Create(const std::string &path, const std::string &baseName, MemoKind kind) {
  Close();
  if (!file_.Create(path)) return e4create;
  windows_.Attach(&file_, path);
  kind_ = kind == MemoKind::kDbase3 ? MemoKind::kDbase3 : MemoKind::kDbase4;
  blockSize_ = 512;
  std::vector<uint8_t> h(512, 0);
  if (kind_ == MemoKind::kDbase3)
    PutLE32(h.data(), 1);
  else
    h = Dbase4Header(baseName, 1);
  if (!file_.WriteAt(0, h.data(), h.size())) {
    Close();
    return e4write;
  }
  return e4ok;
}

void MemoFile::Close() {
  windows_.Drop();
  file_.Close();
}

bool MemoFile::ReadBytes(uint64_t pos, size_t count, uint8_t *out) {
  const uint64_t size = file_.Size();
  if (pos > size || count > size - pos) return false;
  if (count == 0) return true;
  return windows_.Copy(pos, count, out, size);
}

int MemoFile::ReadDbase3(uint64_t pos, std::string *out) {
  const uint64_t size = file_.Size();
  uint8_t chunk[4096];
  while (pos < size && out->size() < kMaxDbase3) {
    size_t n = static_cast<size_t>(std::min<uint64_t>(sizeof chunk, size - pos));
    if (!ReadBytes(pos, n, chunk)) return e4memo;
    const uint8_t *end = static_cast<const uint8_t *>(std::memchr(chunk, kEndOfFile, n));
    if (end) {
      out->append(reinterpret_cast<const char *>(chunk), end - chunk);
      return e4ok;
    }
    out->append(reinterpret_cast<const char *>(chunk), n);
    pos += n;
  }
  return e4ok;
}

int MemoFile::Read(uint32_t block, std::string *out) {
  int rc = ReadOne(block, out);
  // What a view showed after another program cut the file is zeros.
  if (windows_.Changed()) {
    out->clear();
    return e4changed;
  }
  return rc;
}

int MemoFile::ReadOne(uint32_t block, std::string *out) {
  out->clear();
  if (!file_.IsOpen() || block == 0) return e4memo;
  const uint64_t size = file_.Size();
  const uint64_t pos = uint64_t(block) * blockSize_;
  if (pos >= size) return e4memo;
  if (kind_ == MemoKind::kDbase3) return ReadDbase3(pos, out);

  // The memo's first block holds its 8-byte header and, mostly, all of its
  // text: one read, then one more only for what runs on past it.
  uint8_t first[512];
  const size_t firstLen = static_cast<size_t>(std::min<uint64_t>(sizeof first, size - pos));
  if (firstLen < 8 || !ReadBytes(pos, firstLen, first))
    return kind_ == MemoKind::kProbe ? ReadDbase3(pos, out) : e4memo;
  if (std::memcmp(first, kMemoSignature, sizeof kMemoSignature) != 0) {
    if (kind_ == MemoKind::kProbe) return ReadDbase3(pos, out);
    return e4memo;
  }
  const uint32_t length = GetLE32(first + 4);
  if (length < 8 || length - 8 > kMaxMemo || pos + length > size) return e4memo;
  const size_t text = length - 8;
  const size_t inFirst = std::min(text, firstLen - 8);
  out->resize(text);
  std::memcpy(&(*out)[0], first + 8, inFirst);
  if (inFirst < text &&
      !ReadBytes(pos + 8 + inFirst, text - inFirst, reinterpret_cast<uint8_t *>(&(*out)[inFirst]))) {
    out->clear();
    return e4memo;
  }
  return e4ok;
}

int MemoFile::Check(uint32_t block) {
  if (!file_.IsOpen() || block == 0) return e4memo;
  const uint64_t size = file_.Size();
  const uint64_t pos = uint64_t(block) * blockSize_;
  if (pos >= size) return e4memo;
  if (kind_ == MemoKind::kDbase3) return e4ok;
  uint8_t head[8];
  // A block without the dBASE IV header is read as a dBASE III memo where
  // the kind is not known; that read always gives a text.
  if (!ReadBytes(pos, std::min<uint64_t>(sizeof head, size - pos), head) || size - pos < sizeof head ||
      std::memcmp(head, kMemoSignature, sizeof kMemoSignature) != 0)
    return kind_ == MemoKind::kProbe ? e4ok : e4memo;
  const uint32_t length = GetLE32(head + 4);
  if (length < 8 || length - 8 > kMaxMemo || pos + length > size) return e4memo;
  return e4ok;
}

int MemoFile::TakeBack(uint64_t size, const uint8_t *four) {
  gathered_.clear();
  if (size >= file_.Size()) return e4ok;
  // The header first: a kill after it leaves unused blocks behind the end,
  // which nothing reads.
  windows_.Drop();
  if (!file_.WriteAt(0, four, 4) || !file_.Truncate(size)) return e4write;
  return e4ok;
}

uint32_t MemoFile::BlocksOf(uint32_t block) {
  uint8_t h[8];
  const uint64_t pos = uint64_t(block) * blockSize_;
  if (block == 0 || !ReadBytes(pos, sizeof h, h) || std::memcmp(h, kMemoSignature, 4) != 0) return 0;
  const uint32_t length = GetLE32(h + 4);
  if (length < 8 || length - 8 > kMaxMemo) return 0;
  return (length + 8) / blockSize_ + 1;
}

uint32_t MemoFile::BytesOf(uint32_t block) {
  uint8_t h[8];
  const uint64_t pos = uint64_t(block) * blockSize_;
  if (block == 0 || !ReadBytes(pos, sizeof h, h) || std::memcmp(h, kMemoSignature, 4) != 0) return 0;
  const uint32_t length = GetLE32(h + 4);
  return length < 8 || length - 8 > kMaxMemo ? 0 : length;
}

bool MemoFile::Blank(uint32_t block, uint32_t count) {
  const uint64_t pos = uint64_t(block) * blockSize_;
  if (block == 0 || pos >= file_.Size()) return false;
  const size_t n = static_cast<size_t>(std::min<uint64_t>(count, file_.Size() - pos));
  const std::vector<uint8_t> zeros(n, 0);
  return file_.WriteAt(pos, zeros.data(), zeros.size());
}

uint32_t MemoFile::EndBlock() const {
  // New text goes after the last block in use, whatever the header says: a
  // header pointing into the file (another tool's free chain) would lead to
  // live text being overwritten.
  uint64_t blocks = (file_.Size() + blockSize_ - 1) / blockSize_;
  return static_cast<uint32_t>(std::max<uint64_t>(1, blocks) + gathered_.size() / blockSize_);
}

int MemoFile::Append(const std::string &text, uint32_t *block) {
  return Append(std::vector<const std::string *>{&text}, block);
}

int MemoFile::Append(const std::vector<const std::string *> &texts, uint32_t *blocks) {
  if (!file_.IsOpen() || file_.ReadOnly()) return e4write;
  for (const std::string *text : texts) {
    if (text->size() > kMaxMemo) return e4write;
    // A dBASE III memo ends at its first 1A: a text holding one cannot be
    // stored whole.
    if (kind_ == MemoKind::kDbase3 && text->find(static_cast<char>(kEndOfFile)) != std::string::npos)
      return e4value;
  }
  // The memos go out one after the other in one write, then the header's
  // next free block in a second.
  const uint32_t start = EndBlock();
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < texts.size(); ++i) {
    std::vector<uint8_t> one =
        kind_ == MemoKind::kDbase3 ? Dbase3Memo(*texts[i]) : Dbase4Memo(*texts[i], blockSize_);
    blocks[i] = static_cast<uint32_t>(start + bytes.size() / blockSize_);
    bytes.insert(bytes.end(), one.begin(), one.end());
  }
  if (bytes.empty()) return e4ok;
  if (gather_) {
    gathered_.insert(gathered_.end(), bytes.begin(), bytes.end());
    return e4ok;
  }
  const uint64_t pos = uint64_t(start) * blockSize_;
  if (!file_.WriteAt(pos, bytes.data(), bytes.size())) return e4write;
  uint8_t next[4];
  PutLE32(next, static_cast<uint32_t>(start + bytes.size() / blockSize_));
  if (!file_.WriteAt(0, next, 4)) return e4write;
  return e4ok;
}

int MemoFile::WriteGathered() {
  if (gathered_.empty()) return e4ok;
  std::vector<uint8_t> bytes;
  bytes.swap(gathered_);
  const uint32_t start = EndBlock();
  const uint64_t pos = uint64_t(start) * blockSize_;
  if (!file_.WriteAt(pos, bytes.data(), bytes.size())) return e4write;
  uint8_t next[4];
  PutLE32(next, static_cast<uint32_t>(start + bytes.size() / blockSize_));
  if (!file_.WriteAt(0, next, 4)) return e4write;
  return e4ok;
}

std::vector<uint8_t> MemoFile::Dbase4Header(const std::string &baseName, uint32_t nextFree) {
  std::vector<uint8_t> h(512, 0);
  PutLE32(&h[0], nextFree);
  for (size_t i = 0; i < baseName.size() && i < 8; ++i)
    h[8 + i] = static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(baseName[i])));
  h[17] = 0x02;
  h[18] = 0x01;
  PutLE16(&h[20], 512);
  return h;
}

std::vector<uint8_t> MemoFile::Dbase3Memo(const std::string &text) {
  std::vector<uint8_t> b(text.begin(), text.end());
  b.push_back(kEndOfFile);
  b.push_back(kEndOfFile);
  b.resize((b.size() + kDbase3Block - 1) / kDbase3Block * kDbase3Block, 0);
  return b;
}

std::vector<uint8_t> MemoFile::Dbase4Memo(const std::string &text, uint32_t blockSize) {
  // At least 8 bytes follow the text inside the memo's own blocks: dbfread
  // reads the stored length's worth of bytes after the 8-byte header, 8
  // more than the text, and cuts them at the first 0x1F, which is written
  // right after the text; the rest are zeros.  A text ending on a block
  // boundary so gets a spare block too, which DBD::XBase looks for.
  const size_t total = text.size() + 8;
  const size_t blocks = (text.size() + 16) / blockSize + 1;
  std::vector<uint8_t> b(blocks * blockSize, 0);
  std::memcpy(b.data(), kMemoSignature, sizeof kMemoSignature);
  PutLE32(&b[4], static_cast<uint32_t>(total));
  if (!text.empty()) std::memcpy(&b[8], text.data(), text.size());
  b[8 + text.size()] = kMemoTextEnd;
  return b;
}
