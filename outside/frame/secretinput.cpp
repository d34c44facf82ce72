#include "secretinput.h"

#include <cerrno>
#include <climits>
#include <cstdint>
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

namespace {

// Code points in, UTF-8 out, each piece to the sink; the line end held
// back until what follows shows whether more of the text comes after it.
class TextTaker {
public:
  TextTaker(const std::string& name, const SecretSink& take) : name_(name), take_(take) {}
  ~TextTaker() { Wipe(bytes_, sizeof bytes_); }
  TextTaker(const TextTaker&) = delete;
  TextTaker& operator=(const TextTaker&) = delete;

  void Put(std::uint32_t point) {
    if (point == '\n' || point == '\r') {
      ended_ = true;
      return;
    }
    if (ended_)
      throw Failure("cannot read", name_,
                    "it holds more than one line: a passphrase file holds the passphrase alone, on one line");
    std::size_t size = 0;
    if (point < 0x80) {
      bytes_[size++] = static_cast<char>(point);
    } else if (point < 0x800) {
      bytes_[size++] = static_cast<char>(0xC0 | point >> 6);
      bytes_[size++] = static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
      bytes_[size++] = static_cast<char>(0xE0 | point >> 12);
      bytes_[size++] = static_cast<char>(0x80 | (point >> 6 & 0x3F));
      bytes_[size++] = static_cast<char>(0x80 | (point & 0x3F));
    } else {
      bytes_[size++] = static_cast<char>(0xF0 | point >> 18);
      bytes_[size++] = static_cast<char>(0x80 | (point >> 12 & 0x3F));
      bytes_[size++] = static_cast<char>(0x80 | (point >> 6 & 0x3F));
      bytes_[size++] = static_cast<char>(0x80 | (point & 0x3F));
    }
    size_ += size;
    if (size_ > kMostSecretBytes)
      throw Failure("cannot read", name_, "it is longer than " + std::to_string(kMostSecretBytes) + " bytes");
    take_(std::string_view(bytes_, size));
    Wipe(bytes_, size);
  }

  [[noreturn]] void NotText(const char* encoding) const {
    throw Failure("cannot read", name_,
                  std::string("it is not text (") + encoding +
                      "): a passphrase file holds one line of UTF-8, or of UTF-16 with its byte-order mark");
  }

private:
  const std::string& name_;
  const SecretSink& take_;
  char bytes_[4] = {};
  std::size_t size_ = 0;
  bool ended_ = false;
};

// The bytes of `fd` one at a time, with the few looked at for a byte-order
// mark given again when there was none.
class Bytes {
public:
  Bytes(int fd, const std::string& name) : fd_(fd), name_(name) {}
  ~Bytes() { Wipe(back_, sizeof back_); }
  Bytes(const Bytes&) = delete;
  Bytes& operator=(const Bytes&) = delete;
  // The next byte, or -1 at the end.
  int Next() {
    if (backFrom_ < backSize_) {
      const int byte = static_cast<unsigned char>(back_[backFrom_]);
      back_[backFrom_++] = 0;
      return byte;
    }
    char c = 0;
    const std::size_t got = ReadSome(fd_, &c, 1, name_);
    const int byte = got == 0 ? -1 : static_cast<unsigned char>(c);
    Wipe(&c, 1);
    return byte;
  }
  // True, the mark taken, when the bytes start with `mark`; otherwise what
  // was looked at comes again. Only before the first Next().
  bool StartsWith(std::string_view mark) {
    while (backSize_ < mark.size() && !ended_) {
      char c = 0;
      if (ReadSome(fd_, &c, 1, name_) == 0) ended_ = true;
      else back_[backSize_++] = c;
      Wipe(&c, 1);
    }
    if (std::string_view(const_cast<const char*>(back_), backSize_).substr(0, mark.size()) != mark) return false;
    backFrom_ = mark.size();
    return true;
  }

private:
  int fd_;
  const std::string& name_;
  char back_[4] = {};
  std::size_t backSize_ = 0, backFrom_ = 0;
  bool ended_ = false;
};

void TakeUtf8(Bytes& in, TextTaker& text) {
  for (int lead = in.Next(); lead >= 0; lead = in.Next()) {
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3
                               : lead >= 0xF0 && lead < 0xF5                  ? 4
                                                                              : 0;
    if (length == 0) text.NotText("a byte that is not UTF-8");
    if (lead == 0) text.NotText("a NUL");
    std::uint32_t point = length == 1 ? static_cast<std::uint32_t>(lead)
                                      : static_cast<std::uint32_t>(lead) & (0x7Fu >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const int next = in.Next();
      if (next < 0 || (next & 0xC0) != 0x80) text.NotText("a byte that is not UTF-8");
      point = point << 6 | (static_cast<std::uint32_t>(next) & 0x3Fu);
    }
    // Overlong forms, surrogates and points past Unicode are not UTF-8.
    static constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < kLeast[length] || (point >= 0xD800 && point < 0xE000) || point > 0x10FFFF)
      text.NotText("a byte that is not UTF-8");
    text.Put(point);
    point = 0;
  }
}

void TakeUtf16(Bytes& in, bool bigEndian, TextTaker& text) {
  const auto unit = [&]() -> long {
    const int a = in.Next();
    if (a < 0) return -1;
    const int b = in.Next();
    if (b < 0) text.NotText("an odd number of bytes in UTF-16");
    return bigEndian ? a << 8 | b : b << 8 | a;
  };
  for (long first = unit(); first >= 0; first = unit()) {
    std::uint32_t point = static_cast<std::uint32_t>(first);
    if (point >= 0xDC00 && point < 0xE000) text.NotText("a lone surrogate in UTF-16");
    if (point >= 0xD800 && point < 0xDC00) {
      const long second = unit();
      if (second < 0xDC00 || second >= 0xE000) text.NotText("a lone surrogate in UTF-16");
      point = 0x10000 + ((point - 0xD800) << 10) + (static_cast<std::uint32_t>(second) - 0xDC00);
    }
    if (point == 0) text.NotText("a NUL");
    text.Put(point);
    point = 0;
  }
}

}  // namespace

void ReadSecretText(int fd, const std::string& name, const SecretSink& take) {
  TextTaker text(name, take);
  Bytes in(fd, name);
  if (in.StartsWith("\xFF\xFE")) TakeUtf16(in, false, text);
  else if (in.StartsWith("\xFE\xFF")) TakeUtf16(in, true, text);
  else {
    in.StartsWith("\xEF\xBB\xBF");
    TakeUtf8(in, text);
  }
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
