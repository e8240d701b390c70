// Reads a WinHelp 3.1 file of the kind our help compiler writes back into
// its parts: topics with their titles, text and links, the context strings'
// hashes, the keyword index and the title tree, walking the B+ trees the
// way a viewer does.  Every offset and length is checked against the file
// before it is used, so a damaged file gives a message, never a crash.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace winhelp {

struct InternalFile {
  std::string name;
  uint32_t offset = 0;  // of its FILEHEADER
  uint32_t reserved = 0, used = 0;
  uint8_t flags = 0;
};

struct ReadParagraph {
  std::string text;  // line breaks as '\n'
  uint16_t font = 0;
  std::vector<uint32_t> links;  // context hashes of its jump hotspots
  std::vector<std::string> linkTexts;
};

struct ReadTopic {
  uint32_t topicOffset = 0;  // as recomputed from the record layout
  uint32_t topicPos = 0;
  uint32_t topicNumber = 0;
  std::string title;
  std::vector<ReadParagraph> paragraphs;
};

struct ReadKeyword {
  std::string keyword;
  std::vector<uint32_t> topicOffsets;
};

struct TreeInfo {
  uint16_t pageSize = 0, totalPages = 0, levels = 0, rootPage = 0;
  uint32_t entries = 0;
  std::string structure;
};

// A window a help file defines (|SYSTEM record 6): the fields its flags say
// are given, "" for the others.
struct ReadWindow {
  uint16_t flags = 0;
  std::string name, caption;
};

struct HelpFile {
  uint32_t entireFileSize = 0, directoryStart = 0;
  int32_t firstFreeBlock = 0;
  std::vector<InternalFile> files;  // in the directory's order
  uint16_t minor = 0, major = 0, flags = 0;
  std::string title;
  bool hasContents = false;
  uint32_t contentsOffset = 0;
  std::vector<ReadWindow> windows;
  std::vector<std::string> faces;
  uint16_t fontDescriptors = 0;
  std::vector<ReadTopic> topics;  // the trailing empty header not included
  bool trailingHeader = false;
  std::vector<std::pair<int32_t, uint32_t>> contexts;  // hash, topic offset, stored order
  std::vector<ReadKeyword> keywords;                   // stored order
  std::vector<std::pair<uint32_t, std::string>> titles;
  std::vector<std::pair<uint32_t, uint16_t>> keywordMap;  // |KWMAP
  TreeInfo directoryTree, contextTree, keywordTree, titleTree;

  const InternalFile *File(const std::string &name) const;
  // The topic a context string leads to through |CONTEXT, or null.
  const ReadTopic *TopicByContext(const std::string &context) const;
  const ReadTopic *TopicAt(uint32_t topicOffset) const;
};

// False with a message in *error when the bytes are no help file or a part
// of it is damaged.
bool ReadHelpFile(const std::string &bytes, HelpFile *out, std::string *error);

// Looks a hash up in |CONTEXT by descending from the root through the index
// pages, as a viewer resolves a jump.  False when it is not there.
bool LookupContext(const std::string &bytes, const HelpFile &file, uint32_t hash, uint32_t *topicOffset);

}  // namespace winhelp
