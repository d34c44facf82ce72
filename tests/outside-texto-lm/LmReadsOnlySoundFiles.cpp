// The hub's files and our integer model come from outside: every hostile or
// damaged one is refused with a reason that names what is wrong.

#include <gtest/gtest.h>

#include <cstring>

#include "TinyGpt2.h"
#include "lm_hub.h"
#include "lm_json.h"
#include "lm_model_file.h"
#include "tests/common/TempFolder.h"

using namespace texto::lm;

namespace {

std::string WithHeader(const std::string& json, std::size_t data_bytes = 16) {
  const std::uint64_t size = json.size();
  return std::string(reinterpret_cast<const char*>(&size), 8) + json + std::string(data_bytes, '\0');
}

struct HeaderCase {
  const char* what;
  std::string bytes;
  const char* error;
};

TEST(LmReadsOnlySoundFiles, HostileSafetensorsHeadersAreRefused) {
  const HeaderCase cases[] = {
      {"too short", std::string(5, '\0'), "shorter than the 8 bytes"},
      {"length past the end", std::string("\xff\x00\x00\x00\x00\x00\x00\x00{}", 10), "longer than the file"},
      {"huge length", std::string("\x00\x00\x00\x00\x00\x00\x01\x00", 8), "over the 100 MB"},
      {"not JSON", WithHeader("{\"a\":"), "JSON at byte"},
      {"trailing comma", WithHeader("{\"a\":{\"dtype\":\"F32\",\"shape\":[1],\"data_offsets\":[0,4]},}"), "JSON at byte"},
      {"not an object", WithHeader("[1,2]"), "not a JSON object"},
      {"repeated name",
       WithHeader("{\"a\":{\"dtype\":\"F32\",\"shape\":[1],\"data_offsets\":[0,4]},\"a\":{\"dtype\":\"F32\",\"shape\":[1],\"data_offsets\":[4,8]}}"),
       "repeated"},
      {"unknown dtype", WithHeader("{\"w\":{\"dtype\":\"F128\",\"shape\":[1],\"data_offsets\":[0,16]}}"), "tensor \"w\": unknown dtype"},
      {"missing shape", WithHeader("{\"w\":{\"dtype\":\"F32\",\"data_offsets\":[0,4]}}"), "tensor \"w\": shape is missing"},
      {"negative dimension", WithHeader("{\"w\":{\"dtype\":\"F32\",\"shape\":[-1],\"data_offsets\":[0,4]}}"), "tensor \"w\": a dimension"},
      {"fractional offset", WithHeader("{\"w\":{\"dtype\":\"F32\",\"shape\":[1],\"data_offsets\":[0,4.0]}}"), "tensor \"w\": data_offsets are not whole"},
      {"offsets reversed", WithHeader("{\"w\":{\"dtype\":\"F32\",\"shape\":[0],\"data_offsets\":[8,4]}}"), "tensor \"w\": data_offsets end before"},
      {"past the end", WithHeader("{\"w\":{\"dtype\":\"F32\",\"shape\":[2],\"data_offsets\":[12,20]}}"), "tensor \"w\": data_offsets run past"},
      {"shape and span disagree", WithHeader("{\"w\":{\"dtype\":\"F32\",\"shape\":[2,2],\"data_offsets\":[0,12]}}"), "tensor \"w\": data_offsets span 12 bytes, its shape and dtype 16"},
      {"shape overflows", WithHeader("{\"w\":{\"dtype\":\"F32\",\"shape\":[4294967296,4294967296],\"data_offsets\":[0,16]}}"), "tensor \"w\": its shape holds more"},
      {"too many dimensions", WithHeader("{\"w\":{\"dtype\":\"U8\",\"shape\":[1,1,1,1,1,1,1,1,1],\"data_offsets\":[0,1]}}"), "more than 8 dimensions"},
      {"overlapping", WithHeader("{\"a\":{\"dtype\":\"F32\",\"shape\":[2],\"data_offsets\":[0,8]},\"b\":{\"dtype\":\"F32\",\"shape\":[2],\"data_offsets\":[4,12]}}"), "\"a\" and \"b\" overlap"},
      {"nested too deeply", WithHeader(std::string(40, '[') + std::string(40, ']')), "nested too deeply"},
      {"lone surrogate", WithHeader("{\"\\ud800\":1}"), "lone surrogate"},
  };
  for (const HeaderCase& c : cases) {
    std::string error;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.bytes.data());
    EXPECT_FALSE(Safetensors::ParseHeader(bytes, c.bytes.size(), &error)) << c.what;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
  }
}

