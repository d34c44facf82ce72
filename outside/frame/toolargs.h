#pragma once
// The command line both uu tools share: "[-o] FILE", or "--help".

#include <optional>
#include <string>

namespace toolio {

struct UuArguments {
  bool help = false;     // --help: print the usage and succeed
  bool replace = false;  // -o: an existing output file may be replaced
  std::string file;
};

// Empty when the call is wrong; the tool then prints its usage and fails.
inline std::optional<UuArguments> ParseUuArguments(int argc, char** argv) {
  UuArguments args;
  bool optionsDone = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (!optionsDone && arg == "--help") {
      args.help = true;
    } else if (!optionsDone && arg == "-o") {
      args.replace = true;
    } else if (!optionsDone && arg == "--") {
      optionsDone = true;
    } else if (!optionsDone && arg.size() > 1 && arg[0] == '-') {
      return std::nullopt;
    } else if (args.file.empty() && !arg.empty()) {
      args.file = arg;
    } else {
      return std::nullopt;
    }
  }
  if (args.help) return args;
  if (args.file.empty()) return std::nullopt;
  return args;
}

}  // namespace toolio
