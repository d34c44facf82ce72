#pragma once
// Shows CR, LF and other control or high bytes in failure messages.

#include <string>

inline std::string Printable(const std::string& s) {
  std::string out;
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\r') out += "<CR>";
    else if (c == '\n') out += "<LF>";
    else if (c < 0x20 || c >= 0x7f) out += "<" + std::to_string(c) + ">";
    else out += ch;
  }
  return out;
}