TEST(LmReadsOnlySoundFiles, AGoodHeaderGivesItsTensorsInPlace) {
  const std::string bytes = WithHeader(
      "{\"__metadata__\":{\"format\":\"pt\"},\"w\":{\"dtype\":\"BF16\",\"shape\":[2,3],\"data_offsets\":[4,16]},"
      "\"e\":{\"dtype\":\"F32\",\"shape\":[0],\"data_offsets\":[0,0]}}");
  std::string error;
  const auto tensors = Safetensors::ParseHeader(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), &error);
  ASSERT_TRUE(tensors) << error;
  ASSERT_EQ(tensors->size(), 2u);
  EXPECT_EQ((*tensors)[0].name, "w");
  EXPECT_EQ((*tensors)[0].shape, (std::vector<std::uint64_t>{2, 3}));
  EXPECT_EQ((*tensors)[0].size, 12u);
  EXPECT_EQ((*tensors)[1].Count(), 0u);
}

TEST(LmReadsOnlySoundFiles, ConfigurationsOutsideGpt2AreRefused) {
  const TinyGpt2 tiny = MakeTinyGpt2(1);
  const std::string good = ConfigJson(tiny);
  auto with = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  };
  const struct {
    std::string json;
    const char* error;
  } cases[] = {
      {with("\"model_type\": \"gpt2\"", "\"model_type\": \"llama\""), "model_type is \"llama\""},
      {with("gelu_new", "relu"), "only gelu_new"},
      {with("\"n_inner\": null", "\"n_inner\": 100"), "n_inner is set"},
      {with("\"n_head\": 4", "\"n_head\": 5"), "not a multiple of n_head"},
      {with("\"n_layer\": 2", "\"n_layer\": 0"), "n_layer is not a whole number"},
      {with("\"n_layer\": 2", "\"n_layer\": 2.5"), "n_layer is not a whole number"},
      {with("\"vocab_size\": 300", "\"vocab_size\": 99999999999"), "vocab_size is not a whole number"},
      {with("\"n_embd\": 64,", ""), "n_embd is missing"},
      {with("1e-05", "-1"), "layer_norm_epsilon"},
      {good + "x", "unexpected text after the value"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseGpt2Config(c.json, &error)) << c.error;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
  std::string error;
  const auto config = ParseGpt2Config(good, &error);
  ASSERT_TRUE(config) << error;
  EXPECT_EQ(config->n_embd, 64u);
  EXPECT_EQ(config->layer_norm_epsilon_q32, 42950);
}

TEST(LmReadsOnlySoundFiles, EpsilonIsReadExactlyFromItsDecimals) {
  const struct {
    const char* json;
    std::optional<std::int64_t> q32;
  } cases[] = {{"1e-05", 42950},       {"0.00001", 42950}, {"1E-5", 42950},     {"0.5", 1ll << 31},
               {"2.5e-1", 1ll << 30},  {"1e-40", 0},       {"0.1e+0", 429496730}, {"1", std::nullopt},
               {"0", std::nullopt},    {"-1e-5", std::nullopt}, {"10e-1", std::nullopt},
               {"1.00000000000000000001e-5", std::nullopt}};
  for (const auto& c : cases) {
    std::string error;
    const auto value = ParseJson(c.json, &error);
    ASSERT_TRUE(value) << c.json << ": " << error;
    EXPECT_EQ(value->FractionQ32(), c.q32) << c.json;
  }
}

