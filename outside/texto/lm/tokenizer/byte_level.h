#pragma once
// The byte-level alphabet a GPT-2 vocabulary is written in: every byte has
// a printable character of its own, so that a token's bytes read as text in
// vocab.json and merges.txt.

#include <optional>
#include <string>
#include <string_view>

namespace texto::lm {

// The code point that stands for byte `b`.
char32_t ByteStandIn(unsigned char b);
// The bytes a token written in stand-ins (UTF-8) stands for; nothing where
// it holds anything else.
std::optional<std::string> FromByteLevel(std::string_view spelling);

}  // namespace texto::lm
