// uudecode.com [-o] [FILE [OUTPUT]]: decodes the uuencoded FILE (standard
// input without it, or for "-") and writes the bytes to OUTPUT ("-" standard
// output), or to the file its begin line names, in the current folder.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "beginname.h"
#include "toolargs.h"
#include "toolio.h"
#include "toolstreams.h"
#include "uu.h"
#include "windowsnames.h"

namespace {

constexpr const char* kTool = "uudecode.com";
constexpr const char* kUsage = "usage: uudecode.com [-o] [FILE [OUTPUT]]\n";
constexpr const char* kHelp =
    "Decodes the uuencoded FILE and writes its bytes to OUTPUT, or without OUTPUT\n"
    "to the file named on its begin line, in the current folder. Without FILE,\n"
    "or with FILE \"-\", reads standard input; OUTPUT \"-\" writes standard\n"
    "output. No file is written unless FILE is well formed and the name on its\n"
    "begin line is a plain file name.\n"
    "  -o      replace the output file if it exists\n"
    "  --help  print this help\n";

// Read in pieces of this size: small enough to stay in the processor's
// cache, large enough that system calls cost next to nothing.
constexpr std::size_t kPieceBytes = 256 << 10;
static_assert(kPieceBytes >= uu::Decoder::kLongestLine);

toolio::Failure Malformed(const toolio::UuArguments& args, const uu::DecodeError& error) {
  std::string reason = error.what();
  if (error.line() != 0) reason = "line " + std::to_string(error.line()) + ": " + reason;
  return toolio::Failure("", toolio::InputName(args.file), reason);
}

// The permission bits a new output gets from the begin line's mode, less the
// umask: never executable or set-id, whatever the line says. A mode that
// leaves the user unable to read the file (0, 200) gives the plain mode of a
// new file instead, as if the line had said 666.
mode_t OutputMode(unsigned beginMode) {
  const auto mode = static_cast<mode_t>(beginMode & 0666);
  return (mode & 0400) != 0 ? mode : 0666;
}

// Opens the output once the begin line is read: its name is checked first,
// whether or not it names the output, since a text that names a file no
// system should write is refused everywhere.
void OpenOutput(const toolio::UuArguments& args, const uu::Decoder& decoder,
                std::optional<toolio::Output>& output) {
  const std::string inputName = toolio::InputName(args.file);
  if (const char* why = uu::WhyNotPlainName(decoder.name(), uu::UsersNameEncoding()))
    throw toolio::Failure("refusing the name on the begin line", inputName,
                          uu::Printable(decoder.name()) + " " + why);
  if (!args.output)
    if (const std::optional<std::string> other = uu::OtherFileReachedBy(decoder.name()))
      throw toolio::Failure("refusing the name on the begin line", inputName,
                            uu::Printable(decoder.name()) + " would replace " + uu::Printable(*other) +
                                ", which Windows takes for the same name");
  output.emplace(args.output ? *args.output : decoder.name(),
                 args.replace ? toolio::Existing::Replace : toolio::Existing::Refuse,
                 OutputMode(decoder.mode()));
  output->NeverExecutable();
}

// The text goes through one fixed buffer: what a step leaves unread (the
// start of a line) moves to its front and more is read behind it. Nothing
// takes the output's name before the "end" line has been read.
void Run(const toolio::UuArguments& args) {
  const toolio::Input input = toolio::OpenInput(args.file);
  const std::string inputName = toolio::InputName(args.file);
  std::vector<char> text(kPieceBytes);
  std::vector<char> data(uu::Decoder::DecodedRoom(kPieceBytes));
  uu::Decoder decoder;
  std::optional<toolio::Output> output;
  std::size_t held = 0;
  bool atEnd = false;
  bool wantMore = true;
  while (!decoder.finished()) {
    // Read only when the decoder is stuck, one read at a time: from a pipe,
    // the "end" line is acted on as soon as it comes, whether or not the
    // writer closes its end.
    if (wantMore && !atEnd && held < text.size()) {
      std::size_t got = toolio::ReadSome(input.fd, text.data() + held, text.size() - held, inputName);
      atEnd = got == 0;
      held += got;
    }
    uu::Decoder::Step step;
    try {
      step = decoder.Read({text.data(), held}, atEnd, data.data());
    } catch (const uu::DecodeError& error) {
      throw Malformed(args, error);
    }
    if (decoder.begun() && !output) OpenOutput(args, decoder, output);
    if (step.produced != 0) output->Write({data.data(), step.produced});
    std::memmove(text.data(), text.data() + step.used, held - step.used);
    held -= step.used;
    wantMore = step.used == 0;
  }
  output->Publish();
}

}  // namespace

int main(int argc, char** argv) {
  toolio::StartTool(argc, argv);
  return toolio::ToolMain(kTool, kUsage, kHelp,
                          toolio::SayWhatIsWrong(kTool, toolio::ParseUuArguments(argc, argv, toolio::UuTool::Decoder)), Run,
                          [](const toolio::UuArguments& args) {
                            return std::pair<std::string, std::string>("cannot decode", toolio::InputName(args.file));
                          });
}
