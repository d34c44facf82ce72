// uuencode.com [-o] FILE: writes FILE's bytes, uuencoded, to a file beside it
// named after it with the extension ".UUE".

#include <cstdio>
#include <string>
#include <utility>

#include "toolargs.h"
#include "toolio.h"
#include "uu.h"

namespace {

constexpr const char* kTool = "uuencode.com";
constexpr const char* kUsage = "usage: uuencode.com [-o] FILE\n";
constexpr const char* kHelp =
    "Writes FILE uuencoded to FILE's name with its extension replaced by .UUE\n"
    "(Z.txt gives Z.UUE), in FILE's folder.\n"
    "  -o      replace the output file if it exists\n"
    "  --help  print this help\n";

// "Z.txt" -> "Z.UUE"; a name without an extension gets ".UUE" appended. A
// leading dot marks a hidden file, not an extension.
std::string OutputPathFor(const std::string& input) {
  std::size_t slash = input.rfind('/');
  std::size_t baseStart = slash == std::string::npos ? 0 : slash + 1;
  std::size_t dot = input.rfind('.');
  if (dot != std::string::npos && dot > baseStart) return input.substr(0, dot) + ".UUE";
  return input + ".UUE";
}

std::string BaseName(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void Run(const toolio::UuArguments& args) {
  std::string name = BaseName(args.file);
  // The name goes on the begin line; a line break in it would break the file
  // format, and a decoder refuses such names anyway.
  for (char ch : name)
    if (auto c = static_cast<unsigned char>(ch); c < 32 || c == 127)
      throw toolio::Failure("cannot encode", args.file, "its name holds a control character");
  std::string output = OutputPathFor(args.file);
  if (output == args.file)
    throw toolio::Failure("cannot encode", args.file, "the output would replace the input");

  std::string data = toolio::ReadWholeFile(args.file);
  std::string encoded = uu::Encode(data, name);
  data = std::string();  // give back the memory before the output is written
  toolio::WriteFileAtomically(output, encoded,
                              args.replace ? toolio::Existing::Replace : toolio::Existing::Refuse);
}

}  // namespace

int main(int argc, char** argv) {
  return toolio::ToolMain(kTool, kUsage, kHelp, toolio::ParseUuArguments(argc, argv), Run,
                          [](const toolio::UuArguments& args) {
                            return std::pair<std::string, std::string>("cannot encode", args.file);
                          });
}
