#pragma once
// What became of one run of an outside program, for callers that want to
// tell the user why a tool failed. The runner's own result does not depend on it.

#include <string>

namespace runner {

struct RunResult {
  bool started = false;   // the program was found and started (it has ended since)
  int exitStatus = -1;    // its exit status when it exited, else -1
  int termSignal = 0;     // the signal that ended it, else 0
  std::string errorTail;  // the last few KB it wrote to its standard error
  // When it could not be started: the system's reason ("Permission denied"),
  // else empty.
  std::string startFailure;
};

}  // namespace runner
