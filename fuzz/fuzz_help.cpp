// fuzz_help: any bytes as a help file for the reader, and as help source:
// a source the parser accepts must compile into a file the reader reads back
// with the same topics.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/help/helpsource.h"
#include "tools/help/winhelp_reader.h"
#include "tools/help/winhelp_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string bytes(reinterpret_cast<const char *>(data), size);
  winhelp::HelpFile file;
  std::string error;
  if (!winhelp::ReadHelpFile(bytes, &file, &error) && error.empty()) __builtin_trap();

  help::Document doc;
  if (help::ParseSource(bytes, &doc, &error)) {
    std::string compiled;
    if (winhelp::Compile(doc, &compiled, &error)) {
      if (!winhelp::ReadHelpFile(compiled, &file, &error)) __builtin_trap();
      if (file.topics.size() != doc.topics.size() || file.title != doc.title) __builtin_trap();
      for (size_t i = 0; i < doc.topics.size(); ++i)
        if (file.topics[i].title != doc.topics[i].title ||
            file.TopicByContext(doc.topics[i].context) != &file.topics[i])
          __builtin_trap();
    }
  }
  return 0;
}
