#include "app/ApplicationRunHost.h"
#include "app/Unit1.h"
#include "platform/Application.h"
#include "runner/Runner.h"

bool TForm1::RunProgramAndWaitForRelease(const std::string& commandLine, runner::RunResult* result,
                                         std::string* keptMessage, int inheritedFd) {
  // The program is ending at once (a signal, or the user stopped the tool):
  // no further tool starts, and nobody is told (the command then ends as a
  // failed one does).
  if (Application && Application->Stopping()) {
    if (result != nullptr) *result = runner::RunResult{};
    return false;
  }
  ApplicationRunHost host(keptMessage);
  return runner::RunProgramAndWaitForRelease(commandLine, host, result, inheritedFd);
}
