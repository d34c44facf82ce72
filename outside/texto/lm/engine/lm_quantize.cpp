// The one place where floating point is touched: the hub's float weights
// become integers, once. Each step is an IEEE-754 double operation that is
// exactly rounded (a float widened, a division, a product by a power of two,
// floor), and the rounding to an integer is written out here, half away from
// zero, so the same hub files give the same integer model, byte for byte, on
// every machine.

#include <cmath>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <limits>

#include "lm_fixed.h"
#include "lm_hub.h"
#include "lm_model_file.h"

namespace texto::lm {

namespace {

// Half away from zero, on a value already known to be finite and in range.
double RoundHalfAway(double v) {
  const double a = std::fabs(v);
  double whole = std::floor(a);
  if (a - whole >= 0.5) whole += 1;
  return v < 0 ? -whole : whole;
}

class Writer {
public:
  Writer(const Safetensors& weights, std::vector<std::uint8_t>& out, std::string& error)
      : weights_(weights), out_(out), error_(error) {}

  const Tensor* Need(const std::string& name, std::vector<std::uint64_t> shape) {
    const Tensor* t = weights_.Find(name);
    if (!t) t = weights_.Find("transformer." + name);
    if (!t) return Fail("tensor \"" + name + "\" is missing"), nullptr;
    if (t->dtype == DType::kOther) return Fail("tensor \"" + t->name + "\" is " + t->dtype_name + ", not F32, F16 or BF16"), nullptr;
    if (t->shape != shape) {
      std::string want, got;
      for (auto d : shape) want += (want.empty() ? "" : ",") + std::to_string(d);
      for (auto d : t->shape) got += (got.empty() ? "" : ",") + std::to_string(d);
      return Fail("tensor \"" + t->name + "\" has shape [" + got + "], not [" + want + "]"), nullptr;
    }
    return t;
  }

  // Values in Q16, as int32.
  bool Fixed(const Tensor* t, std::size_t offset) {
    if (!t) return false;
    const std::uint64_t n = t->Count();
    for (std::uint64_t i = 0; i < n; ++i)
      if (!FixedAt(t, i, offset + 4 * static_cast<std::size_t>(i))) return false;
    return true;
  }
  bool FixedAt(const Tensor* t, std::uint64_t i, std::size_t offset) {
    const double v = static_cast<double>(t->At(i)) * static_cast<double>(kOne);
    if (!std::isfinite(v) || std::fabs(v) >= 2147483647.0)
      return Fail("tensor \"" + t->name + "\" holds a value that is not finite or beyond +-32768");
    Put<std::int32_t>(offset, static_cast<std::int32_t>(RoundHalfAway(v)));
    return true;
  }

  // The columns of largest |ln_f bias|, ties to the lower column, ascending.
  std::vector<std::uint32_t> OutlierColumns(const Tensor* bias, std::size_t n) {
    std::vector<std::uint32_t> columns(n);
    for (std::uint32_t j = 0; j < n; ++j) columns[j] = j;
    auto size = [&](std::uint32_t j) { return std::fabs(static_cast<double>(bias->At(j))); };
    std::stable_sort(columns.begin(), columns.end(), [&](std::uint32_t a, std::uint32_t b) { return size(a) > size(b); });
    columns.resize(kOutlierColumns);
    std::sort(columns.begin(), columns.end());
    return columns;
  }

