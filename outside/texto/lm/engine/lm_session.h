#pragma once
// GPT-2, token by token, in integers only: one session is one text's
// context, its attention keys and values kept for every position so far (at
// most the model's n_positions, allocated once).
//
// After Append(t) the session holds the distribution of the token after t:
// Logits() in Q16, or Frequencies() for an arithmetic coder.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lm_kernels.h"
#include "lm_model_file.h"
#include "lm_workers.h"

namespace texto::lm {

// How the coder's frequencies come from the logits: the top_k tokens by
// logit (ties to the lower id), weighted e^(logit / temperature), each given
// at least 1 of `total`, which they then add up to exactly.
struct CoderRule {
  std::uint32_t top_k = 256;
  std::uint32_t temperature_q16 = 1u << 16;
  std::uint32_t total = 1u << 16;
  // Null when the rule can be kept.
  const char* Problem(std::uint32_t vocab_size) const;
};

struct Candidate {
  std::uint32_t token;
  std::uint32_t frequency;
  bool operator==(const Candidate&) const = default;
};

class Session {
public:
  // The model must outlive the session. `kernels` only chooses the speed:
  // every path gives the same bits.
  Session(const ModelFile& model, unsigned threads, const Kernels& kernels = BestKernels());
  ~Session();

  void Reset();
  // False, with the reason, for a token outside the vocabulary or past the
  // model's window; the session is then unchanged.
  bool Append(std::uint32_t token, std::string* error);
  std::uint32_t Position() const { return position_; }

  // One logit a token, Q16, for the token after the last appended; there
  // must be one (a text opens with a fixed token, GPT-2's <|endoftext|>).
  const std::vector<std::int64_t>& Logits();
  // The candidates in rank order (highest logit first).
  void Frequencies(const CoderRule& rule, std::vector<Candidate>& out);

private:
  // out = linear(act * 2^exponent) in Q(kFrac); `outliers` adds wte's outlier columns (the logits).
  void MatVec(const Linear& linear, const std::int16_t* act, int exponent, std::int64_t* out, bool outliers = false);
  void Attention(std::uint32_t layer, const std::int64_t* qkv, std::int64_t* out);

  const ModelFile& model_;
  const Kernels& kernels_;
  Workers workers_;
  std::uint32_t position_ = 0;
  bool logits_ready_ = false;
  // The keys and values, int16 with one exponent a head: [layer][position][n_embd].
  std::vector<std::int16_t> keys_, values_;
  std::vector<std::int32_t> key_exp_, value_exp_;  // [layer][position][head]
  std::vector<std::int64_t> x_, norm_, qkv_, attn_, hidden_, out_, logits_, rows_;
  std::vector<std::int16_t> act_;
  int final_exp_ = 0;
  std::int64_t final_outliers_[kOutlierColumns] = {};
  std::vector<std::int16_t> final_act_;
  std::vector<std::int64_t> scores_;  // [head][position]
  std::vector<std::uint32_t> order_;
  std::vector<std::int64_t> weights_;
};

}  // namespace texto::lm
