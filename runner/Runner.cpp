#include "runner/Runner.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <vector>

#include "runner/ChildProcess.h"
#include "runner/CommandLine.h"
#include "runner/ProgramSearch.h"

namespace runner {
namespace {

// The child, or nothing with `error` set to the errno value that tells why.
std::optional<ChildProcess> StartCommandLine(const std::string& commandLine, int inheritedFd, int& error) {
  SplitLine split = SplitCommandLine(commandLine);
  const std::optional<std::string> path = FindProgram(split.program, OwnProgramSearchFolders(), &error);
  if (!path) return std::nullopt;
  std::vector<std::string> argv;
  argv.reserve(split.arguments.size() + 1);
  argv.push_back(std::move(split.program));
  for (std::string& argument : split.arguments) argv.push_back(std::move(argument));
  return ChildProcess::Start(*path, argv, error, inheritedFd);
}

// The children that calls are waiting for now, so that a stop can reach them.
std::vector<ChildProcess*>& WaitedFor() {
  static std::vector<ChildProcess*> children;
  return children;
}

// When the tools stopped with grace get SIGKILL; none is due when empty.
std::optional<std::chrono::steady_clock::time_point>& KillDue() {
  static std::optional<std::chrono::steady_clock::time_point> due;
  return due;
}

class WaitingFor {
public:
  explicit WaitingFor(ChildProcess& child) : child_(child) { WaitedFor().push_back(&child_); }
  ~WaitingFor() {
    std::erase(WaitedFor(), &child_);
    // The stopped tools have all ended: a tool started later owes nothing.
    if (WaitedFor().empty()) KillDue().reset();
  }
  WaitingFor(const WaitingFor&) = delete;
  WaitingFor& operator=(const WaitingFor&) = delete;

private:
  ChildProcess& child_;
};

}  // namespace

void StopRunningTools(int signal) {
  for (ChildProcess* child : WaitedFor()) child->StopGroup(signal);
}

void StopRunningToolsWithGrace() {
  // How long a tool has to end on SIGTERM (and remove what it was writing).
  constexpr std::chrono::milliseconds kToolGrace{3000};
  StopRunningTools(SIGTERM);
  KillDue() = std::chrono::steady_clock::now() + kToolGrace;
}

std::string SignalName(int signal) { return strsignal(signal); }

bool RunProgramAndWaitForRelease(const std::string& commandLine, RunHost& host,
                                 RunResult* result, int inheritedFd) {
  if (result != nullptr) *result = RunResult{};
  int error = 0;
  std::optional<ChildProcess> child = StartCommandLine(commandLine, inheritedFd, error);
  if (!child) {
    const std::string reason = error != 0 ? std::strerror(error) : "";
    if (result != nullptr) result->startFailure = reason;
    host.Beep();
    host.ShowMessage(CannotStartText(commandLine, reason));
    return false;
  }

  const WaitingFor waiting(*child);
  bool ended = false;
  while (!ended) {
    ended = child->WaitForEnd(kWaitSlice);
    if (!ended && KillDue() && std::chrono::steady_clock::now() >= *KillDue()) {
      KillDue().reset();
      StopRunningTools(SIGKILL);
    }
    host.ProcessMessages();
  }

  if (result != nullptr) {
    result->started = true;
    result->exitStatus = child->ExitStatus();
    result->termSignal = child->TermSignal();
    result->errorTail = child->ErrorTail();
  }
  return true;
}

}  // namespace runner
