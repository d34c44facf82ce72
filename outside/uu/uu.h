#pragma once
// The uuencoding: lines of at most 45 bytes, each led by its length
// character, "`" standing for the value zero.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace uu {

// Encodes `data` as a whole uuencoded file: "begin MODE NAME", the data lines,
// the line "`" and "end", each line ending in LF.
std::string Encode(std::string_view data, std::string_view name, unsigned mode = 0644);

struct Decoded {
  std::string name;  // as it stands on the begin line, not yet checked
  unsigned mode = 0;
  std::string data;
};

// A malformed uuencoded file. `line` is 1-based, 0 when no line is to blame.
class DecodeError : public std::runtime_error {
public:
  DecodeError(std::size_t line, const std::string& what)
      : std::runtime_error(what), line_(line) {}
  std::size_t line() const { return line_; }

private:
  std::size_t line_;
};

// Decodes a whole uuencoded file; lines may end in LF or CR LF. Every line is
// checked. Throws DecodeError naming the line at fault.
Decoded Decode(std::string_view text);

}  // namespace uu
