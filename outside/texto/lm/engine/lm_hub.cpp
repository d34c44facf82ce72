#include "lm_hub.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "lm_json.h"

namespace texto::lm {

static_assert(std::endian::native == std::endian::little, "the model files are little-endian, read in place");

namespace {

// A header larger than this is not a model's: the hub's own tools refuse
// headers over 100 MB too.
constexpr std::uint64_t kMaxHeader = 100u << 20;
constexpr std::size_t kMaxTensors = 1u << 16;
constexpr std::size_t kMaxRank = 8;

std::uint64_t DTypeSize(std::string_view name) {
  if (name == "F64" || name == "I64" || name == "U64") return 8;
  if (name == "F32" || name == "I32" || name == "U32") return 4;
  if (name == "F16" || name == "BF16" || name == "I16" || name == "U16") return 2;
  if (name == "I8" || name == "U8" || name == "BOOL" || name == "F8_E4M3" || name == "F8_E5M2") return 1;
  return 0;
}

DType DTypeOf(std::string_view name) {
  if (name == "F32") return DType::kF32;
  if (name == "F16") return DType::kF16;
  if (name == "BF16") return DType::kBF16;
  return DType::kOther;
}

float FloatOf(std::uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, 4);
  return value;
}

float HalfToFloat(std::uint16_t h) {
  const std::uint32_t sign = std::uint32_t{h & 0x8000u} << 16;
  std::uint32_t exponent = h >> 10 & 0x1F;
  std::uint32_t mantissa = h & 0x3FFu;
  std::uint32_t bits = 0;
  if (exponent == 0x1F) {
    bits = sign | 0x7F800000u | mantissa << 13;
  } else if (exponent != 0) {
    bits = sign | (exponent + 112) << 23 | mantissa << 13;
  } else if (mantissa != 0) {
    // A subnormal half is a normal float: shift the mantissa up to its leading one.
    exponent = 113;
    while (!(mantissa & 0x400u)) mantissa <<= 1, --exponent;
    bits = sign | exponent << 23 | (mantissa & 0x3FFu) << 13;
  } else {
    bits = sign;
  }
  return FloatOf(bits);
}

}  // namespace

std::optional<Gpt2Config> ParseGpt2Config(std::string_view json, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<Gpt2Config> {
    if (error) *error = "config.json: " + why;
    return std::nullopt;
  };
  std::string parse_error;
  const auto root = ParseJson(json, &parse_error);
  if (!root) return fail(parse_error);
  if (root->kind != JsonValue::Kind::kObject) return fail("not a JSON object");
  if (const auto* type = root->Find("model_type"); type && type->text != "gpt2")
    return fail("model_type is \"" + type->text + "\", not gpt2");
  if (const auto* act = root->Find("activation_function"); act && act->text != "gelu_new")
    return fail("activation_function is \"" + act->text + "\"; only gelu_new is known");
  if (const auto* inner = root->Find("n_inner"); inner && inner->kind != JsonValue::Kind::kNull)
    return fail("n_inner is set; only the 4 x n_embd feed-forward is known");
  Gpt2Config config;
  struct Field {
    const char* name;
    std::uint32_t* out;
    std::uint32_t max;
  } fields[] = {{"n_layer", &config.n_layer, kMaxLayers},
                {"n_head", &config.n_head, kMaxEmbd},
                {"n_embd", &config.n_embd, kMaxEmbd},
                {"n_positions", &config.n_positions, kMaxPositions},
                {"vocab_size", &config.vocab_size, kMaxVocab}};
  for (const Field& field : fields) {
    const auto* value = root->Find(field.name);
    if (!value) return fail(std::string(field.name) + " is missing");
    const auto number = value->AsUnsigned();
    if (!number || *number == 0 || *number > field.max)
      return fail(std::string(field.name) + " is not a whole number from 1 to " + std::to_string(field.max));
    *field.out = static_cast<std::uint32_t>(*number);
  }
  if (config.n_embd % config.n_head != 0) return fail("n_embd is not a multiple of n_head");
  if (config.n_embd / config.n_head % 16 != 0 || config.n_embd / config.n_head > 256)
    return fail("a head's width (n_embd / n_head) is not a multiple of 16 up to 256");
  if (const auto* eps = root->Find("layer_norm_epsilon")) {
    const auto value = eps->FractionQ32();
    if (!value) return fail("layer_norm_epsilon is not a number between 0 and 1");
    config.layer_norm_epsilon_q32 = *value;
  }
  return config;
}

std::uint64_t Tensor::Count() const {
  std::uint64_t count = 1;
  for (const std::uint64_t d : shape) count *= d;
  return count;
}

float Tensor::At(std::uint64_t i) const {
  switch (dtype) {
    case DType::kF32: {
      float value;
      std::memcpy(&value, data + 4 * i, 4);
      return value;
    }
    case DType::kF16: {
      std::uint16_t half;
      std::memcpy(&half, data + 2 * i, 2);
      return HalfToFloat(half);
    }
    case DType::kBF16: {
      std::uint16_t half;
      std::memcpy(&half, data + 2 * i, 2);
      return FloatOf(std::uint32_t{half} << 16);
    }
    case DType::kOther: break;
  }
  return 0;
}

