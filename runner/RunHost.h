#pragma once
// What the runner needs of the program around it while it waits for a child:
// handling pending window events, and reporting a program that cannot start.

#include <string>

namespace runner {

class RunHost {
public:
  virtual ~RunHost() = default;
  // One pass over every pending event; returns when the queue is empty.
  virtual void ProcessMessages() = 0;
  virtual void Beep() = 0;
  // Modal; returns once the user has dismissed it.
  virtual void ShowMessage(const std::string& text) = 0;
};

}  // namespace runner
