// The integer arithmetic stays close to the float model it stands for: the
// pieces (exp, GELU, square root, LayerNorm) against double, the whole step
// against a float forward pass, and the coder's frequencies keep their rule.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "TinyGpt2.h"
#include "lm_fixed.h"
#include "lm_session.h"
#include "tests/common/TempFolder.h"

using namespace texto::lm;

namespace {

double Real(std::int64_t q) { return static_cast<double>(q) / static_cast<double>(kOne); }
std::int64_t Fixed(double v) { return static_cast<std::int64_t>(std::llround(v * static_cast<double>(kOne))); }

TEST(LmFollowsTheFloatModel, ThePiecesMatchTheirFunctions) {
  double worst_exp = 0, worst_gelu = 0;
  for (std::int64_t u = 0; u < (std::int64_t{24} << kFrac); u += 97) {
    worst_exp = std::max(worst_exp, std::fabs(static_cast<double>(ExpNegQ30(u)) / (1 << 30) - std::exp(-Real(u))));
  }
  for (std::int64_t x = -(std::int64_t{12} << kFrac); x < (std::int64_t{12} << kFrac); x += 13) {
    const double v = Real(x);
    const double want = 0.5 * v * (1 + std::tanh(std::sqrt(2 / M_PI) * (v + 0.044715 * v * v * v)));
    worst_gelu = std::max(worst_gelu, std::fabs(Real(Gelu(x)) - want));
  }
  EXPECT_LT(worst_exp, 1e-8);
  EXPECT_LT(worst_gelu, 1e-4);
  EXPECT_EQ(ExpNegQ30(0), 1 << 30);
  for (const std::uint64_t v : {0ull, 1ull, 2ull, 3ull, 4ull, 99ull, 100ull, 4294967295ull, 4294967296ull, ~0ull}) {
    const std::uint64_t r = Isqrt(v);
    EXPECT_LE(static_cast<unsigned __int128>(r) * r, v);
    EXPECT_GT(static_cast<unsigned __int128>(r + 1) * (r + 1), v);
  }
}

TEST(LmFollowsTheFloatModel, LayerNormHoldsOutliersAndFlatRows) {
  std::mt19937 random(5);
  const struct {
    const char* what;
    double scale, outlier;
  } cases[] = {{"ordinary", 1.0, 0}, {"small", 1e-3, 0}, {"an outlier of 3000", 1.0, 3000}, {"flat", 0, 0}};
  for (const auto& c : cases) {
    const std::size_t n = 768;
    std::vector<std::int64_t> x(n), out(n);
    std::vector<std::int32_t> gain(n), bias(n);
    std::vector<double> real(n);
    for (std::size_t i = 0; i < n; ++i) {
      real[i] = c.scale * (static_cast<double>(random() % 2001) / 1000.0 - 1.0) + (i == 5 ? c.outlier : 0);
      x[i] = Fixed(real[i]);
      real[i] = Real(x[i]);
      gain[i] = static_cast<std::int32_t>(Fixed(1.0 + static_cast<double>(i % 7) / 10));
      bias[i] = static_cast<std::int32_t>(Fixed(static_cast<double>(i % 5) / 10 - 0.2));
    }
    LayerNorm(x.data(), n, gain.data(), bias.data(), 42950, out.data());
    double mean = 0, var = 0;
    for (double v : real) mean += v;
    mean /= n;
    for (double v : real) var += (v - mean) * (v - mean);
    var /= n;
    double worst = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const double want = (real[i] - mean) / std::sqrt(var + 1e-5) * Real(gain[i]) + Real(bias[i]);
      worst = std::max(worst, std::fabs(Real(out[i]) - want));
    }
    EXPECT_LT(worst, 2e-3) << c.what;
  }
}

// The tiny model with the integer model's own weights put back as floats:
// what is left between the two is the integer arithmetic alone.
TinyGpt2 Dequantized(const ModelFile& model, TinyGpt2 tiny) {
  const auto e = static_cast<std::size_t>(tiny.n_embd);
  auto scale = [](const Linear& l, std::size_t r) { return std::ldexp(l.mantissa[r], -l.shift[r]); };
  auto rows = [&](const Linear& l, std::vector<float>& out, bool transposed, std::size_t in) {
    for (std::size_t r = 0; r < l.rows; ++r)
      for (std::size_t j = 0; j < in; ++j)
        out[transposed ? j * l.rows + r : r * in + j] = static_cast<float>(l.weights[r * l.stride + j] * scale(l, r));
  };
  auto fixed = [](const std::int32_t* q, std::vector<float>& out) {
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<float>(Real(q[i]));
  };
  auto& t = tiny.tensors;
  rows(model.wte(), t["wte.weight"].values, false, e);
  for (std::size_t r = 0; r < static_cast<std::size_t>(tiny.vocab_size); ++r)
    for (std::size_t k = 0; k < kOutlierColumns; ++k)
      t["wte.weight"].values[r * e + model.outlier_columns()[k]] = static_cast<float>(Real(model.outliers()[r * kOutlierColumns + k]));
  fixed(model.wpe(), t["wpe.weight"].values);
  for (std::uint32_t i = 0; i < model.dims().n_layer; ++i) {
    const std::string h = "h." + std::to_string(i) + ".";
    const Layer l = model.layer(i);
    fixed(l.ln1_gain, t[h + "ln_1.weight"].values);
    fixed(l.ln1_bias, t[h + "ln_1.bias"].values);
    fixed(l.ln2_gain, t[h + "ln_2.weight"].values);
    fixed(l.ln2_bias, t[h + "ln_2.bias"].values);
    const std::pair<const char*, Linear> linears[] = {
        {"attn.c_attn", l.qkv}, {"attn.c_proj", l.attn_proj}, {"mlp.c_fc", l.fc}, {"mlp.c_proj", l.fc_proj}};
    for (const auto& [name, linear] : linears) {
      const std::string n = h + name;
      rows(linear, t[n + ".weight"].values, true, t[n + ".weight"].shape[0]);
      fixed(linear.bias, t[n + ".bias"].values);
    }
  }
  fixed(model.lnf_gain(), t["ln_f.weight"].values);
  fixed(model.lnf_bias(), t["ln_f.bias"].values);
  return tiny;
}

