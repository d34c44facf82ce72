// texto.exe [-u] [IN[>OUT]]: turns a uuencoded file into English-looking
// prose, and with -u turns such prose back into a uuencoded file.
//
// The program starts this tool without a shell, so "IN>OUT" arrives as one
// argument: ">" parts the input name from the output name. In a shell the
// shell takes the ">" itself and the text goes to standard output.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <variant>
#include <vector>

#include "texto.h"
#include "toolio.h"
#include "uu.h"

namespace {

constexpr const char* kTool = "texto.exe";
constexpr const char* kUsage = "usage: texto.exe [-u] [--max-size=BYTES] [IN[>OUT]]\n";
constexpr const char* kHelp =
    "Reads the uuencoded file IN and writes its data disguised as English prose\n"
    "to OUT. With -u, reads disguised prose from IN and writes OUT as a uuencoded\n"
    "file whose begin line names TEXTO.OUT. Without IN, or with IN \"-\", reads\n"
    "standard input; without \">OUT\", writes standard output. OUT is replaced\n"
    "only once it is complete.\n"
    "  -u                reveal: disguised prose to uuencoded file\n"
    "  --max-size=BYTES  reveal at most BYTES of data (default 67108864, 64 MiB)\n"
    "  --help            print this help\n";

// The name the revealed data gets on the begin line: the decoder writes it.
constexpr const char* kRevealedName = "TEXTO.OUT";

struct Arguments {
  bool help = false;
  bool reveal = false;
  std::uint64_t maxSize = texto::kDefaultMaxSize;
  std::string input;   // empty: standard input
  std::string output;  // empty: standard output
};

// A wrong call: the tool says what is wrong, then prints its usage.
struct WrongCall {
  std::string what;  // the argument at fault, as given
  std::string why;
};

// "IN>OUT" in one argument, or split over two or three where a shell-like
// caller put blanks around the ">".
std::optional<std::string> JoinOperands(const std::vector<std::string>& operands) {
  std::string joined;
  for (std::size_t i = 0; i < operands.size(); ++i) {
    if (i > 0 && joined.back() != '>' && operands[i].front() != '>') return std::nullopt;
    joined += operands[i];
  }
  return joined;
}

// A count of bytes in decimal digits, up to the largest 64-bit number.
std::optional<WrongCall> ParseSize(const std::string& option, std::uint64_t& size) {
  const std::string text = option.substr(option.find('=') + 1);
  if (text.empty()) return WrongCall{option, "no number of bytes given"};
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return WrongCall{option, "not a whole number of bytes"};
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10)
      return WrongCall{option, "too large, the most is " + std::to_string(UINT64_MAX)};
    value = value * 10 + digit;
  }
  size = value;
  return std::nullopt;
}

// The arguments, or what is wrong with them.
std::variant<Arguments, WrongCall> ParseArguments(int argc, char** argv) {
  Arguments args;
  std::vector<std::string> operands;
  bool optionsDone = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (!optionsDone && arg == "--help") {
      args.help = true;
    } else if (!optionsDone && arg == "-u") {
      args.reveal = true;
    } else if (!optionsDone && arg.rfind("--max-size=", 0) == 0) {
      if (std::optional<WrongCall> wrong = ParseSize(arg, args.maxSize)) return *wrong;
    } else if (!optionsDone && arg == "--") {
      optionsDone = true;
    } else if (!optionsDone && arg.size() > 1 && arg[0] == '-' && arg[1] != '>') {
      return WrongCall{arg, "unknown option"};
    } else if (!arg.empty()) {
      operands.push_back(arg);
    } else {
      return WrongCall{"", "an empty argument"};
    }
  }
  if (args.help || operands.empty()) return args;
  std::optional<std::string> joined = JoinOperands(operands);
  if (!joined) return WrongCall{operands[1], "a second input; IN>OUT names an output"};
  std::size_t arrow = joined->find('>');
  if (arrow == std::string::npos) {
    args.input = *joined;
  } else {
    // "IN>>OUT" or "IN>A>B" would name a file ">OUT" or "A>B".
    if (joined->find('>', arrow + 1) != std::string::npos)
      return WrongCall{*joined, "more than one \">\"; IN>OUT takes one"};
    args.input = joined->substr(0, arrow);
    args.output = joined->substr(arrow + 1);
    if (args.output.empty()) return WrongCall{*joined, "no output name after \">\""};
  }
  if (args.input == "-") args.input.clear();
  return args;
}

std::string InputName(const Arguments& args) {
  return args.input.empty() ? "standard input" : args.input;
}

// `warning` gets what the user should hear even when the conversion works.
std::string Convert(const Arguments& args, const std::string& input, std::string& warning) {
  if (args.reveal) {
    try {
      texto::RevealNotes notes;
      std::string data = texto::Reveal(input, args.maxSize, notes);
      if (!notes.Warning().empty()) warning = InputName(args) + ": " + notes.Warning();
      return uu::Encode(data, kRevealedName, 0644);
    } catch (const texto::TooLargeError& e) {
      throw toolio::Failure("cannot reveal", InputName(args),
                            std::string(e.what()) + " (--max-size=BYTES allows more)");
    } catch (const texto::RevealError& e) {
      throw toolio::Failure("cannot reveal", InputName(args), e.what());
    }
  }
  uu::Decoded decoded;
  try {
    decoded = uu::Decode(input);
  } catch (const uu::DecodeError& e) {
    std::string where = e.line() ? "line " + std::to_string(e.line()) + ": " : "";
    throw toolio::Failure("cannot read uuencoded data", InputName(args), where + e.what());
  }
  return texto::Disguise(decoded.data);
}

// Writing the output over the input would lose the input before the output
// is whole; a name that leads to the input file by another path counts too.
void RefuseOutputOverInput(const Arguments& args) {
  if (args.input.empty() || args.output.empty()) return;
  struct stat in {}, out {};
  if (::stat(args.input.c_str(), &in) != 0 || ::stat(args.output.c_str(), &out) != 0) return;
  if (in.st_dev == out.st_dev && in.st_ino == out.st_ino)
    throw toolio::Failure(args.reveal ? "cannot reveal" : "cannot disguise", args.input,
                          "the output would replace the input");
}

void Run(const Arguments& args) {
  RefuseOutputOverInput(args);
  std::string input =
      args.input.empty() ? toolio::ReadAll(STDIN_FILENO, "standard input") : toolio::ReadWholeFile(args.input);
  std::string warning;
  std::string output = Convert(args, input, warning);
  input = std::string();  // give back the memory before the output is written
  if (args.output.empty()) {
    toolio::WriteAll(STDOUT_FILENO, output, "standard output");
  } else {
    toolio::WriteFileAtomically(args.output, output, toolio::Existing::Replace);
  }
  if (!warning.empty()) std::fprintf(stderr, "%s: warning: %s\n", kTool, warning.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  std::variant<Arguments, WrongCall> parsed = ParseArguments(argc, argv);
  std::optional<Arguments> arguments;
  if (const auto* wrong = std::get_if<WrongCall>(&parsed))
    toolio::PrintError(kTool, "", wrong->what, wrong->why);
  else
    arguments = std::get<Arguments>(parsed);
  return toolio::ToolMain(kTool, kUsage, kHelp, arguments, Run,
                          [](const Arguments& args) {
                            return std::pair<std::string, std::string>(
                                args.reveal ? "cannot reveal" : "cannot disguise", InputName(args));
                          });
}
