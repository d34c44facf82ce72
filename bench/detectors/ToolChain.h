#pragma once
// Disguised text made the way the program makes it: the real uuencode.com
// and texto.exe started as child processes on work files in a scratch
// folder of their own.

#include <filesystem>
#include <string>
#include <vector>

namespace detectors {

class ToolChain {
public:
  // `tools` is the folder holding uuencode.com and texto.exe;
  // `textoArguments` go to texto.exe before its 'IN>OUT'. Makes a fresh
  // scratch folder, removed again with everything in it by the destructor.
  ToolChain(std::filesystem::path tools, std::vector<std::string> textoArguments);
  ~ToolChain();
  ToolChain(const ToolChain&) = delete;
  ToolChain& operator=(const ToolChain&) = delete;

  // The disguised text of `payload`. Throws, with the tool's own error
  // lines, when a tool fails.
  std::string Disguise(const std::string& payload);

private:
  void Run(const std::string& tool, const std::vector<std::string>& arguments);

  std::filesystem::path tools_;
  std::vector<std::string> textoArguments_;
  std::filesystem::path folder_;
};

}  // namespace detectors
