#include "app/Conversion.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>

#include "app/PassphraseControls.h"
#include "app/WorkFiles.h"
#include "base/SystemFiles.h"
#include "runner/Runner.h"
#include "runner/SecretPipe.h"
#include "text/Exceptions.h"
#include "toolcalls/OutsideTools.h"

namespace {

// A step that failed, and why, for the user.
struct StepFailed {
  std::string reason;
};

std::string ToolName(std::string_view commandLine) {
  // Every command line starts with the program's name in double quotes.
  const auto close = commandLine.find('"', 1);
  return std::string(commandLine.substr(1, close == std::string_view::npos ? close : close - 1));
}

// The last non-empty line a tool wrote to its standard error.
std::string LastLine(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
    text.remove_suffix(1);
  const auto start = text.find_last_of('\n');
  return std::string(start == std::string_view::npos ? text : text.substr(start + 1));
}

// The warnings a tool wrote to its standard error ("tool: warning: ..."),
// one a line.
std::string Warnings(std::string_view text) {
  std::string warnings;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    if (line.find(": warning: ") != std::string_view::npos) {
      if (!warnings.empty()) warnings += '\n';
      warnings += line;
    }
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return warnings;
}

// Why a save of the work file `name` failed and where, after the fixed
// message: the work files live in the current folder.
std::string WhyTheSaveFailed(const EStreamError& failure, const char* name) {
  std::error_code unknown;
  const std::filesystem::path folder = std::filesystem::current_path(unknown);
  const std::string file = (folder / name).string();
  const bool created = dynamic_cast<const EFCreateError*>(&failure) != nullptr;
  std::string why;
  switch (failure.SystemError()) {
  case ENOSPC:
    why = "the disk is full: " + file + " could not be written whole";
    break;
  case EROFS:
    why = "the folder " + folder.string() + " cannot be written: its file system is read-only";
    break;
  case EACCES:
  case EPERM:
    // The folder, unless the file stood there already and refused.
    why = std::filesystem::symlink_status(file, unknown).type() == std::filesystem::file_type::not_found
              ? "the folder " + folder.string() + " cannot be written: no permission"
              : file + " cannot be written: no permission";
    break;
  case EISDIR:
    why = file + " is a folder";
    break;
  case ELOOP:
    why = file + " is a symbolic link, which a save never follows";
    break;
  case 0:
    why = created ? file + " could not be created" : file + " could not be written whole";
    break;
  default:
    why = base::IsQuotaUsedUp(failure.SystemError())
              ? "the disk quota is used up: " + file + " could not be written whole"
              : file + ": " + strerror(failure.SystemError());
    break;
  }
  return failure.Message() + ": " + why + ".";
}

void SaveWorkFile(const TStrings& lines, const char* name) {
  try {
    lines.SaveToFile(name);
  } catch (const EStreamError& failure) {
    throw StepFailed{WhyTheSaveFailed(failure, name)};
  }
}

// Starts one tool and waits for its end; a tool that cannot start throws
// StepFailed.
runner::RunResult Run(const RunTool& run, const std::string& commandLine, int inheritedFd = -1) {
  runner::RunResult result;
  if (!run(commandLine, &result, inheritedFd))
    throw StepFailed{runner::CannotStartText(commandLine, result.startFailure)};
  return result;
}

// A tool's run that failed throws StepFailed with what it said. Returns the
// warnings the tool wrote although it worked.
std::string Checked(const runner::RunResult& result, const std::string& commandLine) {
  const std::string tool = ToolName(commandLine);
  if (result.termSignal != 0)
    throw StepFailed{tool + " was stopped by signal " + std::to_string(result.termSignal) + " (" +
                     runner::SignalName(result.termSignal) + ")"};
  if (result.exitStatus != 0) {
    std::string said = LastLine(result.errorTail);
    if (said.empty())
      said = tool + " failed with exit status " + std::to_string(result.exitStatus);
    throw StepFailed{said};
  }
  return Warnings(result.errorTail);
}

std::string RunStep(const RunTool& run, const std::string& commandLine) {
  return Checked(Run(run, commandLine), commandLine);
}

// Runs `load`, a load of a result into the editor; a result larger than the
// editor holds throws StepFailed saying how large `what` is and what to do.
template <typename Load>
void LoadResult(Load load, const std::string& what, const std::string& whatToDo) {
  try {
    load();
  } catch (const EInvalidOperation& refused) {
    throw StepFailed{CapacityMessage(refused, what, whatToDo)};
  }
}

// The user declined to give the passphrase a sealed text needs.
struct Declined {};

// `commandLine` with the passphrase option for descriptor `fd` put first,
// right after the program's name.
std::string WithPassphraseFd(std::string_view commandLine, int fd) {
  const auto close = commandLine.find('"', 1);
  const std::size_t program = close == std::string_view::npos ? commandLine.size() : close + 1;
  return std::string(commandLine.substr(0, program)) + " " + toolcalls::kPassphraseFdOption +
         std::to_string(fd) + std::string(commandLine.substr(program));
}

// Runs texto.exe's `commandLine` with the passphrase handed over through a
// pipe that only this run inherits; `line` is set to the command line run.
runner::RunResult RunWithPassphrase(const RunTool& run, const char* commandLine,
                                    const base::SecretBytes& passphrase, std::string& line) {
  int error = 0;
  const std::optional<runner::SecretPipe> pipe = runner::SecretPipe::Holding(passphrase.View(), error);
  if (!pipe)
    throw StepFailed{std::string("The passphrase could not be handed to ") + ToolName(commandLine) + ": " +
                     strerror(error)};
  line = WithPassphraseFd(commandLine, pipe->ReadEnd());
  return Run(run, line, pipe->ReadEnd());
}

bool Holds(const Sealing& sealing) { return sealing.held != nullptr && !sealing.held->Empty(); }

// Turns the disguised text back into uuencoded text; a sealed one with the
// passphrase held, or the one the user gives when asked. One that texto.exe
// finds wrong (or the text changed) is forgotten only when it was just
// asked for, which puts things back as they were; the one the user set
// stays set, since forgetting it would have the next Vextrel write a text
// anyone can reveal, and the message says so.
std::string Reveal(const RunTool& run, const Sealing& sealing) {
  bool asked = false;
  if (!Holds(sealing)) {
    const runner::RunResult result = Run(run, toolcalls::kRevealCommand);
    const bool sealed = result.termSignal == 0 && result.exitStatus == toolcalls::kSealedStatus;
    if (!sealed || sealing.held == nullptr || !sealing.ask) return Checked(result, toolcalls::kRevealCommand);
    if (!sealing.ask() || !Holds(sealing)) throw Declined{};
    asked = true;
  }
  std::string line;
  const runner::RunResult result = RunWithPassphrase(run, toolcalls::kRevealCommand, *sealing.held, line);
  const bool wrong =
      result.exitStatus != 0 && LastLine(result.errorTail).ends_with(toolcalls::kWrongPassphrase);
  if (wrong && asked) sealing.held->Clear();
  try {
    return Checked(result, line);
  } catch (StepFailed& failure) {
    if (wrong && !asked) failure.reason += std::string("\n\n") + passphrase_controls::kKeptAfterAFailedReveal;
    throw;
  }
}

// Runs a conversion's steps; when one fails, the editor gets back the text
// it had before the first.
template <typename Steps>
ConversionResult RunStepsOrRestoreText(TStrings& lines, Steps steps) {
  const std::string before = lines.Buffer().Text();
  ConversionResult outcome;
  try {
    OutOfMemoryAsEOutOfMemory(steps);
    outcome.done = true;
  } catch (const StepFailed& failure) {
    outcome.reason = failure.reason;
  } catch (const Declined&) {
    outcome.declined = true;
  } catch (const EInvalidOperation& refused) {
    outcome.reason = CapacityMessage(refused, "the text", "");
  } catch (const Exception& e) {
    outcome.reason = e.Message();
  }
  if (!outcome.done && lines.Buffer().Text() != before) lines.Buffer().SetText(before);
  return outcome;
}

// A command that found files of the user's at its work files' names: it has
// not started, and the text is as it was.
ConversionResult Refused(const WorkFiles& workFiles) {
  ConversionResult refused;
  refused.reason = workFiles.Refusal();
  return refused;
}

}  // namespace

