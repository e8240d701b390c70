#include "jokedb/busy.h"

#include <cstdio>

#include "jokedb/dbstate.h"

namespace {

BusyScope *current = nullptr;

}  // namespace

BusyScope *CurrentBusy() {
  return current;
}

BusyScope::BusyScope(const char *word, Show show, bool stoppable)
    : word_(word), stoppable_(stoppable), start_(GetTickCount()), outer_(current) {
  current = this;
  EngineSetProgress(&CodeBase, &BusyScope::EngineReport, this);
  if (show == kAtOnce) ShowNow(-1);
}

BusyScope::~BusyScope() {
  current = outer_;
  if (outer_)
    EngineSetProgress(&CodeBase, &BusyScope::EngineReport, outer_);
  else
    EngineSetProgress(&CodeBase, nullptr, nullptr);
  if (shown_) {
    SetCursor(previousCursor_);
    // The pane gets back what it said before; the operation's caller writes
    // the new count where there is one.
    if (statusPanes) statusPanes->SetPaneText(2, StatusPaneText(2));
  }
}

int BusyScope::EngineReport(void *user, uint32_t done, uint32_t total) {
  return static_cast<BusyScope *>(user)->Step(done, total) ? 0 : 1;
}

void BusyScope::ShowNow(int percent) {
  if (!shown_) previousCursor_ = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  shown_ = true;
  percent_ = percent;
  if (!statusPanes) return;
  char text[96];
  if (percent >= 0)
    std::snprintf(text, sizeof text, "%s %d%%", word_.c_str(), percent);
  else
    std::snprintf(text, sizeof text, "%s", word_.c_str());
  statusPanes->SetPaneText(2, text);
}

bool BusyScope::Step(uint64_t done, uint64_t total) {
  if (stoppable_ && !stopped_) {
    // Esc typed while the work runs waits in the queue; other keys typed
    // meanwhile are dropped with it rather than acted on afterwards.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE))
      if (msg.wParam == VK_ESCAPE) stopped_ = true;
  }
  if (stopped_) return false;
  const int percent = total ? static_cast<int>(done * 100 / total) : -1;
  if (shown_) {
    if (percent != percent_) ShowNow(percent);
  } else if (GetTickCount() - start_ >= kBusyDelayMs) {
    ShowNow(percent);
  }
  return true;
}
