// The runner on Windows: the tool is started with CreateProcessW, no shell,
// no console window, its standard error read through a pipe; the wait
// handles the window's messages at least every kWaitSlice.

#include <windows.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runner/ChildProcess.h"
#include "runner/CommandLine.h"
#include "runner/ProgramSearch.h"
#include "runner/Runner.h"
#include "runner/TailBuffer.h"
#include "runner/WindowsNames.h"

namespace runner {
namespace {

class OwnedHandle {
public:
  OwnedHandle() = default;
  explicit OwnedHandle(HANDLE handle) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
  OwnedHandle(OwnedHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  OwnedHandle& operator=(OwnedHandle&& other) noexcept {
    if (this != &other) {
      Close();
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  ~OwnedHandle() { Close(); }
  HANDLE Get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  void Close() {
    if (handle_ != nullptr) CloseHandle(std::exchange(handle_, nullptr));
  }

private:
  HANDLE handle_ = nullptr;
};

// A started tool: its process, the job that ends it with this program, and
// the read end of its standard error.
struct Tool {
  OwnedHandle process;
  OwnedHandle job;
  OwnedHandle errorPipe;
  TailBuffer errorTail{ChildProcess::kErrorTailBytes};
};

// A job that ends every process in it once its last handle closes: the
// tool's, however this program ends, as Linux's parent-death signal does.
OwnedHandle KillOnCloseJob() {
  OwnedHandle job(CreateJobObjectW(nullptr, nullptr));
  if (!job) return job;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!SetInformationJobObject(job.Get(), JobObjectExtendedLimitInformation, &limits, sizeof limits))
    return OwnedHandle();
  return job;
}

// Starts `commandLine` as it stands (the tools read their arguments from it
// as the system splits it), the program taken from the path found for its
// first token, so the system's own search (the current folder first) plays
// no part. Its standard input and output are NUL, its standard error our
// pipe; it inherits no other handle but `secret`, when given (see
// SecretPipe.h), which is inheritable only while this child starts. When it
// cannot start, `error` gets the system's error code for why.
std::optional<Tool> Start(const std::string& commandLine, HANDLE secret, DWORD& error) {
  const SplitLine split = SplitCommandLine(commandLine);
  int notFound = ERROR_FILE_NOT_FOUND;
  const std::optional<std::string> path = FindProgram(split.program, OwnProgramSearchFolders(), &notFound);
  error = static_cast<DWORD>(notFound);
  if (!path) return std::nullopt;
  const std::wstring program = WideName(*path);
  std::wstring line = WideName(commandLine);
  error = ERROR_NO_UNICODE_TRANSLATION;
  if (program.empty() || line.empty()) return std::nullopt;
  // Each step below that fails leaves its reason for GetLastError.
  const auto failed = [&error] {
    error = GetLastError();
    return std::optional<Tool>();
  };

  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 64 * 1024)) return failed();
  Tool tool;
  tool.errorPipe = OwnedHandle(readEnd);
  OwnedHandle errorEnd(writeEnd);
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  OwnedHandle nul(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              &inheritable, OPEN_EXISTING, 0, nullptr));
  tool.job = KillOnCloseJob();
  if (!nul || !tool.job) return failed();

  std::vector<HANDLE> inherited{nul.Get(), errorEnd.Get()};
  if (secret != nullptr) {
    if (!SetHandleInformation(secret, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) return failed();
    inherited.push_back(secret);
  }
  struct NotInheritable {
    HANDLE handle;
    ~NotInheritable() {
      if (handle != nullptr) SetHandleInformation(handle, HANDLE_FLAG_INHERIT, 0);
    }
  } afterStart{secret};
  SIZE_T listSize = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &listSize);
  std::vector<unsigned char> listBuffer(listSize);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(listBuffer.data());
  if (!InitializeProcThreadAttributeList(list, 1, 0, &listSize)) return failed();
  const bool listed = UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
                                                inherited.size() * sizeof(HANDLE), nullptr, nullptr);
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = nul.Get();
  startup.StartupInfo.hStdOutput = nul.Get();
  startup.StartupInfo.hStdError = errorEnd.Get();
  startup.lpAttributeList = list;
  PROCESS_INFORMATION started{};
  // Suspended until it is in its job, so nothing it starts escapes the job.
  const BOOL ok = listed && CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                                           CREATE_NO_WINDOW | CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT,
                                           nullptr, nullptr, &startup.StartupInfo, &started);
  const DWORD startError = GetLastError();
  DeleteProcThreadAttributeList(list);
  if (!ok) {
    error = startError;
    return std::nullopt;
  }
  tool.process = OwnedHandle(started.hProcess);
  const OwnedHandle thread(started.hThread);
  // A tool that could not be tied to this program's life is not run: it
  // could outlive the window.
  if (!AssignProcessToJobObject(tool.job.Get(), tool.process.Get())) {
    error = GetLastError();
    TerminateProcess(tool.process.Get(), 1);
    WaitForSingleObject(tool.process.Get(), INFINITE);
    return std::nullopt;
  }
  ResumeThread(thread.Get());
  return tool;
}

