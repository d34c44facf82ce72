#include "platform/qt/StopSignals.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "base/Retry.h"

namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGHUP, SIGINT};

// Read by the handler, which may touch nothing else.
volatile sig_atomic_t noteEnd = -1;

void NoteSignal(int signal) {
  const int saved = errno;
  const auto number = static_cast<unsigned char>(signal);
  // A full pipe already holds a signal to act on: this one may go.
  [[maybe_unused]] const ssize_t written = write(noteEnd, &number, 1);
  errno = saved;
}

// Whether `signal` was ignored when the program started: under nohup, or
// started in the background by a shell, the caller has asked for that.
bool IgnoredFromTheStart(int signal) {
  struct sigaction current {};
  return sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

void SetAction(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
}

}  // namespace

StopSignals::StopSignals(std::function<void(int)> onSignal) : onSignal_(std::move(onSignal)) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;  // the signals keep their default actions
  readEnd_.Reset(ends[0]);
  writeEnd_.Reset(ends[1]);
  noteEnd = writeEnd_.Get();
  notifier_ = std::make_unique<QSocketNotifier>(readEnd_.Get(), QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { Deliver(); });
  for (const int signal : kStopSignals) {
    if (IgnoredFromTheStart(signal)) continue;
    SetAction(signal, NoteSignal);
    handled_.push_back(signal);
  }
}

StopSignals::~StopSignals() {
  for (const int signal : handled_) SetAction(signal, SIG_DFL);
  noteEnd = -1;
}

void StopSignals::Deliver() {
  unsigned char numbers[16];
  const ssize_t got = base::RetryOnInterrupt([&] { return read(readEnd_.Get(), numbers, sizeof numbers); });
  for (ssize_t i = 0; i < got; ++i) onSignal_(numbers[i]);
}