ConversionResult EncodeText(TStrings& lines, const RunTool& run, const Sealing& sealing) {
  const WorkFiles workFiles{toolcalls::kPlainText, toolcalls::kEncodedUu, toolcalls::kDisguised};
  if (!workFiles.Refusal().empty()) return Refused(workFiles);
  return RunStepsOrRestoreText(lines, [&] {
    lines.Insert(0, toolcalls::kMarkerLine);
    SaveWorkFile(lines, toolcalls::kPlainText);
    RunStep(run, toolcalls::kUuencodeCommand);
    if (Holds(sealing)) {
      std::string line;
      Checked(RunWithPassphrase(run, toolcalls::kDisguiseCommand, *sealing.held, line), line);
    } else
      RunStep(run, toolcalls::kDisguiseCommand);
    LoadResult([&] { lines.LoadFromFile(toolcalls::kDisguised); }, "the disguised text", kDisguiseInParts);
  });
}

// How many bytes at the front of a revealed text are the marker line that
// encoding put there: the line and its break, the line alone when nothing
// follows it, or none. Text disguised elsewhere keeps its first line.
std::size_t MarkerLineLength(std::string_view text) {
  const std::string_view marker = toolcalls::kMarkerLine;
  if (!text.starts_with(marker)) return 0;
  if (text.size() == marker.size()) return marker.size();
  return text.substr(marker.size()).starts_with("\r\n") ? marker.size() + 2 : 0;
}