std::optional<std::vector<Tensor>> Safetensors::ParseHeader(const std::uint8_t* bytes, std::size_t size,
                                                            std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<std::vector<Tensor>> {
    if (error) *error = why;
    return std::nullopt;
  };
  if (size < 8) return fail("shorter than the 8 bytes of its header's length");
  std::uint64_t header_size = 0;
  std::memcpy(&header_size, bytes, 8);
  if (header_size > kMaxHeader) return fail("the header says it is " + std::to_string(header_size) + " bytes, over the 100 MB a header may be");
  if (header_size > size - 8) return fail("the header says it is " + std::to_string(header_size) + " bytes, longer than the file");
  std::string parse_error;
  const auto root = ParseJson(std::string_view(reinterpret_cast<const char*>(bytes + 8), static_cast<std::size_t>(header_size)), &parse_error);
  if (!root) return fail("the header: " + parse_error);
  if (root->kind != JsonValue::Kind::kObject) return fail("the header is not a JSON object");
  if (root->items.size() > kMaxTensors) return fail("the header lists more tensors than a model has");
  const std::uint8_t* data = bytes + 8 + header_size;
  const std::uint64_t data_size = size - 8 - header_size;
  std::vector<Tensor> tensors;
  for (std::size_t member = 0; member < root->items.size(); ++member) {
    const std::string& name = root->names[member];
    const JsonValue& entry = root->items[member];
    if (name == "__metadata__") continue;
    auto bad = [&, &tensor_name = name](const std::string& why) { return fail("tensor \"" + tensor_name + "\": " + why); };
    if (entry.kind != JsonValue::Kind::kObject) return bad("not a JSON object");
    const auto* dtype = entry.Find("dtype");
    const auto* shape = entry.Find("shape");
    const auto* offsets = entry.Find("data_offsets");
    if (!dtype || dtype->kind != JsonValue::Kind::kString) return bad("dtype is missing");
    if (!shape || shape->kind != JsonValue::Kind::kArray) return bad("shape is missing");
    if (!offsets || offsets->kind != JsonValue::Kind::kArray || offsets->items.size() != 2)
      return bad("data_offsets is not a pair");
    const std::uint64_t element = DTypeSize(dtype->text);
    if (element == 0) return bad("unknown dtype \"" + dtype->text + "\"");
    if (shape->items.size() > kMaxRank) return bad("more than " + std::to_string(kMaxRank) + " dimensions");
    Tensor tensor;
    tensor.name = name;
    tensor.dtype_name = dtype->text;
    tensor.dtype = DTypeOf(dtype->text);
    std::uint64_t bytes_needed = element;
    for (const JsonValue& dim : shape->items) {
      const auto d = dim.AsUnsigned();
      if (!d) return bad("a dimension is not a whole number");
      if (*d != 0 && bytes_needed > data_size / *d) return bad("its shape holds more bytes than the file");
      bytes_needed *= *d;
      tensor.shape.push_back(*d);
    }
    const auto begin = offsets->items[0].AsUnsigned();
    const auto end = offsets->items[1].AsUnsigned();
    if (!begin || !end) return bad("data_offsets are not whole numbers");
    if (*begin > *end) return bad("data_offsets end before they begin");
    if (*end > data_size) return bad("data_offsets run past the end of the file");
    if (*end - *begin != bytes_needed)
      return bad("data_offsets span " + std::to_string(*end - *begin) + " bytes, its shape and dtype " +
                 std::to_string(bytes_needed));
    tensor.data = data + *begin;
    tensor.size = bytes_needed;
    tensors.push_back(std::move(tensor));
  }
  // Two tensors sharing bytes would let one file say two things at once.
  std::vector<const Tensor*> by_place;
  for (const Tensor& t : tensors) by_place.push_back(&t);
  std::sort(by_place.begin(), by_place.end(), [](const Tensor* a, const Tensor* b) { return a->data < b->data; });
  for (std::size_t i = 1; i < by_place.size(); ++i)
    if (by_place[i - 1]->data + by_place[i - 1]->size > by_place[i]->data)
      return fail("tensors \"" + by_place[i - 1]->name + "\" and \"" + by_place[i]->name + "\" overlap");
  return tensors;
}

std::optional<Safetensors> Safetensors::Open(const std::filesystem::path& path, std::string* error) {
  auto file = MappedFile::Open(path, error);
  if (!file) return std::nullopt;
  std::string why;
  auto tensors = ParseHeader(file->data(), file->size(), &why);
  if (!tensors) {
    if (error) *error = path.string() + ": " + why;
    return std::nullopt;
  }
  Safetensors result(std::move(*file));
  result.tensors_ = std::move(*tensors);
  return result;
}

const Tensor* Safetensors::Find(std::string_view name) const {
  for (const Tensor& t : tensors_)
    if (t.name == name) return &t;
  return nullptr;
}

}  // namespace texto::lm
