// A command line is cut into the program and its arguments the way the tools
// read them, with no shell: ">" is an ordinary character.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/CommandLine.h"

namespace {

struct SplitCase {
  std::string line;
  std::string program;
  std::vector<std::string> arguments;
};

class CommandLineSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(CommandLineSplit, GivesProgramAndArguments) {
  const SplitCase& c = GetParam();
  const runner::SplitLine split = runner::SplitCommandLine(c.line);
  EXPECT_EQ(split.program, c.program);
  EXPECT_EQ(split.arguments, c.arguments);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineSplit,
    ::testing::Values(
        // The four lines the commands use.
        SplitCase{"\"uuencode.com\" -o Z.txt", "uuencode.com", {"-o", "Z.txt"}},
        SplitCase{"\"texto.exe\" Z.UUE>Z1.txt", "texto.exe", {"Z.UUE>Z1.txt"}},
        SplitCase{"\"texto.exe\" -u Z.txt>Z1.UUE", "texto.exe", {"-u", "Z.txt>Z1.UUE"}},
        SplitCase{"\"uudecode.com\" -o Z1.UUE", "uudecode.com", {"-o", "Z1.UUE"}},
        // Quotes group blanks and disappear, in the program and the arguments.
        SplitCase{"\"my tool.exe\" \"a b\" c", "my tool.exe", {"a b", "c"}},
        SplitCase{"tool x\"y z\"w", "tool", {"xy zw"}},
        SplitCase{"tool \"\" x", "tool", {"", "x"}},
        // Runs of blanks (spaces, tabs) separate without empty arguments.
        SplitCase{"  \"tool\"   a \t b  ", "tool", {"a", "b"}},
        SplitCase{"tool", "tool", {}},
        SplitCase{"\"tool\"", "tool", {}},
        // An unpaired quote runs to the end of the line.
        SplitCase{"tool \"a b", "tool", {"a b"}},
        SplitCase{"\"to ol", "to ol", {}},
        // Shell characters are plain text.
        SplitCase{"tool $HOME;rm|x &&y <z 'q'", "tool", {"$HOME;rm|x", "&&y", "<z", "'q'"}},
        SplitCase{"", "", {}},
        SplitCase{"\"\" a", "", {"a"}}));

}  // namespace
