// Test support: a private folder per test, joke databases written through
// the engine, and the message pump the in-process tests run between steps.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "db/joke_layout.h"

// A fresh folder under the system's temporary folder (taken once, before any
// test points TEMP at a folder of its own), removed with everything in it at
// the end of the test.
struct ScratchFolder {
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder &) = delete;
  ScratchFolder &operator=(const ScratchFolder &) = delete;
  std::string path;
  std::string File(const std::string &name) const { return path + "\\" + name; }
};

// Points the settings file (QWDESK_INI) and the temporary folder (TEMP, TMP)
// at the folder, so a test's settings and working copies are its own.
void UseForSettingsAndTemp(const ScratchFolder &folder);

// Writes a joke table pair at `path` (.dbf with its .dbt).  True when written.
bool WriteJokeDatabase(const std::string &path, const std::vector<JokeRecord> &jokes);

// Dispatches every message waiting for this thread (a quit message is
// dropped).
void Pump();

bool PathExists(const std::string &path);
std::string ReadFileBytes(const std::string &path);
