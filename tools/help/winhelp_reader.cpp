/*
 * Decodes the bytes of a WinHelp file into a HelpFile and refuses input whose structures
 * contradict each other. ReadHelpFile checks the file header, opens the directory B+ tree, and
 * uses it to reach |SYSTEM, |FONT, |TOPIC and the optional context, title and keyword files. Bytes
 * supplies the raw reads, Tree checks and walks the B+ trees, and ReadTopics follows the chain of
 * topic records, handing text records to ParseText. Failures travel back as false with a message
 * in *error. LookupContext answers a single hash by descending the |CONTEXT tree instead of
 * scanning the list already read.
 */
#include "tools/help/winhelp_reader.h"

#include <cctype>
#include <cstring>
#include <functional>

#include "tools/help/winhelp_writer.h"

namespace winhelp {

namespace {

// A checked window onto the file's bytes.
struct Bytes {
  // Borrowed, not owned: the string behind the pointer must outlive the window and everything that
  // copies it, such as a Tree.
  const unsigned char *p;
  size_t size;

  // Subtracting from size, rather than adding at and n, keeps a huge offset from wrapping round
  // and passing the test.
  bool Has(size_t at, size_t n) const { return at <= size && n <= size - at; }
  // U8, U16 and U32 do no range check of their own, so the caller must have established the range
  // first, by Has or by an enclosing check. The wider reads put the low byte first: bytes 6C 03
  // give 0x036C.
  uint8_t U8(size_t at) const { return p[at]; }
  uint16_t U16(size_t at) const { return static_cast<uint16_t>(p[at] | (p[at + 1] << 8)); }
  uint32_t U32(size_t at) const { return U16(at) | (static_cast<uint32_t>(U16(at + 2)) << 16); }
  // A NUL-terminated string starting at `at` and ending before `end`; false
  // when there is no NUL before the end.
  bool Str(size_t at, size_t end, std::string *s, size_t *len) const {
    // An end beyond the window is pulled back to the window, so a caller's overlong limit cannot
    // lead the scan outside the bytes.
    if (end > size) end = size;
    for (size_t i = at; i < end; ++i) {
      if (p[i] == 0) {
        // The text leaves out the NUL but the length counts it, so adding the length to the start
        // gives the next string. An empty string therefore has length 1, which keeps it distinct
        // from the 0 that an EntryParser returns for a failure.
        s->assign(reinterpret_cast<const char *>(p + at), i - at);
        *len = i - at + 1;
        return true;
      }
    }
    return false;
  }
};

// Returns false in every case, so a caller can record the message and leave in one statement.
bool Fail(std::string *error, const std::string &what) {
  *error = what;
  return false;
}

// ---- B+ trees ------------------------------------------------------------------

// Parses one leaf entry (or one index key) at `at`, no further than `end`;
// returns its size, 0 when it does not fit.
using EntryParser = std::function<size_t(const Bytes &, size_t at, size_t end)>;

// A view of one B+ tree inside the file. Open must succeed before the other methods are used,
// because they rely on the page size and page count it has checked. Data starts with a 38-byte
// header followed by equal-sized pages numbered from 0.
struct Tree {
  Bytes b{nullptr, 0};
  size_t start = 0, end = 0;  // the tree's data
  TreeInfo info;

  bool Open(const Bytes &bytes, size_t dataStart, size_t dataSize, const char *name, std::string *error) {
    b = bytes;
    start = dataStart;
    end = dataStart + dataSize;
    if (!b.Has(start, 38) || dataSize < 38) return Fail(error, std::string(name) + ": no B+ tree header");
    if (b.U16(start) != 0x293B) return Fail(error, std::string(name) + ": not a B+ tree");
    info.pageSize = b.U16(start + 4);
    info.structure.assign(reinterpret_cast<const char *>(b.p + start + 6), 16);
    // The name sits in a fixed 16-byte field; reassigning from c_str() cuts it at the first NUL
    // and drops the padding.
    info.structure = info.structure.c_str();
    info.rootPage = b.U16(start + 26);
    info.totalPages = b.U16(start + 30);
    info.levels = b.U16(start + 32);
    info.entries = b.U32(start + 34);
    // A leaf needs 8 bytes for its header and an index page 6, so this minimum keeps the header
    // reads in the other methods inside the page.
    if (info.pageSize < 16) return Fail(error, std::string(name) + ": page size too small");
    // A tree has at least its root, and a path from root to leaf cannot pass through more levels
    // than there are pages.
    if (info.totalPages == 0 || info.rootPage >= info.totalPages || info.levels == 0 ||
        info.levels > info.totalPages)
      return Fail(error, std::string(name) + ": bad page counts");
    // With this established, a page whose number is below totalPages lies wholly inside the data.
    // That is why the other methods only compare page numbers and then read headers without
    // calling Has.
    if (38 + static_cast<size_t>(info.totalPages) * info.pageSize > dataSize)
      return Fail(error, std::string(name) + ": pages run past the end of the file");
    return true;
  }
  size_t Page(uint16_t n) const { return start + 38 + static_cast<size_t>(n) * info.pageSize; }

