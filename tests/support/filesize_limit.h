// Native tests: a full disk, as a limit on how far a child's files may grow.
#pragma once

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs body in a child process whose files may not grow past limit bytes, as
// on a full disk; returns the child's exit status (0 when every check in it
// held, 100 when it did not end by itself).
inline int WithFileSizeLimit(rlim_t limit, const std::function<int()> &body) {
  pid_t pid = fork();
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit rl = {limit, limit};
    setrlimit(RLIMIT_FSIZE, &rl);
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}
