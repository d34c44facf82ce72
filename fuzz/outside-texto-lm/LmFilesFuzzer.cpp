// A damaged vocabulary or merges file, or tokenizer.json: refused with a
// message or read, never a crash. The input is the file; the other file is
// the tests' own model's.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "tokenizer.h"

namespace {

std::string Read(const char* name) {
  std::ifstream in(std::string(LM_FUZZ_MODEL_DIR) + "/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string vocab = Read("vocab.json"), merges = Read("merges.txt");
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto check = [&](const std::optional<texto::lm::Tokenizer>& t) {
    if (!t && error.empty()) std::abort();
    if (t) {
      const auto ids = t->Encode("The keeper's log, 1188-A.");
      if (t->Decode(ids) != "The keeper's log, 1188-A.") std::abort();
    }
    error.clear();
  };
  check(texto::lm::Tokenizer::FromVocabAndMerges(input, merges, &error));
  check(texto::lm::Tokenizer::FromVocabAndMerges(vocab, input, &error));
  check(texto::lm::Tokenizer::FromTokenizerJson(input, &error));
  return 0;
}
