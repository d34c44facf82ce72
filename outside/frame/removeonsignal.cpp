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

// Read by the handler, so only plain storage: the name is written while the
// signals are blocked.
int gFolderFd = -1;
char gName[NAME_MAX + 1];
volatile std::sig_atomic_t gArmed = 0;

extern "C" void RemoveAndDie(int signal) {
  if (gArmed) ::unlinkat(gFolderFd, gName, 0);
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
  if (gArmed) throw std::logic_error("one temporary name at a time");
  InstallHandlersOnce();
  gFolderFd = folderFd;
  std::memcpy(gName, name.c_str(), name.size() + 1);
  gArmed = 1;
  armed_ = true;
}

void RemoveOnSignal::Forget() {
  if (!armed_) return;
  SignalsBlocked blocked;
  gArmed = 0;
  armed_ = false;
}

}  // namespace toolio
