#pragma once
// One started child process and everything we hold of it: its pid, a pidfd to
// wait on, and the read end of the pipe behind its standard error. Owned by
// one object at a time; the destructor releases all three.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "base/UniqueFd.h"
#include "runner/TailBuffer.h"

namespace runner {

class ChildProcess {
public:
  // How much of the child's standard error is kept: its last bytes.
  static constexpr std::size_t kErrorTailBytes = 4096;

  // Starts the program at `path` with `argv` (argv[0] first) in our current
  // working directory with our environment. Its standard input and output are
  // /dev/null, its standard error a pipe to us, and it inherits no other
  // descriptor; its signal mask is empty and every signal has its default
  // action. It leads a process group of its own, and gets SIGTERM from the
  // system when this program ends, however it ends. Its umask is 077, so the
  // files it creates are its owner's alone. Returns nothing, with `error` set to the errno value, when the
  // program cannot be started (missing, not executable, no right to run it,
  // out of resources): exec failures are reported here too.
  //
  // `inheritedFd`, when 3 or above, is one descriptor of ours that this child
  // alone inherits, under the same number (a secret's pipe, SecretPipe.h):
  // it may be close-on-exec here, so that no other child ever gets it.
  static std::optional<ChildProcess> Start(const std::string& path,
                                           const std::vector<std::string>& argv, int& error,
                                           int inheritedFd = -1);

  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // Closes our descriptors. A child that has not been reaped yet is waited for
  // (blocking) and reaped: it is not signalled here and never left a zombie.
  ~ChildProcess();

  // Waits at most `slice` for the child's end, reading its standard error as
  // it comes so that it never blocks on a full pipe. Returns as soon as the
  // child has ended and been reaped (true), or when the slice is over (false).
  // Takes no processor time while it waits.
  bool WaitForEnd(std::chrono::milliseconds slice);

  // Sends `signal` to the child's process group (the child and whatever it
  // started), unless the child has been reaped already.
  void StopGroup(int signal);

  bool Ended() const { return reaped_; }
  pid_t Pid() const { return pid_; }
  // Once ended: the exit status, or -1 when a signal ended it or its status
  // could not be learned.
  int ExitStatus() const;
  // Once ended: the signal that ended it, else 0.
  int TermSignal() const;
  // The last kErrorTailBytes bytes it wrote to its standard error so far.
  const std::string& ErrorTail() const { return errorTail_.Text(); }

private:
  ChildProcess(pid_t pid, base::UniqueFd pidfd, base::UniqueFd errorPipe);
  void Release() noexcept;
  bool TryReap();
  void DrainErrorPipe();

  pid_t pid_ = -1;
  base::UniqueFd pidfd_;      // empty where the kernel gives none; the wait then falls back to slices
  base::UniqueFd errorPipe_;  // empty once the child's side is closed
  bool reaped_ = false;
  bool statusKnown_ = false;
  int waitStatus_ = 0;
  TailBuffer errorTail_{kErrorTailBytes};
};

}  // namespace runner