  // An int8 row per output channel with its scale. `transposed` says the hub
  // keeps it [in][out], as GPT-2's Conv1D does; wte is [out][in].
  // `apart` lists columns left out of the rows (zero there).
  bool Rows(const Tensor* t, bool transposed, const Layout::LinearPlace& place, std::size_t rows, std::size_t in,
            std::size_t stride, const std::vector<std::uint32_t>& apart = {}) {
    if (!t) return false;
    std::vector<double> row(in);
    for (std::size_t r = 0; r < rows; ++r) {
      double largest = 0;
      for (std::size_t j = 0; j < in; ++j) {
        row[j] = static_cast<double>(t->At(transposed ? j * rows + r : r * in + j));
        if (!std::isfinite(row[j])) return Fail("tensor \"" + t->name + "\" holds a value that is not finite");
      }
      for (const std::uint32_t j : apart) row[j] = 0;
      for (std::size_t j = 0; j < in; ++j) largest = std::max(largest, std::fabs(row[j]));
      std::int32_t mantissa = 0, shift = 0;
      if (largest > 0) {
        // scale = largest / 127 as mantissa * 2^-shift, the mantissa 16 bits.
        int exponent = 0;
        const double fraction = std::frexp(largest / 127.0, &exponent);
        double m = RoundHalfAway(std::ldexp(fraction, 16));
        if (m >= 65536.0) m = 32768.0, ++exponent;
        mantissa = static_cast<std::int32_t>(m);
        shift = 16 - exponent;
        if (shift < 0 || shift > 62) return Fail("tensor \"" + t->name + "\" has a row of values too large or too small");
        const double scale = std::ldexp(m, -shift);
        for (std::size_t j = 0; j < in; ++j) {
          const double q = std::min(127.0, std::max(-127.0, RoundHalfAway(row[j] / scale)));
          Put<std::int8_t>(place.weights + r * stride + j, static_cast<std::int8_t>(q));
        }
      }
      Put<std::int32_t>(place.mantissa + 4 * r, mantissa);
      Put<std::int32_t>(place.shift + 4 * r, shift);
    }
    return true;
  }

  // A Conv1D layer: weights [in][out], bias [out].
  bool Conv1D(const std::string& name, const Layout::LinearPlace& place, std::uint64_t in, std::uint64_t out,
              std::size_t stride) {
    return Rows(Need(name + ".weight", {in, out}), true, place, static_cast<std::size_t>(out), static_cast<std::size_t>(in), stride) &&
           Fixed(Need(name + ".bias", {out}), place.bias);
  }

  bool Fail(const std::string& why) {
    if (error_.empty()) error_ = why;
    return false;
  }

