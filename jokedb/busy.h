// Operations that may keep the program busy for a while (a search, a sort,
// an open, a save, a pack): they show the wait cursor and a word in the
// status bar's count pane ("Searching…"), with the share done where the
// work reports one, and a search may be stopped with Esc.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

class BusyScope {
 public:
  enum Show {
    kWhenSlow,  // shown once the work has run for kBusyDelayMs (it reports its progress)
    kAtOnce,    // shown from the start (work that reports nothing while it runs)
  };
  // word: what the pane says ("Searching…").  stoppable: Esc stops the work
  // (Step and the engine's progress reports then ask it to stop).
  BusyScope(const char *word, Show show, bool stoppable = false);
  ~BusyScope();
  BusyScope(const BusyScope &) = delete;
  BusyScope &operator=(const BusyScope &) = delete;

  // The work has done `done` of `total`; false when it is to stop.  Also
  // called for the scope by the engine's progress reports while it lives.
  bool Step(uint64_t done, uint64_t total);
  // Esc was pressed (stoppable scopes only).
  bool Stopped() const { return stopped_; }
  // Whether the wait cursor and the word are on show.
  bool Shown() const { return shown_; }

 private:
  static int EngineReport(void *user, uint32_t done, uint32_t total);
  void ShowNow(int percent);

  std::string word_;
  bool stoppable_;
  bool stopped_ = false;
  bool shown_ = false;
  int percent_ = -1;
  DWORD start_;
  HCURSOR previousCursor_ = nullptr;
  BusyScope *outer_;
};

// How long work that reports its progress runs before it shows itself.
constexpr DWORD kBusyDelayMs = 500;

// The innermost busy scope, or null.
BusyScope *CurrentBusy();