ConversionResult DecodeText(TStrings& lines, const RunTool& run, const Sealing& sealing) {
  const WorkFiles workFiles{toolcalls::kPlainText, toolcalls::kRevealedUu, toolcalls::kDecodedText};
  if (!workFiles.Refusal().empty()) return Refused(workFiles);
  std::string warnings;
  std::string cut;
  ConversionResult outcome = RunStepsOrRestoreText(lines, [&] {
    SaveWorkFile(lines, toolcalls::kPlainText);
    warnings = Reveal(run, sealing);
    RunStep(run, toolcalls::kUudecodeCommand);
    std::size_t firstNul = std::string::npos;
    std::string text = ReadTextFile(toolcalls::kDecodedText, firstNul);
    const std::size_t marker = MarkerLineLength(text);
    text.erase(0, marker);
    const char* const what = "the text turned back";
    const char* const whatToDo = "From a shell, texto.exe -u and uudecode.com turn it back into a file.";
    if (firstNul == std::string::npos) {
      LoadResult([&] { lines.Load(std::move(text)); }, what, whatToDo);
      return;
    }
    // The editor holds no NUL: it shows the text up to the first one, and
    // the disguised text stays one undo away.
    LoadResult([&] { lines.LoadAsOneEdit(std::move(text)); }, what, whatToDo);
    cut = "The text was turned back only up to byte offset " + std::to_string(firstNul - marker) +
          ", where a NUL byte stands: the editor cannot hold one, so the rest is not shown. "
          "Ctrl+Z brings back the disguised text.";
  });
  if (!outcome.done) return outcome;
  if (!cut.empty()) {
    outcome.notice = cut;
    if (!warnings.empty()) outcome.notice += "\n\n" + warnings;
  } else if (!warnings.empty()) {
    outcome.notice = "The text was turned back.\n\n" + warnings;
  }
  return outcome;
}
