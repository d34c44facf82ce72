#pragma once
// The runner's view of the running program: its event processing, its beep
// and its message box.

#include "runner/RunHost.h"

class ApplicationRunHost final : public runner::RunHost {
public:
  // `keptMessage`, when given, receives the runner's message in place of a
  // message box, for a caller that tells it in a message of its own.
  explicit ApplicationRunHost(std::string* keptMessage = nullptr) : keptMessage_(keptMessage) {}
  void ProcessMessages() override;
  void Beep() override;
  void ShowMessage(const std::string& text) override;

private:
  std::string* keptMessage_;
};
