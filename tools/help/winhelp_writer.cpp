/*
 * Turns a help document into the bytes of one WinHelp file, built in a string. Compile flattens
 * the topics into records, Layout gives these their positions, and LinkRecords then writes the
 * positions into the records' headers; the order is fixed, since a record's size is counted
 * differently once LinkRecords has run. The topic offsets from Layout feed the context, title and
 * keyword tables, which BuildTree packs into B+ trees. AssembleFile joins the internal files
 * behind a file header and appends their directory. A failing step returns false with a message in
 * *error.
 */
#include "tools/help/winhelp_writer.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <vector>

namespace winhelp {

namespace {

// Descriptor numbers of the |FONT table.
constexpr uint16_t kFontBody = 0;
constexpr uint16_t kFontHeading = 1;
constexpr uint16_t kFontFixed = 2;

void Put8(std::string *o, uint8_t v) {
  o->push_back(static_cast<char>(v));
}
// Low byte first, whatever the host's byte order: 0x293B goes out as 3B 29.
void Put16(std::string *o, uint16_t v) {
  Put8(o, static_cast<uint8_t>(v));
  Put8(o, static_cast<uint8_t>(v >> 8));
}
void Put32(std::string *o, uint32_t v) {
  Put16(o, static_cast<uint16_t>(v));
  Put16(o, static_cast<uint16_t>(v >> 16));
}
// Overwrites bytes that are already there; the string must reach at least to at + 2, as nothing is
// appended.
void Set16(std::string *o, size_t at, uint16_t v) {
  (*o)[at] = static_cast<char>(v);
  (*o)[at + 1] = static_cast<char>(v >> 8);
}
void Set32(std::string *o, size_t at, uint32_t v) {
  Set16(o, at, static_cast<uint16_t>(v));
  Set16(o, at + 2, static_cast<uint16_t>(v >> 16));
}
std::string Bytes32(uint32_t v) {
  std::string s;
  Put32(&s, v);
  return s;
}

// ---- B+ trees ----------------------------------------------------------------

struct TreeEntry {
  std::string key;    // as index pages store it
  std::string entry;  // the whole leaf entry
};

struct Tree {
  std::string data;                                   // header and pages
  std::vector<std::pair<uint32_t, uint16_t>> leaves;  // first entry index, page number
};

// Builds a tree bottom-up from entries already in the tree's order: leaves
// filled in order, then index levels over them until one page, the root, is
// left; pages are numbered as they are written.
bool BuildTree(const std::vector<TreeEntry> &entries, uint16_t flags, uint16_t pageSize,
               const char *structure, Tree *tree, std::string *error) {
  std::vector<std::string> pages;
  // A finished page as the level above sees it: its number and the smallest key found beneath it.
  struct Child {
    uint16_t page;
    std::string minKey;
  };
  std::vector<Child> level;

  // Leaves.
  std::vector<std::vector<const TreeEntry *>> leafEntries(1);
  // The list starts with one empty leaf, so a tree without entries still gets a page to serve as
  // its root.
  size_t used = 0;
  for (const TreeEntry &e : entries) {
    // A leaf page spends 8 bytes on its four 16-bit header fields, which leaves 2040 for entries
    // in a 2048-byte page.
    if (e.entry.size() > pageSize - 8u) {
      *error = "an entry too long for a tree page";
      return false;
    }
    // Entries are not split across pages; one that does not fit opens the next leaf. The 8-byte
    // entries of |CONTEXT come to 255 a leaf.
    if (used + e.entry.size() > pageSize - 8u) {
      leafEntries.emplace_back();
      used = 0;
    }
    leafEntries.back().push_back(&e);
    used += e.entry.size();
  }
  // Page numbers are 16 bits wide and 0xFFFF means "no neighbour", so the highest usable number is
  // 65534.
  if (leafEntries.size() > 65535) {
    *error = "too many tree pages";
    return false;
  }
  // Counts the entries in the leaves before the current one; KeywordFiles later copies these
  // numbers into |KWMAP.
  uint32_t index = 0;
  for (size_t n = 0; n < leafEntries.size(); ++n) {
    std::string page;
    size_t bytes = 0;
    for (const TreeEntry *e : leafEntries[n]) bytes += e->entry.size();
    Put16(&page, static_cast<uint16_t>(pageSize - 8 - bytes));
    Put16(&page, static_cast<uint16_t>(leafEntries[n].size()));
    // Leaves are the first pages written, so leaf n is also page n and its neighbours are n - 1
    // and n + 1.
    Put16(&page, n == 0 ? 0xFFFF : static_cast<uint16_t>(n - 1));
    Put16(&page, n + 1 == leafEntries.size() ? 0xFFFF : static_cast<uint16_t>(n + 1));
    for (const TreeEntry *e : leafEntries[n]) page += e->entry;
    page.resize(pageSize, '\0');
    tree->leaves.push_back({index, static_cast<uint16_t>(n)});
    index += static_cast<uint32_t>(leafEntries[n].size());
    level.push_back(
        {static_cast<uint16_t>(n), leafEntries[n].empty() ? std::string() : leafEntries[n][0]->key});
    pages.push_back(page);
  }

  // Index levels.
  uint16_t levels = 1;
  // A single leaf skips this loop and is itself the root, with levels staying 1.
  while (level.size() > 1) {
    std::vector<Child> above;
    size_t i = 0;
    while (i < level.size()) {
      std::string body;
      uint16_t count = 0;
      // The leftmost child goes into the page header without a key. Its smallest key is handed up
      // instead, as the key of this whole page.
      uint16_t first = level[i].page;
      std::string minKey = level[i].minKey;
      ++i;
      // 6 bytes of header, then a key and a 2-byte page number per further child. With 4-byte keys
      // a 2048-byte page takes 340 of these, so it leads to 341 children.
      while (i < level.size() && 6 + body.size() + level[i].minKey.size() + 2 <= pageSize) {
        body += level[i].minKey;
        Put16(&body, level[i].page);
        ++count;
        ++i;
      }
      // Not even one key fitted behind the header. Going on would give one page per child, and a
      // level that never shrinks to a root.
      if (count == 0 && i < level.size()) {
        *error = "a tree key too long for an index page";
        return false;
      }
      std::string page;
      Put16(&page, static_cast<uint16_t>(pageSize - 6 - body.size()));
      Put16(&page, count);
      Put16(&page, first);
      page += body;
      page.resize(pageSize, '\0');
      if (pages.size() >= 65535) {
        *error = "too many tree pages";
        return false;
      }
      above.push_back({static_cast<uint16_t>(pages.size()), minKey});
      pages.push_back(page);
    }
    level = above;
    ++levels;
  }

  std::string &d = tree->data;
  Put16(&d, 0x293B);
  Put16(&d, flags);
  Put16(&d, pageSize);
  char s[16] = {0};
  std::strncpy(s, structure, sizeof s - 1);
  d.append(s, 16);
  Put16(&d, 0);
  // A lone leaf gives 1 - 1 = 0; three leaves under one root give 4 - 2 = 2.
  Put16(&d, static_cast<uint16_t>(pages.size() - levels));
  // The root is the page written last, as the loop above ends when a level has a single page.
  Put16(&d, level[0].page);
  Put16(&d, 0xFFFF);
  Put16(&d, static_cast<uint16_t>(pages.size()));
  Put16(&d, levels);
  Put32(&d, static_cast<uint32_t>(entries.size()));
  // Pages are padded to exactly pageSize, so page p starts at 38 + p * pageSize, behind the
  // 38-byte tree header.
  for (const std::string &p : pages) d += p;
  return true;
}

// ---- Topic records -------------------------------------------------------------

struct Record {
  bool header = false;
  std::string ld1, ld2;
  // Where the layout puts it.
  uint32_t streamOffset = 0, topicPos = 0, topicOffset = 0;
  // Adds 21 for the record header, so it holds only until LinkRecords puts that header into ld1;
  // after that the 21 bytes would count twice.
  size_t Size() const { return 21 + ld1.size() + ld2.size(); }
};

// The strings and formatting commands of one text record: exactly one string
// before every command.
struct TextBuilder {
  std::string commands;
  std::vector<std::string> strings;
  // Text gathered since the last command; the next command takes it as its string.
  std::string current;

