// Writer and reader must compute the same frequencies whatever their
// machine: every fast path and every number of threads gives the scalar
// path's bits exactly.

#include <gtest/gtest.h>

#include <random>

#include "TinyGpt2.h"
#include "lm_fixed.h"
#include "lm_kernels.h"
#include "lm_session.h"
#include "tests/common/TempFolder.h"

using namespace texto::lm;

namespace {

struct Aligned {
  explicit Aligned(std::size_t bytes) : data(static_cast<std::int8_t*>(::operator new(bytes, std::align_val_t{64}))) {}
  ~Aligned() { ::operator delete(data, std::align_val_t{64}); }
  std::int8_t* data;
};

TEST(LmPathsAgreeBitForBit, FastMatrixProductsGiveTheScalarSums) {
  const Kernels* avx2 = Avx2Kernels();
  if (!avx2) GTEST_SKIP() << "this machine has no AVX2";
  std::mt19937 random(7);
  // Strides past one int32 block (2048) and the 124M model's widest (3072),
  // row counts off the four-row step; values at the extremes, where a
  // saturating or overflowing sum would show.
  const struct {
    std::size_t stride, rows;
    int fill;  // 0 random, 1 all at the extremes of one sign, 2 alternating extremes
  } cases[] = {{64, 1, 0}, {64, 7, 0}, {128, 9, 1}, {768, 13, 0}, {2048, 5, 1}, {2112, 6, 2},
               {3072, 4, 1}, {3072, 11, 0}, {16384, 3, 1}, {4096, 2, 2}};
  for (const auto& c : cases) {
    Aligned w(c.stride * c.rows);
    std::vector<std::int16_t> a(c.stride);
    for (std::size_t i = 0; i < c.stride * c.rows; ++i)
      w.data[i] = c.fill == 0 ? static_cast<std::int8_t>(random() % 256 - 128) : c.fill == 1 ? -128 : (i % 2 ? 127 : -128);
    for (std::size_t j = 0; j < c.stride; ++j)
      a[j] = c.fill == 0 ? static_cast<std::int16_t>(static_cast<int>(random() % 65535) - kActMax)
             : c.fill == 1 ? static_cast<std::int16_t>(-kActMax) : static_cast<std::int16_t>(j % 2 ? kActMax : -kActMax);
    std::vector<std::int64_t> scalar(c.rows), fast(c.rows);
    DotRowsScalar(a.data(), w.data, c.stride, c.rows, scalar.data());
    avx2->dot_rows(a.data(), w.data, c.stride, c.rows, fast.data());
    EXPECT_EQ(scalar, fast) << "stride " << c.stride << " rows " << c.rows;
    if (c.fill == 1) {
      EXPECT_EQ(scalar[0], std::int64_t{128} * kActMax * static_cast<std::int64_t>(c.stride));
    }
  }
}

TEST(LmPathsAgreeBitForBit, FastAttentionSumsGiveTheScalarSums) {
  const Kernels* avx2 = Avx2Kernels();
  if (!avx2) GTEST_SKIP() << "this machine has no AVX2";
  std::mt19937 random(9);
  const struct {
    std::size_t width, stride, count;
    bool extremes;  // every value at -32767 and every weight at 2^31 - 1, where int32 sums would overflow
  } cases[] = {{16, 16, 1, false}, {64, 768, 33, false}, {64, 768, 1024, true}, {256, 256, 7, true},
               {128, 1600, 100, false}};
  for (const auto& c : cases) {
    std::vector<std::int16_t> q(c.width), rows(c.stride * c.count);
    std::vector<std::int64_t> weights(c.count);
    auto value = [&] { return static_cast<std::int16_t>(c.extremes ? -kActMax : static_cast<int>(random() % 65535) - kActMax); };
    for (auto& v : q) v = value();
    for (auto& v : rows) v = value();
    for (auto& w : weights) w = c.extremes ? 0x7FFFFFFF : static_cast<std::int64_t>(random() % (1u << 30));
    std::vector<std::int64_t> scalar(c.count), fast(c.count);
    DotKeysScalar(q.data(), rows.data(), c.stride, c.width, c.count, scalar.data());
    avx2->dot_keys(q.data(), rows.data(), c.stride, c.width, c.count, fast.data());
    EXPECT_EQ(scalar, fast) << "keys, width " << c.width << " count " << c.count;
    std::vector<std::int64_t> mixed_scalar(c.width), mixed_fast(c.width);
    MixValuesScalar(weights.data(), rows.data(), c.stride, c.width, c.count, mixed_scalar.data());
    avx2->mix_values(weights.data(), rows.data(), c.stride, c.width, c.count, mixed_fast.data());
    EXPECT_EQ(mixed_scalar, mixed_fast) << "values, width " << c.width << " count " << c.count;
  }
}

struct Outputs {
  std::vector<std::vector<std::int64_t>> logits;
  std::vector<std::vector<Candidate>> frequencies;
};

Outputs RunTokens(const ModelFile& model, unsigned threads, const Kernels& kernels, const std::vector<std::uint32_t>& tokens) {
  Session session(model, threads, kernels);
  Outputs run;
  CoderRule rule;
  rule.top_k = 40;
  rule.total = 1u << 16;
  std::string error;
  for (const std::uint32_t t : tokens) {
    EXPECT_TRUE(session.Append(t, &error)) << error;
    run.logits.push_back(session.Logits());
    run.frequencies.emplace_back();
    session.Frequencies(rule, run.frequencies.back());
  }
  return run;
}

TEST(LmPathsAgreeBitForBit, EveryPathAndThreadCountGivesTheSameFrequencies) {
  TempFolder folder;
  const auto model = Quantised(MakeTinyGpt2(3), folder.Path());
  std::string error;
  std::mt19937 random(11);
  std::vector<std::uint32_t> tokens;
  for (int i = 0; i < 32; ++i) tokens.push_back(static_cast<std::uint32_t>(random() % 300));  // the whole window
  const Outputs reference = RunTokens(model, 1, ScalarKernels(), tokens);
  std::vector<const Kernels*> paths = {&ScalarKernels()};
  if (Avx2Kernels()) paths.push_back(Avx2Kernels());
  for (const Kernels* path : paths) {
    for (const unsigned threads : {1u, 2u, 3u, 4u}) {
      const Outputs run = RunTokens(model, threads, *path, tokens);
      EXPECT_EQ(run.logits, reference.logits) << path->name << " with " << threads << " threads";
      EXPECT_EQ(run.frequencies, reference.frequencies) << path->name << " with " << threads << " threads";
    }
  }
}

TEST(LmPathsAgreeBitForBit, ResetStartsTheSameTextAgain) {
  TempFolder folder;
  const auto model = Quantised(MakeTinyGpt2(3), folder.Path());
  std::string error;
  Session session(model, 2);
  for (const std::uint32_t t : {5u, 17u, 299u}) ASSERT_TRUE(session.Append(t, &error));
  const auto first = session.Logits();
  session.Reset();
  EXPECT_EQ(session.Position(), 0u);
  for (const std::uint32_t t : {9u, 9u}) ASSERT_TRUE(session.Append(t, &error));
  session.Reset();
  for (const std::uint32_t t : {5u, 17u, 299u}) ASSERT_TRUE(session.Append(t, &error));
  EXPECT_EQ(session.Logits(), first);
}

}  // namespace
