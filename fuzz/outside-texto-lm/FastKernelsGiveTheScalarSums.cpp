// Every fast kernel gives the scalar kernel's sums on any input: the first
// bytes choose the shape, the rest fill the values (extremes included, since
// the bytes may say anything).

#include <algorithm>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "lm_kernels.h"

using namespace texto::lm;

namespace {

class Bytes {
public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t Next() { return size_ == 0 ? 0 : data_[at_++ % size_]; }
  std::int16_t Activation() {
    const auto v = static_cast<std::int16_t>(Next() | Next() << 8);
    return v == INT16_MIN ? static_cast<std::int16_t>(-32767) : v;
  }

private:
  const std::uint8_t* data_;
  std::size_t size_, at_ = 0;
};

void Check(bool same) {
  if (!same) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Kernels* fast = Avx2Kernels();
  if (!fast || size < 3) return 0;
  Bytes bytes(data, size);
  const std::size_t stride = 64 * (1 + bytes.Next() % 64);  // up to 4096
  const std::size_t rows = 1 + bytes.Next() % 9;
  const std::size_t width = std::min<std::size_t>(stride, 16 * (1 + bytes.Next() % 16));  // up to 256
  auto* w = static_cast<std::int8_t*>(::operator new(stride * rows, std::align_val_t{64}));
  std::vector<std::int16_t> a(stride);
  for (std::size_t i = 0; i < stride * rows; ++i) w[i] = static_cast<std::int8_t>(bytes.Next());
  for (auto& v : a) v = bytes.Activation();
  std::vector<std::int64_t> want(rows), got(rows);
  DotRowsScalar(a.data(), w, stride, rows, want.data());
  fast->dot_rows(a.data(), w, stride, rows, got.data());
  Check(want == got);
  ::operator delete(w, std::align_val_t{64});

  // Attention: `rows` positions of a head `width` wide in rows `stride` apart.
  const std::size_t count = rows * 3;
  std::vector<std::int16_t> q(width), cache(count * stride);
  std::vector<std::int64_t> weights(count);
  for (auto& v : q) v = bytes.Activation();
  for (auto& v : cache) v = bytes.Activation();
  for (auto& v : weights) v = (bytes.Next() | bytes.Next() << 8 | bytes.Next() << 16 | std::int64_t{bytes.Next() & 0x7F} << 24);
  std::vector<std::int64_t> scores_want(count), scores_got(count), mixed_want(width), mixed_got(width);
  DotKeysScalar(q.data(), cache.data(), stride, width, count, scores_want.data());
  fast->dot_keys(q.data(), cache.data(), stride, width, count, scores_got.data());
  Check(scores_want == scores_got);
  MixValuesScalar(weights.data(), cache.data(), stride, width, count, mixed_want.data());
  fast->mix_values(weights.data(), cache.data(), stride, width, count, mixed_got.data());
  Check(mixed_want == mixed_got);
  return 0;
}
