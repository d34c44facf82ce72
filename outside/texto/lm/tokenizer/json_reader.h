#pragma once
// Just enough JSON for a tokenizer's files: objects and arrays walked in
// order, strings and integers read, anything else stepped over. Every call
// returns false on malformed input, and Error() says where and what.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace texto::lm {

class JsonReader {
public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  // Calls `member` with each key of the object that comes next; it must
  // read (or Skip) the value.
  bool Object(const std::function<bool(const std::string& key)>& member);
  // Calls `element` for each element of the array that comes next; it must
  // read (or Skip) the element.
  bool Array(const std::function<bool()>& element);
  bool String(std::string* out);
  bool Integer(std::int64_t* out);
  bool Skip();
  // Whether the next value is of this kind (nothing is read).
  bool AtString();
  bool AtArray();
  // Nothing but white space is left.
  bool AtEnd();

  std::string Error() const { return error_; }
  bool Fail(const std::string& what);

private:
  void SkipSpace();
  bool Expect(char c);
  bool Hex4(std::uint32_t* out);

  std::string_view text_;
  std::size_t at_ = 0;
  std::string error_;
  int depth_ = 0;
};

}  // namespace texto::lm
