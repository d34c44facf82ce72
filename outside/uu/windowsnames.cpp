#include "windowsnames.h"

#include <cstring>

#if defined(_WIN32)
#include <windows.h>

#include "windowstext.h"
#endif

namespace uu {

namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

// A port's number: a digit, or a superscript 1, 2 or 3 in UTF-8 or Latin-1.
bool IsPortNumber(std::string_view text) {
  if (text.size() == 1) {
    const auto c = static_cast<unsigned char>(text[0]);
    return (c >= '0' && c <= '9') || c == 0xb9 || c == 0xb2 || c == 0xb3;
  }
  return text == "\xc2\xb9" || text == "\xc2\xb2" || text == "\xc2\xb3";
}

bool IsDeviceName(std::string_view name) {
  // What comes before the first dot, less the spaces before the dot.
  std::string_view stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
    if (SameLetters(stem, device)) return true;
  if (stem.size() < 4) return false;
  const std::string_view port = stem.substr(0, 3);
  return (SameLetters(port, "COM") || SameLetters(port, "LPT")) && IsPortNumber(stem.substr(3));
}

// The characters Windows keeps out of every name, each with what the message
// says of it.
constexpr struct {
  char c;
  const char* why;
} kNeverInAName[] = {
    {'\\', "holds a \"\\\", a path on Windows"},
    {':', "holds a \":\", a drive or a stream on Windows"},
    {'<', "holds a \"<\", which Windows allows in no name"},
    {'>', "holds a \">\", which Windows allows in no name"},
    {'|', "holds a \"|\", which Windows allows in no name"},
    {'*', "holds a \"*\", which Windows allows in no name"},
    {'?', "holds a \"?\", which Windows allows in no name"},
    {'"', "holds a '\"', which Windows allows in no name"},
};

}  // namespace

const char* WhyNotWindowsName(std::string_view name) {
  // The first such character in the name is the one named.
  const std::size_t at = name.find_first_of("\\:<>|*?\"");
  if (at != std::string_view::npos)
    for (const auto& rule : kNeverInAName)
      if (rule.c == name[at]) return rule.why;
  if (!name.empty() && (name.back() == '.' || name.back() == ' '))
    return "ends in a dot or a space, which Windows drops";
  if (IsDeviceName(name)) return "is a device on Windows";
  return nullptr;
}

#if defined(_WIN32)

std::optional<std::string> OtherFileReachedBy(std::string_view name) {
  const std::optional<std::wstring> wide = toolio::WideFromUtf8(name);
  if (!wide || wide->empty()) return std::nullopt;
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileExW(wide->c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return std::nullopt;
  ::FindClose(search);
  if (*wide == found.cFileName) return std::nullopt;
  return toolio::Utf8FromWide(found.cFileName);
}

#else

std::optional<std::string> OtherFileReachedBy(std::string_view) { return std::nullopt; }

#endif

}  // namespace uu