// The system's message for `error`, in UTF-8, its "%1" (the file at fault)
// told by `file`; empty when the system has none.
std::string SystemMessage(DWORD error, const std::string& file) {
  if (error == 0) return {};
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                          FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring wide(text != nullptr ? text : L"", length);
  if (text != nullptr) LocalFree(text);
  while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n' || wide.back() == L' ')) wide.pop_back();
  std::string message = Utf8Name(wide);
  if (message.empty()) return "system error " + std::to_string(error);
  if (const std::size_t insert = message.find("%1"); insert != std::string::npos) message.replace(insert, 2, file);
  return message;
}

// Reads what the tool has written to its standard error so far, without
// waiting for more.
void DrainErrorPipe(Tool& tool) {
  char buffer[4096];
  for (;;) {
    DWORD available = 0;
    if (!PeekNamedPipe(tool.errorPipe.Get(), nullptr, 0, nullptr, &available, nullptr) || available == 0) return;
    DWORD got = 0;
    if (!ReadFile(tool.errorPipe.Get(), buffer, available < sizeof buffer ? available : sizeof buffer, &got,
                  nullptr) ||
        got == 0)
      return;
    tool.errorTail.Append(buffer, got);
  }
}

// The jobs of the tools that calls are waiting for now, so that a stop can
// reach them.
std::vector<HANDLE>& WaitedFor() {
  static std::vector<HANDLE> jobs;
  return jobs;
}

class WaitingFor {
public:
  explicit WaitingFor(HANDLE job) : job_(job) { WaitedFor().push_back(job_); }
  ~WaitingFor() { std::erase(WaitedFor(), job_); }
  WaitingFor(const WaitingFor&) = delete;
  WaitingFor& operator=(const WaitingFor&) = delete;

private:
  HANDLE job_;
};

}  // namespace

void StopRunningTools(int /*signal*/) {
  for (HANDLE job : WaitedFor()) TerminateJobObject(job, 1);
}

void StopRunningToolsWithGrace() { StopRunningTools(0); }

std::string SignalName(int signal) { return "signal " + std::to_string(signal); }

bool RunProgramAndWaitForRelease(const std::string& commandLine, RunHost& host, RunResult* result,
                                 int inheritedFd) {
  if (result != nullptr) *result = RunResult{};
  DWORD error = 0;
  std::optional<Tool> tool = Start(commandLine, inheritedFd == -1 ? nullptr : LongToHandle(inheritedFd), error);
  if (!tool) {
    const std::string reason = SystemMessage(error, SplitCommandLine(commandLine).program);
    if (result != nullptr) result->startFailure = reason;
    host.Beep();
    host.ShowMessage(CannotStartText(commandLine, reason));
    return false;
  }

  const WaitingFor waiting(tool->job.Get());
  const HANDLE process = tool->process.Get();
  bool ended = false;
  try {
    while (!ended) {
      // Wakes for the tool's end, for a message, or after a slice at most.
      MsgWaitForMultipleObjects(1, &process, FALSE, static_cast<DWORD>(kWaitSlice.count()), QS_ALLINPUT);
      DrainErrorPipe(*tool);
      ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
      // Once it has ended, all it wrote is in the pipe.
      if (ended) DrainErrorPipe(*tool);
      host.ProcessMessages();
    }
  } catch (...) {
    while (WaitForSingleObject(process, kWaitSlice.count()) == WAIT_TIMEOUT) DrainErrorPipe(*tool);
    throw;
  }

  if (result != nullptr) {
    DWORD exitCode = 0;
    result->started = true;
    result->exitStatus = GetExitCodeProcess(process, &exitCode) ? static_cast<int>(exitCode) : -1;
    result->termSignal = 0;
    result->errorTail = tool->errorTail.Text();
  }
  return true;
}

}  // namespace runner
