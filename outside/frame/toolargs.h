#pragma once
// The command line both uu tools share: "[-o] FILE [OUTPUT]" (the encoder
// also takes "-n NAME", and the decoder reads standard input without FILE),
// or "--help". "-" as FILE or OUTPUT stands for standard input or output.

#include <optional>
#include <string>
#include <variant>

#include "toolio.h"

namespace toolio {

enum class UuTool { Encoder, Decoder };

struct UuArguments {
  bool help = false;     // --help: print the usage and succeed
  bool replace = false;  // -o: an existing output file may be replaced
  std::string file;      // empty: standard input
  // What the output is: given by OUTPUT ("-" standard output), or by the tool
  // from the input, as the usage says.
  std::optional<std::string> output;  // empty: standard output
  std::optional<std::string> name;    // -n NAME: the begin line's name
};

// A wrong call: what the tool says is wrong before it prints its usage.
struct WrongCall {
  std::string what;  // the argument at fault, as given; empty when one is missing
  std::string why;
};

// The arguments, or what is wrong with them.
inline std::variant<UuArguments, WrongCall> ParseUuArguments(int argc, char** argv, UuTool tool) {
  UuArguments args;
  bool optionsDone = false;
  int operands = 0;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (!optionsDone && arg == "--help") {
      args.help = true;
    } else if (!optionsDone && arg == "-o") {
      args.replace = true;
    } else if (!optionsDone && arg == "-n" && tool == UuTool::Encoder) {
      if (i + 1 == argc) return WrongCall{arg, "no NAME given"};
      args.name = argv[++i];
    } else if (!optionsDone && arg == "--") {
      optionsDone = true;
    } else if (!optionsDone && arg.size() > 1 && arg[0] == '-') {
      return WrongCall{arg, "unknown option"};
    } else if (arg.empty()) {
      return WrongCall{"", "an empty argument"};
    } else if (operands == 0) {
      args.file = arg == "-" ? "" : arg;
      ++operands;
    } else if (operands == 1) {
      args.output = arg == "-" ? "" : arg;
      ++operands;
    } else {
      return WrongCall{arg, "a third operand; the tool takes FILE and OUTPUT"};
    }
  }
  if (args.help) return args;
  if (operands == 0 && tool == UuTool::Encoder) return WrongCall{"", "no FILE given"};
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
