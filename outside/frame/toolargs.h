#pragma once
// The command line both uu tools share: "[-o] FILE", or "--help".

#include <optional>
#include <string>
#include <variant>

#include "toolio.h"

namespace toolio {

struct UuArguments {
  bool help = false;     // --help: print the usage and succeed
  bool replace = false;  // -o: an existing output file may be replaced
  std::string file;
};

// A wrong call: what the tool says is wrong before it prints its usage.
struct WrongCall {
  std::string what;  // the argument at fault, as given; empty when one is missing
  std::string why;
};

// The arguments, or what is wrong with them.
inline std::variant<UuArguments, WrongCall> ParseUuArguments(int argc, char** argv) {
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
      return WrongCall{arg, "unknown option"};
    } else if (arg.empty()) {
      return WrongCall{"", "an empty argument"};
    } else if (args.file.empty()) {
      args.file = arg;
    } else {
      return WrongCall{arg, "a second FILE; the tool takes one"};
    }
  }
  if (args.help) return args;
  if (args.file.empty()) return WrongCall{"", "no FILE given"};
  return args;
}

// The arguments for ToolMain: for a wrong call, says on standard error what
// is wrong ("tool: what: why") and gives none, so that the usage follows.
template <typename Arguments>
std::optional<Arguments> SayWhatIsWrong(const char* tool,
                                        const std::variant<Arguments, WrongCall>& parsed) {
  if (const auto* wrong = std::get_if<WrongCall>(&parsed)) {
    PrintError(tool, "", wrong->what, wrong->why);
    return std::nullopt;
  }
  return std::get<Arguments>(parsed);
}

}  // namespace toolio
