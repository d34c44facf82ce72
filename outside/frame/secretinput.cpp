#include "secretinput.h"

#include <cerrno>
#include <climits>
#include <cstring>

#if !defined(_WIN32)
#include <csignal>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "base/Retry.h"
#endif

#include "toolio.h"

namespace toolio {

namespace {

volatile char* Wipe(volatile char* bytes, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) bytes[i] = 0;
  return bytes;
}

// Takes bytes of a line as they come, holding a CR back until what follows
// shows whether it ends the line.
class LineTaker {
public:
  LineTaker(const std::string& name, const SecretSink& take) : name_(name), take_(take) {}
  ~LineTaker() { Wipe(&byte_, 1); }
  // False once the line has ended.
  bool Put(char c) {
    if (c == '\n') return false;
    if (heldCr_) Give('\r');
    heldCr_ = c == '\r';
    if (!heldCr_) Give(c);
    return true;
  }

private:
  void Give(char c) {
    if (++size_ > kMostSecretBytes)
      throw Failure("cannot read", name_, "its first line is longer than " + std::to_string(kMostSecretBytes) + " bytes");
    byte_ = c;
    take_(std::string_view(const_cast<const char*>(&byte_), 1));
  }
  const std::string& name_;
  const SecretSink& take_;
  char byte_ = 0;
  bool heldCr_ = false;
  std::size_t size_ = 0;
};

}  // namespace

void ReadSecretLine(int fd, const std::string& name, const SecretSink& take) {
  LineTaker line(name, take);
  char c = 0;
  for (;;) {
    if (ReadSome(fd, &c, 1, name) == 0) break;
    if (!line.Put(c)) break;
  }
  Wipe(&c, 1);
}

#if !defined(_WIN32)

namespace {

// The terminal's mode while a prompt has its echo off, for a signal that
// ends the tool then (Ctrl+C at the prompt): the echo comes back first.
int quietTerminal = -1;
termios loudMode{};

extern "C" void RestoreAndEnd(int signal) {
  ::tcsetattr(quietTerminal, TCSANOW, &loudMode);
  const char newline = '\n';
  [[maybe_unused]] const ssize_t put = ::write(quietTerminal, &newline, 1);
  std::signal(signal, SIG_DFL);
  ::raise(signal);
}

// Has SIGINT, SIGTERM, SIGHUP and SIGQUIT give the echo back while it
// lives; one the tool was started ignoring stays ignored.
class EchoBackOnSignal {
public:
  EchoBackOnSignal(int fd, const termios& mode) {
    quietTerminal = fd;
    loudMode = mode;
    struct sigaction action {};
    action.sa_handler = RestoreAndEnd;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
      ::sigaction(kSignals[i], nullptr, &old_[i]);
      if (old_[i].sa_handler != SIG_IGN) ::sigaction(kSignals[i], &action, nullptr);
    }
  }
  ~EchoBackOnSignal() {
    for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) ::sigaction(kSignals[i], &old_[i], nullptr);
    quietTerminal = -1;
  }
  EchoBackOnSignal(const EchoBackOnSignal&) = delete;
  EchoBackOnSignal& operator=(const EchoBackOnSignal&) = delete;

private:
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  struct sigaction old_[4] {};
};

}  // namespace

base::UniqueFd InheritedDescriptor(std::uint64_t number, const std::string& name) {
  if (number > INT_MAX || ::fcntl(static_cast<int>(number), F_GETFD) < 0)
    throw Failure("cannot read", name, "no such descriptor is open");
  const int fd = static_cast<int>(number);
  // Not handed on to anything this tool might start.
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  return base::UniqueFd(fd);
}

void AskSecret(std::string_view prompt, const SecretSink& take) {
  const char* const kTerminal = "/dev/tty";
  base::UniqueFd tty(base::RetryOnInterrupt([&] { return ::open(kTerminal, O_RDWR | O_NOCTTY | O_CLOEXEC); }));
  if (!tty.Valid()) throw Failure("cannot ask for the passphrase", kTerminal, std::strerror(errno));
  termios before{};
  if (::tcgetattr(tty.Get(), &before) != 0)
    throw Failure("cannot ask for the passphrase", kTerminal, std::strerror(errno));
  termios quiet = before;
  quiet.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHOE | ECHOK));
  quiet.c_lflag |= ICANON;
  // Quiet before the prompt shows: what is typed after it is never echoed,
  // nor flushed away.
  const EchoBackOnSignal echoBack(tty.Get(), before);
  if (::tcsetattr(tty.Get(), TCSAFLUSH, &quiet) != 0)
    throw Failure("cannot ask for the passphrase", kTerminal, std::strerror(errno));
  // The echo comes back however the reading ends.
  struct Restore {
    int fd;
    const termios& mode;
    ~Restore() {
      ::tcsetattr(fd, TCSANOW, &mode);
      const char newline = '\n';
      [[maybe_unused]] const ssize_t put = ::write(fd, &newline, 1);
    }
  } restore{tty.Get(), before};
  WriteAll(tty.Get(), prompt, kTerminal);
  ReadSecretLine(tty.Get(), kTerminal, take);
}

#endif

}  // namespace toolio
