#include "TinyGpt2.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>

namespace {

std::string Shape(const std::vector<std::uint64_t>& shape) {
  std::string out = "[";
  for (std::size_t i = 0; i < shape.size(); ++i) out += (i ? "," : "") + std::to_string(shape[i]);
  return out + "]";
}

// Values on a grid of 1/256 of `scale`, so that they are exact in F16 and
// BF16 as well as F32, and the same on every machine.
TinyTensor Random(std::mt19937& random, std::vector<std::uint64_t> shape, float scale, float offset = 0) {
  TinyTensor t;
  std::uint64_t count = 1;
  for (auto d : shape) count *= d;
  t.shape = std::move(shape);
  for (std::uint64_t i = 0; i < count; ++i) {
    const int step = static_cast<int>(random() % 511) - 255;
    t.values.push_back(offset + scale * static_cast<float>(step) / 256.0f);
  }
  return t;
}

}  // namespace

TinyGpt2 MakeTinyGpt2(std::uint32_t seed) {
  TinyGpt2 m;
  std::mt19937 random(seed);
  const auto e = static_cast<std::uint64_t>(m.n_embd);
  m.tensors["wte.weight"] = Random(random, {static_cast<std::uint64_t>(m.vocab_size), e}, 0.5f);
  m.tensors["wpe.weight"] = Random(random, {static_cast<std::uint64_t>(m.n_positions), e}, 0.25f);
  m.tensors["wpe.weight"].dtype = "F16";
  for (int i = 0; i < m.n_layer; ++i) {
    const std::string h = "h." + std::to_string(i) + ".";
    m.tensors[h + "ln_1.weight"] = Random(random, {e}, 0.25f, 1.0f);
    m.tensors[h + "ln_1.bias"] = Random(random, {e}, 0.125f);
    m.tensors[h + "ln_1.bias"].dtype = "BF16";
    m.tensors[h + "attn.c_attn.weight"] = Random(random, {e, 3 * e}, 0.5f);
    m.tensors[h + "attn.c_attn.bias"] = Random(random, {3 * e}, 0.125f);
    m.tensors[h + "attn.c_proj.weight"] = Random(random, {e, e}, 0.25f);
    m.tensors[h + "attn.c_proj.bias"] = Random(random, {e}, 0.125f);
    m.tensors[h + "ln_2.weight"] = Random(random, {e}, 0.25f, 1.0f);
    m.tensors[h + "ln_2.bias"] = Random(random, {e}, 0.125f);
    m.tensors[h + "mlp.c_fc.weight"] = Random(random, {e, 4 * e}, 0.5f);
    m.tensors[h + "mlp.c_fc.bias"] = Random(random, {4 * e}, 0.125f);
    m.tensors[h + "mlp.c_proj.weight"] = Random(random, {4 * e, e}, 0.125f);
    m.tensors[h + "mlp.c_proj.bias"] = Random(random, {e}, 0.125f);
    // The attention mask the hub's files carry; the reader passes it by.
    m.tensors[h + "attn.bias"] = Random(random, {1, 1, static_cast<std::uint64_t>(m.n_positions), static_cast<std::uint64_t>(m.n_positions)}, 0);
  }
  m.tensors["ln_f.weight"] = Random(random, {e}, 0.25f, 1.0f);
  m.tensors["ln_f.bias"] = Random(random, {e}, 0.125f);
  return m;
}

std::string ConfigJson(const TinyGpt2& m) {
  return "{\n  \"activation_function\": \"gelu_new\",\n  \"architectures\": [\"GPT2LMHeadModel\"],\n"
         "  \"layer_norm_epsilon\": 1e-05,\n  \"model_type\": \"gpt2\",\n  \"n_ctx\": " +
         std::to_string(m.n_positions) + ",\n  \"n_embd\": " + std::to_string(m.n_embd) +
         ",\n  \"n_head\": " + std::to_string(m.n_head) + ",\n  \"n_inner\": null,\n  \"n_layer\": " +
         std::to_string(m.n_layer) + ",\n  \"n_positions\": " + std::to_string(m.n_positions) +
         ",\n  \"task_specific_params\": {\"text-generation\": {\"do_sample\": true, \"max_length\": 50}},\n"
         "  \"vocab_size\": " + std::to_string(m.vocab_size) + "\n}\n";
}

std::string SafetensorsBytes(const std::map<std::string, TinyTensor>& tensors, const std::string& prefix) {
  std::string header = "{\"__metadata__\":{\"format\":\"pt\"}";
  std::string data;
  for (const auto& [name, t] : tensors) {
    const std::size_t begin = data.size();
    for (const float v : t.values) {
      const auto bits = std::bit_cast<std::uint32_t>(v);
      if (t.dtype == "F32") {
        data.append(reinterpret_cast<const char*>(&bits), 4);
      } else if (t.dtype == "BF16") {
        const auto half = static_cast<std::uint16_t>(bits >> 16);
        data.append(reinterpret_cast<const char*>(&half), 2);
      } else {  // F16, for values on the grid only: normal, or zero
        std::uint16_t half = static_cast<std::uint16_t>(bits >> 16 & 0x8000u);
        if (v != 0) {
          const std::uint32_t exponent = (bits >> 23 & 0xFF) - 127 + 15;
          half = static_cast<std::uint16_t>(half | exponent << 10 | (bits >> 13 & 0x3FF));
        }
        data.append(reinterpret_cast<const char*>(&half), 2);
      }
    }
    header += ",\"" + prefix + name + "\":{\"dtype\":\"" + t.dtype + "\",\"shape\":" + Shape(t.shape) +
              ",\"data_offsets\":[" + std::to_string(begin) + "," + std::to_string(data.size()) + "]}";
  }
  header += "}";
  while (header.size() % 8) header += ' ';
  const std::uint64_t size = header.size();
  return std::string(reinterpret_cast<const char*>(&size), 8) + header + data;
}

