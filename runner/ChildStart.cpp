// Starting a child and owning it until it is reaped.
#include <fcntl.h>
#include <linux/close_range.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "base/Retry.h"
#include "base/UniqueFd.h"
#include "runner/ChildProcess.h"

extern char** environ;

namespace runner {
namespace {

// With our own 0, 1 or 2 closed, a new descriptor could land there and be
// clobbered by the child's redirections before it is moved into place.
int AboveStandardDescriptors(int fd) {
  if (fd < 0 || fd > 2) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  close(fd);
  return moved;
}

base::UniqueFd OpenDevNull(int flags) {
  return base::UniqueFd(AboveStandardDescriptors(
      base::RetryOnInterrupt([&] { return open("/dev/null", flags | O_CLOEXEC); })));
}

// Everything the child needs between fork and exec, made ready before the
// fork: after it only async-signal-safe calls are allowed (the window's
// threads may hold any lock at that moment).
struct ChildSetup {
  const char* path;
  char* const* argv;
  pid_t parent;
  int nullIn;
  int nullOut;
  int errorPipe;
  int execReport;  // close-on-exec: it closes unwritten when the exec works
  int inherited;   // the one descriptor above 2 the tool keeps, or -1
  int highestFd;   // for systems without close_range
};

[[noreturn]] void BecomeTool(const ChildSetup& setup) {
  // The tool starts with every signal at its default action; the mask set by
  // Start() is lifted only at the end, so none of our handlers runs here.
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  for (int signal = 1; signal < NSIG; ++signal) sigaction(signal, &byDefault, nullptr);

  // Its own process group, so that stopping it stops whatever it started too,
  // and a signal for the window's group is the window's to handle.
  setpgid(0, 0);
  // A tool must not outlive the window that started it, however the window
  // ends (SIGKILL included). The signal comes when the thread that forked
  // ends: that is the window's main thread, which lives as long as it does.
  // A window that died before the request left the child with another
  // parent, and nobody to run the tool for.
  bool ready = prctl(PR_SET_PDEATHSIG, SIGTERM) == 0;
  if (getppid() != setup.parent) _exit(127);
  // What a tool writes holds the user's text, plain or barely covered (the
  // uuencoded text, the revealed one): its files are the owner's alone,
  // whatever the tool asks for. The tools used by hand keep the user's umask.
  umask(077);

  ready = ready && dup2(setup.nullIn, 0) == 0 && dup2(setup.nullOut, 1) == 1 && dup2(setup.errorPipe, 2) == 2;
  // Whatever else we hold open, close-on-exec or not, stays with us.
  if (ready && syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
    for (int fd = 3; fd <= setup.highestFd; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  if (ready && setup.inherited > 2) ready = fcntl(setup.inherited, F_SETFD, 0) == 0;
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (ready) execve(setup.path, setup.argv, environ);
  const int error = errno != 0 ? errno : EINVAL;
  while (write(setup.execReport, &error, sizeof error) < 0 && errno == EINTR) {
  }
  _exit(127);
}

int HighestDescriptor() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 65535;
  return static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 1U << 20)) - 1;
}

// What the child wrote before its exec failed: the errno value; 0 when the
// exec worked (the report pipe closed unwritten).
int ExecError(int reportEnd) {
  int error = 0;
  std::size_t got = 0;
  while (got < sizeof error) {
    const ssize_t n = base::RetryOnInterrupt(
        [&] { return read(reportEnd, reinterpret_cast<char*>(&error) + got, sizeof error - got); });
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got == sizeof error ? error : 0;
}

}  // namespace

std::optional<ChildProcess> ChildProcess::Start(const std::string& path,
                                                const std::vector<std::string>& argv,
                                                int& error, int inheritedFd) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    error = errno;
    return std::nullopt;
  }
  base::UniqueFd readEnd(AboveStandardDescriptors(ends[0]));
  base::UniqueFd writeEnd(AboveStandardDescriptors(ends[1]));
  if (pipe2(ends, O_CLOEXEC) != 0) {
    error = errno;
    return std::nullopt;
  }
  base::UniqueFd reportRead(AboveStandardDescriptors(ends[0]));
  base::UniqueFd reportWrite(AboveStandardDescriptors(ends[1]));
  const base::UniqueFd nullIn = OpenDevNull(O_RDONLY);
  const base::UniqueFd nullOut = OpenDevNull(O_WRONLY);
  if (!readEnd.Valid() || !writeEnd.Valid() || !reportRead.Valid() || !reportWrite.Valid() ||
      !nullIn.Valid() || !nullOut.Valid()) {
    error = errno;
    return std::nullopt;
  }
  // Only our end is non-blocking: the child writes to a plain blocking pipe.
  if (fcntl(readEnd.Get(), F_SETFL, fcntl(readEnd.Get(), F_GETFL) | O_NONBLOCK) != 0) {
    error = errno;
    return std::nullopt;
  }

  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const ChildSetup setup{path.c_str(), args.data(), getpid(), nullIn.Get(), nullOut.Get(),
                         writeEnd.Get(), reportWrite.Get(), inheritedFd, HighestDescriptor()};

  // No signal of ours may be handled in the child before it has reset its
  // handlers: a handler there would act for the window.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  const pid_t pid = fork();
  if (pid == 0) BecomeTool(setup);
  const int forkError = errno;
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (pid < 0) {
    error = forkError;
    return std::nullopt;
  }
  // Set from both sides, so the group exists whichever runs first (after the
  // exec the child refuses it, harmlessly).
  setpgid(pid, pid);
  reportWrite.Reset();
  error = ExecError(reportRead.Get());
  if (error != 0) {
    // A program that cannot run never counts as started.
    int status = 0;
    base::RetryOnInterrupt([&] { return waitpid(pid, &status, 0); });
    return std::nullopt;
  }

  // Without a pidfd (an old kernel, or no descriptor left) the wait still
  // works, by testing the child's state at the end of every slice.
  // Called directly: this glibc's <sys/pidfd.h> lacks C linkage for C++.
  base::UniqueFd pidfd(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
  return ChildProcess(pid, std::move(pidfd), std::move(readEnd));
}

