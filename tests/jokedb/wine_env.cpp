/*
 * Gives each test a fresh folder and a running engine, then takes both away again. SetUp redirects
 * the process's environment, current folder and global database state into that folder, so tests
 * share one process but start from the same state. The database helpers write records through the
 * engine's own table calls, either to a separate file or to the open working table. The remaining
 * helpers run the test program as a child process and inspect files on disk.
 */
#include "tests/jokedb/wine_env.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "common/paths.h"
#include "db/joke_layout.h"

std::vector<std::string> JokeDbTest::fatal;

namespace {

// Works depth first, because RemoveDirectoryA only removes an empty folder. Failures are ignored,
// so a folder that doesn't exist is fine.
void RemoveTree(const std::string &dir) {
  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &data);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::string name = data.cFileName;
      if (name == "." || name == "..") continue;
      std::string path = dir + "\\" + name;
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path);
      } else {
        // DeleteFileA refuses read-only files, so the attribute is cleared first.
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path.c_str());
      }
    } while (FindNextFileA(h, &data));
    FindClose(h);
  }
  RemoveDirectoryA(dir.c_str());
}

// A free function has no fixture object to reach, which is why the list is static and public.
void RecordFatal(const char *message) {
  JokeDbTest::fatal.push_back(message);
}

}  // namespace

// Updates both the Win32 environment, which child processes inherit, and the C runtime's own copy,
// which getenv reads. For null, the "NAME=" form makes _putenv remove the variable.
void JokeDbTest::SetEnv(const char *name, const char *value) {
  SetEnvironmentVariableA(name, value);
  std::string entry = std::string(name) + "=" + (value ? value : "");
  _putenv(entry.c_str());
}

void JokeDbTest::SetUp() {
  // Answer every prompt from the first moment: a real box would hang the run.
  responder = std::make_unique<ScopedPromptResponder>(&prompts);
  fatal.clear();
  fatalHook = std::make_unique<ScopedFatalCheckHook>(RecordFatal);
  // The folder the process started with; TEMP itself is changed by the tests.
  static char base[MAX_PATH] = "";
  // Asked for only once per process: a later call would return the previous test's temp folder,
  // since SetUp points TEMP there. The result ends in a backslash, so the format below adds none.
  if (!base[0]) GetTempPathA(sizeof base, base);
  char dir[MAX_PATH];
  GetCurrentDirectoryA(sizeof dir, dir);
  cwd = dir;
  static int serial = 0;
  // Process id and counter keep folders apart: the second test of process 320 gets qwjokedb-320-2.
  std::snprintf(dir, sizeof dir, "%sqwjokedb-%lu-%d", base, GetCurrentProcessId(), ++serial);
  root = dir;
  RemoveTree(root);
  ASSERT_TRUE(CreateDirectoryA(root.c_str(), nullptr)) << root;
  temp = Path("temp");
  ASSERT_TRUE(CreateDirectoryA(temp.c_str(), nullptr));
  SetEnv("TEMP", temp.c_str());
  SetEnv("TMP", temp.c_str());
  SetEnv("QWDESK_INI", Path("qwdesk.ini").c_str());
  SetCurrentDirectoryA(root.c_str());
  statusPanes = &panes;
  hMainWnd = nullptr;
  ASSERT_EQ(EngineStart(&CodeBase), 0);
  ASSERT_EQ(EngineStartFinish(&CodeBase), 0);
  WorkingTable = nullptr;
  relation = nullptr;
  workingName[0] = databaseName[0] = '\0';
  savedFlag = 1;
  SortCmd = 109;
  ClearSearchRows();
  ClearSearchTypes();
}

void JokeDbTest::TearDown() {
  CloseDatabase();
  EngineShutdown(&CodeBase);
  EngineCleanup();
  // The panes belong to this fixture object, so the global pointer must not outlive it.
  statusPanes = nullptr;
  responder.reset();
  // Checked after the engine has shut down, so failures during closing count too. front() is
  // evaluated only when the list is not empty.
  EXPECT_TRUE(fatal.empty()) << fatal.front();
  fatalHook.reset();
  // Windows won't remove a folder that is the process's current one, so this comes before
  // RemoveTree.
  SetCurrentDirectoryA(cwd.c_str());
  RemoveTree(root);
}

void JokeDbTest::MakeDatabase(const std::string &path, int count) {
  std::vector<Joke> jokes;
  for (int i = 1; i <= count; ++i)
    jokes.push_back({i, i % 3, "Joke " + std::to_string(i), "Text of joke " + std::to_string(i)});
  MakeDatabase(path, jokes);
}

void JokeDbTest::MakeDatabase(const std::string &path, const std::vector<Joke> &jokes) {
  TableHandle *t = CreateJokeTable(&CodeBase, path.c_str());
  ASSERT_NE(t, nullptr) << path;
  JokeFields f;
  ASSERT_EQ(BindJokeFields(t, &f), 1);
  for (const Joke &j : jokes) {
    ASSERT_EQ(TableAppendStart(t, 0), 0);
    TableBlank(t);
    FieldAssignLong(f.numb, j.numb);
    FieldAssignInt(f.type, j.type);
    FieldAssignInt(f.subj, 0);
    FieldAssignString(f.titl, j.titl.c_str());
    ASSERT_EQ(MemoAssign(f.text, j.text.c_str()), 0);
    ASSERT_EQ(MemoAssign(f.memo, ""), 0);
    ASSERT_EQ(TableAppend(t), 0);
  }
  ASSERT_EQ(TableClose(t), 0);
}

void JokeDbTest::AddJoke(int32_t numb, int type, const char *titl, const char *text) {
  ASSERT_NE(WorkingTable, nullptr);
  DiscardQuery();
  ASSERT_EQ(TableAppendStart(WorkingTable, 0), 0);
  TableBlank(WorkingTable);
  FieldAssignLong(Jokes.numb, numb);
  FieldAssignInt(Jokes.type, type);
  FieldAssignInt(Jokes.subj, 0);
  FieldAssignString(Jokes.titl, titl);
  ASSERT_EQ(MemoAssign(Jokes.text, text), 0);
  ASSERT_EQ(MemoAssign(Jokes.memo, ""), 0);
  ASSERT_EQ(TableAppend(WorkingTable), 0);
  SetSaved(0);
}

DWORD JokeDbTest::RunSelf(const std::string &filter, const std::string &output) {
  char exe[MAX_PATH];
  GetModuleFileNameA(nullptr, exe, sizeof exe);
  std::string cmd = std::string("\"") + exe + "\" --gtest_filter=" + filter;
  // The child can write to the file only because the handle is inheritable and CreateProcessA is
  // told to inherit handles.
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  HANDLE out = CreateFileA(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
  STARTUPINFOA si = {sizeof si};
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = si.hStdError = out;
  PROCESS_INFORMATION pi;
  // Stays the result when the child cannot be started.
  DWORD code = 0xFFFFFFFF;
  if (CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
    WaitForSingleObject(pi.hProcess, 60000);
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
  return code;
}

std::string JokeDbTest::ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool JokeDbTest::Exists(const std::string &path) {
  return paths::FileExists(path.c_str());
}

void JokeDbTest::WriteFile(const std::string &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// Returns bare names in the order the system lists them, without subfolders; a missing folder
// gives an empty list.
std::vector<std::string> JokeDbTest::FilesIn(const std::string &dir) const {
  std::vector<std::string> names;
  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(data.cFileName);
  } while (FindNextFileA(h, &data));
  FindClose(h);
  return names;
}
