#include "app/ApplicationRunHost.h"
#include "app/Unit1.h"
#include "runner/Runner.h"

bool TForm1::RunProgramAndWaitForRelease(const std::string& commandLine, runner::RunResult* result) {
  ApplicationRunHost host;
  return runner::RunProgramAndWaitForRelease(commandLine, host, result);
}
