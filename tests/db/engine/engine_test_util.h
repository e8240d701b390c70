// Helpers for the engine tests: a scratch folder per test and whole-file
// byte access.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "db/engine.h"
#include "db/joke_layout.h"

// One scratch root per test process, so test programs of two build trees
// (or two runs) at the same time never share a folder; removed when the
// process ends.
inline std::filesystem::path ScratchRoot() {
  struct Root {
    static long Pid() {
#ifdef _WIN32
      return _getpid();
#else
      return getpid();
#endif
    }
    long owner = Pid();
    std::filesystem::path path;
    Root() : path(std::filesystem::temp_directory_path() / ("qwengine-tests-" + std::to_string(owner))) {}
    ~Root() {
      // A forked child that exits must not take its parent's folder along.
      if (Pid() != owner) return;
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  };
  static Root root;
  return root.path;
}

inline std::string ScratchDir() {
  const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "_" + info->name();
  for (char &c : name)
    if (c == '/') c = '_';
  std::filesystem::path dir = ScratchRoot() / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}

inline std::vector<uint8_t> ReadBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string &path, const std::vector<uint8_t> &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Cuts the file at path to size behind the engine's back, as another
// program would while the engine has it mapped.  Windows refuses to cut a
// mapped file; under Wine a Unix program can, so there the Unix side is
// asked for it (Wine's unix name of the file, the truncate system call).
inline bool CutFile(const std::string &path, uint64_t size) {
#ifdef _WIN32
  using UnixName = char *(__cdecl *)(const wchar_t *);
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  auto unixName = kernel ? reinterpret_cast<UnixName>(
                               reinterpret_cast<void *>(GetProcAddress(kernel, "wine_get_unix_file_name")))
                         : nullptr;
  if (!unixName) return false;
  const std::wstring wide(path.begin(), path.end());
  char *name = unixName(wide.c_str());
  if (!name) return false;
  long rc = -1;
  // truncate(2) of i386 Linux.
  asm volatile("int $0x80" : "=a"(rc) : "a"(92L), "b"(name), "c"(static_cast<long>(size)) : "memory");
  HeapFree(GetProcessHeap(), 0, name);
  return rc == 0;
#else
  std::error_code ec;
  std::filesystem::resize_file(path, size, ec);
  return !ec;
#endif
}

inline uint32_t LE32(const std::vector<uint8_t> &b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

inline std::string Trimmed(const char *s) {
  std::string t(s);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

// Appends one joke through the engine's append sequence.
inline int AddJoke(TableHandle *t, int32_t numb, int type, const std::string &titl, const std::string &text,
                   const std::string &memo) {
  JokeFields f;
  if (!BindJokeFields(t, &f)) return -1;
  if (TableAppendStart(t, 0) != 0) return -1;
  TableBlank(t);
  TableRecall(t);
  FieldAssignLong(f.numb, numb);
  FieldAssignInt(f.type, type);
  FieldAssignInt(f.subj, 0);
  FieldAssignString(f.titl, titl.c_str());
  if (MemoAssign(f.text, text.c_str()) != 0) return -1;
  if (MemoAssign(f.memo, memo.c_str()) != 0) return -1;
  return TableAppend(t);
}

// A 700-byte memo text: two blocks and a bit.
inline const std::string kLetters700 = [] {
  std::string s;
  for (int i = 0; i < 700; ++i) s += char('A' + i % 26);
  return s;
}();

// The four records of the reference tables: memos of 10, 700, 5 and 504
// bytes, the last one exactly filling its block.
inline void AddSample(TableHandle *t) {
  ASSERT_EQ(AddJoke(t, 1, 2, "Short one", "Hello memo", ""), 0);
  ASSERT_EQ(AddJoke(t, 2, 3, "Long one", kLetters700, "notes"), 0);
  ASSERT_EQ(AddJoke(t, 3, 1, "Exact fit", std::string(504, 'x'), ""), 0);
  ASSERT_EQ(AddJoke(t, 4, 1, "No memo", "", ""), 0);
}

// A fresh engine context started and shut down with the fixture.
class EngineFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = ScratchDir();
    ASSERT_EQ(EngineStart(&ctx), 0);
    ASSERT_EQ(EngineStartFinish(&ctx), 0);
  }
  void TearDown() override {
    EngineShutdown(&ctx);
    EngineCleanup();
  }
  std::string Path(const std::string &name) const { return dir + "/" + name; }
  EngineContext ctx;
  std::string dir;
};
