#pragma once
// A file that exists under a temporary name is removed if the process is
// stopped by SIGTERM, SIGINT or SIGHUP (log-out, Ctrl-C, a closed terminal)
// while it stands there: such a file may hold a plain copy of what the user
// meant to hide.

#include <csignal>
#include <string>

namespace toolio {

#if defined(_WIN32)

// Windows has no such signals: a console handler (removeonsignal_windows.cpp)
// removes the file on Ctrl+C, Ctrl+Break, a closed console, log-off and
// shut-down, then lets the process end as it would have. It runs on a thread
// of its own, so blocking it means holding the lock it takes.
class SignalsBlocked {
public:
  SignalsBlocked();
  ~SignalsBlocked();
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;
};

// Keeps one path to remove on those events until Forget() or destruction.
class RemoveOnSignal {
public:
  explicit RemoveOnSignal(const std::wstring& path);
  ~RemoveOnSignal() { Forget(); }
  RemoveOnSignal(const RemoveOnSignal&) = delete;
  RemoveOnSignal& operator=(const RemoveOnSignal&) = delete;

  void Forget();

private:
  long slot_ = -1;
};

#else

// Blocks SIGTERM, SIGINT and SIGHUP for its lifetime, so that creating a file
// and arming its removal happen as one step.
class SignalsBlocked {
public:
  SignalsBlocked();
  ~SignalsBlocked();
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

private:
  sigset_t old_;
};

// Keeps one name, relative to the open folder `folderFd`, to remove on those
// signals until Forget() or destruction; a few at a time per process. A
// signal that the process was started ignoring stays ignored.
class RemoveOnSignal {
public:
  RemoveOnSignal(int folderFd, const std::string& name);
  ~RemoveOnSignal() { Forget(); }
  RemoveOnSignal(const RemoveOnSignal&) = delete;
  RemoveOnSignal& operator=(const RemoveOnSignal&) = delete;

  // The name is no longer ours to remove (it was renamed or removed).
  void Forget();

private:
  long slot_ = -1;
};

#endif

}  // namespace toolio
