// uuencode.com [-o] [-n NAME] FILE [OUTPUT]: writes FILE's bytes, uuencoded,
// to OUTPUT, or to a file beside FILE named after it with the extension
// ".UUE". "-" reads standard input or writes standard output; standard input
// alone goes to standard output.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <utility>
#include <vector>

#include "toolargs.h"
#include "toolio.h"
#include "toolstreams.h"
#include "uu.h"
#include "beginname.h"

namespace {

constexpr const char* kTool = "uuencode.com";
constexpr const char* kUsage = "usage: uuencode.com [-o] [-n NAME] FILE [OUTPUT]\n";
constexpr const char* kHelp =
    "Writes FILE uuencoded to OUTPUT, or without OUTPUT to FILE's name with its\n"
    "extension replaced by .UUE (Z.txt gives Z.UUE), in FILE's folder. FILE \"-\"\n"
    "reads standard input and then writes standard output without OUTPUT;\n"
    "OUTPUT \"-\" writes standard output. The begin line names FILE without its\n"
    "folder, or \"stdin\" for standard input.\n"
    "  -o       replace the output file if it exists\n"
    "  -n NAME  the name on the begin line\n"
    "  --help   print this help\n";

// What the begin line names when neither FILE nor -n gives a name.
constexpr const char* kStandardInputName = "stdin";

// "Z.txt" -> "Z.UUE"; a name without an extension gets ".UUE" appended. A
// leading dot marks a hidden file, not an extension.
std::string OutputPathFor(const std::string& input) {
  std::size_t slash = input.find_last_of(toolio::kPathSeparators);
  std::size_t baseStart = slash == std::string::npos ? 0 : slash + 1;
  std::size_t dot = input.rfind('.');
  if (dot != std::string::npos && dot > baseStart) return input.substr(0, dot) + ".UUE";
  return input + ".UUE";
}

std::string BaseName(const std::string& path) {
  std::size_t slash = path.find_last_of(toolio::kPathSeparators);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Sized to stay in the processor's cache: read(), the encoding and write()
// each pass over memory that is already there, and never over fresh pages.
constexpr std::size_t kPieceBytes = uu::kBytesPerLine * 4096;

// Where the text goes: OUTPUT as given, else beside FILE, else (standard
// input) standard output.
std::string OutputPath(const toolio::UuArguments& args) {
  if (args.output) return *args.output;
  return args.file.empty() ? std::string() : OutputPathFor(args.file);
}

void Run(const toolio::UuArguments& args) {
  const std::string inputName = toolio::InputName(args.file);
  const std::string name =
      args.name ? *args.name : args.file.empty() ? kStandardInputName : BaseName(args.file);
  // The name goes on the begin line; a line break in it would break the file
  // format, and a decoder refuses such names anyway.
  if (const char* why = uu::WhyNotPlainName(name, uu::UsersNameEncoding()))
    throw toolio::Failure("cannot encode", inputName, std::string("its name ") + why);
  const std::string output = OutputPath(args);
  if (!args.file.empty() && !output.empty() &&
      (output == args.file || toolio::SameFile(output, args.file)))
    throw toolio::Failure("cannot encode", args.file, "the output would replace the input");

  const toolio::Input input = toolio::OpenInput(args.file);
  toolio::Output out(output, args.replace ? toolio::Existing::Replace : toolio::Existing::Refuse);
  out.Write(uu::BeginLine(name, 0644));
  std::vector<char> piece(kPieceBytes);
  std::vector<char> encoded(uu::EncodedSize(kPieceBytes));
  for (;;) {
    std::size_t got = toolio::ReadFull(input.fd, piece.data(), piece.size(), inputName);
    char* end = uu::EncodeLines({piece.data(), got}, encoded.data());
    out.Write({encoded.data(), static_cast<std::size_t>(end - encoded.data())});
    if (got < piece.size()) break;
  }
  out.Write(uu::kEndLines);
  out.Publish();
}

}  // namespace

int main(int argc, char** argv) {
  toolio::StartTool(argc, argv);
  return toolio::ToolMain(kTool, kUsage, kHelp,
                          toolio::SayWhatIsWrong(kTool, toolio::ParseUuArguments(argc, argv, toolio::UuTool::Encoder)), Run,
                          [](const toolio::UuArguments& args) {
                            return std::pair<std::string, std::string>("cannot encode", toolio::InputName(args.file));
                          });
}
