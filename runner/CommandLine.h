#pragma once
// How a command line becomes a program name and its arguments. The line is
// never given to a shell, so nothing in it is special but blanks and double
// quotes: ">" and every other character reach the program as they stand.

#include <string>
#include <vector>

namespace runner {

struct SplitLine {
  std::string program;                 // the first token, its double quotes removed
  std::vector<std::string> arguments;  // what follows, without the program itself
};

// The first token runs up to the first blank (space or tab) outside double
// quotes; its quotes are dropped and the rest of it is the program. The text
// after that blank is cut at blanks into arguments: a pair of double quotes
// groups the blanks between them into one argument and is itself dropped, so
// "" gives an empty argument. Runs of blanks separate, they give no empty
// arguments. There is no escape character; an unpaired quote runs to the end.
SplitLine SplitCommandLine(const std::string& commandLine);

}  // namespace runner
