#include "removeonsignal.h"

#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace toolio {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Read by the handler, so only plain storage, written while the signals are
// blocked. A few slots: each output of a tool may need one.
struct Slot {
  int folderFd = -1;
  char name[NAME_MAX + 1] = {};
  volatile std::sig_atomic_t armed = 0;
};
Slot gSlots[4];

extern "C" void RemoveAndDie(int signal) {
  for (Slot& slot : gSlots)
    if (slot.armed) ::unlinkat(slot.folderFd, slot.name, 0);
  // Die of the same signal, so the parent sees what happened.
  std::signal(signal, SIG_DFL);
  ::raise(signal);
}

void InstallHandlersOnce() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int signal : kSignals) {
    struct sigaction old {};
    if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = RemoveAndDie;
    sigemptyset(&action.sa_mask);
    for (int other : kSignals) sigaddset(&action.sa_mask, other);
    ::sigaction(signal, &action, nullptr);
  }
}

}  // namespace

SignalsBlocked::SignalsBlocked() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kSignals) sigaddset(&set, signal);
  ::sigprocmask(SIG_BLOCK, &set, &old_);
}

SignalsBlocked::~SignalsBlocked() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }

RemoveOnSignal::RemoveOnSignal(int folderFd, const std::string& name) {
  if (name.size() > NAME_MAX) throw std::length_error("temporary name too long");
  SignalsBlocked blocked;
  InstallHandlersOnce();
  for (Slot& slot : gSlots) {
    if (slot.armed) continue;
    slot.folderFd = folderFd;
    std::memcpy(slot.name, name.c_str(), name.size() + 1);
    slot.armed = 1;
    slot_ = &slot - gSlots;
    return;
  }
  throw std::logic_error("too many temporary names at once");
}

void RemoveOnSignal::Forget() {
  if (slot_ < 0) return;
  SignalsBlocked blocked;
  gSlots[slot_].armed = 0;
  slot_ = -1;
}

}  // namespace toolio
