#pragma once
// The little JSON the hub's model files need: config.json and the header of
// model.safetensors. Strict (RFC 8259, no comments, no trailing commas), with
// a depth and size bound, so that a hostile header is refused, not followed.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace texto::lm {

struct JsonValue {
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };
  Kind kind = Kind::kNull;
  bool boolean = false;
  std::string text;  // a string's value, or a number's own spelling
  std::vector<JsonValue> items;    // an array's values, or an object's
  std::vector<std::string> names;  // an object's member names, items[i] named names[i], in the file's order

  const JsonValue* Find(std::string_view key) const;
  // A number that is a whole number in [0, 2^63), spelled without fraction
  // or exponent: sizes and offsets are never anything else.
  std::optional<std::uint64_t> AsUnsigned() const;
  // A number in (0, 1) times 2^32, rounded half away from zero, read from
  // its decimal spelling exactly, with no floating point between.
  std::optional<std::int64_t> FractionQ32() const;
};

// Parses the whole of `text` as one JSON value; on failure says where and why.
std::optional<JsonValue> ParseJson(std::string_view text, std::string* error);

}  // namespace texto::lm
