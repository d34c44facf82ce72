#pragma once
// A whole tiny language model for the disguise: the engine's tiny GPT-2
// (TinyGpt2.h) widened to the test tokenizer's vocabulary (fixtures/model)
// and a window of 64 positions, written as the hub keeps it and quantised
// into the integer model, as texto.exe --fetch-model prepares a real one.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>

#include "TinyGpt2.h"
#include "lm_model_file.h"
#include "tokenizer.h"

namespace lm_test {

// The hub's files of the tiny model in `folder`: config.json,
// model.safetensors, vocab.json and merges.txt.
inline void WriteTinyHub(const std::filesystem::path& folder, std::uint32_t seed = 4) {
  TinyGpt2 m = MakeTinyGpt2(seed);
  m.vocab_size = 686;
  m.n_positions = 64;
  std::mt19937 random(seed + 1000);
  const auto grid = [&](std::vector<std::uint64_t> shape, float scale) {
    TinyTensor t;
    std::uint64_t count = 1;
    for (auto d : shape) count *= d;
    t.shape = std::move(shape);
    for (std::uint64_t i = 0; i < count; ++i)
      t.values.push_back(scale * static_cast<float>(static_cast<int>(random() % 511) - 255) / 256.0f);
    return t;
  };
  const auto e = static_cast<std::uint64_t>(m.n_embd);
  m.tensors["wte.weight"] = grid({686, e}, 0.5f);
  m.tensors["wpe.weight"] = grid({64, e}, 0.25f);
  for (int i = 0; i < m.n_layer; ++i) m.tensors["h." + std::to_string(i) + ".attn.bias"] = grid({1, 1, 64, 64}, 0);
  std::filesystem::create_directories(folder);
  WriteHub(m, folder);
  for (const char* name : {"vocab.json", "merges.txt"})
    std::filesystem::copy_file(std::filesystem::path(LM_FIXTURES_DIR) / "model" / name, folder / name,
                               std::filesystem::copy_options::overwrite_existing);
}

struct TinyLm {
  texto::lm::ModelFile file;
  texto::lm::Tokenizer tokenizer;
};

inline TinyLm MakeTinyLm(const std::filesystem::path& folder, std::uint32_t seed = 4) {
  WriteTinyHub(folder, seed);
  std::string error;
  std::optional<texto::lm::ModelFile> file = texto::lm::QuantizeFromHub(folder, folder / "model.textolm", &error);
  if (!file) throw std::runtime_error(error);
  std::optional<texto::lm::Tokenizer> tokenizer = texto::lm::Tokenizer::Load(folder, &error);
  if (!tokenizer) throw std::runtime_error(error);
  return {std::move(*file), std::move(*tokenizer)};
}

}  // namespace lm_test
