#pragma once
// The hub's files for a GPT-2 model, as the hub keeps them: config.json and
// model.safetensors (an 8-byte little-endian header length, a JSON header
// naming each tensor's type, shape and byte range, then the bytes). The file
// may come from anyone, so every range and shape is checked before a byte of
// it is read, and a refusal names the tensor.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lm_mapped_file.h"

namespace texto::lm {

struct Gpt2Config {
  std::uint32_t n_layer = 0;
  std::uint32_t n_head = 0;
  std::uint32_t n_embd = 0;
  std::uint32_t n_positions = 0;
  std::uint32_t vocab_size = 0;
  std::int64_t layer_norm_epsilon_q32 = 42950;  // 1e-5, GPT-2's, in Q32
};

// The bounds a model must keep for the integer arithmetic to stay exact.
inline constexpr std::uint32_t kMaxEmbd = 4096;
inline constexpr std::uint32_t kMaxLayers = 128;
inline constexpr std::uint32_t kMaxPositions = 8192;
inline constexpr std::uint32_t kMaxVocab = 1u << 20;

std::optional<Gpt2Config> ParseGpt2Config(std::string_view json, std::string* error);

enum class DType { kF32, kF16, kBF16, kOther };

struct Tensor {
  std::string name;
  DType dtype = DType::kOther;
  std::string dtype_name;
  std::vector<std::uint64_t> shape;
  const std::uint8_t* data = nullptr;
  std::uint64_t size = 0;  // bytes

  std::uint64_t Count() const;
  // Element i as a float, exactly as stored (F16 and BF16 widen exactly).
  float At(std::uint64_t i) const;
};

class Safetensors {
public:
  static std::optional<Safetensors> Open(const std::filesystem::path& path, std::string* error);
  // Checks a file's bytes held elsewhere (the fuzzer's, a test's).
  static std::optional<std::vector<Tensor>> ParseHeader(const std::uint8_t* bytes, std::size_t size, std::string* error);

  const Tensor* Find(std::string_view name) const;
  const std::vector<Tensor>& tensors() const { return tensors_; }

private:
  explicit Safetensors(MappedFile file) : file_(std::move(file)) {}
  MappedFile file_;
  std::vector<Tensor> tensors_;
};

}  // namespace texto::lm
