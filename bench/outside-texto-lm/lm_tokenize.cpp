// Encodes files with the model's tokenizer, for the reference check
// (tokenizer_reference.py) and to measure it:
//   lm_tokenize MODEL_FOLDER FILE...         the ids of each file, one line a file
//   lm_tokenize --speed MODEL_FOLDER FILE... MB/s and tokens/s of each file, cold and warm
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "tokenizer.h"

namespace {

std::string ReadAll(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "lm_tokenize: cannot read %s\n", path);
    std::exit(1);
  }
  std::ostringstream s;
  s << in.rdbuf();
  return std::move(s).str();
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  const bool speed = argc > 1 && std::strcmp(argv[1], "--speed") == 0;
  if (speed) ++first;
  if (argc < first + 2) {
    std::fprintf(stderr, "usage: lm_tokenize [--speed] MODEL_FOLDER FILE...\n");
    return 2;
  }
  std::string error;
  const auto start = std::chrono::steady_clock::now();
  auto tokenizer = texto::lm::Tokenizer::Load(argv[first], &error);
  if (!tokenizer) {
    std::fprintf(stderr, "lm_tokenize: %s\n", error.c_str());
    return 1;
  }
  const double load = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (speed) std::printf("load %.3f s\n", load);
  for (int i = first + 1; i < argc; ++i) {
    const std::string text = ReadAll(argv[i]);
    if (!speed) {
      std::string line;
      for (const auto id : tokenizer->Encode(text)) line += std::to_string(id) + ' ';
      std::cout << line << '\n';
      continue;
    }
    for (const char* pass : {"cold", "warm"}) {
      const auto t0 = std::chrono::steady_clock::now();
      const auto ids = tokenizer->Encode(text);
      const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      std::printf("%s %s: %zu bytes, %zu tokens, %.1f MB/s, %.0f tokens/s\n", argv[i], pass, text.size(), ids.size(),
                  static_cast<double>(text.size()) / s / 1e6, static_cast<double>(ids.size()) / s);
    }
  }
  return 0;
}
