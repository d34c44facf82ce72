// Waiting for a child's end, one bounded slice at a time.
#include <poll.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "base/Retry.h"
#include "runner/ChildProcess.h"

namespace runner {
namespace {

using Clock = std::chrono::steady_clock;

timespec ToTimespec(Clock::duration d) {
  if (d < Clock::duration::zero()) d = Clock::duration::zero();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(d);
  const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(d - seconds);
  return timespec{static_cast<time_t>(seconds.count()), static_cast<long>(nanoseconds.count())};
}

}  // namespace

bool ChildProcess::WaitForEnd(std::chrono::milliseconds slice) {
  if (reaped_) return true;
  const Clock::time_point deadline = Clock::now() + slice;
  for (;;) {
    pollfd watched[2] = {{pidfd_.Get(), POLLIN, 0}, {errorPipe_.Get(), POLLIN, 0}};
    const timespec timeout = ToTimespec(deadline - Clock::now());
    const int ready = ppoll(watched, 2, &timeout, nullptr);
    if (ready < 0 && errno != EINTR) {
      // The wait itself failed (out of kernel memory): sleep the slice out and
      // test the child directly, so the loop still ends when the child does
      // and the window still gets its passes.
      nanosleep(&timeout, nullptr);
    }
    if (ready > 0 && watched[1].revents != 0) DrainErrorPipe();
    // The child's state decides, not what poll said: a pipe that woke us is
    // no end, and a time-out may race with the child's exit.
    if (TryReap()) {
      DrainErrorPipe();
      return true;
    }
    if (Clock::now() >= deadline) return false;
  }
}

bool ChildProcess::TryReap() {
  int status = 0;
  const pid_t answer = base::RetryOnInterrupt([&] { return waitpid(pid_, &status, WNOHANG); });
  if (answer == 0) return false;
  // ECHILD: someone else reaped it (SIGCHLD set to be ignored does that). It
  // has ended all the same; only its status is lost.
  reaped_ = true;
  statusKnown_ = answer == pid_;
  waitStatus_ = status;
  return true;
}

void ChildProcess::DrainErrorPipe() {
  if (!errorPipe_.Valid()) return;
  char chunk[16384];
  // Bounded, so that a child (or a grandchild that kept the pipe) writing as
  // fast as we read cannot hold us past the slice; the rest waits for the
  // next wake-up.
  for (int round = 0; round < 4; ++round) {
    const ssize_t got =
        base::RetryOnInterrupt([&] { return read(errorPipe_.Get(), chunk, sizeof chunk); });
    if (got > 0) {
      errorTail_.Append(chunk, static_cast<std::size_t>(got));
    } else {
      // End of file: the child and whatever shared its standard error have
      // closed it; stop watching it. EAGAIN: nothing more for now. Any other
      // error: the tail is a courtesy, not worth a failure.
      if (got == 0 || errno != EAGAIN) errorPipe_.Reset();
      return;
    }
  }
}

}  // namespace runner
