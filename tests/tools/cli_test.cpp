// The manners the three command-line tools share: --help prints the usage on
// standard output and exits 0, --version prints the version, and a command
// line they cannot read is one line on standard error with a non-zero status.
// Also the dump of a help file, whose Windows-1252 text it prints as UTF-8.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "common/version.h"

namespace {

struct Outcome {
  int status;
  std::string out, err;
};

std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class ToolLine : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qwcli.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { EXPECT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0); }
  std::string Path(const std::string &name) const { return dir + "/" + name; }
  Outcome Run(const std::string &tool, const std::string &args) {
    const std::string cmd = tool + " " + args + " </dev/null >'" + Path("out") + "' 2>'" + Path("err") + "'";
    const int raw = std::system(cmd.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(Path("out")), ReadFile(Path("err"))};
  }
  std::string dir;
};

struct Tool {
  const char *name, *path;
};
const Tool kTools[] = {{"qwdbf", QWDBF_PATH}, {"qwhelpc", QW_HELPC}, {"fortune2qw", FORTUNE2QW}};

TEST_F(ToolLine, HelpGoesToStandardOutputAndSucceeds) {
  for (const Tool &t : kTools) {
    for (const char *flag : {"--help", "-h"}) {
      SCOPED_TRACE(std::string(t.name) + " " + flag);
      Outcome o = Run(t.path, flag);
      EXPECT_EQ(o.status, 0);
      EXPECT_EQ(o.err, "");
      EXPECT_EQ(o.out.rfind("usage: " + std::string(t.name) + " ", 0), 0u) << o.out;
      EXPECT_NE(o.out.find("--version"), std::string::npos) << o.out;
      EXPECT_GT(std::count(o.out.begin(), o.out.end(), '\n'), 4) << "more than the one usage line";
    }
  }
}

TEST_F(ToolLine, VersionNamesTheToolAndTheVersion) {
  for (const Tool &t : kTools) {
    SCOPED_TRACE(t.name);
    Outcome o = Run(t.path, "--version");
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out, std::string(t.name) + " (Quipworks) " + QW_VERSION_TEXT + "\n");
  }
}

TEST_F(ToolLine, AnUnreadableCommandLineIsOneLineOnStandardError) {
  struct Case {
    const char *tool, *args, *words;
  } cases[] = {
      {QWDBF_PATH, "", "a command and a table are needed"},
      {QWDBF_PATH, "--frobnicate x.dbf", "unknown command \"--frobnicate\""},
      {QW_HELPC, "", "a source and --hlp OUT.hlp are needed"},
      {QW_HELPC, "--frobnicate", "unknown argument \"--frobnicate\""},
      {FORTUNE2QW, "", "--import OUT.txt is needed"},
      {FORTUNE2QW, "--frobnicate", "unknown option \"--frobnicate\""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.tool) + " " + c.args);
    Outcome o = Run(c.tool, c.args);
    EXPECT_NE(o.status, 0);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    EXPECT_NE(o.err.find(c.words), std::string::npos) << o.err;
    const std::string tool = c.tool;
    const std::string name = tool.substr(tool.find_last_of('/') + 1);
    EXPECT_EQ(o.err.rfind(name + ": ", 0), 0u) << o.err;
  }
}

TEST_F(ToolLine, OutputThatCannotBeWrittenFailsWithOneLine) {
  // /dev/full takes nothing: whatever a tool prints is lost, so it must not
  // report success, and it says so on standard error.
  std::ofstream(Path("h.txt"), std::ios::binary) << "@title Full\n@contents a\n@topic a A topic\nSome text.\n";
  ASSERT_EQ(Run(QW_HELPC, Path("h.txt") + " --hlp " + Path("h.hlp")).status, 0);
  struct Case {
    const char *tool;
    std::string args;
  } cases[] = {
      {QWDBF_PATH, "--help"},          {QWDBF_PATH, "--version"}, {QW_HELPC, "--help"},
      {QW_HELPC, "--version"},         {FORTUNE2QW, "--help"},    {FORTUNE2QW, "--version"},
      {QW_HELPC, "--dump " + Path("h.hlp")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.tool) + " " + c.args);
    const std::string cmd = std::string(c.tool) + " " + c.args + " </dev/null >/dev/full 2>'" + Path("err") + "'";
    const int raw = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 1);
    const std::string err = ReadFile(Path("err"));
    const std::string tool = c.tool;
    EXPECT_EQ(err, tool.substr(tool.find_last_of('/') + 1) + ": standard output cannot be written\n");
  }
}

TEST_F(ToolLine, DumpPrintsTheHelpTextAsUtf8) {
  // The source is UTF-8; the help file holds "Café", "naïve", "déjà" and
  // the euro sign as the Windows-1252 bytes E9, EF, E0 and 80.
  std::ofstream(Path("h.txt"), std::ios::binary)
      << "@title Caf\xC3\xA9 Help\n@contents a\n@topic a Na\xC3\xAFve topic\n@keywords d\xC3\xA9j\xC3\xA0 vu\n"
         "It costs 5 \xE2\x82\xAC.\n";
  Outcome made = Run(QW_HELPC, Path("h.txt") + " --hlp " + Path("h.hlp"));
  ASSERT_EQ(made.status, 0) << made.err;
  Outcome o = Run(QW_HELPC, "--dump " + Path("h.hlp"));
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("title: Caf\xC3\xA9 Help\n"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find(" Na\xC3\xAFve topic\n"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("keyword d\xC3\xA9j\xC3\xA0 vu ->"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("It costs 5 \xE2\x82\xAC."), std::string::npos) << o.out;
  // No byte of the file's own encoding shows through: every byte from 0x80
  // up is part of a well-formed UTF-8 sequence.
  for (size_t i = 0; i < o.out.size();) {
    const unsigned char c = static_cast<unsigned char>(o.out[i]);
    const size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 0;
    ASSERT_NE(n, 0u) << "byte " << int(c) << " at " << i;
    for (size_t k = 1; k < n; ++k)
      ASSERT_EQ(static_cast<unsigned char>(o.out[i + k]) & 0xC0, 0x80) << "byte " << i + k;
    i += n;
  }
}

}  // namespace
