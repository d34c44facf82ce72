#pragma once
// Runs one outside tool from its command line and waits for its end while the
// window stays live.

#include <chrono>
#include <string>

#include "runner/RunHost.h"
#include "runner/RunResult.h"

namespace runner {

// The longest the runner blocks before the host gets to handle its events.
inline constexpr std::chrono::milliseconds kWaitSlice{100};

// What the user is told, followed directly by the command line.
inline constexpr const char* kCannotStartMessage = "Could not start the RunTime Module: ";

// kCannotStartMessage and the command line unchanged, then the system's
// reason on a line of its own (none when it is not known): the command line
// may hold anything a reason could be told from.
inline std::string CannotStartText(const std::string& commandLine, const std::string& reason) {
  return kCannotStartMessage + commandLine + (reason.empty() ? "" : "\n" + reason);
}

// Splits `commandLine` (see CommandLine.h), looks the program up (see
// ProgramSearch.h) and starts it without a shell in our current working
// directory, hidden from the user: its standard input and output are
// /dev/null, its standard error is kept in `result`. Then waits for its end in
// slices of at most kWaitSlice, with one host.ProcessMessages() after every
// slice, the one that sees the end included; returns as soon as that last pass
// is done, with the child reaped and none of its descriptors left open.
// Returns true when the program was started, whatever its exit status.
//
// When the program cannot be started (not found, not executable, no right to
// run it, out of resources): host.Beep(), then host.ShowMessage() with
// CannotStartText(), the system's reason kept in `result` too; returns false
// once the message has been dismissed.
//
// There is no time limit: a tool that never ends keeps the call waiting, with
// the window live, until StopRunningTools() stops it. The child leads a process
// group of its own and gets SIGTERM from the system should this program end
// before it (see ChildProcess::Start). If ProcessMessages()
// throws, the exception passes on after the child has ended and been reaped.
// `result`, when given, is filled whenever the call returns.
//
// `inheritedFd`, when 3 or above, is a descriptor of ours that this tool
// alone inherits under the same number, which its command line names (see
// ChildProcess::Start and SecretPipe.h); on Windows a handle's value, which
// the child inherits under the same value. Without it the tool inherits none.
bool RunProgramAndWaitForRelease(const std::string& commandLine, RunHost& host,
                                 RunResult* result = nullptr, int inheritedFd = -1);

// Sends `signal` to the process group of every tool that a call above is
// waiting for; each call still waits for its tool's end and reports it as
// usual (stopped by that signal). For the program's own end on a signal.
void StopRunningTools(int signal);

// Stops the tools that run now, for a command that must end at once: their
// process groups get SIGTERM, and SIGKILL kToolGrace later if they have not
// ended by then; on Windows their jobs end at once.
void StopRunningToolsWithGrace();

// The system's name of the signal that ended a tool (RunResult::termSignal).
// Windows ends no program by a signal, so there it is never asked for.
std::string SignalName(int signal);

}  // namespace runner
