#include "lm_kernels.h"

namespace texto::lm {

namespace {
// out[r] = sum over i < width of a[i] * rows[r * stride + i], in int64.
template <typename T>
void Dots(const std::int16_t* a, const T* rows, std::size_t stride, std::size_t width, std::size_t count,
          std::int64_t* out) {
  for (std::size_t r = 0; r < count; ++r) {
    const T* row = rows + r * stride;
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < width; ++i) sum += std::int64_t{a[i]} * row[i];
    out[r] = sum;
  }
}
}  // namespace

void DotRowsScalar(const std::int16_t* a, const std::int8_t* w, std::size_t stride, std::size_t rows,
                   std::int64_t* out) {
  Dots(a, w, stride, stride, rows, out);
}

void DotKeysScalar(const std::int16_t* q, const std::int16_t* keys, std::size_t stride, std::size_t width,
                   std::size_t count, std::int64_t* scores) {
  Dots(q, keys, stride, width, count, scores);
}

void MixValuesScalar(const std::int64_t* weights, const std::int16_t* values, std::size_t stride, std::size_t width,
                     std::size_t count, std::int64_t* out) {
  for (std::size_t i = 0; i < width; ++i) out[i] = 0;
  for (std::size_t j = 0; j < count; ++j) {
    const std::int16_t* value = values + j * stride;
    for (std::size_t i = 0; i < width; ++i) out[i] += weights[j] * value[i];
  }
}

const Kernels& ScalarKernels() {
  static const Kernels kernels{"scalar", DotRowsScalar, DotKeysScalar, MixValuesScalar};
  return kernels;
}

const Kernels* Avx2Kernels() {
#if defined(__x86_64__) || defined(_M_X64)
  static const Kernels kernels{"avx2", DotRowsAvx2, DotKeysAvx2, MixValuesAvx2};
  static const bool supported = __builtin_cpu_supports("avx2");
  return supported ? &kernels : nullptr;
#else
  return nullptr;
#endif
}

const Kernels& BestKernels() {
  if (const Kernels* avx2 = Avx2Kernels()) return *avx2;
  return ScalarKernels();
}

}  // namespace texto::lm