void WriteHub(const TinyGpt2& model, const std::filesystem::path& folder) {
  std::ofstream(folder / "config.json", std::ios::binary) << ConfigJson(model);
  // distilgpt2's files name every tensor under "transformer.".
  std::ofstream(folder / "model.safetensors", std::ios::binary) << SafetensorsBytes(model.tensors, "transformer.");
}

texto::lm::ModelFile Quantised(const TinyGpt2& model, const std::filesystem::path& folder) {
  WriteHub(model, folder);
  std::string error;
  auto quantised = texto::lm::QuantizeFromHub(folder, folder / "tiny.tlm", &error);
  if (!quantised) throw std::runtime_error(error);
  return std::move(*quantised);
}

namespace {

std::vector<double> LayerNorm(const std::vector<double>& x, const std::vector<float>& g, const std::vector<float>& b) {
  double mean = 0, var = 0;
  for (double v : x) mean += v;
  mean /= static_cast<double>(x.size());
  for (double v : x) var += (v - mean) * (v - mean);
  var /= static_cast<double>(x.size());
  std::vector<double> out(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) out[i] = (x[i] - mean) / std::sqrt(var + 1e-5) * g[i] + b[i];
  return out;
}

// y = x W + b with W kept [in][out], as GPT-2's Conv1D keeps it.
std::vector<double> Conv1D(const std::vector<double>& x, const std::vector<float>& w, const std::vector<float>& b) {
  const std::size_t out = b.size();
  std::vector<double> y(b.begin(), b.end());
  for (std::size_t j = 0; j < x.size(); ++j)
    for (std::size_t r = 0; r < out; ++r) y[r] += x[j] * w[j * out + r];
  return y;
}

}  // namespace

std::vector<double> FloatGpt2::Step(std::uint32_t token) {
  const auto e = static_cast<std::size_t>(m_.n_embd), heads = static_cast<std::size_t>(m_.n_head), width = e / heads;
  if (keys_.empty()) keys_.resize(static_cast<std::size_t>(m_.n_layer)), values_.resize(static_cast<std::size_t>(m_.n_layer));
  const std::size_t pos = keys_[0].size();
  std::vector<double> x(e);
  for (std::size_t i = 0; i < e; ++i) x[i] = double{W("wte.weight")[token * e + i]} + W("wpe.weight")[pos * e + i];
  for (std::size_t l = 0; l < keys_.size(); ++l) {
    const std::string h = "h." + std::to_string(l) + ".";
    auto qkv = Conv1D(LayerNorm(x, W(h + "ln_1.weight"), W(h + "ln_1.bias")), W(h + "attn.c_attn.weight"), W(h + "attn.c_attn.bias"));
    keys_[l].emplace_back(qkv.begin() + static_cast<long>(e), qkv.begin() + static_cast<long>(2 * e));
    values_[l].emplace_back(qkv.begin() + static_cast<long>(2 * e), qkv.end());
    std::vector<double> a(e, 0);
    for (std::size_t hd = 0; hd < heads; ++hd) {
      std::vector<double> s(pos + 1);
      double top = -1e300, sum = 0;
      for (std::size_t j = 0; j <= pos; ++j) {
        for (std::size_t i = 0; i < width; ++i) s[j] += qkv[hd * width + i] * keys_[l][j][hd * width + i];
        s[j] /= std::sqrt(static_cast<double>(width));
        top = std::max(top, s[j]);
      }
      for (double& v : s) sum += v = std::exp(v - top);
      for (std::size_t j = 0; j <= pos; ++j)
        for (std::size_t i = 0; i < width; ++i) a[hd * width + i] += s[j] / sum * values_[l][j][hd * width + i];
    }
    const auto projected = Conv1D(a, W(h + "attn.c_proj.weight"), W(h + "attn.c_proj.bias"));
    for (std::size_t i = 0; i < e; ++i) x[i] += projected[i];
    auto hidden = Conv1D(LayerNorm(x, W(h + "ln_2.weight"), W(h + "ln_2.bias")), W(h + "mlp.c_fc.weight"), W(h + "mlp.c_fc.bias"));
    for (double& v : hidden) v = 0.5 * v * (1 + std::tanh(std::sqrt(2 / M_PI) * (v + 0.044715 * v * v * v)));
    const auto mlp = Conv1D(hidden, W(h + "mlp.c_proj.weight"), W(h + "mlp.c_proj.bias"));
    for (std::size_t i = 0; i < e; ++i) x[i] += mlp[i];
  }
  const auto final = LayerNorm(x, W("ln_f.weight"), W("ln_f.bias"));
  std::vector<double> logits(static_cast<std::size_t>(m_.vocab_size), 0);
  for (std::size_t t = 0; t < logits.size(); ++t)
    for (std::size_t i = 0; i < e; ++i) logits[t] += final[i] * W("wte.weight")[t * e + i];
  return logits;
}