struct Distance {
  double worst = 0, spread = 0;
  int same_top = 0;
};

Distance Compare(Session& session, const TinyGpt2& tiny) {
  FloatGpt2 reference(tiny);
  std::mt19937 random(2);
  std::string error;
  Distance d;
  for (int step = 0; step < tiny.n_positions; ++step) {
    const auto token = static_cast<std::uint32_t>(random() % 300);
    EXPECT_TRUE(session.Append(token, &error)) << error;
    const auto want = reference.Step(token);
    const auto& got = session.Logits();
    std::size_t top_want = 0, top_got = 0;
    for (std::size_t t = 0; t < want.size(); ++t) {
      d.worst = std::max(d.worst, std::fabs(Real(got[t]) - want[t]));
      d.spread = std::max(d.spread, std::fabs(want[t]));
      if (want[t] > want[top_want]) top_want = t;
      if (got[t] > got[top_got]) top_got = t;
    }
    d.same_top += top_want == top_got;
  }
  return d;
}

TEST(LmFollowsTheFloatModel, TheIntegerStepTracksTheFloatStep) {
  TempFolder folder;
  const TinyGpt2 tiny = MakeTinyGpt2(1);
  const auto model = Quantised(tiny, folder.Path());
  // Against its own weights in float, the integer pass is within a few
  // thousandths of a logit's range: a wrong sign, scale or rounding
  // anywhere costs far more.
  Session exact(model, 1);
  const Distance arithmetic = Compare(exact, Dequantized(model, tiny));
  EXPECT_LT(arithmetic.worst, 0.005 * arithmetic.spread) << arithmetic.worst << " of " << arithmetic.spread;
  EXPECT_EQ(arithmetic.same_top, tiny.n_positions);
  // Against the hub's float weights, int8 costs more on this random model
  // than on a trained one, whose perplexity the benchmark measures, but the
  // likeliest token stays the same.
  Session quantised(model, 1);
  const Distance weights = Compare(quantised, tiny);
  EXPECT_LT(weights.worst, 0.1 * weights.spread) << weights.worst << " of " << weights.spread;
  EXPECT_GE(weights.same_top, tiny.n_positions - 2);
}

TEST(LmFollowsTheFloatModel, FrequenciesKeepTheCodersRule) {
  TempFolder folder;
  const auto model = Quantised(MakeTinyGpt2(1), folder.Path());
  std::string error;
  Session session(model, 1);
  ASSERT_TRUE(session.Append(42, &error));
  const struct {
    std::uint32_t top_k, temperature_q16, total;
  } rules[] = {{1, 1u << 16, 1u << 16}, {40, 1u << 16, 1u << 16}, {300, 1u << 16, 300},
               {300, 1u << 20, 1u << 31}, {64, 1u << 12, 1u << 16}};
  for (const auto& r : rules) {
    const CoderRule rule{r.top_k, r.temperature_q16, r.total};
    ASSERT_EQ(rule.Problem(300), nullptr);
    std::vector<Candidate> out;
    session.Frequencies(rule, out);
    ASSERT_EQ(out.size(), r.top_k);
    std::uint64_t total = 0;
    const auto& logits = session.Logits();
    for (std::size_t i = 0; i < out.size(); ++i) {
      EXPECT_GE(out[i].frequency, 1u);
      total += out[i].frequency;
      if (i > 0) {
        const auto a = logits[out[i - 1].token], b = logits[out[i].token];
        EXPECT_TRUE(a > b || (a == b && out[i - 1].token < out[i].token)) << "rank " << i;
        EXPECT_GE(out[i - 1].frequency, out[i].frequency) << "rank " << i;
      }
    }
    EXPECT_EQ(total, r.total);
  }
  EXPECT_NE(CoderRule({0, 1u << 16, 1u << 16}).Problem(300), nullptr);
  EXPECT_NE(CoderRule({301, 1u << 16, 1u << 16}).Problem(300), nullptr);
  EXPECT_NE(CoderRule({40, 1u << 16, 39}).Problem(300), nullptr);
  EXPECT_NE(CoderRule({40, 0, 1u << 16}).Problem(300), nullptr);
}

TEST(LmFollowsTheFloatModel, TokensOutsideTheModelAreRefused) {
  TempFolder folder;
  const auto model = Quantised(MakeTinyGpt2(1), folder.Path());
  std::string error;
  Session session(model, 1);
  EXPECT_FALSE(session.Append(300, &error));
  EXPECT_NE(error.find("outside the vocabulary of 300"), std::string::npos) << error;
  for (std::uint32_t i = 0; i < 32; ++i) ASSERT_TRUE(session.Append(i, &error)) << error;
  const auto last = session.Logits();
  EXPECT_FALSE(session.Append(1, &error));
  EXPECT_NE(error.find("the context is full"), std::string::npos) << error;
  EXPECT_EQ(session.Position(), 32u);
  EXPECT_EQ(session.Logits(), last);
}

}  // namespace
