#pragma once
// A GPT-2 of the real architecture but tiny (2 layers, 4 heads, 64 wide, 300
// tokens, 32 positions), its weights drawn from a fixed seed, written in the
// hub's own files; and the float forward pass it should follow.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "lm_model_file.h"

struct TinyTensor {
  std::vector<std::uint64_t> shape;
  std::vector<float> values;
  std::string dtype = "F32";  // how it is written: F32, F16 or BF16 (values chosen to be exact in it)
};

struct TinyGpt2 {
  int n_layer = 2, n_head = 4, n_embd = 64, n_positions = 32, vocab_size = 300;
  std::map<std::string, TinyTensor> tensors;  // by the hub's names
};

TinyGpt2 MakeTinyGpt2(std::uint32_t seed);
std::string ConfigJson(const TinyGpt2& model);
// A safetensors file: the 8-byte length, the JSON header, the tensors' bytes.
std::string SafetensorsBytes(const std::map<std::string, TinyTensor>& tensors, const std::string& prefix = "");
void WriteHub(const TinyGpt2& model, const std::filesystem::path& folder);
// `model` written in the hub's files in `folder` and quantised there into
// tiny.tlm; throws with the reason when it cannot be.
texto::lm::ModelFile Quantised(const TinyGpt2& model, const std::filesystem::path& folder);

// The float forward pass, in double, token by token.
class FloatGpt2 {
public:
  explicit FloatGpt2(const TinyGpt2& model) : m_(model) {}
  std::vector<double> Step(std::uint32_t token);

private:
  const std::vector<float>& W(const std::string& name) const { return m_.tensors.at(name).values; }
  const TinyGpt2& m_;
  std::vector<std::vector<std::vector<double>>> keys_, values_;  // [layer][position][n_embd]
};