ChildProcess::ChildProcess(pid_t pid, base::UniqueFd pidfd, base::UniqueFd errorPipe)
    : pid_(pid), pidfd_(std::move(pidfd)), errorPipe_(std::move(errorPipe)) {}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      pidfd_(std::move(other.pidfd_)),
      errorPipe_(std::move(other.errorPipe_)),
      reaped_(other.reaped_),
      statusKnown_(other.statusKnown_),
      waitStatus_(other.waitStatus_),
      errorTail_(std::move(other.errorTail_)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    Release();
    pid_ = std::exchange(other.pid_, -1);
    pidfd_ = std::move(other.pidfd_);
    errorPipe_ = std::move(other.errorPipe_);
    reaped_ = other.reaped_;
    statusKnown_ = other.statusKnown_;
    waitStatus_ = other.waitStatus_;
    errorTail_ = std::move(other.errorTail_);
  }
  return *this;
}

ChildProcess::~ChildProcess() { Release(); }

void ChildProcess::Release() noexcept {
  if (pid_ > 0 && !reaped_) {
    // Reached only when the wait was cut short, by an exception from the
    // event pass: the child is ours to reap. It is not signalled here: only
    // StopGroup() stops a tool.
    int status = 0;
    base::RetryOnInterrupt([&] { return waitpid(pid_, &status, 0); });
    reaped_ = true;
  }
  pidfd_.Reset();
  errorPipe_.Reset();
  pid_ = -1;
}

void ChildProcess::StopGroup(int signal) {
  // Until it is reaped the child holds its pid, so the group is still its own.
  if (pid_ > 0 && !reaped_) kill(-pid_, signal);
}

int ChildProcess::ExitStatus() const {
  return reaped_ && statusKnown_ && WIFEXITED(waitStatus_) ? WEXITSTATUS(waitStatus_) : -1;
}

int ChildProcess::TermSignal() const {
  return reaped_ && statusKnown_ && WIFSIGNALED(waitStatus_) ? WTERMSIG(waitStatus_) : 0;
}

}  // namespace runner
