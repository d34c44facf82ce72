#pragma once
// The tests' own texts and model (fixtures/), and the reference
// tokenizer's ids of each text (fixtures/*.ids, made by
// bench/outside-texto-lm/tokenizer_reference.py --fixture).

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../common/TempFolder.h"
#include "tokenizer.h"

namespace lm_test {

inline std::filesystem::path Fixture(const std::string& name) { return std::filesystem::path(LM_FIXTURES_DIR) / name; }

// Text name -> the reference's ids.
inline std::map<std::string, std::vector<std::uint32_t>> ReferenceIds(const std::string& file) {
  std::map<std::string, std::vector<std::uint32_t>> ids;
  std::istringstream lines(ReadBytes(Fixture(file).string()));
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    const auto colon = line.find(": ");
    std::istringstream numbers(line.substr(colon + 2));
    auto& list = ids[line.substr(0, colon)];
    for (std::uint32_t id = 0; numbers >> id;) list.push_back(id);
  }
  return ids;
}

inline texto::lm::Tokenizer LoadOrFail(const std::filesystem::path& folder) {
  std::string error;
  auto tokenizer = texto::lm::Tokenizer::Load(folder, &error);
  if (!tokenizer) throw std::runtime_error(error);
  return std::move(*tokenizer);
}

inline std::string RandomBytes(std::size_t size, std::uint32_t seed) {
  std::mt19937 generator(seed);
  std::string bytes(size, '\0');
  for (char& b : bytes) b = static_cast<char>(generator() & 0xFF);
  return bytes;
}

}  // namespace lm_test
