#pragma once
// SIGTERM, SIGHUP and SIGINT (a logout, a closed terminal, Ctrl+C) turned
// into events. The handler does nothing but write the signal's number into a
// pipe; the event loop reads it there and calls `onSignal`, where any work is
// safe. A signal that was ignored when the program started (nohup) stays
// ignored. One instance, for the life of the application object.

#include <functional>
#include <memory>
#include <vector>

#include "base/UniqueFd.h"

class QSocketNotifier;

class StopSignals {
public:
  explicit StopSignals(std::function<void(int signal)> onSignal);
  // Gives the signals it handles their default actions back.
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

private:
  void Deliver();

  std::function<void(int)> onSignal_;
  base::UniqueFd readEnd_;
  base::UniqueFd writeEnd_;
  std::unique_ptr<QSocketNotifier> notifier_;
  std::vector<int> handled_;
};
