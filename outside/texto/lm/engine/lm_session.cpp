#include "lm_session.h"

#include <algorithm>

#include "lm_fixed.h"

namespace texto::lm {

const char* CoderRule::Problem(std::uint32_t vocab_size) const {
  if (top_k == 0 || top_k > vocab_size) return "top_k is not between 1 and the vocabulary's size";
  if (total < top_k || total > (1u << 31)) return "the total is below top_k or above 2^31";
  if (temperature_q16 < (1u << 8) || temperature_q16 > (1u << 24)) return "the temperature is not between 1/256 and 256";
  return nullptr;
}

namespace {
template <typename T>
T* Row(std::vector<T>& v, std::size_t index, std::size_t width) {
  return v.data() + index * width;
}
}  // namespace

Session::Session(const ModelFile& model, unsigned threads, const Kernels& kernels)
    : model_(model), kernels_(kernels), workers_(threads) {
  const Dimensions& d = model.dims();
  const std::size_t e = d.n_embd, cache = std::size_t{d.n_layer} * d.n_positions;
  keys_.resize(cache * e);
  values_.resize(cache * e);
  key_exp_.resize(cache * d.n_head);
  value_exp_.resize(cache * d.n_head);
  x_.resize(e);
  norm_.resize(e);
  qkv_.resize(3 * e);
  attn_.resize(e);
  hidden_.resize(4 * e);
  out_.resize(e);
  logits_.resize(d.vocab_size);
  rows_.resize(std::max<std::size_t>(d.vocab_size, 4 * e));
  act_.assign(std::max(d.StrideEmbd(), d.StrideFfn()), 0);
  final_act_.assign(d.StrideEmbd(), 0);
  scores_.resize(std::size_t{d.n_head} * d.n_positions);
}

Session::~Session() = default;

void Session::Reset() {
  position_ = 0;
  logits_ready_ = false;
}

void Session::MatVec(const Linear& linear, const std::int16_t* act, int exponent, std::int64_t* out, bool outliers) {
  const unsigned parts = workers_.count();
  // Rows are shared out four at a time, the width of the fast paths' step.
  const std::size_t groups = (linear.rows + 3) / 4;
  workers_.Run([&](unsigned part) {
    const std::size_t begin = std::min<std::size_t>(linear.rows, groups * part / parts * 4);
    const std::size_t end = std::min<std::size_t>(linear.rows, groups * (part + 1) / parts * 4);
    if (begin >= end) return;
    kernels_.dot_rows(act, linear.weights + begin * linear.stride, linear.stride, end - begin, rows_.data() + begin);
    for (std::size_t r = begin; r < end; ++r) {
      std::int64_t v = ShiftRound(rows_[r] * linear.mantissa[r], linear.shift[r] - exponent - kFrac);
      if (linear.bias) v += linear.bias[r];
      if (outliers) {
        const std::int32_t* columns = model_.outliers() + r * kOutlierColumns;
        std::int64_t sum = 0;
        for (std::uint32_t k = 0; k < kOutlierColumns; ++k) sum += final_outliers_[k] * columns[k];
        v += ShiftRound(sum, kFrac);
      }
      out[r] = Clamp(v);
    }
  });
}

// One head's attention over every position so far: softmax(q k / sqrt(d)) v.
void Session::Attention(std::uint32_t layer, const std::int64_t* qkv, std::int64_t* out) {
  const Dimensions& d = model_.dims();
  const std::size_t e = d.n_embd, heads = d.n_head, width = e / heads, positions = d.n_positions;
  const std::size_t base = std::size_t{layer} * positions;
  const std::size_t count = position_ + 1;
  const auto inverse_root = static_cast<std::int64_t>(Isqrt((std::uint64_t{1} << (2 * kFrac)) / width));
  for (std::size_t h = 0; h < heads; ++h) {
    key_exp_[(base + position_) * heads + h] = ToActivation(qkv + e + h * width, width, Row(keys_, base + position_, e) + h * width);
    value_exp_[(base + position_) * heads + h] =
        ToActivation(qkv + 2 * e + h * width, width, Row(values_, base + position_, e) + h * width);
  }
  const unsigned parts = workers_.count();
  workers_.Run([&](unsigned part) {
    std::int16_t query[256];
    for (std::size_t h = heads * part / parts; h < heads * (part + 1) / parts; ++h) {
      const int query_exp = ToActivation(qkv + h * width, width, query);
      std::int64_t* scores = Row(scores_, h, positions);
      kernels_.dot_keys(query, Row(keys_, base, e) + h * width, e, width, count, scores);
      std::int64_t top = 0;
      for (std::size_t j = 0; j < count; ++j) {
        scores[j] = ShiftRound(scores[j] * inverse_root, -(query_exp + key_exp_[(base + j) * heads + h]));
        if (j == 0 || scores[j] > top) top = scores[j];
      }
      std::int64_t sum = 0;
      for (std::size_t j = 0; j < count; ++j) {
        const std::int64_t gap = top - scores[j];
        scores[j] = ExpNegQ30(gap > (std::int64_t{1} << 30) ? (std::int64_t{1} << 30) : gap);
        sum += scores[j];
      }
      // Weights in Q30 that add up to one, each brought to the largest
      // value exponent, so that one sum of products serves every position.
      int top_exp = value_exp_[base * heads + h];
      for (std::size_t j = 1; j < count; ++j) top_exp = std::max(top_exp, value_exp_[(base + j) * heads + h]);
      // One division a head, then products: 2^62 / sum fits 32 bits, as the
      // sum is at least 2^30 (the top position's own e^0).
      const std::int64_t reciprocal = (std::int64_t{1} << 62) / sum;
      for (std::size_t j = 0; j < count; ++j)
        scores[j] = ShiftRound(scores[j] * reciprocal, 32 + top_exp - value_exp_[(base + j) * heads + h]);
      std::int64_t mixed[256];
      kernels_.mix_values(scores, Row(values_, base, e) + h * width, e, width, count, mixed);
      for (std::size_t i = 0; i < width; ++i) out[h * width + i] = ShiftRound(mixed[i], 14 - top_exp);
    }
  });
}

bool Session::Append(std::uint32_t token, std::string* error) {
  const Dimensions& d = model_.dims();
  if (token >= d.vocab_size) {
    if (error) *error = "token " + std::to_string(token) + " is outside the vocabulary of " + std::to_string(d.vocab_size);
    return false;
  }
  if (position_ >= d.n_positions) {
    if (error) *error = "the context is full: the model sees " + std::to_string(d.n_positions) + " tokens";
    return false;
  }
  const std::size_t e = d.n_embd;
  const Linear wte = model_.wte();
  const std::int8_t* embedding = wte.weights + std::size_t{token} * wte.stride;
  const std::int32_t* place = model_.wpe() + std::size_t{position_} * e;
  for (std::size_t i = 0; i < e; ++i)
    x_[i] = ShiftRound(std::int64_t{embedding[i]} * wte.mantissa[token], wte.shift[token] - kFrac) + place[i];
  for (std::uint32_t k = 0; k < kOutlierColumns; ++k)
    x_[model_.outlier_columns()[k]] += model_.outliers()[std::size_t{token} * kOutlierColumns + k];
  for (std::uint32_t l = 0; l < d.n_layer; ++l) {
    const Layer layer = model_.layer(l);
    LayerNorm(x_.data(), e, layer.ln1_gain, layer.ln1_bias, d.eps_q32, norm_.data());
    MatVec(layer.qkv, act_.data(), ToActivation(norm_.data(), e, act_.data()), qkv_.data());
    Attention(l, qkv_.data(), attn_.data());
    MatVec(layer.attn_proj, act_.data(), ToActivation(attn_.data(), e, act_.data()), out_.data());
    for (std::size_t i = 0; i < e; ++i) x_[i] = Clamp(x_[i] + out_[i]);
    LayerNorm(x_.data(), e, layer.ln2_gain, layer.ln2_bias, d.eps_q32, norm_.data());
    MatVec(layer.fc, act_.data(), ToActivation(norm_.data(), e, act_.data()), hidden_.data());
    for (std::size_t i = 0; i < 4 * e; ++i) hidden_[i] = Gelu(hidden_[i]);
    MatVec(layer.fc_proj, act_.data(), ToActivation(hidden_.data(), 4 * e, act_.data()), out_.data());
    for (std::size_t i = 0; i < e; ++i) x_[i] = Clamp(x_[i] + out_[i]);
  }
  LayerNorm(x_.data(), e, model_.lnf_gain(), model_.lnf_bias(), d.eps_q32, norm_.data());
  // The outlier columns go apart, so that they set no exponent for the rest.
  for (std::uint32_t k = 0; k < kOutlierColumns; ++k) {
    const std::uint32_t column = model_.outlier_columns()[k];
    // Within +-2048, so that 8 products with int32 weights fit.
    final_outliers_[k] = std::clamp<std::int64_t>(norm_[column], -(std::int64_t{1} << 27), std::int64_t{1} << 27);
    norm_[column] = 0;
  }
  final_exp_ = ToActivation(norm_.data(), e, final_act_.data());
  ++position_;
  logits_ready_ = false;
  return true;
}

const std::vector<std::int64_t>& Session::Logits() {
  if (!logits_ready_ && position_ > 0) {
    MatVec(model_.wte(), final_act_.data(), final_exp_, logits_.data(), true);
    logits_ready_ = true;
  }
  return logits_;
}

void Session::Frequencies(const CoderRule& rule, std::vector<Candidate>& out) {
  const std::vector<std::int64_t>& logits = Logits();
  const std::uint32_t vocab = model_.dims().vocab_size;
  const std::uint32_t k = std::min(rule.top_k, vocab);
  order_.resize(vocab);
  for (std::uint32_t i = 0; i < vocab; ++i) order_[i] = i;
  // A strict order (ties to the lower id), so any sort gives the same ranks.
  auto before = [&](std::uint32_t a, std::uint32_t b) { return logits[a] != logits[b] ? logits[a] > logits[b] : a < b; };
  const auto kept = order_.begin() + static_cast<std::ptrdiff_t>(k);
  std::nth_element(order_.begin(), kept - 1, order_.end(), before);
  std::sort(order_.begin(), kept, before);
  const std::int64_t top = logits[order_[0]];
  std::vector<std::int64_t>& weights = weights_;
  weights.resize(k);
  std::int64_t sum = 0;
  for (std::uint32_t r = 0; r < k; ++r) {
    const std::int64_t gap = std::min<std::int64_t>(top - logits[order_[r]], std::int64_t{1} << 30);
    weights[r] = ExpNegQ30(DivRound(gap * kOne, rule.temperature_q16));
    sum += weights[r];
  }
  const std::int64_t spare = std::int64_t{rule.total} - k;
  out.resize(k);
  std::int64_t given = 0;
  for (std::uint32_t r = 0; r < k; ++r) {
    out[r] = {order_[r], static_cast<std::uint32_t>(1 + weights[r] * spare / sum)};
    given += out[r].frequency;
  }
  // What the floors left over goes to the likeliest token.
  out[0].frequency += static_cast<std::uint32_t>(std::int64_t{rule.total} - given);
}

}  // namespace texto::lm
