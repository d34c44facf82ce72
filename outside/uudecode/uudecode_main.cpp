// uudecode.com [-o] FILE: decodes the uuencoded FILE and writes the bytes to
// the file its begin line names, in the current folder.

#include <cstdio>
#include <string>
#include <utility>

#include "toolargs.h"
#include "toolio.h"
#include "uu.h"

namespace {

constexpr const char* kTool = "uudecode.com";
constexpr const char* kUsage = "usage: uudecode.com [-o] FILE\n";
constexpr const char* kHelp =
    "Decodes the uuencoded FILE and writes its bytes to the file named on its\n"
    "begin line, in the current folder. Nothing is written unless FILE is\n"
    "well formed and the name is a plain file name.\n"
    "  -o      replace the output file if it exists\n"
    "  --help  print this help\n";

// The name comes from the file being decoded, so it may be hostile: show it
// with its control characters escaped.
std::string Printable(const std::string& name) {
  static const char kHex[] = "0123456789abcdef";
  std::string shown = "\"";
  for (char ch : name) {
    auto c = static_cast<unsigned char>(ch);
    if (c < 32 || c == 127 || c == '"' || c == '\\') {
      shown += "\\x";
      shown += kHex[c >> 4];
      shown += kHex[c & 15];
    } else {
      shown += static_cast<char>(c);
    }
  }
  return shown + "\"";
}

// Only a plain name in the current folder: never a path, never "." or "..".
const char* WhyNotPlainName(const std::string& name) {
  if (name.empty()) return "is empty";
  if (name == "." || name == "..") return "is not a file name";
  for (char ch : name) {
    auto c = static_cast<unsigned char>(ch);
    if (c == '/') return "holds a \"/\"";
    if (c < 32 || c == 127) return "holds a control character";
  }
  return nullptr;
}

void Run(const toolio::UuArguments& args) {
  uu::Decoded decoded;
  {
    std::string text = toolio::ReadWholeFile(args.file);
    try {
      decoded = uu::Decode(text);
    } catch (const uu::DecodeError& error) {
      std::string reason = error.what();
      if (error.line() != 0) reason = "line " + std::to_string(error.line()) + ": " + reason;
      throw toolio::Failure("", args.file, reason);
    }
  }
  if (const char* why = WhyNotPlainName(decoded.name))
    throw toolio::Failure("refusing the name on the begin line", args.file,
                          Printable(decoded.name) + " " + why);
  // Whatever the begin line says, the file is never executable or set-id.
  mode_t mode = static_cast<mode_t>(decoded.mode & 0666);
  toolio::WriteFileAtomically(decoded.name, decoded.data,
                              args.replace ? toolio::Existing::Replace : toolio::Existing::Refuse,
                              mode);
}

}  // namespace

int main(int argc, char** argv) {
  return toolio::ToolMain(kTool, kUsage, kHelp, toolio::ParseUuArguments(argc, argv), Run,
                          [](const toolio::UuArguments& args) {
                            return std::pair<std::string, std::string>("cannot decode", args.file);
                          });
}
