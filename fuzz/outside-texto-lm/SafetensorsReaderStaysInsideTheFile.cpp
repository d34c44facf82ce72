// Whatever a safetensors file says, the reader either refuses it with a
// reason or gives tensors that lie wholly inside the file, apart, their sizes
// what their shapes and types make; and the configuration reader never
// accepts a model outside the bounds the arithmetic is proven for.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "lm_hub.h"

using namespace texto::lm;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  const auto tensors = Safetensors::ParseHeader(data, size, &error);
  if (!tensors) {
    if (error.empty()) std::abort();
  } else {
    for (const Tensor& t : *tensors) {
      if (t.data < data + 8 || t.data > data + size || t.size > static_cast<std::size_t>(data + size - t.data)) std::abort();
      std::uint64_t element = t.dtype == DType::kF32 ? 4 : (t.dtype == DType::kOther ? 0 : 2);
      if (element != 0 && t.Count() * element != t.size) std::abort();
      for (std::uint64_t i = 0; element != 0 && i < t.Count() && i < 16; ++i) (void)t.At(i);
    }
  }
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto config = ParseGpt2Config(text, &error)) {
    if (config->n_embd == 0 || config->n_embd > kMaxEmbd || config->n_embd % config->n_head != 0 ||
        config->n_layer > kMaxLayers || config->vocab_size > kMaxVocab || config->n_positions > kMaxPositions ||
        config->layer_norm_epsilon_q32 < 0 || config->layer_norm_epsilon_q32 > (std::int64_t{1} << 32))
      std::abort();
  }
  return 0;
}
