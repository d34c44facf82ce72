// The AVX2 path, compiled for AVX2 function by function so that the rest of
// the program stays baseline x86-64 and this runs only where cpuid says so.
//
// Why it is exact: _mm256_madd_epi16 multiplies int16 pairs and adds two
// products into an int32 lane without saturating; each product is at most
// 32767 * 128 < 2^22, so a lane can take 256 of them (128 steps) before it
// could overflow, and is then widened into int64. Integer sums do not depend
// on their order, so the result is the scalar one bit for bit.

#include "lm_kernels.h"

#if defined(__x86_64__) || defined(_M_X64)

#include <immintrin.h>

#include <cstdint>

namespace texto::lm {

namespace {

constexpr std::size_t kStepsPerBlock = 128;  // 16 values a step
// The weights stream from memory once a token; asking for the rows two
// groups ahead, one line a step, keeps the memory busy (a third faster on the
// 124M model). A prefetch never faults, so past the last row is harmless; the
// address is reckoned as an integer so that no pointer leaves its array.
constexpr std::size_t kPrefetchRows = 8;

inline void Prefetch(const std::int8_t* base, std::size_t offset) {
  _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(base) + offset), _MM_HINT_T0);
}

__attribute__((target("avx2"))) inline __m256i Widen(__m256i sum64, __m256i sum32) {
  sum64 = _mm256_add_epi64(sum64, _mm256_cvtepi32_epi64(_mm256_castsi256_si128(sum32)));
  return _mm256_add_epi64(sum64, _mm256_cvtepi32_epi64(_mm256_extracti128_si256(sum32, 1)));
}

__attribute__((target("avx2"))) inline std::int64_t Total(__m256i sum64) {
  const __m128i pair = _mm_add_epi64(_mm256_castsi256_si128(sum64), _mm256_extracti128_si256(sum64, 1));
  return _mm_cvtsi128_si64(pair) + _mm_extract_epi64(pair, 1);
}

__attribute__((target("avx2"))) inline __m256i Step(__m256i sum, __m256i a, const std::int8_t* w) {
  const __m256i wide = _mm256_cvtepi8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(w)));
  return _mm256_add_epi32(sum, _mm256_madd_epi16(a, wide));
}

}  // namespace

__attribute__((target("avx2"))) void DotRowsAvx2(const std::int16_t* a, const std::int8_t* w, std::size_t stride,
                                                 std::size_t rows, std::int64_t* out) {
  const std::size_t steps = stride / 16;
  std::size_t r = 0;
  // Four rows at a time share each load of the vector.
  for (; r + 4 <= rows; r += 4) {
    const std::int8_t* w0 = w + r * stride;
    const std::int8_t* w1 = w0 + stride;
    const std::int8_t* w2 = w1 + stride;
    const std::int8_t* w3 = w2 + stride;
    __m256i t0 = _mm256_setzero_si256(), t1 = t0, t2 = t0, t3 = t0;
    for (std::size_t block = 0; block < steps; block += kStepsPerBlock) {
      const std::size_t end = block + kStepsPerBlock < steps ? block + kStepsPerBlock : steps;
      __m256i s0 = _mm256_setzero_si256(), s1 = s0, s2 = s0, s3 = s0;
      for (std::size_t s = block; s < end; ++s) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + 16 * s));
        Prefetch(w0, (kPrefetchRows + (s & 3)) * stride + 16 * (s & ~std::size_t{3}));
        s0 = Step(s0, x, w0 + 16 * s);
        s1 = Step(s1, x, w1 + 16 * s);
        s2 = Step(s2, x, w2 + 16 * s);
        s3 = Step(s3, x, w3 + 16 * s);
      }
      t0 = Widen(t0, s0), t1 = Widen(t1, s1), t2 = Widen(t2, s2), t3 = Widen(t3, s3);
    }
    out[r] = Total(t0), out[r + 1] = Total(t1), out[r + 2] = Total(t2), out[r + 3] = Total(t3);
  }
  for (; r < rows; ++r) {
    const std::int8_t* row = w + r * stride;
    __m256i total = _mm256_setzero_si256();
    for (std::size_t block = 0; block < steps; block += kStepsPerBlock) {
      const std::size_t end = block + kStepsPerBlock < steps ? block + kStepsPerBlock : steps;
      __m256i sum = _mm256_setzero_si256();
      for (std::size_t s = block; s < end; ++s)
        sum = Step(sum, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + 16 * s)), row + 16 * s);
      total = Widen(total, sum);
    }
    out[r] = Total(total);
  }
}

// A pair of int16 products fits an int32 lane (2 * 32767^2 < 2^31), but no
// more: each pair is widened to int64 at once.
__attribute__((target("avx2"))) void DotKeysAvx2(const std::int16_t* q, const std::int16_t* keys, std::size_t stride,
                                                 std::size_t width, std::size_t count, std::int64_t* scores) {
  for (std::size_t j = 0; j < count; ++j) {
    const std::int16_t* key = keys + j * stride;
    __m256i total = _mm256_setzero_si256();
    for (std::size_t i = 0; i < width; i += 16) {
      const __m256i pairs = _mm256_madd_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + i)),
                                              _mm256_loadu_si256(reinterpret_cast<const __m256i*>(key + i)));
      total = Widen(total, pairs);
    }
    scores[j] = Total(total);
  }
}

// weights[j] < 2^31 and a value within int16 make a product within 2^46:
// _mm256_mul_epi32 multiplies the low 32 bits of each lane, signed, exactly.
__attribute__((target("avx2"))) void MixValuesAvx2(const std::int64_t* weights, const std::int16_t* values,
                                                   std::size_t stride, std::size_t width, std::size_t count,
                                                   std::int64_t* out) {
  for (std::size_t i = 0; i < width; i += 16) {
    __m256i s0 = _mm256_setzero_si256(), s1 = s0, s2 = s0, s3 = s0;
    for (std::size_t j = 0; j < count; ++j) {
      const __m256i w = _mm256_set1_epi64x(weights[j]);
      const std::int16_t* v = values + j * stride + i;
      s0 = _mm256_add_epi64(s0, _mm256_mul_epi32(w, _mm256_cvtepi16_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(v)))));
      s1 = _mm256_add_epi64(s1, _mm256_mul_epi32(w, _mm256_cvtepi16_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + 4)))));
      s2 = _mm256_add_epi64(s2, _mm256_mul_epi32(w, _mm256_cvtepi16_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + 8)))));
      s3 = _mm256_add_epi64(s3, _mm256_mul_epi32(w, _mm256_cvtepi16_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + 12)))));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), s0);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 4), s1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 8), s2);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 12), s3);
  }
}

}  // namespace texto::lm

#endif
