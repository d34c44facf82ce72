#pragma once
// The names an unfinished output stands under: UnfinishedNamePrefix() of the
// output's name (see outputfile.h), then random digits and lower-case
// letters. Every system's OutputFile makes and recognises them alike.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <string_view>

namespace toolio {

// The start of the hidden names an unfinished file for `outputName` (the
// output's last part) takes: ".vxtmp-" and 16 hex digits of a hash of the
// name, then "-"; 10 random digits and lower-case letters follow. Short, so
// it fits wherever the output's name fits.
inline std::string UnfinishedNamePrefix(std::string_view outputName) {
  // FNV-1a: it ties a leftover to its output, it guards nothing.
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (char c : outputName) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3u;
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return std::string(".vxtmp-") + hex + "-";
}

inline constexpr std::size_t kUnfinishedRandomLength = 10;
inline constexpr char kUnfinishedDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";

// `prefix` and random digits; creating the file exclusively settles a clash.
// `seed` sets the generator going on the first call.
inline std::string RandomUnfinishedName(const std::string& prefix, unsigned long seed) {
  static std::mt19937_64 random{std::random_device{}() ^ seed};
  std::string name = prefix;
  for (std::size_t i = 0; i < kUnfinishedRandomLength; ++i) name += kUnfinishedDigits[random() % 36];
  return name;
}

inline bool IsUnfinishedName(std::string_view name, std::string_view prefix) {
  if (name.size() != prefix.size() + kUnfinishedRandomLength || name.substr(0, prefix.size()) != prefix)
    return false;
  for (char c : name.substr(prefix.size()))
    if (std::strchr(kUnfinishedDigits, c) == nullptr || c == '\0') return false;
  return true;
}

}  // namespace toolio