  // The leftmost leaf: down the PreviousPage of each index page.
  bool FirstLeaf(uint16_t *leaf, std::string *error) const {
    uint16_t page = info.rootPage;
    // The root counts as level 1, so in a one-level tree the loop does not run and the root itself
    // is the leaf.
    for (uint16_t level = 1; level < info.levels; ++level) {
      page = b.U16(Page(page) + 4);
      if (page >= info.totalPages) return Fail(error, "a tree page number out of range");
    }
    *leaf = page;
    return true;
  }

  // Every leaf entry in order, from the first leaf along NextPage.
  bool Walk(const EntryParser &parse, const std::function<bool(size_t at, size_t len)> &visit,
            std::string *error) const {
    uint16_t page;
    if (!FirstLeaf(&page, error)) return false;
    // The page counter stops a NextPage chain that returns to an earlier page; a sound chain
    // visits no more pages than the tree has.
    uint32_t seen = 0, pages = 0;
    int32_t previous = -1;
    while (true) {
      if (++pages > info.totalPages) return Fail(error, "the leaf chain loops");
      size_t at = Page(page);
      size_t pageEnd = at + info.pageSize;
      uint16_t n = b.U16(at + 2);
      // The first leaf must have -1 here and each later one the number of the leaf just left, so
      // the chain has to agree in both directions.
      if (static_cast<int16_t>(b.U16(at + 4)) != previous)
        return Fail(error, "a leaf's PreviousPage is wrong");
      // Entries start after four 16-bit fields: Unused, the entry count, PreviousPage and
      // NextPage.
      size_t e = at + 8;
      for (uint16_t i = 0; i < n; ++i) {
        size_t len = parse(b, e, pageEnd);
        if (len == 0) return Fail(error, "a tree entry runs past its page");
        if (!visit(e, len)) return Fail(error, "a tree entry is damaged");
        e += len;
        ++seen;
      }
      // Unused must equal the bytes left after the last entry. With 1024-byte pages and entries
      // ending 600 bytes into the page it must be 424; another value means the entries were
      // misread or the page is damaged.
      if (b.U16(at) != pageEnd - e) return Fail(error, "a leaf's Unused count is wrong");
      int16_t next = static_cast<int16_t>(b.U16(at + 6));
      if (next == -1) break;
      if (next < 0 || next >= info.totalPages) return Fail(error, "a tree page number out of range");
      previous = page;
      page = static_cast<uint16_t>(next);
    }
    // Catches a chain that ends too early even though each visited page was consistent in itself.
    if (seen != info.entries)
      return Fail(error, "the tree holds another number of entries than its header says");
    return true;
  }

