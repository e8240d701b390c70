// A copy of a table pair made by a thread of its own: the program shows a
// large database at once, read from the user's files, while its working
// copy is made beside.  Portable (no windows.h), so it is tested natively.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "db/dbf_io.h"

class PairCopy {
 public:
  PairCopy() = default;
  // Stops a copy under way and removes what it wrote.
  ~PairCopy();
  PairCopy(const PairCopy &) = delete;
  PairCopy &operator=(const PairCopy &) = delete;

  // Creates both targets now, so that their names are taken before this
  // returns, and starts copying: the memo file first, then the table, a
  // megabyte at a time.  `finished` (optional) is called on the copying
  // thread once the copy is done, whether it succeeded or not.  A whole copy
  // is then pushed to the disk by the same thread (see WaitFlushed), so that
  // a Save that moves it in place later has little left to push.  False when a
  // target cannot be created (Why says why; nothing is left behind).
  bool Start(const std::string &fromDbf, const std::string &fromDbt, const std::string &toDbf,
             const std::string &toDbt, std::function<void()> finished = nullptr);
  // Started and not yet waited for or cancelled.
  bool Active() const { return active_; }
  // The copying thread has ended (Wait then returns at once).
  bool Finished() const { return finished_.load(); }
  // Waits for the end of the copy.  True when both files were copied whole
  // (they are the caller's from then on, still held open by this object
  // until Release); otherwise the targets are removed and Why says what
  // went wrong.
  bool Wait();
  // Closes the targets once the caller holds them open itself.
  void Release();
  // Waits for the push of a whole copy to the disk to end (at once when
  // there is none under way).  True when it was pushed whole.  Nothing of
  // this object holds the files open afterwards.
  bool WaitFlushed();
  // The thread is still at work (copying, or pushing a copy to the disk).
  bool Flushing() const { return flushing_.load(); }
  // Stops the copy, waits for the thread and removes the targets (unless a
  // whole copy was handed over by Wait).
  void Cancel();
  // Bytes copied so far and the bytes of both files.
  uint64_t Copied() const { return copied_.load(); }
  uint64_t Total() const { return total_.load(); }
  // Why the copy failed, in words ("the disk is full"); empty otherwise.
  std::string Why() const;

 private:
  void Run();
  bool CopyOne(RawFile *from, RawFile *to, const std::string &toName);
  void Fail(const std::string &why);
  void RemoveTargets();

  std::string toDbf_, toDbt_;
  RawFile sourceDbf_, sourceDbt_, targetDbf_, targetDbt_;
  std::function<void()> finished_callback_;
  std::thread thread_;
  bool active_ = false;
  std::atomic<bool> finished_{false};
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> copied_{0}, total_{0};
  mutable std::mutex mutex_;  // guards why_ and ok_
  std::string why_;
  bool ok_ = false;
  std::atomic<bool> flushed_{false};
  std::atomic<bool> flushing_{false};
};
