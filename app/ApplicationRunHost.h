#pragma once
// The runner's view of the running program: its event processing, its beep
// and its message box.

#include "runner/RunHost.h"

class ApplicationRunHost final : public runner::RunHost {
public:
  void ProcessMessages() override;
  void Beep() override;
  void ShowMessage(const std::string& text) override;
};
