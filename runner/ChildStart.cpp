// Starting a child and owning it until it is reaped.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "base/Retry.h"
#include "base/UniqueFd.h"
#include "runner/ChildProcess.h"

extern char** environ;

namespace runner {
namespace {

// With our own 0, 1 or 2 closed, a new pipe could land there and be clobbered
// by the child's /dev/null redirections before it is moved to 2.
int AboveStandardDescriptors(int fd) {
  if (fd < 0 || fd > 2) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  close(fd);
  return moved;
}

class SpawnSettings {
public:
  SpawnSettings() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attributes_);
  }
  SpawnSettings(const SpawnSettings&) = delete;
  SpawnSettings& operator=(const SpawnSettings&) = delete;
  ~SpawnSettings() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
  }

  int Prepare(int errorPipeWriteEnd) {
    int error = posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0);
    if (error == 0) error = posix_spawn_file_actions_addopen(&actions_, 1, "/dev/null", O_WRONLY, 0);
    if (error == 0) error = posix_spawn_file_actions_adddup2(&actions_, errorPipeWriteEnd, 2);
    // Whatever else we hold open, close-on-exec or not, stays with us.
    if (error == 0) error = posix_spawn_file_actions_addclosefrom_np(&actions_, 3);
    if (error != 0) return error;

    // A tool should not inherit a mask or an ignored signal from whatever
    // state our event loop happens to be in.
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    error = posix_spawnattr_setsigmask(&attributes_, &none);
    if (error == 0) error = posix_spawnattr_setsigdefault(&attributes_, &all);
    if (error == 0) {
      error = posix_spawnattr_setflags(&attributes_,
                                       POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    return error;
  }

  const posix_spawn_file_actions_t* Actions() const { return &actions_; }
  const posix_spawnattr_t* Attributes() const { return &attributes_; }

private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

}  // namespace

std::optional<ChildProcess> ChildProcess::Start(const std::string& path,
                                                const std::vector<std::string>& argv,
                                                int& error) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    error = errno;
    return std::nullopt;
  }
  base::UniqueFd readEnd(AboveStandardDescriptors(ends[0]));
  base::UniqueFd writeEnd(AboveStandardDescriptors(ends[1]));
  if (!readEnd.Valid() || !writeEnd.Valid()) {
    error = errno;
    return std::nullopt;
  }
  // Only our end is non-blocking: the child writes to a plain blocking pipe.
  if (fcntl(readEnd.Get(), F_SETFL, fcntl(readEnd.Get(), F_GETFL) | O_NONBLOCK) != 0) {
    error = errno;
    return std::nullopt;
  }

  SpawnSettings settings;
  error = settings.Prepare(writeEnd.Get());
  if (error != 0) return std::nullopt;

  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  // This glibc's posix_spawn reports a failed exec as its own result, so a
  // program that cannot run never counts as started.
  pid_t pid = -1;
  error = posix_spawn(&pid, path.c_str(), settings.Actions(), settings.Attributes(),
                      args.data(), environ);
  if (error != 0) return std::nullopt;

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
    // event pass: the child is ours to reap, and we do not kill tools.
    int status = 0;
    base::RetryOnInterrupt([&] { return waitpid(pid_, &status, 0); });
    reaped_ = true;
  }
  pidfd_.Reset();
  errorPipe_.Reset();
  pid_ = -1;
}

int ChildProcess::ExitStatus() const {
  return reaped_ && statusKnown_ && WIFEXITED(waitStatus_) ? WEXITSTATUS(waitStatus_) : -1;
}

int ChildProcess::TermSignal() const {
  return reaped_ && statusKnown_ && WIFSIGNALED(waitStatus_) ? WTERMSIG(waitStatus_) : 0;
}

}  // namespace runner
