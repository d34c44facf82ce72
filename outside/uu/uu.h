#pragma once
// The uuencoding: lines of at most 45 bytes, each led by its length
// character, "`" standing for the value zero. Both directions work on a whole
// text in memory or piece by piece through fixed buffers.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace uu {

constexpr std::size_t kBytesPerLine = 45;

// Encodes `data` as a whole uuencoded file: "begin MODE NAME", the data lines,
// the line "`" and "end", each line ending in LF.
std::string Encode(std::string_view data, std::string_view name, unsigned mode = 0644);

// The same in pieces: BeginLine(), then EncodeLines() over the data in
// pieces whose sizes are multiples of kBytesPerLine (the last may be any
// size), then kEndLines.
std::string BeginLine(std::string_view name, unsigned mode);
inline constexpr std::string_view kEndLines = "`\nend\n";

// The room EncodeLines() needs for `size` bytes.
constexpr std::size_t EncodedSize(std::size_t size) {
  return size / kBytesPerLine * (2 + kBytesPerLine / 3 * 4) +
         (size % kBytesPerLine ? 2 + (size % kBytesPerLine + 2) / 3 * 4 : 0);
}

// Writes the data lines for `data` to `out`; returns the end of what it wrote.
char* EncodeLines(std::string_view data, char* out);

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

// Decodes a uuencoded file handed over in pieces, with the same checks as
// Decode(). A line is only read once its end is there, so the caller keeps
// what a call leaves unused and hands it in again with more text behind it.
class Decoder {
public:
  // No line of a file worth reading is longer; a longer one is judged on its
  // first kLongestLine bytes. A caller's text buffer holds at least as much.
  static constexpr std::size_t kLongestLine = 8192;

  // The room Read() needs for decoding `size` bytes of text.
  static constexpr std::size_t DecodedRoom(std::size_t size) { return size / 4 * 3 + 8; }

  struct Step {
    std::size_t used = 0;      // bytes of the text read
    std::size_t produced = 0;  // bytes of data written
  };

  // Reads the complete lines at the front of `text`, writing their data to
  // `out`, which has DecodedRoom(text.size()) bytes. With `atEnd`, nothing
  // follows `text`: its end ends its last line, and a file that ends before
  // the "end" line is an error. Stops after the begin line, so the caller can
  // look at the name before any data, and at the "end" line. Throws
  // DecodeError.
  Step Read(std::string_view text, bool atEnd, char* out);

  bool begun() const { return state_ != State::Begin; }
  bool finished() const { return state_ == State::Done; }
  // From the begin line, once begun().
  const std::string& name() const { return name_; }
  unsigned mode() const { return mode_; }

private:
  enum class State { Begin, Data, AfterZeroLine, Done };
  State state_ = State::Begin;
  std::size_t lines_ = 0;  // lines read so far
  std::string name_;
  unsigned mode_ = 0;
};

}  // namespace uu
