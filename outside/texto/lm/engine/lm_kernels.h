#pragma once
// The matrix-vector product, the one place where the time goes: a scalar
// definition and faster paths that must give its bits exactly. A new path
// (WebAssembly SIMD128, NEON) is one file with one function and one line in
// lm_kernels.cpp.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace texto::lm {

// out[r] = sum over j < stride of a[j] * w[r * stride + j], exactly, for
// `rows` rows; stride is a multiple of 64, a[j] within +-32767, the rows
// 64-byte aligned.
using DotRowsFn = void (*)(const std::int16_t* a, const std::int8_t* w, std::size_t stride, std::size_t rows,
                           std::int64_t* out);

// Attention's two sums over the positions so far, for one head `width`
// wide (a multiple of 16, at most 256), its rows `stride` apart:
//   scores[j] = sum over i of q[i] * keys[j * stride + i]         (q, keys within +-32767)
//   out[i]    = sum over j of weights[j] * values[j * stride + i]  (0 <= weights[j] < 2^31)
using DotKeysFn = void (*)(const std::int16_t* q, const std::int16_t* keys, std::size_t stride, std::size_t width,
                           std::size_t count, std::int64_t* scores);
using MixValuesFn = void (*)(const std::int64_t* weights, const std::int16_t* values, std::size_t stride,
                             std::size_t width, std::size_t count, std::int64_t* out);

struct Kernels {
  std::string_view name;
  DotRowsFn dot_rows;
  DotKeysFn dot_keys;
  MixValuesFn mix_values;
};

const Kernels& ScalarKernels();
// Null when this machine or this build lacks AVX2.
const Kernels* Avx2Kernels();
// The fastest path this machine has.
const Kernels& BestKernels();

void DotRowsScalar(const std::int16_t* a, const std::int8_t* w, std::size_t stride, std::size_t rows,
                   std::int64_t* out);
void DotKeysScalar(const std::int16_t* q, const std::int16_t* keys, std::size_t stride, std::size_t width,
                   std::size_t count, std::int64_t* scores);
void MixValuesScalar(const std::int64_t* weights, const std::int16_t* values, std::size_t stride, std::size_t width,
                     std::size_t count, std::int64_t* out);
#if defined(__x86_64__) || defined(_M_X64)
void DotRowsAvx2(const std::int16_t* a, const std::int8_t* w, std::size_t stride, std::size_t rows,
                 std::int64_t* out);
void DotKeysAvx2(const std::int16_t* q, const std::int16_t* keys, std::size_t stride, std::size_t width,
                 std::size_t count, std::int64_t* scores);
void MixValuesAvx2(const std::int64_t* weights, const std::int16_t* values, std::size_t stride, std::size_t width,
                   std::size_t count, std::int64_t* out);
#endif

}  // namespace texto::lm
