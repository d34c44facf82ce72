// Any bytes: they encode to tokens that decode back to them and are
// canonical; each prefix of those that is canonical says, token by token
// and for the whole vocabulary at once, what encoding the longer text again
// says. The tests' own small model (tests/outside-texto-lm/fixtures/model).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tokenizer.h"

namespace {

const texto::lm::Tokenizer& Model() {
  static const auto* tokenizer = [] {
    std::string error;
    auto t = texto::lm::Tokenizer::Load(LM_FUZZ_MODEL_DIR, &error);
    if (!t) std::abort();
    return new texto::lm::Tokenizer(std::move(*t));
  }();
  return *tokenizer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  const auto& tokenizer = Model();
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto ids = tokenizer.Encode(text);
  if (tokenizer.Decode(ids) != text || !tokenizer.IsCanonical(ids)) std::abort();
  // The last bytes of the input pick the token appended after each prefix.
  std::vector<std::uint8_t> keeps;
  for (std::size_t cut = 0; cut < ids.size() && cut < 24; ++cut) {
    std::vector<std::uint32_t> prefix(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(cut));
    if (!tokenizer.IsCanonical(prefix)) continue;
    const auto next = static_cast<std::uint32_t>((data[cut % size] * 131u + cut) % tokenizer.Size());
    if (cut % 8 == 0) tokenizer.CanonicalNext(prefix, &keeps);
    const bool quick = tokenizer.StaysCanonical(prefix, next);
    prefix.push_back(next);
    const bool whole = tokenizer.IsCanonical(prefix);
    if (quick != whole || (cut % 8 == 0 && (keeps[next] == 1) != whole)) std::abort();
  }
  return 0;
}
