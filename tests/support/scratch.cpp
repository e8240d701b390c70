/*
 * Gives tests files and a message queue of their own. A scratch folder is made on construction and
 * its whole tree is deleted on destruction; settings and temporary files can be pointed into it,
 * and joke tables are written through the real engine rather than from prepared bytes. Failures
 * while removing the folder are ignored.
 */
#include "tests/support/scratch.h"

#include <fstream>
#include <sstream>

#include "common/paths.h"
#include "db/engine.h"

ScratchFolder::ScratchFolder() {
  static int counter = 0;
  static const std::string base = [] {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    return std::string(temp);
  }();
  // The process id keeps test programs running side by side apart, and the counter does the same
  // for folders within one program.
  path = base + "qwtest" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++counter);
  CreateDirectoryA(path.c_str(), nullptr);
}

namespace {

// Removes a folder with everything in it, the folders a test made too.
void RemoveTree(const std::string &path) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((path + "\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = fd.cFileName;
      // These entries are the folder itself and its parent; following them would recurse without
      // end or delete outside the tree.
      if (name == "." || name == "..") continue;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(path + "\\" + name);
      else
        DeleteFileA((path + "\\" + name).c_str());
    } while (FindNextFileA(h, &fd));
    // The search is closed first, as an open search handle can keep the folder from being removed.
    FindClose(h);
  }
  RemoveDirectoryA(path.c_str());
}

}  // namespace

ScratchFolder::~ScratchFolder() {
  RemoveTree(path);
}

void UseForSettingsAndTemp(const ScratchFolder &folder) {
  SetEnvironmentVariableA("QWDESK_INI", folder.File("qwdesk.ini").c_str());
  SetEnvironmentVariableA("TEMP", folder.path.c_str());
  SetEnvironmentVariableA("TMP", folder.path.c_str());
}

bool WriteJokeDatabase(const std::string &path, const std::vector<JokeRecord> &jokes) {
  EngineContext ctx;
  EngineStart(&ctx);
  EngineStartFinish(&ctx);
  TableHandle *t = CreateJokeTable(&ctx, path.c_str());
  if (!t) return false;
  JokeFields f;
  bool ok = BindJokeFields(t, &f) == 1;
  for (const JokeRecord &j : jokes) {
    // After the first failure no further joke is written, but the table is still closed and the
    // engine shut down.
    ok = ok && TableAppendStart(t, 0) == 0;
    if (!ok) break;
    TableBlank(t);
    FieldAssignLong(f.numb, j.numb);
    FieldAssignInt(f.type, j.type);
    FieldAssignInt(f.subj, j.subj);
    FieldAssignString(f.titl, j.titl.c_str());
    MemoAssign(f.text, j.text.c_str());
    MemoAssign(f.memo, j.memo.c_str());
    ok = TableAppend(t) == 0;
  }
  // A failed close makes the result false even when each append succeeded.
  if (TableClose(t) != 0) ok = false;
  EngineShutdown(&ctx);
  return ok;
}

void Pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // Dropped rather than posted again, so one test's closing window cannot end the message loop
    // of a later one.
    if (msg.message == WM_QUIT) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

bool PathExists(const std::string &path) {
  return paths::FileExists(path.c_str());
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadFileBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}