TEST(LmReadsOnlySoundFiles, HubFilesMissingAPartAreRefusedByName) {
  const struct {
    const char* tensor;
    const char* change;  // "drop", "shape", or "I32"
    const char* error;
  } cases[] = {
      {"h.1.mlp.c_fc.bias", "drop", "tensor \"h.1.mlp.c_fc.bias\" is missing"},
      {"h.0.attn.c_attn.weight", "shape", "tensor \"transformer.h.0.attn.c_attn.weight\" has shape [192,64], not [64,192]"},
      {"ln_f.weight", "I32", "tensor \"transformer.ln_f.weight\" is I32, not F32, F16 or BF16"},
  };
  for (const auto& c : cases) {
    TempFolder folder;
    TinyGpt2 tiny = MakeTinyGpt2(1);
    auto& t = tiny.tensors[c.tensor];
    if (std::string(c.change) == "drop") tiny.tensors.erase(c.tensor);
    if (std::string(c.change) == "shape") std::swap(t.shape[0], t.shape[1]);
    WriteHub(tiny, folder.Path());
    if (std::string(c.change) == "I32") {
      std::string bytes = ReadBytes(folder / "model.safetensors");
      const std::string from = "\"transformer.ln_f.weight\":{\"dtype\":\"F32\"";
      bytes.replace(bytes.find(from), from.size(), "\"transformer.ln_f.weight\":{\"dtype\":\"I32\"");
      WriteBytes(folder / "model.safetensors", bytes);
    }
    std::string error;
    EXPECT_FALSE(QuantizeFromHub(folder.Path(), folder / "m.tlm", &error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(folder / "m.tlm"));
    EXPECT_FALSE(std::filesystem::exists(folder / "m.tlm.partial"));
  }
}

TEST(LmReadsOnlySoundFiles, DamagedIntegerModelsAreRefused) {
  TempFolder folder;
  WriteHub(MakeTinyGpt2(1), folder.Path());
  std::string error;
  ASSERT_TRUE(QuantizeFromHub(folder.Path(), folder / "m.tlm", &error)) << error;
  const std::string good = ReadBytes(folder / "m.tlm");
  const std::size_t columns = Layout::Of(ModelFile::Open(folder / "m.tlm", &error)->dims()).outlier_columns;
  auto set32 = [&](std::size_t at, std::uint32_t v) {
    std::string bytes = good;
    std::memcpy(bytes.data() + at, &v, 4);
    return bytes;
  };
  auto flipped = [&](std::size_t at) {
    std::string bytes = good;
    bytes[at] = static_cast<char>(bytes[at] ^ 1);
    return bytes;
  };
  const struct {
    const char* what;
    std::string bytes;
    const char* error;
  } cases[] = {
      {"empty", "", "not an integer language model"},
      {"another file", std::string(300, 'x'), "not an integer language model"},
      {"a later version", set32(8, 2), "of version 2, not 1"},
      {"cut short", good.substr(0, good.size() - 64), "its dimensions make"},
      {"longer", good + std::string(64, '\0'), "its dimensions make"},
      {"a weight changed", flipped(good.size() / 2), "do not match its hash"},
      {"the hash changed", flipped(kHashOffset + 5), "do not match its hash"},
      {"heads not dividing", set32(20, 3), "not a multiple of the heads"},
      {"a huge vocabulary", set32(32, 1u << 30), "vocabulary size is out of range"},
      {"reserved bytes", flipped(200), "reserved bytes"},
      {"an outlier column past the row", set32(columns, 64), "outlier columns"},
      {"outlier columns out of order", set32(columns + 4, 0), "outlier columns"},
  };
  for (const auto& c : cases) {
    WriteBytes(folder / "bad.tlm", c.bytes);
    EXPECT_FALSE(ModelFile::Open(folder / "bad.tlm", &error)) << c.what;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    EXPECT_NE(error.find("bad.tlm"), std::string::npos) << error;
  }
}

}  // namespace
