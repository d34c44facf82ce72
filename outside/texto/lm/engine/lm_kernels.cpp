#include "lm_kernels.h"

namespace texto::lm {

void DotRowsScalar(const std::int16_t* a, const std::int8_t* w, std::size_t stride, std::size_t rows,
                   std::int64_t* out) {
  for (std::size_t r = 0; r < rows; ++r) {
    const std::int8_t* row = w + r * stride;
    std::int64_t sum = 0;
    for (std::size_t j = 0; j < stride; ++j) sum += std::int64_t{a[j]} * row[j];
    out[r] = sum;
  }
}

const Kernels& ScalarKernels() {
  static const Kernels kernels{"scalar", DotRowsScalar};
  return kernels;
}

const Kernels* Avx2Kernels() {
#if defined(__x86_64__) || defined(_M_X64)
  static const Kernels kernels{"avx2", DotRowsAvx2};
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
