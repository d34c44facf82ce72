#pragma once
// Reading UTF-8 strictly, as the editors on every system do: one character
// at a time, so that a caller decides what becomes of a byte that is not
// part of a valid sequence.

#include <cstddef>

namespace base {

inline bool IsUtf8Continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Length of the valid UTF-8 sequence at p (1 to 4; p < end), or 0 when the
// byte at p does not start one; `c` receives its character. Overlong forms,
// surrogates and values past U+10FFFF are not valid.
inline std::size_t Utf8SequenceLength(const unsigned char* p, const unsigned char* end, char32_t& c) {
  const unsigned char b0 = p[0];
  const auto left = static_cast<std::size_t>(end - p);
  if (b0 < 0x80) {
    c = b0;
    return 1;
  }
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    if (left < 2 || !IsUtf8Continuation(p[1])) return 0;
    c = (char32_t(b0 & 0x1F) << 6) | (p[1] & 0x3F);
    return 2;
  }
  if (b0 >= 0xE0 && b0 <= 0xEF) {
    if (left < 3 || !IsUtf8Continuation(p[1]) || !IsUtf8Continuation(p[2])) return 0;
    if (b0 == 0xE0 && p[1] < 0xA0) return 0;   // overlong
    if (b0 == 0xED && p[1] >= 0xA0) return 0;  // surrogate
    c = (char32_t(b0 & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
    return 3;
  }
  if (b0 >= 0xF0 && b0 <= 0xF4) {
    if (left < 4 || !IsUtf8Continuation(p[1]) || !IsUtf8Continuation(p[2]) || !IsUtf8Continuation(p[3]))
      return 0;
    if (b0 == 0xF0 && p[1] < 0x90) return 0;   // overlong
    if (b0 == 0xF4 && p[1] >= 0x90) return 0;  // past U+10FFFF
    c = (char32_t(b0 & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) | (char32_t(p[2] & 0x3F) << 6) |
        (p[3] & 0x3F);
    return 4;
  }
  return 0;
}

}  // namespace base