  template <typename T>
  void Put(std::size_t offset, T value) {
    std::memcpy(out_.data() + offset, &value, sizeof value);
  }

private:
  const Safetensors& weights_;
  std::vector<std::uint8_t>& out_;
  std::string& error_;
};

bool Fill(const Safetensors& weights, const Dimensions& d, std::vector<std::uint8_t>& out, std::string& error) {
  const Layout layout = Layout::Of(d);
  out.assign(layout.total, 0);
  Writer w(weights, out, error);
  const std::size_t e = d.n_embd, v = d.vocab_size, se = d.StrideEmbd(), sf = d.StrideFfn();
  std::memcpy(out.data(), kModelMagic, 8);
  w.Put<std::uint32_t>(8, kModelVersion);
  w.Put<std::uint32_t>(12, kHeaderSize);
  w.Put<std::uint32_t>(16, d.n_layer);
  w.Put<std::uint32_t>(20, d.n_head);
  w.Put<std::uint32_t>(24, d.n_embd);
  w.Put<std::uint32_t>(28, d.n_positions);
  w.Put<std::uint32_t>(32, d.vocab_size);
  w.Put<std::uint32_t>(36, d.StrideEmbd());
  w.Put<std::uint32_t>(40, d.StrideFfn());
  w.Put<std::uint32_t>(44, kFrac);
  w.Put<std::int64_t>(48, d.eps_q32);
  w.Put<std::uint64_t>(56, layout.total);
  // The embedding is tied to the logits: GPT-2 has no lm_head of its own.
  const Tensor* wte = w.Need("wte.weight", {v, e});
  const Tensor* lnf_bias = w.Need("ln_f.bias", {e});
  if (!wte || !lnf_bias) return false;
  const std::vector<std::uint32_t> apart = w.OutlierColumns(lnf_bias, e);
  if (!w.Rows(wte, false, layout.wte, v, e, se, apart)) return false;
  for (std::uint32_t k = 0; k < kOutlierColumns; ++k) {
    w.Put<std::uint32_t>(layout.outlier_columns + 4 * k, apart[k]);
    for (std::size_t r = 0; r < v; ++r)
      if (!w.FixedAt(wte, r * e + apart[k], layout.outliers + 4 * (r * kOutlierColumns + k))) return false;
  }
  const Tensor* wpe = w.Need("wpe.weight", {d.n_positions, e});
  if (!w.Fixed(wpe, layout.wpe)) return false;
  for (std::uint32_t i = 0; i < d.n_layer; ++i) {
    const std::string h = "h." + std::to_string(i) + ".";
    const Layout::LayerPlace& p = layout.layers[i];
    const bool ok = w.Fixed(w.Need(h + "ln_1.weight", {e}), p.ln1_gain) && w.Fixed(w.Need(h + "ln_1.bias", {e}), p.ln1_bias) &&
                    w.Conv1D(h + "attn.c_attn", p.qkv, e, 3 * e, se) && w.Conv1D(h + "attn.c_proj", p.attn_proj, e, e, se) &&
                    w.Fixed(w.Need(h + "ln_2.weight", {e}), p.ln2_gain) && w.Fixed(w.Need(h + "ln_2.bias", {e}), p.ln2_bias) &&
                    w.Conv1D(h + "mlp.c_fc", p.fc, e, 4 * e, se) && w.Conv1D(h + "mlp.c_proj", p.fc_proj, 4 * e, e, sf);
    if (!ok) return false;
  }
  if (!w.Fixed(w.Need("ln_f.weight", {e}), layout.lnf_gain) || !w.Fixed(w.Need("ln_f.bias", {e}), layout.lnf_bias))
    return false;
  const auto hash = HashModelBytes(out.data(), out.size());
  std::memcpy(out.data() + kHashOffset, hash.data(), hash.size());
  return true;
}

std::optional<std::string> ReadSmallFile(const std::filesystem::path& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = path.string() + ": cannot open it";
    return std::nullopt;
  }
  std::string text;
  char buffer[4096];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (text.size() > (1u << 20)) {
      if (error) *error = path.string() + ": larger than a model's configuration";
      return std::nullopt;
    }
  }
  return text;
}

}  // namespace

std::optional<ModelFile> QuantizeFromHub(const std::filesystem::path& folder, const std::filesystem::path& out,
                                         std::string* error) {
  const auto config_text = ReadSmallFile(folder / "config.json", error);
  if (!config_text) return std::nullopt;
  const auto config = ParseGpt2Config(*config_text, error);
  if (!config) return std::nullopt;
  const auto weights = Safetensors::Open(folder / "model.safetensors", error);
  if (!weights) return std::nullopt;
  Dimensions dims;
  dims.n_layer = config->n_layer;
  dims.n_head = config->n_head;
  dims.n_embd = config->n_embd;
  dims.n_positions = config->n_positions;
  dims.vocab_size = config->vocab_size;
  dims.eps_q32 = config->layer_norm_epsilon_q32;
  if (const char* problem = dims.Problem()) {
    if (error) *error = (folder / "config.json").string() + ": " + problem;
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes;
  std::string why;
  if (!Fill(*weights, dims, bytes, why)) {
    if (error) *error = (folder / "model.safetensors").string() + ": " + why;
    return std::nullopt;
  }
  std::filesystem::path partial = out;
  partial += ".partial";
  {
    std::ofstream file(partial, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) {
      std::error_code ignored;
      std::filesystem::remove(partial, ignored);
      if (error) *error = partial.string() + ": cannot write it";
      return std::nullopt;
    }
  }
  std::error_code ec;
  std::filesystem::rename(partial, out, ec);
  if (ec) {
    std::filesystem::remove(partial, ec);
    if (error) *error = out.string() + ": cannot put the model there: " + ec.message();
    return std::nullopt;
  }
  return ModelFile::Open(out, error);
}

}  // namespace texto::lm
