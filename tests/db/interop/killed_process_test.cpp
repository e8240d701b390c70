// Whole qwdbf processes killed by a signal at random moments of a load and
// of a pack (with its memo compression): after each kill the table reads,
// in the engine and in the peers (dbfread, Perl's XBase), as a whole table:
// the old one or the new one, or for a load the old jokes followed by whole
// new ones in order; never a torn record, never a memo of another joke;
// and nothing is left beside the pair once the engine has opened it.
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>

#include "tests/db/engine/engine_test_util.h"

namespace {

namespace fs = std::filesystem;

const std::string kDir = QW_INTEROP_DIR;

struct Run {
  int status = -1;  // exit status; -1 when ended by a signal
  std::string out;
};

// Runs a command line through the shell and collects its standard output.
Run Shell(const std::string &command) {
  Run r;
  FILE *p = popen((command + " 2>/dev/null").c_str(), "r");
  if (!p) return r;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int raw = pclose(p);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    out.push_back(text.substr(start, nl - start));
  return out;
}

// qwdbf with the arguments, standard input from input, killed after
// delay microseconds unless it ended before.  True when it was killed.
bool RunKilledAfter(const std::vector<std::string> &args, const std::string &input, long delay) {
  pid_t pid = fork();
  if (pid == 0) {
    if (!std::freopen(input.c_str(), "rb", stdin) || !std::freopen("/dev/null", "wb", stderr)) _exit(120);
    std::vector<char *> argv = {const_cast<char *>(QWDBF_PATH)};
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(QWDBF_PATH, argv.data());
    _exit(121);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(delay);
  int status = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    if (waitpid(pid, &status, WNOHANG) == pid) return false;
    const struct timespec step = {0, 100 * 1000};
    nanosleep(&step, nullptr);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return WIFSIGNALED(status);
}

// How each reader sees a table: the engine's dump (which first finishes or
// undoes a replacement the kill left), then dbfread's and XBase's records.
struct Seen {
  std::vector<std::string> ours, live, deleted, xbase;
  std::string trouble;
};

Seen Read(const std::string &path) {
  Seen s;
  Run dump = Shell(std::string(QWDBF_PATH) + " dump " + path + " --deleted");
  if (dump.status != 0) s.trouble += "dump failed; ";
  s.ours = Lines(dump.out);
  Run count = Shell(std::string(QWDBF_PATH) + " count " + path + " --deleted");
  if (count.out != std::to_string(s.ours.size()) + "\n") s.trouble += "count " + count.out + " disagrees; ";
  Run dbfread = Shell("/usr/bin/python3 " + kDir + "/dbfread_read.py " + path);
  if (dbfread.status != 0) s.trouble += "dbfread failed; ";
  for (const std::string &line : Lines(dbfread.out)) (line[0] == 'D' ? s.deleted : s.live).push_back(line);
  Run xbase = Shell("/usr/bin/perl " + kDir + "/xbase_read.pl " + path);
  if (xbase.status != 0) s.trouble += "XBase failed; ";
  s.xbase = Lines(xbase.out);
  return s;
}

bool IsPrefix(const std::vector<std::string> &a, const std::vector<std::string> &b) {
  return a.size() <= b.size() && std::equal(a.begin(), a.end(), b.begin());
}

std::vector<std::string> FilesIn(const std::string &dir) {
  std::vector<std::string> names;
  for (const auto &e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Joke lines numbered from first, with memos of lengths that vary (some
// empty, some of several blocks); every fifth one deleted when asked.
std::string JokeLines(int first, int count, bool someDeleted) {
  std::string lines;
  for (int n = first; n < first + count; ++n) {
    const size_t text = (n * 7919) % 1400, memo = n % 3 ? 0 : (n * 31) % 600;
    lines += "{\"NUMB\": " + std::to_string(n) + ", \"TYPE\": " + std::to_string(n % 9) +
             ", \"TITL\": \"Joke " + std::to_string(n) + "\", \"TEXT\": \"" +
             std::string(text, char('a' + n % 26)) + "\", \"MEMO\": \"" +
             std::string(memo, char('A' + n % 26)) + "\"" +
             (someDeleted && n % 5 == 0 ? ", \"_deleted\": true" : "") + "}\n";
  }
  return lines;
}

class KilledProcess : public ::testing::Test {
 protected:
  void SetUp() override { dir = ScratchDir(); }
  std::string Path(const std::string &name) const { return dir + "/" + name; }
  void Write(const std::string &path, const std::string &text) {
    WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
  }
  // The starting table in folder "start": 60 jokes, some deleted.
  void MakeStart() {
    fs::create_directories(Path("start"));
    Write(Path("start.jsonl"), JokeLines(1, 60, true));
    ASSERT_EQ(Shell(std::string(QWDBF_PATH) + " create " + Path("start/t.dbf")).status, 0);
    ASSERT_EQ(
        Shell(std::string(QWDBF_PATH) + " load " + Path("start/t.dbf") + " <" + Path("start.jsonl")).status,
        0);
  }
  void CopyStart(const std::string &to) {
    fs::remove_all(to);
    fs::copy(Path("start"), to);
  }
  // Microseconds the command takes when left to finish.
  long TimeOf(const std::vector<std::string> &args, const std::string &input) {
    CopyStart(Path("timed"));
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(RunKilledAfter(args, input, 10 * 1000 * 1000));
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count());
  }
  std::string dir;
};

TEST_F(KilledProcess, ALoadKilledAnywhereLeavesWholeJokesInEveryReader) {
  MakeStart();
  const std::string input = Path("more.jsonl");
  Write(input, JokeLines(61, 3000, false));
  const Seen before = Read(Path("start/t.dbf"));
  ASSERT_EQ(before.trouble, "");
  ASSERT_EQ(before.ours.size(), 60u);
  const std::string done = Path("done/t.dbf");
  CopyStart(Path("done"));
  ASSERT_EQ(Shell(std::string(QWDBF_PATH) + " load " + done + " <" + input).status, 0);
  const Seen after = Read(done);
  ASSERT_EQ(after.ours.size(), 3060u);
  const long full = TimeOf({"load", Path("timed/t.dbf")}, input);
  std::mt19937 random(8);
  int killed = 0, between = 0;
  for (int i = 0; i < 100; ++i) {
    const std::string work = Path("work");
    CopyStart(work);
    const long delay = std::uniform_int_distribution<long>(0, full * 5 / 4)(random);
    killed += RunKilledAfter({"load", work + "/t.dbf"}, input, delay);
    const Seen seen = Read(work + "/t.dbf");
    const std::string at = "killed after " + std::to_string(delay) + " us";
    EXPECT_EQ(seen.trouble, "") << at;
    // The engine and XBase, which go by the header's count: the old jokes,
    // then new ones in order, each whole with its own memos.
    EXPECT_TRUE(IsPrefix(before.ours, seen.ours) && IsPrefix(seen.ours, after.ours)) << at;
    EXPECT_TRUE(seen.xbase.size() == seen.ours.size() + 1 && IsPrefix(seen.xbase, after.xbase)) << at;
    // dbfread reads up to the end-of-file byte: the same, or, killed between
    // the records and the header's count, the records just written as well.
    EXPECT_EQ(seen.deleted, before.deleted) << at;
    EXPECT_TRUE(IsPrefix(seen.live, after.live)) << at;
    const size_t ourLive = seen.ours.size() - before.deleted.size();
    EXPECT_GE(seen.live.size(), ourLive) << at;
    between += seen.live.size() > ourLive;
    EXPECT_EQ(FilesIn(work), (std::vector<std::string>{"t.dbf", "t.dbt"})) << at;
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_GT(killed, 20) << "too few loads were killed before they ended";
  std::printf("%d of 100 loads killed, %d between the records and their count\n", killed, between);
}

TEST_F(KilledProcess, APackKilledAnywhereLeavesTheOldOrTheNewTableInEveryReader) {
  MakeStart();
  const Seen before = Read(Path("start/t.dbf"));
  ASSERT_EQ(before.trouble, "");
  CopyStart(Path("done"));
  ASSERT_EQ(Shell(std::string(QWDBF_PATH) + " pack " + Path("done/t.dbf")).status, 0);
  const Seen after = Read(Path("done/t.dbf"));
  ASSERT_EQ(after.ours.size(), 48u);
  const long full = TimeOf({"pack", Path("timed/t.dbf")}, "/dev/null");
  std::mt19937 random(9);
  int killed = 0;
  for (int i = 0; i < 100; ++i) {
    const std::string work = Path("work");
    CopyStart(work);
    const long delay = std::uniform_int_distribution<long>(0, full * 5 / 4)(random);
    killed += RunKilledAfter({"pack", work + "/t.dbf"}, "/dev/null", delay);
    const Seen seen = Read(work + "/t.dbf");
    const std::string at = "killed after " + std::to_string(delay) + " us";
    EXPECT_EQ(seen.trouble, "") << at;
    const bool old = seen.ours == before.ours;
    EXPECT_TRUE(old || seen.ours == after.ours) << at;
    const Seen &want = old ? before : after;
    EXPECT_EQ(seen.live, want.live) << at;
    EXPECT_EQ(seen.deleted, want.deleted) << at;
    EXPECT_EQ(seen.xbase, want.xbase) << at;
    EXPECT_EQ(FilesIn(work), (std::vector<std::string>{"t.dbf", "t.dbt"})) << at;
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_GT(killed, 20) << "too few packs were killed before they ended";
}

}  // namespace
