// A replacement installed for the lifetime of an object: the prompts'
// responder, the working copy's file operations, the rows' query moves.
// Tests install theirs this way, so one that fails half-way cannot leave it
// installed for the tests after it.  Portable.
#pragma once

// Install(r) installs r (null: the program's own) and returns the previous
// replacement.
template <typename T, T *(*Install)(T *)>
struct ScopedInstall {
  explicit ScopedInstall(T *replacement) : previous(Install(replacement)) {}
  ~ScopedInstall() { Install(previous); }
  ScopedInstall(const ScopedInstall &) = delete;
  ScopedInstall &operator=(const ScopedInstall &) = delete;
  T *previous;
};
