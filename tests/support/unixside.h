// The Unix side of a Wine test: the Unix name of a Windows path, and Unix
// shell commands run from the test (to plant links, FIFOs and devices that
// Windows cannot make).
#pragma once

#include <string>

// The Unix name of a Windows path (Wine's own export); empty where there is
// none, that is when not running under Wine.
std::string UnixPath(const std::string &path);

// Runs a Unix shell command through Z:\bin\sh and waits until it has run.
// Wine starts a Unix program like any other, but its process cannot be
// waited for, so the command ends by making a flag file in `folder` (a
// Windows path) that is looked for.  False when it could not be started or
// did not end within 20 seconds.
bool RunUnix(const std::string &folder, const std::string &command);

// Ends the test program with a message when it is still alive `seconds`
// after this object was made, and this object not yet gone: a step that
// waits for ever on a FIFO fails its test instead of stopping the suite
// until its time-out.
class HangWatch {
 public:
  HangWatch(const std::string &what, unsigned seconds);
  ~HangWatch();
  HangWatch(const HangWatch &) = delete;
  HangWatch &operator=(const HangWatch &) = delete;

 private:
  void *done_;  // an event, set when the step has ended
  void *thread_;
  std::string what_;
  unsigned seconds_;
  static unsigned long __stdcall Watch(void *self);
};
