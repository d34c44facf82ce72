#pragma once
// The integer model on disk, which is the model in memory: mapped read-only
// and read in place. Little-endian, every section 64-byte aligned, in a fixed
// order that follows from the header's dimensions alone:
//
//   header (256 bytes): "TEXTOLM\0", version, header size, n_layer, n_head,
//     n_embd, n_positions, vocab_size, the two row strides, fraction bits,
//     LayerNorm's epsilon in Q32, the file's size, and at 64 the SHA-256 of
//     the whole file read with those 32 bytes as zeros: the model's name.
//   wte: int8 [vocab][stride_embd], its row scales; the outlier columns:
//     their indices (uint32 [8]) and values (int32 Q16 [vocab][8]);
//     wpe: int32 Q16 [positions][n_embd]
//   each layer: ln_1 gain, bias; attention's qkv and projection; ln_2 gain,
//     bias; the MLP's fc and projection
//   ln_f gain, bias
//
// A linear layer is int8 weights [rows][stride] (row = output channel, zeros
// past the input's length), then per row a scale as mantissa (int32, in
// [2^15, 2^16)) and shift (int32: scale = mantissa * 2^-shift), then an int32
// Q16 bias. Gains and biases are int32 Q16.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "lm_mapped_file.h"

namespace texto::lm {

inline constexpr char kModelMagic[8] = {'T', 'E', 'X', 'T', 'O', 'L', 'M', '\0'};
inline constexpr std::uint32_t kModelVersion = 1;
inline constexpr std::size_t kHeaderSize = 256;
inline constexpr std::size_t kHashOffset = 64;
inline constexpr std::size_t kAlign = 64;
// GPT-2's last hidden state has a few dimensions of very large, nearly
// constant value, set by ln_f's bias. Int8 rows of wte would spend their
// range on those columns and the logits would carry their rounding many
// times over (3.5% of perplexity on the 124M model); the 8 columns of
// largest |ln_f bias| are kept apart in Q16 instead, and are zero in the
// int8 rows.
inline constexpr std::uint32_t kOutlierColumns = 8;

struct Dimensions {
  std::uint32_t n_layer = 0, n_head = 0, n_embd = 0, n_positions = 0, vocab_size = 0;
  std::int64_t eps_q32 = 0;
  std::uint32_t StrideEmbd() const;
  std::uint32_t StrideFfn() const;
  // Null when the dimensions are outside what the arithmetic is proven for.
  const char* Problem() const;
};

struct Linear {
  const std::int8_t* weights;
  const std::int32_t* mantissa;
  const std::int32_t* shift;
  const std::int32_t* bias;  // null for the logits
  std::uint32_t rows, stride;
};

struct Layer {
  const std::int32_t *ln1_gain, *ln1_bias;
  Linear qkv, attn_proj;
  const std::int32_t *ln2_gain, *ln2_bias;
  Linear fc, fc_proj;
};

// Where each part lies, from the dimensions alone: the writer and the reader
// share it, so they cannot disagree.
struct Layout {
  struct LinearPlace {
    std::size_t weights, mantissa, shift, bias;
  };
  struct LayerPlace {
    std::size_t ln1_gain, ln1_bias;
    LinearPlace qkv, attn_proj;
    std::size_t ln2_gain, ln2_bias;
    LinearPlace fc, fc_proj;
  };
  LinearPlace wte;
  std::size_t outlier_columns, outliers;
  std::size_t wpe;
  std::vector<LayerPlace> layers;
  std::size_t lnf_gain, lnf_bias;
  std::size_t total;
  static Layout Of(const Dimensions& dims);
};

class ModelFile {
public:
  // Checks the header, the size and the hash before anything is read.
  static std::optional<ModelFile> Open(const std::filesystem::path& path, std::string* error);
  // The same over bytes held in memory that outlive the model.
  static std::optional<ModelFile> FromBytes(const std::uint8_t* bytes, std::size_t size, std::string* error);

  const Dimensions& dims() const { return dims_; }
  const std::array<std::uint8_t, 32>& hash() const { return hash_; }
  std::string Name() const;  // the hash in hex

  Linear wte() const;
  const std::uint32_t* outlier_columns() const;  // [kOutlierColumns], ascending
  const std::int32_t* outliers() const;          // [vocab][kOutlierColumns]
  const std::int32_t* wpe() const;  // [position][n_embd]
  Layer layer(std::uint32_t i) const;
  const std::int32_t* lnf_gain() const;
  const std::int32_t* lnf_bias() const;

private:
  ModelFile() = default;
  std::optional<MappedFile> file_;
  const std::uint8_t* base_ = nullptr;
  Dimensions dims_;
  Layout layout_;
  std::array<std::uint8_t, 32> hash_{};
};

// The whole file's hash, its hash field read as zeros.
std::array<std::uint8_t, 32> HashModelBytes(const std::uint8_t* bytes, std::size_t size);

// Quantises the hub's GPT-2 in `folder` (config.json, model.safetensors) into
// the integer model at `out` (written beside it, then renamed, so that a file
// at `out` is always whole), and opens it.
std::optional<ModelFile> QuantizeFromHub(const std::filesystem::path& folder, const std::filesystem::path& out,
                                         std::string* error);

}  // namespace texto::lm
