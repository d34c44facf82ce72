#pragma once
// The integer arithmetic of the forward pass. Every function here is the
// definition: the same inputs give the same bits on every machine, so two
// programs that never met compute the same next-token frequencies.
//
// Numbers: vectors between layers are int64 fixed point with kFrac fraction
// bits; inputs to a matrix product are int16 with one power-of-two exponent
// for the whole vector (value = q * 2^exponent), so that a vector of small
// numbers keeps its precision beside one of large ones.

#include <cstddef>
#include <cstdint>

namespace texto::lm {

inline constexpr int kFrac = 16;
inline constexpr std::int64_t kOne = std::int64_t{1} << kFrac;
// Values are held within this, so that no product or sum below can overflow.
inline constexpr std::int64_t kSaturate = std::int64_t{1} << 46;
inline constexpr std::int32_t kActMax = 32767;  // -32768 never occurs, so a pair of int16 products fits int32

inline std::int64_t Clamp(std::int64_t v) { return v > kSaturate ? kSaturate : v < -kSaturate ? -kSaturate : v; }

// v * 2^-shift rounded half away from zero, for |v| < 2^62; a negative shift
// multiplies, saturating at +-kSaturate.
inline std::int64_t ShiftRound(std::int64_t v, int shift) {
  if (shift <= 0) {
    v = Clamp(v);
    if (v == 0) return 0;
    if (shift <= -47 || (v < 0 ? -v : v) > (kSaturate >> -shift)) return v > 0 ? kSaturate : -kSaturate;
    return v * (std::int64_t{1} << -shift);
  }
  if (shift >= 63) return 0;
  const std::int64_t half = std::int64_t{1} << (shift - 1);
  return v < 0 ? -((-v + half) >> shift) : (v + half) >> shift;
}

// a / b rounded half away from zero, for b > 0.
inline std::int64_t DivRound(std::int64_t a, std::int64_t b) { return a < 0 ? -((-a + b / 2) / b) : (a + b / 2) / b; }
// floor(sqrt(v)).
std::uint64_t Isqrt(std::uint64_t v);

// e^-u in Q30, for u >= 0 in Q(kFrac): a table of 2^(-k/64) and a cubic for
// the rest of the step (error below 2^-28).
std::int64_t ExpNegQ30(std::int64_t u);
// GPT-2's GELU, 0.5 x (1 + tanh(sqrt(2/pi) (x + 0.044715 x^3))), in Q(kFrac).
std::int64_t Gelu(std::int64_t x);

// Writes `v` (Q(kFrac), n values) as int16 with one exponent, and returns the
// exponent: out[i] * 2^exponent is v[i] / 2^kFrac, to within half a step.
int ToActivation(const std::int64_t* v, std::size_t n, std::int16_t* out);

// LayerNorm over n values in Q(kFrac), gain and bias in Q(kFrac):
// (x - mean) / sqrt(variance + eps) * gain + bias, eps in Q(2 kFrac).
void LayerNorm(const std::int64_t* x, std::size_t n, const std::int32_t* gain, const std::int32_t* bias,
               std::int64_t eps, std::int64_t* out);

}  // namespace texto::lm
