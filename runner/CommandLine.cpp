#include "runner/CommandLine.h"

#include <cstddef>

namespace runner {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Reads one token from `pos`, which must not stand on a blank. Leaves `pos`
// on the blank that ends it, or at the end of the line.
std::string ReadToken(const std::string& line, std::size_t& pos) {
  std::string token;
  bool quoted = false;
  for (; pos < line.size(); ++pos) {
    const char c = line[pos];
    if (c == '"') {
      quoted = !quoted;
    } else if (IsBlank(c) && !quoted) {
      break;
    } else {
      token += c;
    }
  }
  return token;
}

void SkipBlanks(const std::string& line, std::size_t& pos) {
  while (pos < line.size() && IsBlank(line[pos])) ++pos;
}

}  // namespace

SplitLine SplitCommandLine(const std::string& commandLine) {
  SplitLine split;
  std::size_t pos = 0;
  SkipBlanks(commandLine, pos);
  split.program = ReadToken(commandLine, pos);
  SkipBlanks(commandLine, pos);
  while (pos < commandLine.size()) {
    split.arguments.push_back(ReadToken(commandLine, pos));
    SkipBlanks(commandLine, pos);
  }
  return split;
}

}  // namespace runner
