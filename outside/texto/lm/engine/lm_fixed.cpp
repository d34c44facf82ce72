#include "lm_fixed.h"

#include <algorithm>

namespace texto::lm {

namespace {

// 2^(-k/64) in Q30, rounded to nearest.
constexpr std::int64_t kTwoPowNeg[64] = {
    1073741824, 1062175491, 1050733751, 1039415261, 1028218693, 1017142735, 1006186087, 995347464, 984625594,
    974019220,  963527098,  953147997,  942880699,  932724001,  922676710,  912737649,  902905651, 893179563,
    883558244,  874040567,  864625413,  855311680,  846098274,  836984114,  827968132,  819049271, 810226483,
    801498734,  792865000,  784324269,  775875538,  767517817,  759250125,  751071493,  742980960, 734977579,
    727060411,  719228525,  711481005,  703816941,  696235434,  688735596,  681316545,  673977412, 666717336,
    659535466,  652430958,  645402981,  638450708,  631573326,  624770026,  618040012,  611382493, 604796689,
    598281827,  591837143,  585461881,  579155293,  572916640,  566745190,  560640218,  554601009, 548626854,
    542717053};
constexpr std::int64_t kQ30 = std::int64_t{1} << 30;
constexpr std::int64_t kLog2eQ30 = 1549082005;
constexpr std::int64_t kLn2Q30 = 744261118;
constexpr std::int64_t kSqrt2OverPiQ30 = 856722024;
constexpr std::int64_t kGeluCubicQ30 = 48012366;  // 0.044715

std::int64_t Abs(std::int64_t v) { return v < 0 ? -v : v; }

}  // namespace

std::uint64_t Isqrt(std::uint64_t v) {
  std::uint64_t root = 0;
  std::uint64_t bit = std::uint64_t{1} << 62;
  while (bit > v) bit >>= 2;
  while (bit != 0) {
    if (v >= root + bit) {
      v -= root + bit;
      root = (root >> 1) + bit;
    } else {
      root >>= 1;
    }
    bit >>= 2;
  }
  return root;
}

std::int64_t ExpNegQ30(std::int64_t u) {
  if (u <= 0) return kQ30;
  if (u >= std::int64_t{22} << kFrac) return 0;  // below 2^-31
  // u log2(e) in Q(kFrac + 30): its whole part halves, its first 6 fraction
  // bits pick 2^(-k/64), and the rest is a cubic.
  constexpr int kBits = kFrac + 30;
  const std::int64_t v = u * kLog2eQ30;
  const int whole = static_cast<int>(v >> kBits);
  const std::int64_t fraction = v & ((std::int64_t{1} << kBits) - 1);
  const std::int64_t step = fraction >> (kBits - 6);
  const std::int64_t rest = (fraction & ((std::int64_t{1} << (kBits - 6)) - 1)) >> (kBits - 30);  // Q30
  // e^-z for z = rest * ln 2 < ln 2 / 64: 1 - z + z^2/2 - z^3/6.
  const std::int64_t z = (rest * kLn2Q30 + (kQ30 >> 1)) >> 30;
  const std::int64_t z2 = (z * z) >> 30;
  const std::int64_t z3 = (z2 * z) >> 30;
  const std::int64_t poly = kQ30 - z + z2 / 2 - z3 / 6;
  const std::int64_t scaled = (kTwoPowNeg[step] * poly + (kQ30 >> 1)) >> 30;
  return ShiftRound(scaled, whole);
}

std::int64_t Gelu(std::int64_t x) {
  // Past +-10 the curve is x or 0 to far below a step of Q16.
  if (x >= (std::int64_t{10} << kFrac)) return x;
  if (x <= -(std::int64_t{10} << kFrac)) return 0;
  const std::int64_t cube = (((x * x) >> kFrac) * x) >> kFrac;
  const std::int64_t inner = x + ((cube * kGeluCubicQ30) >> 30);
  const std::int64_t y = (inner * kSqrt2OverPiQ30) >> 30;
  // tanh |y| = (1 - e^-2|y|) / (1 + e^-2|y|)
  const std::int64_t e = ExpNegQ30(2 * Abs(y));
  std::int64_t tanh = ((kQ30 - e) << 30) / (kQ30 + e);
  if (y < 0) tanh = -tanh;
  return ShiftRound(x * (kQ30 + tanh), 31);
}

int ToActivation(const std::int64_t* v, std::size_t n, std::int16_t* out) {
  std::int64_t largest = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::int64_t a = Abs(Clamp(v[i]));
    if (a > largest) largest = a;
  }
  // The smallest shift that brings the largest value within int16; a vector
  // of small values is shifted up (a negative shift) to keep its digits.
  int shift = -16;
  while (ShiftRound(largest, shift) > kActMax) ++shift;
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::int16_t>(ShiftRound(Clamp(v[i]), shift));
  return shift - kFrac;
}

void LayerNorm(const std::int64_t* x, std::size_t n, const std::int32_t* gain, const std::int32_t* bias,
               std::int64_t eps, std::int64_t* out) {
  // On n x - sum, which is n (x - mean) exactly: no rounding of the mean.
  const auto count = static_cast<std::int64_t>(n);
  std::int64_t sum = 0;
  for (std::size_t i = 0; i < n; ++i) sum += Clamp(x[i]);
  std::int64_t largest = 0;
  for (std::size_t i = 0; i < n; ++i) largest = std::max(largest, Abs(Clamp(x[i]) * count - sum));
  // The squares are summed on values cut to 25 bits, so that 4096 of them fit.
  int shift = 0;
  while ((largest >> shift) >= (std::int64_t{1} << 25)) ++shift;
  std::uint64_t squares = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::int64_t d = ShiftRound(Clamp(x[i]) * count - sum, shift);
    squares += static_cast<std::uint64_t>(d * d);
  }
  // eps in the same units: (n 2^-shift)^2 of Q(2 kFrac).
  const std::uint64_t scaled_eps = static_cast<std::uint64_t>(ShiftRound(eps * count * count, 2 * shift));
  const std::uint64_t variance = squares / n + scaled_eps;
  // sqrt(variance * 2^12): the deviation with 6 more bits (when a large
  // epsilon leaves no room for them, without).
  const auto deviation = static_cast<std::int64_t>(variance < (std::uint64_t{1} << 50) ? Isqrt(variance << 12)
                                                                                    : Isqrt(variance) << 6);
  for (std::size_t i = 0; i < n; ++i) {
    const std::int64_t d = ShiftRound(Clamp(x[i]) * count - sum, shift);
    const std::int64_t z = deviation == 0 ? 0 : DivRound(d * (std::int64_t{1} << (kFrac + 6)), deviation);
    out[i] = Clamp(ShiftRound(z * gain[i], kFrac) + bias[i]);
  }
}

}  // namespace texto::lm
