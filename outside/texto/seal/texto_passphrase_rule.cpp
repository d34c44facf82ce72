#include "texto_passphrase_rule.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace texto {

namespace {

// The code points of `text`, a stray byte standing for itself.
std::vector<std::uint32_t> CodePoints(std::string_view text) {
  std::vector<std::uint32_t> points;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3
                         : lead >= 0xF0 && lead < 0xF5                  ? 4
                                                                        : 0;
    std::uint32_t point = length == 1 ? lead : length == 2 ? lead & 0x1Fu : length == 3 ? lead & 0x0Fu : lead & 0x07u;
    bool whole = length > 0 && i + length <= text.size();
    for (std::size_t k = 1; whole && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0u) != 0x80u) whole = false;
      point = point << 6 | (next & 0x3Fu);
    }
    if (!whole) {
      // A byte of its own, kept apart from every code point.
      points.push_back(0x80000000u | lead);
      ++i;
      continue;
    }
    points.push_back(point);
    i += length;
  }
  return points;
}

}  // namespace

std::string PassphraseProblem(std::string_view passphrase) {
  if (passphrase.empty()) return "the passphrase is empty";
  for (const std::uint32_t point : CodePoints(passphrase)) {
    if (point == '\n' || point == '\r' || point == 0x0B || point == 0x0C || point == 0x85 || point == 0x2028 ||
        point == 0x2029)
      return "the passphrase holds a line break; a passphrase is one line (was more than one pasted?)";
    if (point < 0x20 || (point >= 0x7F && point < 0xA0))
      return "the passphrase holds a tab or another control character, which is not shown; a passphrase "
             "holds characters you can see or spaces";
    if (point & 0x80000000u) return "the passphrase is not UTF-8 text";
  }
  return {};
}

std::string PassphraseWarning(std::string_view passphrase) {
  if (passphrase.empty()) return {};
  std::vector<std::uint32_t> points = CodePoints(passphrase);
  if (points.size() < kStrongPassphraseLength)
    return "the passphrase is shorter than " + std::to_string(kStrongPassphraseLength) +
           " characters and easy to guess; a few unrelated words make a strong one";
  std::sort(points.begin(), points.end());
  const auto kinds = static_cast<std::size_t>(std::unique(points.begin(), points.end()) - points.begin());
  if (kinds < kStrongPassphraseKinds)
    return "the passphrase repeats fewer than " + std::to_string(kStrongPassphraseKinds) +
           " different characters and is easy to guess; a few unrelated words make a strong one";
  return {};
}

}  // namespace texto
