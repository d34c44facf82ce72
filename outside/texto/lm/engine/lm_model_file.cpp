#include "lm_model_file.h"

#include <cstdint>
#include <cstring>

#include "lm_fixed.h"
#include "lm_hub.h"
#include "lm_sha256.h"

namespace texto::lm {

namespace {

std::uint32_t RoundUp(std::uint32_t v, std::uint32_t to) { return (v + to - 1) / to * to; }

template <typename T>
T Read(const std::uint8_t* at) {
  T v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

class Placer {
public:
  std::size_t Take(std::size_t bytes) {
    const std::size_t at = next_;
    next_ = (next_ + bytes + kAlign - 1) / kAlign * kAlign;
    return at;
  }
  Layout::LinearPlace Linear(std::size_t rows, std::size_t stride, bool bias) {
    Layout::LinearPlace place;
    place.weights = Take(rows * stride);
    place.mantissa = Take(rows * 4);
    place.shift = Take(rows * 4);
    place.bias = bias ? Take(rows * 4) : 0;
    return place;
  }
  std::size_t next() const { return next_; }

private:
  std::size_t next_ = kHeaderSize;
};

}  // namespace

std::uint32_t Dimensions::StrideEmbd() const { return RoundUp(n_embd, kAlign); }
std::uint32_t Dimensions::StrideFfn() const { return RoundUp(4 * n_embd, kAlign); }

const char* Dimensions::Problem() const {
  if (n_layer == 0 || n_layer > kMaxLayers) return "the number of layers is out of range";
  if (n_embd < kOutlierColumns || n_embd > kMaxEmbd) return "the embedding size is out of range";
  if (n_head == 0 || n_embd % n_head != 0) return "the embedding size is not a multiple of the heads";
  if (n_embd / n_head > 256 || n_embd / n_head % 16 != 0) return "a head's width is not a multiple of 16 up to 256";
  if (n_positions == 0 || n_positions > kMaxPositions) return "the number of positions is out of range";
  if (vocab_size == 0 || vocab_size > kMaxVocab) return "the vocabulary size is out of range";
  if (eps_q32 < 0 || eps_q32 > (std::int64_t{1} << 32)) return "LayerNorm's epsilon is out of range";
  // A bound on the file's size, in 64 bits, so that the layout's sums cannot
  // wrap where size_t is 32 bits.
  const std::uint64_t e = n_embd, se = StrideEmbd(), sf = StrideFfn(), slack = 12 + kAlign;
  const std::uint64_t bound = (std::uint64_t{vocab_size} + 1) * (se + slack) + std::uint64_t{n_positions} * e * 4 +
                              std::uint64_t{n_layer} * (8 * e * (se + slack) + e * (sf + slack) + 16 * e + 8 * kAlign) +
                              8 * e + kHeaderSize + 4 * kAlign;
  if (bound > SIZE_MAX / 2) return "the model is too large for this machine";
  return nullptr;
}

Layout Layout::Of(const Dimensions& dims) {
  Placer placer;
  const std::size_t e = dims.n_embd, se = dims.StrideEmbd(), sf = dims.StrideFfn();
  Layout layout;
  layout.wte = placer.Linear(dims.vocab_size, se, false);
  layout.outlier_columns = placer.Take(kOutlierColumns * 4);
  layout.outliers = placer.Take(std::size_t{dims.vocab_size} * kOutlierColumns * 4);
  layout.wpe = placer.Take(std::size_t{dims.n_positions} * e * 4);
  for (std::uint32_t i = 0; i < dims.n_layer; ++i) {
    LayerPlace layer;
    layer.ln1_gain = placer.Take(e * 4);
    layer.ln1_bias = placer.Take(e * 4);
    layer.qkv = placer.Linear(3 * e, se, true);
    layer.attn_proj = placer.Linear(e, se, true);
    layer.ln2_gain = placer.Take(e * 4);
    layer.ln2_bias = placer.Take(e * 4);
    layer.fc = placer.Linear(4 * e, se, true);
    layer.fc_proj = placer.Linear(e, sf, true);
    layout.layers.push_back(layer);
  }
  layout.lnf_gain = placer.Take(e * 4);
  layout.lnf_bias = placer.Take(e * 4);
  layout.total = placer.next();
  return layout;
}

std::array<std::uint8_t, 32> HashModelBytes(const std::uint8_t* bytes, std::size_t size) {
  Sha256 sha;
  const std::uint8_t zeros[32] = {};
  sha.Add(bytes, kHashOffset);
  sha.Add(zeros, 32);
  sha.Add(bytes + kHashOffset + 32, size - kHashOffset - 32);
  return sha.Finish();
}

std::optional<ModelFile> ModelFile::Open(const std::filesystem::path& path, std::string* error) {
  auto file = MappedFile::Open(path, error);
  if (!file) return std::nullopt;
  std::string why;
  auto model = FromBytes(file->data(), file->size(), &why);
  if (!model) {
    if (error) *error = path.string() + ": " + why;
    return std::nullopt;
  }
  model->file_ = std::move(file);
  return model;
}

std::optional<ModelFile> ModelFile::FromBytes(const std::uint8_t* bytes, std::size_t size, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<ModelFile> {
    if (error) *error = why;
    return std::nullopt;
  };
  if (size < kHeaderSize || std::memcmp(bytes, kModelMagic, 8) != 0) return fail("not an integer language model");
  if (Read<std::uint32_t>(bytes + 8) != kModelVersion)
    return fail("an integer language model of version " + std::to_string(Read<std::uint32_t>(bytes + 8)) +
                ", not " + std::to_string(kModelVersion));
  if (reinterpret_cast<std::uintptr_t>(bytes) % kAlign != 0) return fail("not aligned in memory");
  ModelFile model;
  Dimensions& d = model.dims_;
  d.n_layer = Read<std::uint32_t>(bytes + 16);
  d.n_head = Read<std::uint32_t>(bytes + 20);
  d.n_embd = Read<std::uint32_t>(bytes + 24);
  d.n_positions = Read<std::uint32_t>(bytes + 28);
  d.vocab_size = Read<std::uint32_t>(bytes + 32);
  d.eps_q32 = Read<std::int64_t>(bytes + 48);
  if (const char* problem = d.Problem()) return fail(problem);
  if (Read<std::uint32_t>(bytes + 12) != kHeaderSize || Read<std::uint32_t>(bytes + 36) != d.StrideEmbd() ||
      Read<std::uint32_t>(bytes + 40) != d.StrideFfn() || Read<std::uint32_t>(bytes + 44) != kFrac)
    return fail("the header does not agree with itself");
  for (std::size_t i = kHashOffset + 32; i < kHeaderSize; ++i)
    if (bytes[i] != 0) return fail("the header's reserved bytes are not zero");
  model.layout_ = Layout::Of(d);
  if (Read<std::uint64_t>(bytes + 56) != model.layout_.total || size != model.layout_.total)
    return fail("its size is " + std::to_string(size) + " bytes, its dimensions make " +
                std::to_string(model.layout_.total));
  for (std::uint32_t k = 0; k < kOutlierColumns; ++k) {
    const auto column = Read<std::uint32_t>(bytes + model.layout_.outlier_columns + 4 * k);
    if (column >= d.n_embd || (k > 0 && column <= Read<std::uint32_t>(bytes + model.layout_.outlier_columns + 4 * k - 4)))
      return fail("its outlier columns are not ascending columns of the embedding");
  }
  std::memcpy(model.hash_.data(), bytes + kHashOffset, 32);
  if (HashModelBytes(bytes, size) != model.hash_) return fail("its contents do not match its hash: the file is damaged");
  model.base_ = bytes;
  return model;
}

std::string ModelFile::Name() const { return Hex(hash_); }

namespace {
template <typename T>
const T* At(const std::uint8_t* base, std::size_t offset) {
  return reinterpret_cast<const T*>(base + offset);
}
Linear LinearAt(const std::uint8_t* base, const Layout::LinearPlace& place, std::uint32_t rows, std::uint32_t stride) {
  return {At<std::int8_t>(base, place.weights), At<std::int32_t>(base, place.mantissa),
          At<std::int32_t>(base, place.shift), place.bias ? At<std::int32_t>(base, place.bias) : nullptr, rows, stride};
}
}  // namespace

Linear ModelFile::wte() const { return LinearAt(base_, layout_.wte, dims_.vocab_size, dims_.StrideEmbd()); }
const std::uint32_t* ModelFile::outlier_columns() const { return At<std::uint32_t>(base_, layout_.outlier_columns); }
const std::int32_t* ModelFile::outliers() const { return At<std::int32_t>(base_, layout_.outliers); }
const std::int32_t* ModelFile::wpe() const { return At<std::int32_t>(base_, layout_.wpe); }
const std::int32_t* ModelFile::lnf_gain() const { return At<std::int32_t>(base_, layout_.lnf_gain); }
const std::int32_t* ModelFile::lnf_bias() const { return At<std::int32_t>(base_, layout_.lnf_bias); }

Layer ModelFile::layer(std::uint32_t i) const {
  const Layout::LayerPlace& p = layout_.layers[i];
  const std::uint32_t e = dims_.n_embd, se = dims_.StrideEmbd(), sf = dims_.StrideFfn();
  return {At<std::int32_t>(base_, p.ln1_gain), At<std::int32_t>(base_, p.ln1_bias),
          LinearAt(base_, p.qkv, 3 * e, se),   LinearAt(base_, p.attn_proj, e, se),
          At<std::int32_t>(base_, p.ln2_gain), At<std::int32_t>(base_, p.ln2_bias),
          LinearAt(base_, p.fc, 4 * e, se),    LinearAt(base_, p.fc_proj, e, sf)};
}

}  // namespace texto::lm
