// Arbitrary bytes as the name on a begin line: whatever the name check
// accepts is a plain name for the current folder on every system, it judges a valid UTF-8
// name alike under both readings, and the name as a message shows it is
// printable ASCII. The first byte picks the reading the rest is judged under.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "beginname.h"

namespace {

bool ValidUtf8(std::string_view name) {
  for (std::size_t i = 0; i < name.size();) {
    const auto lead = static_cast<unsigned char>(name[i]);
    if (lead >= 0x80 && (lead < 0xc2 || lead > 0xf4)) return false;
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : 2;
    if (i + length > name.size()) return false;
    long point = length == 1 ? lead : lead & (0x3f >> (length - 1));
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(name[i + k]);
      if ((next & 0xc0) != 0x80) return false;
      point = (point << 6) | (next & 0x3f);
    }
    static constexpr long kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < kShortest[length] || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff)) return false;
    i += length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  if (size == 0) return 0;
  const auto encoding = bytes[0] & 1 ? uu::NameEncoding::Utf8 : uu::NameEncoding::Bytes;
  const std::string_view name(reinterpret_cast<const char*>(bytes + 1), size - 1);
  if (uu::WhyNotPlainName(name, encoding) == nullptr) {
    if (name.empty() || name == "." || name == ".." || name.front() == ' ' || name.back() == ' ')
      std::abort();
    for (const char c : name) {
      const auto byte = static_cast<unsigned char>(c);
      if (c == '/' || byte < 0x20 || byte == 0x7f) std::abort();
      // Texts travel: nothing Windows keeps out of a name gets through.
      if (std::string_view("\\:<>|*?\"").find(c) != std::string_view::npos) std::abort();
    }
  }
  // Where the bytes are UTF-8, the locale makes no difference.
  if (ValidUtf8(name)) {
    const char* utf8 = uu::WhyNotPlainName(name, uu::NameEncoding::Utf8);
    const char* asBytes = uu::WhyNotPlainName(name, uu::NameEncoding::Bytes);
    if ((utf8 == nullptr) != (asBytes == nullptr)) std::abort();
  }
  for (const char c : uu::Printable(name)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7f) std::abort();
  }
  return 0;
}
