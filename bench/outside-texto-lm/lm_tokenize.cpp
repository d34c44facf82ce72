// Encodes files with the model's tokenizer, for the reference check
// (tokenizer_reference.py) and to measure it:
//   lm_tokenize MODEL_FOLDER FILE...         the ids of each file, one line a file
//   lm_tokenize --speed MODEL_FOLDER FILE... MB/s and tokens/s of each file, cold and warm
//   lm_tokenize --canonical MODEL_FOLDER     answers a line on standard input for each:
//       "B IDS..."       a line of 0 and 1, whether each token after IDS (canonical) keeps them so
//       "S NEXT IDS..."  1 where NEXT after IDS (canonical) keeps them so, else 0
//       "C IDS..."       1 where IDS are canonical, else 0
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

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
  const bool canonical = argc > 1 && std::strcmp(argv[1], "--canonical") == 0;
  if (speed || canonical) ++first;
  if (argc < first + (canonical ? 1 : 2)) {
    std::fprintf(stderr, "usage: lm_tokenize [--speed] MODEL_FOLDER FILE...\n"
                         "       lm_tokenize --canonical MODEL_FOLDER\n");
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
  if (canonical) {
    for (std::string line; std::getline(std::cin, line);) {
      std::istringstream numbers(line);
      char kind = 0;
      numbers >> kind;
      std::uint32_t next = 0;
      if (kind == 'S') numbers >> next;
      std::vector<std::uint32_t> ids;
      for (std::uint32_t id = 0; numbers >> id;) ids.push_back(id);
      if (kind == 'B') {
        std::vector<std::uint8_t> keeps;
        tokenizer->CanonicalNext(ids, &keeps);
        std::string bits;
        for (const auto k : keeps) bits.push_back(k ? '1' : '0');
        std::cout << bits << std::endl;
      } else if (kind == 'S') {
        std::cout << (tokenizer->StaysCanonical(ids, next) ? 1 : 0) << std::endl;
      } else {
        std::cout << (tokenizer->IsCanonical(ids) ? 1 : 0) << std::endl;
      }
    }
    return 0;
  }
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
    // What a writer that keeps its tokens canonical pays a step: every
    // token of the vocabulary tried after a prefix of the book.
    const auto ids = tokenizer->Encode(text);
    const std::size_t places = std::min<std::size_t>(100, ids.size());
    std::vector<std::uint8_t> keeps;
    tokenizer->CanonicalNext({}, &keeps);  // its table, made once
    for (const bool at_once : {false, true}) {
      std::size_t kept = 0;
      const auto t0 = std::chrono::steady_clock::now();
      for (std::size_t p = 0; p < places; ++p) {
        // A canonical prefix, as a writer's always is (not every prefix of a
        // canonical encoding is one).
        std::size_t end = ids.size() * (p + 1) / (places + 1);
        while (!tokenizer->IsCanonical(std::span(ids).first(end))) --end;
        const auto prefix = std::span(ids).first(end);
        if (at_once) {
          tokenizer->CanonicalNext(prefix, &keeps);
          kept += static_cast<std::size_t>(std::count(keeps.begin(), keeps.end(), 1));
        } else {
          for (std::uint32_t next = 0; next < tokenizer->Size(); ++next) kept += tokenizer->StaysCanonical(prefix, next);
        }
      }
      const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      std::printf("%s: every next token tried %s after %zu prefixes: %.1f ms a prefix, %.2f%% kept\n", argv[i],
                  at_once ? "at once (CanonicalNext)" : "one at a time (StaysCanonical)", places,
                  s * 1e3 / static_cast<double>(places),
                  100.0 * static_cast<double>(kept) / static_cast<double>(places * tokenizer->Size()));
    }
  }
  return 0;
}