  // Descends from the root to the leaf that would hold `key`: at each index
  // page the child of the last key not greater than it.
  bool Descend(const EntryParser &parseKey, const std::function<int(size_t at)> &compareWithKey,
               uint16_t *leaf) const {
    uint16_t page = info.rootPage;
    for (uint16_t level = 1; level < info.levels; ++level) {
      size_t at = Page(page);
      size_t pageEnd = at + info.pageSize;
      uint16_t n = b.U16(at + 2);
      // An index page holds one child more than it has keys. This first child covers what sorts
      // before the first key, and is kept if the loop stops at once.
      uint16_t child = b.U16(at + 4);
      size_t e = at + 6;
      for (uint16_t i = 0; i < n; ++i) {
        size_t len = parseKey(b, e, pageEnd);
        if (len == 0 || e + len + 2 > pageEnd) return false;
        // Relies on keys in ascending order. With first child 1 and keys b->3 and m->5, looking
        // for c passes b, stops at m and goes to page 3; looking for a goes to page 1.
        if (compareWithKey(e) > 0) break;  // the stored key is greater
        child = b.U16(e + len);
        e += len + 2;
      }
      if (child >= info.totalPages) return false;
      page = child;
    }
    *leaf = page;
    return true;
  }
};

// Size of an entry made of a NUL-terminated string followed by `extra` fixed bytes, or 0 when it
// does not fit before `end`. "|FONT" with 4 extra bytes gives 6 + 4 = 10.
size_t ParseZ(const Bytes &b, size_t at, size_t end, size_t extra) {
  std::string s;
  size_t len;
  if (!b.Str(at, end, &s, &len)) return 0;
  if (!b.Has(at + len, extra) || at + len + extra > end) return 0;
  return len + extra;
}
size_t ParseFixed(const Bytes &b, size_t at, size_t end, size_t n) {
  return b.Has(at, n) && at + n <= end ? n : 0;
}

// ---- Topic text ----------------------------------------------------------------

bool ReadCompressed(const Bytes &b, size_t *at, size_t end, bool isLong, bool isSigned, int32_t *v) {
  // Reads a variable-length number and moves *at past it; on failure *at stays put. The lowest bit
  // of the first byte selects the wider form: 1 or 2 bytes for a short number, 2 or 4 for a long
  // one.
  if (*at >= end) return false;
  bool wide = b.U8(*at) & 1;
  size_t n = isLong ? (wide ? 4 : 2) : (wide ? 2 : 1);
  if (*at + n > end) return false;
  uint32_t raw = n == 1 ? b.U8(*at) : n == 2 ? b.U16(*at) : b.U32(*at);
  raw >>= 1;
  *at += n;
  int64_t bias = 0;
  // Signed numbers are stored with an offset of half their range. The single byte 0x8A is even, so
  // it is the narrow form: shifted it gives 69, and less 64 that is 5. Read as unsigned it stays
  // 69.
  if (isSigned) bias = isLong ? (wide ? 0x40000000 : 16384) : (wide ? 16384 : 64);
  *v = static_cast<int32_t>(static_cast<int64_t>(raw) - bias);
  return true;
}

// Decodes one text record and appends its paragraphs to *topic. The first range holds sizes, the
// paragraph header and formatting commands; the second holds the NUL-terminated strings those
// commands separate.
bool ParseText(const Bytes &b, size_t ld1, size_t ld1End, size_t ld2, size_t ld2End, ReadTopic *topic,
               std::string *error) {
  size_t at = ld1;
  int32_t topicSize, topicLength;
  if (!ReadCompressed(b, &at, ld1End, true, true, &topicSize) ||
      !ReadCompressed(b, &at, ld1End, false, false, &topicLength))
    return Fail(error, "a text record's sizes are damaged");
  if (static_cast<size_t>(topicLength) != ld2End - ld2)
    return Fail(error, "a text record's TopicLength differs from its text length");
  // TopicSize counts what remains of the first part after the two size fields, so it is compared
  // only once both have been read.
  if (topicSize < 0 || static_cast<size_t>(topicSize) != ld1End - at)
    return Fail(error, "a text record's TopicSize is wrong");
  if (at + 6 > ld1End) return Fail(error, "a text record's paragraph header is cut short");
  uint16_t bits = b.U16(at + 4);
  at += 6;
  int32_t v;
  // The settings are read only to move past them, as their values are not kept. Each set bit
  // stands for one stored number, long for 0x0001 and short for the rest: bits 0x000A mean two
  // short numbers to skip.
  for (uint16_t bit = 0x0001; bit <= 0x0040; bit <<= 1) {
    if (!(bits & bit)) continue;
    if (!ReadCompressed(b, &at, ld1End, bit == 0x0001, true, &v))
      return Fail(error, "a paragraph setting is damaged");
  }
  if (bits & 0x0100) at += 3;
  if (bits & 0x0200) {
    int32_t stops;
    if (!ReadCompressed(b, &at, ld1End, false, true, &stops) || stops < 0)
      return Fail(error, "the tab stops are damaged");
    for (int32_t i = 0; i < stops; ++i) {
      int32_t pos, type;
      if (!ReadCompressed(b, &at, ld1End, false, false, &pos))
        return Fail(error, "the tab stops are damaged");
      // The 0x4000 bit in a tab position says that a second number follows it; missing that number
      // would put the rest of the commands out of step.
      if ((pos & 0x4000) && !ReadCompressed(b, &at, ld1End, false, false, &type))
        return Fail(error, "the tab stops are damaged");
    }
  }
  // The fixed three-byte skip above is not checked where it happens, so this test has to come
  // before the command loop.
  if (at > ld1End) return Fail(error, "a paragraph header runs past its record");

  size_t s = ld2;  // the next string
  auto nextString = [&](std::string *out) {
    size_t len;
    if (!b.Str(s, ld2End, out, &len)) return false;
    s += len;
    return true;
  };
  ReadParagraph para;
  bool inLink = false;
  std::string linkText;
  // Strings and commands alternate, string first. Strings "See ", "index", ".", "" with commands
  // 0xE3, 0x89, 0x82, 0xFF give one paragraph "See index." with the link text "index". The last
  // string is empty, so 0xFF adds no further paragraph.
  while (true) {
    std::string piece;
    if (!nextString(&piece)) return Fail(error, "a text record has fewer strings than commands");
    para.text += piece;
    // Text goes to the paragraph and also to the open link, so the link text survives being split
    // by a font change inside the link.
    if (inLink) linkText += piece;
    if (at >= ld1End) return Fail(error, "a text record's commands do not end with 0xFF");
    uint8_t c = b.U8(at++);
    switch (c) {
      case 0x80:
        if (at + 2 > ld1End) return Fail(error, "a font command is cut short");
        para.font = b.U16(at);
        at += 2;
        break;
      case 0x81: para.text += '\n'; break;
      case 0x83: para.text += '\t'; break;
      case 0x82:
        topic->paragraphs.push_back(para);
        // A fresh paragraph also resets the font, so one without a font command of its own reports
        // the default, not the font of the paragraph before.
        para = ReadParagraph();
        break;
      case 0xE2:
      case 0xE3:
        // The four bytes after the command are kept as the link's raw target; nothing here checks
        // that such a topic exists.
        if (at + 4 > ld1End) return Fail(error, "a hotspot command is cut short");
        para.links.push_back(b.U32(at));
        at += 4;
        inLink = true;
        linkText.clear();
        break;
      case 0x89:
        if (!inLink) return Fail(error, "a hotspot ends that never started");
        para.linkTexts.push_back(linkText);
        inLink = false;
        break;
      case 0xFF:
        // Both parts must run out together: no command bytes after the end mark and no strings
        // left over.
        if (at != ld1End) return Fail(error, "commands follow the end mark");
        if (s != ld2End) return Fail(error, "a text record has more strings than commands");
        if (!para.text.empty() || !para.links.empty()) topic->paragraphs.push_back(para);
        return true;
      default: return Fail(error, "unknown formatting command " + std::to_string(c));
    }
  }
}

bool ReadTopics(const Bytes &b, const InternalFile &f, HelpFile *out, std::string *error) {
  size_t data = f.offset + 9;
  if (f.used % kTopicBlockSize != 0 || f.used == 0)
    return Fail(error, "|TOPIC is not made of whole 4096-byte blocks");
  size_t blocks = f.used / kTopicBlockSize;
  // The data areas of the blocks form one stream.
  std::string stream;
  // Each block's first 12 bytes are its own header and are left out of the stream, so a record
  // that continues into the next block can be read as one piece.
  stream.reserve(blocks * kTopicBlockData);
  for (size_t k = 0; k < blocks; ++k)
    stream.append(reinterpret_cast<const char *>(b.p + data + k * kTopicBlockSize + 12), kTopicBlockData);
  Bytes s{reinterpret_cast<const unsigned char *>(stream.data()), stream.size()};

  // Position 12 is the start of the first block's data, and 0xFFFFFFFF means no record: it ends
  // the chain and is also what the first record must hold as its PrevBlock.
  uint32_t pos = 12, previous = 0xFFFFFFFF;
  // No position yields block UINT32_MAX, so the first record always starts a new count.
  uint32_t countBlock = UINT32_MAX, count = 0;
  size_t steps = 0;
  ReadTopic *topic = nullptr;
  while (pos != 0xFFFFFFFF) {
    // A record takes at least 21 bytes, so a chain with more steps than the stream has room for
    // must be revisiting records.
    if (++steps > stream.size() / 21 + 1) return Fail(error, "the topic records loop");
    // After taking off 12, the low 14 bits are the offset in a block's data and the higher bits
    // the block number. Position 0x4010 gives 0x4004: block 1, offset 4, hence kTopicBlockData + 4
    // in the joined stream. The offset can express more than a block holds, so it is checked.
    if (pos < 12 || ((pos - 12) & 0x3FFF) >= kTopicBlockData) return Fail(error, "a TOPICPOS out of range");
    uint32_t block = (pos - 12) >> 14;
    size_t at = static_cast<size_t>(block) * kTopicBlockData + ((pos - 12) & 0x3FFF);
    if (!s.Has(at, 21)) return Fail(error, "a topic record beyond |TOPIC");
    uint32_t blockSize = s.U32(at), dataLen2 = s.U32(at + 4), prev = s.U32(at + 8), next = s.U32(at + 12),
             dataLen1 = s.U32(at + 16);
    uint8_t type = s.U8(at + 20);
    if (dataLen1 < 21 || blockSize < dataLen1 || !s.Has(at, blockSize))
      return Fail(error, "a topic record's sizes are damaged");
    // Equal lengths mean the stored text is already in its full form; the code below reads it
    // straight from the stream and has no phrase expansion.
    if (dataLen2 != blockSize - dataLen1)
      return Fail(error, "a topic record is phrase-compressed or damaged");
    if (at % kTopicBlockData + dataLen1 > kTopicBlockData)
      return Fail(error, "a topic record's header crosses a block");
    if (prev != previous) return Fail(error, "a topic record's PrevBlock is wrong");
    // The count belongs to the block in which a record starts, so it returns to 0 at the first
    // record of another block.
    if (block != countBlock) {
      countBlock = block;
      count = 0;
    }
    // Topic offsets number text, not file bytes: the block times 0x8000 plus the text lengths
    // already passed in that block. In block 2, after text records of 100 and 50 bytes, it is
    // 0x10000 + 150 = 0x10096. Contexts and keywords refer to topics by this number.
    uint32_t topicOffset = block * 0x8000 + count;
    size_t ld1 = at + 21, ld2 = at + dataLen1, end = at + blockSize;
    if (type == 0x02) {
      if (dataLen1 < 21 + 28) return Fail(error, "a topic header is cut short");
      ReadTopic t;
      t.topicOffset = topicOffset;
      t.topicPos = pos;
      t.topicNumber = s.U32(ld1 + 12);
      size_t len;
      // A title that fills its space without a NUL is accepted and taken whole.
      if (!s.Str(ld2, end, &t.title, &len)) t.title.assign(stream, ld2, end - ld2);
      // An untitled header at the end of the chain closes the file and is no topic, so it is noted
      // and left out of the list.
      if (next == 0xFFFFFFFF && t.title.empty()) {
        out->trailingHeader = true;
        topic = nullptr;
      } else {
        out->topics.push_back(t);
        // Appending may move the vector's elements, so the pointer is taken again after each
        // push_back; text records follow their header and go to this topic.
        topic = &out->topics.back();
      }
    } else if (type == 0x20) {
      if (!topic) return Fail(error, "text before the first topic header");
      if (!ParseText(s, ld1, ld2, ld2, end, topic, error)) return false;
      count += dataLen2;
    } else {
      return Fail(error, "a topic record of unknown type " + std::to_string(type));
    }
    previous = pos;
    pos = next;
  }
  return true;
}

}  // namespace

// The pointer leads into `files` and lasts only until that vector changes; null when no name
// matches exactly.
const InternalFile *HelpFile::File(const std::string &name) const {
  for (const InternalFile &f : files)
    if (f.name == name) return &f;
  return nullptr;
}

// Needs the exact offset of a topic's header; an offset in the middle of a topic's text finds
// nothing.
const ReadTopic *HelpFile::TopicAt(uint32_t topicOffset) const {
  for (const ReadTopic &t : topics)
    if (t.topicOffset == topicOffset) return &t;
  return nullptr;
}

const ReadTopic *HelpFile::TopicByContext(const std::string &context) const {
  // Hashes are kept as signed numbers in `contexts`, so the computed one is converted before
  // comparing. Null results both from an unknown hash and from one whose offset matches no topic
  // header.
  int32_t hash = static_cast<int32_t>(ContextHash(context));
  for (const auto &c : contexts)
    if (c.first == hash) return TopicAt(c.second);
  return nullptr;
}

// Clears *out first, and on failure leaves in it whatever was read up to the fault, so the
// contents count only when true is returned.
bool ReadHelpFile(const std::string &bytes, HelpFile *out, std::string *error) {
  *out = HelpFile();
  Bytes b{reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size()};
  if (!b.Has(0, 16) || b.U32(0) != kMagic) return Fail(error, "not a WinHelp file");
  out->directoryStart = b.U32(4);
  out->firstFreeBlock = static_cast<int32_t>(b.U32(8));
  out->entireFileSize = b.U32(12);
  if (out->entireFileSize > bytes.size()) return Fail(error, "the file is shorter than its header says");
  // From here on, bytes beyond the size the header states are ignored, and offsets that reach into
  // them fail.
  b.size = out->entireFileSize;

  auto fileAt = [&](uint32_t offset, InternalFile *f) {
    // An internal file starts with 9 bytes: reserved size, used size and flags. Its data follows,
    // which explains the `offset + 9` throughout.
    if (!b.Has(offset, 9)) return false;
    f->offset = offset;
    f->reserved = b.U32(offset);
    f->used = b.U32(offset + 4);
    f->flags = b.U8(offset + 8);
    // The first test keeps `used + 9` from wrapping round; the others require the reserved space
    // to hold header and data and to lie within the file.
    return f->used <= UINT32_MAX - 9 && f->reserved >= f->used + 9 && b.Has(offset, f->reserved);
  };

  InternalFile dir;
  if (!fileAt(out->directoryStart, &dir)) return Fail(error, "the directory lies outside the file");
  Tree dirTree;
  if (!dirTree.Open(b, dir.offset + 9, dir.used, "directory", error)) return false;
  out->directoryTree = dirTree.info;
  auto parseDir = [](const Bytes &x, size_t at, size_t end) { return ParseZ(x, at, end, 4); };
  // Walk reports a refused entry only in general terms; this flag lets the more exact message
  // replace it.
  bool damaged = false;
  if (!dirTree.Walk(
          parseDir,
          [&](size_t at, size_t len) {
            InternalFile f;
            size_t n;
            b.Str(at, at + len, &f.name, &n);
            if (!fileAt(b.U32(at + len - 4), &f)) {
              damaged = true;
              return false;
            }
            out->files.push_back(f);
            return true;
          },
          error)) {
    if (damaged) *error = "an internal file lies outside the file";
    return false;
  }

  // Each file is found by descending the directory tree, as a viewer does.
  auto find = [&](const std::string &name, InternalFile *f) {
    uint16_t leaf;
    auto compare = [&](size_t at) {
      return std::strcmp(reinterpret_cast<const char *>(b.p + at), name.c_str());
    };
    if (!dirTree.Descend(parseDir, compare, &leaf)) return false;
    size_t at = dirTree.Page(leaf), pageEnd = at + dirTree.info.pageSize;
    uint16_t n = b.U16(at + 2);
    size_t e = at + 8;
    for (uint16_t i = 0; i < n; ++i) {
      size_t len = parseDir(b, e, pageEnd);
      if (len == 0) return false;
      if (compare(e) == 0) return fileAt(b.U32(e + len - 4), f);
      e += len;
    }
    return false;
  };

  // These three are required. The title and keyword files may be absent, in which case their lists
  // stay empty.
  InternalFile system, topic, font;
  if (!find("|SYSTEM", &system)) return Fail(error, "no |SYSTEM");
  if (!find("|TOPIC", &topic)) return Fail(error, "no |TOPIC");
  if (!find("|FONT", &font)) return Fail(error, "no |FONT");

  // |SYSTEM.
  size_t at = system.offset + 9, end = at + system.used;
  if (system.used < 12 || b.U16(at) != 0x036C) return Fail(error, "|SYSTEM has no valid header");
  out->minor = b.U16(at + 2);
  out->major = b.U16(at + 4);
  out->flags = b.U16(at + 10);
  if (out->major != 1 || out->minor <= 16 || out->flags != 0)
    return Fail(error, "|SYSTEM names a version or compression this reader does not handle");
  // The records after the 12-byte header each have a 16-bit type, a 16-bit size and then the data.
  // Types not handled below are stepped over by their size, and a repeated title or contents
  // record replaces the earlier one.
  for (at += 12; at < end;) {
    if (at + 4 > end) return Fail(error, "a |SYSTEM record is cut short");
    uint16_t type = b.U16(at), size = b.U16(at + 2);
    if (at + 4 + size > end) return Fail(error, "a |SYSTEM record runs past the file");
    size_t len;
    if (type == 1 && !b.Str(at + 4, at + 4 + size, &out->title, &len))
      return Fail(error, "the title is not terminated");
    if (type == 3 && size == 4) {
      out->hasContents = true;
      out->contentsOffset = b.U32(at + 4);
    }
    if (type == 6) {
      if (size != kWindowRecordSize) return Fail(error, "a window record of |SYSTEM is not 90 bytes");
      ReadWindow w;
      const size_t data = at + 4;
      w.flags = b.U16(data);
      // Fixed fields, NUL-padded; a name may fill its field.
      auto field = [&](size_t offset, size_t width) {
        std::string text(&bytes[data + offset], width);
        return text.substr(0, text.find('\0'));
      };
      if (w.flags & kWindowHasName) w.name = field(kWindowNameAt, kWindowNameSize);
      if (w.flags & kWindowHasCaption) w.caption = field(kWindowCaptionAt, kWindowCaptionSize);
      out->windows.push_back(w);
    }
    at += 4 + size;
  }

  // |FONT.
  at = font.offset + 9;
  if (font.used < 8) return Fail(error, "|FONT is cut short");
  uint16_t faces = b.U16(at), descriptors = b.U16(at + 2), facesAt = b.U16(at + 4), descAt = b.U16(at + 6);
  if (faces == 0 || facesAt < 8 || descAt < facesAt || descAt + descriptors * 11u > font.used)
    return Fail(error, "|FONT is damaged");
  // Face names share the space before the descriptors equally: with names at 8, descriptors at 104
  // and 3 faces, each gets 32 bytes. Going through c_str() below drops the padding after a NUL.
  size_t faceLen = (descAt - facesAt) / faces;
  for (uint16_t i = 0; i < faces; ++i) {
    std::string face(reinterpret_cast<const char *>(b.p + at + facesAt + i * faceLen), faceLen);
    out->faces.push_back(face.c_str());
  }
  out->fontDescriptors = descriptors;

  if (!ReadTopics(b, topic, out, error)) return false;

  // |CONTEXT.
  InternalFile f;
  if (find("|CONTEXT", &f)) {
    Tree t;
    if (!t.Open(b, f.offset + 9, f.used, "|CONTEXT", error)) return false;
    out->contextTree = t.info;
    if (!t.Walk([](const Bytes &x, size_t a, size_t e) { return ParseFixed(x, a, e, 8); },
                [&](size_t a, size_t) {
                  out->contexts.push_back({static_cast<int32_t>(b.U32(a)), b.U32(a + 4)});
                  return true;
                },
                error))
      return false;
  } else if (out->minor > 16) {
    return Fail(error, "no |CONTEXT");
  }

  // |TTLBTREE.
  if (find("|TTLBTREE", &f)) {
    Tree t;
    if (!t.Open(b, f.offset + 9, f.used, "|TTLBTREE", error)) return false;
    out->titleTree = t.info;
    if (!t.Walk([](const Bytes &x, size_t a,
                   size_t e) { return ParseFixed(x, a, e, 4) ? ParseZ(x, a + 4, e, 0) + 4 : 0; },
                [&](size_t a, size_t len) {
                  std::string title;
                  size_t n;
                  b.Str(a + 4, a + len, &title, &n);
                  out->titles.push_back({b.U32(a), title});
                  return true;
                },
                error))
      return false;
  }

  // |KWBTREE with |KWDATA, and |KWMAP.
  InternalFile kwdata;
  bool haveData = find("|KWDATA", &kwdata);
  if (find("|KWBTREE", &f)) {
    if (!haveData) return Fail(error, "|KWBTREE without |KWDATA");
    Tree t;
    if (!t.Open(b, f.offset + 9, f.used, "|KWBTREE", error)) return false;
    out->keywordTree = t.info;
    if (!t.Walk([](const Bytes &x, size_t a, size_t e) { return ParseZ(x, a, e, 6); },
                [&](size_t a, size_t len) {
                  ReadKeyword k;
                  size_t n;
                  b.Str(a, a + len, &k.keyword, &n);
                  // A keyword is followed by a 16-bit count and a 32-bit byte offset into |KWDATA,
                  // where its topic offsets lie together.
                  uint16_t count = b.U16(a + len - 6);
                  uint32_t offset = b.U32(a + len - 4);
                  // The sum is made in 64 bits so that a large offset cannot wrap. A count of 3 at
                  // offset 8 reads bytes 8 to 19, so |KWDATA must have at least 20.
                  if (offset % 4 != 0 || static_cast<uint64_t>(offset) + 4ull * count > kwdata.used)
                    return false;
                  for (uint16_t i = 0; i < count; ++i)
                    k.topicOffsets.push_back(b.U32(kwdata.offset + 9 + offset + 4 * i));
                  out->keywords.push_back(k);
                  return true;
                },
                error))
      return false;
  }
  if (find("|KWMAP", &f)) {
    at = f.offset + 9;
    if (f.used < 2) return Fail(error, "|KWMAP is cut short");
    uint16_t n = b.U16(at);
    // A 16-bit count is followed by 6-byte pairs, a 32-bit and a 16-bit number each; 10 pairs need
    // 62 bytes.
    if (2 + 6u * n > f.used) return Fail(error, "|KWMAP is cut short");
    for (uint16_t i = 0; i < n; ++i)
      out->keywordMap.push_back({b.U32(at + 2 + 6 * i), b.U16(at + 6 + 6 * i)});
  }
  return true;
}

// `file` must come from reading these same `bytes`, since its stored offsets are used on them.
// False covers a missing |CONTEXT, a damaged tree and an unknown hash alike, and leaves
// *topicOffset untouched.
bool LookupContext(const std::string &bytes, const HelpFile &file, uint32_t hash, uint32_t *topicOffset) {
  const InternalFile *f = file.File("|CONTEXT");
  if (!f) return false;
  Bytes b{reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size()};
  Tree t;
  std::string error;
  if (!t.Open(b, f->offset + 9, f->used, "|CONTEXT", &error)) return false;
  // The order is that of signed numbers, so 0x80000000 sorts before 0; comparing unsigned would
  // lead the descent to the wrong leaf.
  int32_t key = static_cast<int32_t>(hash);
  // Index pages hold the 4-byte hash alone as key, while leaf entries are 8 bytes: the hash and
  // then the topic offset.
  auto four = [](const Bytes &x, size_t a, size_t e) { return ParseFixed(x, a, e, 4); };
  auto compare = [&](size_t a) {
    int32_t stored = static_cast<int32_t>(b.U32(a));
    return stored < key ? -1 : stored > key ? 1 : 0;
  };
  uint16_t leaf;
  if (!t.Descend(four, compare, &leaf)) return false;
  size_t at = t.Page(leaf);
  uint16_t n = b.U16(at + 2);
  // The second condition keeps the scan inside the page even if the stored entry count is too
  // large.
  for (uint16_t i = 0; i < n && 8 + 8u * (i + 1) <= t.info.pageSize; ++i) {
    size_t e = at + 8 + 8 * i;
    if (compare(e) == 0) {
      *topicOffset = b.U32(e + 4);
      return true;
    }
  }
  return false;
}

}  // namespace winhelp
