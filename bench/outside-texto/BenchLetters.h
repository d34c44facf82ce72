#pragma once
// The sample letters the texto benchmarks measure sizes on.

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

inline std::string ReadLetter(const std::string& name) {
  std::ifstream in(std::string(TEXTO_LETTERS_DIR) + "/" + name, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  if (content.str().empty()) throw std::runtime_error("missing sample letter " + name);
  return content.str();
}