  // Two commands in a row leave an empty string between them, which keeps strings and commands
  // paired one to one.
  void Command(const std::string &bytes) {
    strings.push_back(current);
    current.clear();
    commands += bytes;
  }
  void Font(uint16_t n) {
    std::string c(1, '\x80');
    Put16(&c, n);
    Command(c);
  }
  void Spans(const std::vector<help::Span> &spans) {
    for (const help::Span &s : spans) {
      if (s.link.empty()) {
        current += s.text;
        continue;
      }
      // The text before a link becomes the string of the opening command, the link's own text that
      // of the closing one. "See " followed by a link "Foo" gives the strings "See " and "Foo";
      // text after it waits in current.
      std::string c(1, '\xE3');
      // The same hash that ContextFile stores for a topic's context, which is how a jump finds its
      // target.
      Put32(&c, ContextHash(s.link));
      Command(c);
      current += s.text;
      Command(std::string(1, '\x89'));
    }
  }
};

// bits says which of the distances TextRecord writes; a distance whose bit is clear is left out
// whatever its value.
struct Spacing {
  uint16_t bits = 0;
  int16_t above = 0, below = 0, left = 0, first = 0;
};

bool TextRecord(const TextBuilder &built, const Spacing &sp, Record *rec, std::string *error) {
  // Works on a copy, as the two closing commands are not meant for the caller's builder. The first
  // takes the text still in current, the second an empty string.
  TextBuilder b = built;
  b.Command(std::string(1, '\x82'));
  b.Command(std::string(1, '\xFF'));
  std::string ld2;
  for (const std::string &s : b.strings) {
    ld2 += s;
    ld2.push_back('\0');
  }
  // The size includes a NUL per string. PutCUShort doubles it into 16 bits: 32767 becomes 65535,
  // the most that fits, while 32768 would wrap round to 1.
  if (ld2.size() >= 32768) {
    *error = "a paragraph longer than 32767 characters";
    return false;
  }
  std::string tail;
  Put8(&tail, 0x00);
  Put8(&tail, 0x80);
  Put16(&tail, 0);
  Put16(&tail, sp.bits);
  // The values carry no tags, so they must follow in rising order of their bits for a reader to
  // tell them apart.
  if (sp.bits & 0x0002) PutCShort(&tail, sp.above);
  if (sp.bits & 0x0004) PutCShort(&tail, sp.below);
  if (sp.bits & 0x0010) PutCShort(&tail, sp.left);
  if (sp.bits & 0x0040) PutCShort(&tail, sp.first);
  tail += b.commands;
  std::string ld1;
  // Counts the bytes from the 0x00 0x80 pair to the last command, not the two packed sizes in
  // front of them.
  PutCLong(&ld1, static_cast<int32_t>(tail.size()));
  PutCUShort(&ld1, static_cast<uint16_t>(ld2.size()));
  ld1 += tail;
  // Layout keeps the 21-byte header and LinkData1 within one block, so a record that cannot fit an
  // empty block has to be refused here.
  if (21 + ld1.size() > kTopicBlockData) {
    *error = "a paragraph with too many links";
    return false;
  }
  rec->ld1 = ld1;
  rec->ld2 = ld2;
  return true;
}

bool ParagraphRecord(const help::Paragraph &p, Record *rec, std::string *error) {
  TextBuilder b;
  Spacing sp;
  switch (p.kind) {
    case help::ParaKind::Heading:
      b.Font(kFontHeading);
      b.Spans(p.spans);
      sp.bits = 0x0002;
      sp.above = 12;
      break;
    case help::ParaKind::Bullet:
      b.Font(kFontBody);
      // Set after Font, whose command would otherwise take the bullet as its own string and put it
      // before the font change.
      b.current = "\x95 ";
      b.Spans(p.spans);
      sp.bits = 0x0002 | 0x0010 | 0x0040;
      sp.above = 4;
      sp.left = 24;
      // Relative to the left indent: 24 - 12 starts the bullet's line at 12, while the lines that
      // follow start at 24.
      sp.first = -12;
      break;
    case help::ParaKind::Verbatim:
      b.Font(kFontFixed);
      for (size_t i = 0; i < p.lines.size(); ++i) {
        // Goes between lines only, so the last one is ended by the closing commands of TextRecord.
        if (i > 0) b.Command(std::string(1, '\x81'));
        b.current += p.lines[i];
      }
      sp.bits = 0x0002 | 0x0010;
      sp.above = 6;
      sp.left = 24;
      break;
    case help::ParaKind::Body:
    default:
      b.Font(kFontBody);
      b.Spans(p.spans);
      sp.bits = 0x0002;
      sp.above = 6;
      break;
  }
  return TextRecord(b, sp, rec, error);
}

// Places the records in the stream of block data areas and works out every
// record's TOPICPOS and TOPICOFFSET.  A record's 21-byte header and its
// LinkData1 stay inside one block; LinkData2 may run on into the next ones.
void Layout(std::vector<Record> *records, uint32_t *streamSize) {
  uint32_t off = 0;
  // No real block has this number, so the first record always starts a fresh count.
  uint32_t block = UINT32_MAX, count = 0;
  for (Record &r : *records) {
    uint32_t need = static_cast<uint32_t>(21 + r.ld1.size());
    // Skips to the start of the next block; the gap stays zero bytes in TopicFile.
    if (off % kTopicBlockData + need > kTopicBlockData) off = (off / kTopicBlockData + 1) * kTopicBlockData;
    uint32_t b = off / kTopicBlockData;
    if (b != block) {
      block = b;
      count = 0;
    }
    r.streamOffset = off;
    // Blocks lie 0x4000 apart in |TOPIC, each behind the 12 bytes TopicFile puts first. Byte 100
    // of block 1's data is at 16384 + 12 + 100 = 16496.
    r.topicPos = b * 0x4000 + 12 + off % kTopicBlockData;
    // Counts text instead of bytes on disk: with 50 bytes of text from earlier records in block 2,
    // this is 2 * 32768 + 50 = 65586.
    r.topicOffset = b * 0x8000 + count;
    // Topic titles in header records do not count. Text is charged in full to the block its record
    // starts in, even where it runs on into the next.
    if (!r.header) count += static_cast<uint32_t>(r.ld2.size());
    off += static_cast<uint32_t>(r.Size());
  }
  *streamSize = off;
}

std::string FileHeader(uint32_t used, uint8_t flags) {
  std::string h;
  // The first size includes these 9 header bytes, the second does not: 100 bytes of content give
  // 109 and 100.
  Put32(&h, used + 9);
  Put32(&h, used);
  Put8(&h, flags);
  return h;
}

// ---- The internal files -------------------------------------------------------

// The records: per topic its header and its text, the title first as a
// heading (viewers do not draw the topic title themselves); then the
// trailing empty header.  headerOf gets the record index of each topic's
// header (and of the trailing one).
bool TopicRecords(const help::Document &doc, std::vector<Record> *records, std::vector<size_t> *headerOf,
                  std::string *error) {
  for (const help::Topic &t : doc.topics) {
    Record h;
    h.header = true;
    // Room for seven 32-bit fields that LinkRecords fills in later; reserving it now lets Layout
    // work with the final size.
    h.ld1.assign(28, '\0');
    h.ld2 = t.title;
    headerOf->push_back(records->size());
    records->push_back(h);
    help::Paragraph title;
    title.kind = help::ParaKind::Heading;
    title.spans.push_back({t.title, ""});
    Record r;
    if (!ParagraphRecord(title, &r, error)) return false;
    records->push_back(r);
    for (const help::Paragraph &p : t.paragraphs) {
      if (!ParagraphRecord(p, &r, error)) {
        *error = "topic " + t.context + ": " + *error;
        return false;
      }
      records->push_back(r);
    }
  }
  // Gives the last real topic a following header to point to, and makes headerOf one longer than
  // the list of topics.
  Record trailing;
  trailing.header = true;
  trailing.ld1.assign(28, '\0');
  headerOf->push_back(records->size());
  records->push_back(trailing);
  return true;
}

// Links between the records and the topic headers, once the layout has
// placed them: each record's 21-byte header, and each topic header's links.
void LinkRecords(std::vector<Record> *records, const std::vector<size_t> &headerOf) {
  for (size_t i = 0; i < records->size(); ++i) {
    Record &r = (*records)[i];
    uint32_t prev = i == 0 ? 0xFFFFFFFF : (*records)[i - 1].topicPos;
    uint32_t next = i + 1 == records->size() ? 0xFFFFFFFF : (*records)[i + 1].topicPos;
    std::string head;
    // Must be taken before the insert below, as Size() adds the 21 bytes itself.
    Put32(&head, static_cast<uint32_t>(r.Size()));
    Put32(&head, static_cast<uint32_t>(r.ld2.size()));
    Put32(&head, prev);
    Put32(&head, next);
    Put32(&head, static_cast<uint32_t>(21 + r.ld1.size()));
    Put8(&head, r.header ? 0x02 : 0x20);
    // From here on the 21-byte header travels in front of LinkData1.
    r.ld1.insert(0, head);
  }
  for (size_t t = 0; t < headerOf.size(); ++t) {
    size_t at = headerOf[t];
    size_t end = t + 1 < headerOf.size() ? headerOf[t + 1] : records->size();
    bool last = t + 1 == headerOf.size();
    // Length of the topic from its header up to the next. The 21-byte headers are already in ld1,
    // so the trailing topic comes to 21 + 28 = 49.
    uint32_t total = 0;
    for (size_t k = at; k < end; ++k)
      total += static_cast<uint32_t>((*records)[k].ld1.size() + (*records)[k].ld2.size());
    std::string &h = (*records)[at].ld1;
    // The seven fields start behind the record header just inserted, hence the 21 in the offsets.
    Set32(&h, 21 + 0, total);
    Set32(&h, 21 + 4, 0xFFFFFFFF);
    Set32(&h, 21 + 8, 0xFFFFFFFF);
    Set32(&h, 21 + 12, static_cast<uint32_t>(t));
    Set32(&h, 21 + 16, 0xFFFFFFFF);
    // Position of the topic's first text record; the trailing header has none.
    Set32(&h, 21 + 20, !last && at + 1 < end ? (*records)[at + 1].topicPos : 0xFFFFFFFF);
    Set32(&h, 21 + 24, last ? 0xFFFFFFFF : (*records)[headerOf[t + 1]].topicPos);
  }
}

// |TOPIC: the stream cut into blocks, each behind its block header.
std::string TopicFile(const std::vector<Record> &records, uint32_t streamSize) {
  uint32_t blocks = streamSize == 0 ? 1 : (streamSize + kTopicBlockData - 1) / kTopicBlockData;
  std::string stream(static_cast<size_t>(blocks) * kTopicBlockData, '\0');
  for (const Record &r : records) {
    // ld1 now begins with the record header, so these bytes are as many as Layout set aside, and
    // the replace leaves the stream's length alone.
    std::string bytes = r.ld1 + r.ld2;
    stream.replace(r.streamOffset, bytes.size(), bytes);
  }
  std::string topic;
  size_t next = 0;
  uint32_t lastLink = 0xFFFFFFFF, lastHeader = 0;
  for (uint32_t b = 0; b < blocks; ++b) {
    // Stays so when no record starts in this block, as when one long text covers it whole.
    uint32_t first = 0xFFFFFFFF;
    size_t k = next;
    if (k < records.size() && records[k].streamOffset / kTopicBlockData == b) first = records[k].topicPos;
    // Written before the loop below moves them on, so lastLink and lastHeader tell of records that
    // began in earlier blocks.
    Put32(&topic, lastLink);
    Put32(&topic, first);
    Put32(&topic, lastHeader);
    topic.append(stream, static_cast<size_t>(b) * kTopicBlockData, kTopicBlockData);
    while (next < records.size() && records[next].streamOffset / kTopicBlockData == b) {
      lastLink = records[next].topicPos;
      if (records[next].header) lastHeader = records[next].topicPos;
      ++next;
    }
  }
  return topic;
}

// |SYSTEM: the help's title and its contents topic.
std::string SystemFile(const help::Document &doc, uint32_t contentsOffset) {
  std::string system;
  Put16(&system, 0x036C);
  Put16(&system, 21);
  Put16(&system, 1);
  Put32(&system, 0);
  Put16(&system, 0);
  Put16(&system, 1);
  // From here on come records of a type, a size and the data. The title's size includes its NUL,
  // so "Help" has size 5.
  Put16(&system, static_cast<uint16_t>(doc.title.size() + 1));
  system += doc.title;
  system.push_back('\0');
  Put16(&system, 2);
  Put16(&system, 1);
  system.push_back('\0');
  Put16(&system, 3);
  Put16(&system, 4);
  Put32(&system, contentsOffset);
  // The main window's definition, with the help's title as its caption:
  // viewers caption a file without one after themselves ("Wine Help").
  // Only the name and the caption are given (flags 0x0002 and 0x0004); the
  // viewer chooses place, size and colours.
  std::string window(kWindowRecordSize, '\0');
  // Both flags lie in the low byte, so setting the first byte is enough.
  window[0] = static_cast<char>(kWindowHasName | kWindowHasCaption);
  const char name[] = "main";
  std::memcpy(&window[kWindowNameAt], name, sizeof name - 1);
  // A long title is cut one byte short of the field, so that a zero from the filled buffer still
  // ends it.
  const size_t captionLen = std::min(doc.title.size(), kWindowCaptionSize - 1);
  std::memcpy(&window[kWindowCaptionAt], doc.title.data(), captionLen);
  Put16(&system, 6);
  Put16(&system, static_cast<uint16_t>(window.size()));
  system += window;
  return system;
}

// |FONT: two faces, three descriptors.
std::string FontFile() {
  const char *faces[] = {"Arial", "Courier New"};
  std::string font;
  Put16(&font, 2);
  Put16(&font, 3);
  // Where the face names and the descriptors start: behind the four 16-bit fields at 8, and behind
  // two 20-byte names at 48.
  Put16(&font, 8);
  Put16(&font, 8 + 2 * 20);
  for (const char *f : faces) {
    std::string name(f);
    name.resize(20, '\0');
    font += name;
  }
  // The order must match kFontBody, kFontHeading and kFontFixed, which text records use as
  // indexes. Sizes are in half points, so 20 is 10 pt and 28 is 14 pt; face indexes the list
  // above.
  struct Descriptor {
    uint8_t attributes, halfPoints, family;
    uint16_t face;
  } descriptors[] = {{0, 20, 3, 0}, {0x01, 28, 3, 0}, {0, 20, 1, 1}};
  for (const Descriptor &d : descriptors) {
    Put8(&font, d.attributes);
    Put8(&font, d.halfPoints);
    Put8(&font, d.family);
    Put16(&font, d.face);
    font.append(6, '\0');
  }
  return font;
}

// |CONTEXT, sorted by the hash as a signed number.
bool ContextFile(const help::Document &doc, const std::vector<uint32_t> &offsets, Tree *tree,
                 std::string *error) {
  std::vector<std::pair<int32_t, uint32_t>> contexts;
  for (size_t t = 0; t < doc.topics.size(); ++t)
    contexts.push_back({static_cast<int32_t>(ContextHash(doc.topics[t].context)), offsets[t]});
  // The cast to signed matters: hash 0xFFFFFFFF counts as -1 and comes before 1. Equal hashes are
  // ordered by topic offset.
  std::sort(contexts.begin(), contexts.end());
  std::vector<TreeEntry> contextEntries;
  for (const auto &c : contexts) {
    TreeEntry e;
    e.key = Bytes32(static_cast<uint32_t>(c.first));
    e.entry = e.key + Bytes32(c.second);
    contextEntries.push_back(e);
  }
  return BuildTree(contextEntries, 0x0002, 2048, "L4", tree, error);
}

// |TTLBTREE, by topic offset.
bool TitleFile(const help::Document &doc, const std::vector<uint32_t> &offsets, Tree *tree,
               std::string *error) {
  // Needs no sort, as Layout hands out offsets in the order of the topics.
  std::vector<TreeEntry> titleEntries;
  for (size_t t = 0; t < doc.topics.size(); ++t) {
    TreeEntry e;
    e.key = Bytes32(offsets[t]);
    e.entry = e.key + doc.topics[t].title + std::string(1, '\0');
    titleEntries.push_back(e);
  }
  return BuildTree(titleEntries, 0x0002, 2048, "Lz", tree, error);
}

// |KWBTREE, |KWDATA and |KWMAP: one entry per keyword (spellings that differ
// in case only are one), its topics ascending in |KWDATA.
bool KeywordFiles(const help::Document &doc, const std::vector<uint32_t> &offsets, Tree *tree,
                  std::string *kwdata, std::string *kwmap, std::string *error) {
  std::vector<std::pair<std::string, std::vector<uint32_t>>> keywords;
  for (size_t t = 0; t < doc.topics.size(); ++t) {
    for (const std::string &k : doc.topics[t].keywords) {
      // Compares as the sort below does, so the sorted list holds no two equal keywords; the
      // spelling met first is the one kept.
      auto it = std::find_if(keywords.begin(), keywords.end(),
                             [&](const auto &e) { return CompareKeywords(e.first, k) == 0; });
      if (it == keywords.end()) {
        keywords.push_back({k, {}});
        it = keywords.end() - 1;
      }
      it->second.push_back(offsets[t]);
    }
  }
  std::sort(keywords.begin(), keywords.end(),
            [](const auto &a, const auto &b) { return CompareKeywords(a.first, b.first) < 0; });
  std::vector<TreeEntry> keywordEntries;
  for (auto &k : keywords) {
    // A topic listing both "Open" and "open" was added twice; unique drops only neighbours, so the
    // sort has to come first.
    std::sort(k.second.begin(), k.second.end());
    k.second.erase(std::unique(k.second.begin(), k.second.end()), k.second.end());
    if (k.second.size() > 65535) {
      *error = "the keyword " + k.first + " names too many topics";
      return false;
    }
    TreeEntry e;
    e.key = k.first + std::string(1, '\0');
    e.entry = e.key;
    Put16(&e.entry, static_cast<uint16_t>(k.second.size()));
    // Byte offset of this keyword's run in |KWDATA, taken before the run is appended. If the first
    // keyword has 3 topics, the second starts at 12.
    Put32(&e.entry, static_cast<uint32_t>(kwdata->size()));
    for (uint32_t o : k.second) Put32(kwdata, o);
    keywordEntries.push_back(e);
  }
  if (!BuildTree(keywordEntries, 0x0002, 2048, "F24", tree, error)) return false;
  // The leaves are known only once BuildTree has run, so the map has to come after it.
  Put16(kwmap, static_cast<uint16_t>(tree->leaves.size()));
  for (const auto &l : tree->leaves) {
    Put32(kwmap, l.first);
    Put16(kwmap, l.second);
  }
  return true;
}

// The whole file: the internal files in name order after the file header,
// the directory last.
bool AssembleFile(const std::map<std::string, std::string> &files, std::string *file, std::string *error) {
  // Holds the place of the file header, filled in at the end when the directory's position and the
  // total size are known. The first internal file thus starts at 16.
  std::string out(16, '\0');
  std::vector<TreeEntry> directory;
  // The map walks its names in ascending byte order, which gives BuildTree the sorted entries it
  // needs.
  for (const auto &f : files) {
    TreeEntry e;
    e.key = f.first + std::string(1, '\0');
    // Points at the file's 9-byte header, not at its content.
    e.entry = e.key + Bytes32(static_cast<uint32_t>(out.size()));
    directory.push_back(e);
    out += FileHeader(static_cast<uint32_t>(f.second.size()), 0);
    out += f.second;
  }
  Tree dirTree;
  if (!BuildTree(directory, 0x0402, 1024, "z4", &dirTree, error)) return false;
  uint32_t dirStart = static_cast<uint32_t>(out.size());
  out += FileHeader(static_cast<uint32_t>(dirTree.data.size()), 4);
  out += dirTree.data;

  Set32(&out, 0, kMagic);
  Set32(&out, 4, dirStart);
  Set32(&out, 8, 0xFFFFFFFF);
  Set32(&out, 12, static_cast<uint32_t>(out.size()));
  *file = out;
  return true;
}

}  // namespace

// Ignores case and skips other characters, so "a-1" and "A1" are the same: 17, then 17 * 43 + 1 =
// 732. Long strings wrap modulo 2^32. As '0' counts 10, a leading zero still changes the result.
uint32_t ContextHash(const std::string &context) {
  uint32_t h = 0;
  for (unsigned char c : context) {
    uint32_t v;
    if (c >= '1' && c <= '9')
      v = c - '0';
    else if (c == '0')
      v = 10;
    else if (c == '.')
      v = 12;
    else if (c == '_')
      v = 13;
    else if (std::isalpha(c))
      v = 17 + (std::tolower(c) - 'a');
    else
      continue;
    h = h * 43 + v;
  }
  return h;
}

// The lowest bit of the first byte tells the length: even for one byte, odd for two. 100 is stored
// as 200, 300 as 601. Values above 32767 do not fit.
void PutCUShort(std::string *out, uint16_t v) {
  if (v < 128)
    Put8(out, static_cast<uint8_t>(v * 2));
  else
    Put16(out, static_cast<uint16_t>(v * 2 + 1));
}

// Shifts the range so that negative values fit: -12 becomes (-12 + 64) * 2 = 104 in one byte, 100
// becomes (100 + 16384) * 2 + 1 = 32969 in two. The two-byte form spans -16384 to 16383.
void PutCShort(std::string *out, int16_t v) {
  if (v >= -64 && v < 64)
    Put8(out, static_cast<uint8_t>((v + 64) * 2));
  else
    Put16(out, static_cast<uint16_t>((v + 16384) * 2 + 1));
}

// Two bytes when even, four when odd: 200 becomes (200 + 16384) * 2 = 33168. The unsigned addition
// avoids signed overflow.
void PutCLong(std::string *out, int32_t v) {
  if (v >= -16384 && v < 16384)
    Put16(out, static_cast<uint16_t>((v + 16384) * 2));
  else
    Put32(out, (static_cast<uint32_t>(v) + 0x40000000u) * 2 + 1);
}

// Folds only A to Z; other bytes compare by unsigned value, so accented letters above 127 sort
// after "z". A keyword that begins another comes first: "index" before "index page".
int CompareKeywords(const std::string &a, const std::string &b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool Compile(const help::Document &doc, std::string *file, std::string *error) {
  std::vector<Record> records;
  std::vector<size_t> headerOf;
  if (!TopicRecords(doc, &records, &headerOf, error)) return false;
  uint32_t streamSize;
  Layout(&records, &streamSize);
  LinkRecords(&records, headerOf);
  std::vector<uint32_t> offsets;  // of each topic's header
  // Leaves out the trailing header, which belongs to no topic and gets no entry in the tables.
  for (size_t t = 0; t < doc.topics.size(); ++t) offsets.push_back(records[headerOf[t]].topicOffset);

  Tree contextTree, titleTree, keywordTree;
  std::string kwdata, kwmap;
  if (!ContextFile(doc, offsets, &contextTree, error) || !TitleFile(doc, offsets, &titleTree, error) ||
      !KeywordFiles(doc, offsets, &keywordTree, &kwdata, &kwmap, error))
    return false;
  std::string ctxomap;
  Put16(&ctxomap, 0);
  std::map<std::string, std::string> files = {{"|CONTEXT", contextTree.data},
                                              {"|CTXOMAP", ctxomap},
                                              {"|FONT", FontFile()},
                                              {"|KWBTREE", keywordTree.data},
                                              {"|KWDATA", kwdata},
                                              {"|KWMAP", kwmap},
                                              {"|SYSTEM", SystemFile(doc, offsets[doc.ContentsIndex()])},
                                              {"|TOPIC", TopicFile(records, streamSize)},
                                              {"|TTLBTREE", titleTree.data}};
  return AssembleFile(files, file, error);
}

}  // namespace winhelp
