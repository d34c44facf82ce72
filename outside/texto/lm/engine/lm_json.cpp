#include "lm_json.h"

#include <charconv>

namespace texto::lm {

namespace {

constexpr int kMaxDepth = 32;

class Parser {
public:
  explicit Parser(std::string_view text) : text_(text) {}

  std::optional<JsonValue> Document(std::string* error) {
    JsonValue value;
    bool ok = Value(value, 0);
    if (ok) SkipSpace();
    if (ok && pos_ != text_.size()) ok = Fail("unexpected text after the value");
    if (!ok) {
      if (error) *error = "JSON at byte " + std::to_string(pos_) + ": " + why_;
      return std::nullopt;
    }
    return value;
  }

private:
  bool Fail(const char* why) {
    if (why_.empty()) why_ = why;
    return false;
  }
  void SkipSpace() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r'))
      ++pos_;
  }
  bool Literal(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return Fail("unknown word");
    pos_ += word.size();
    return true;
  }

  bool Value(JsonValue& out, int depth) {
    if (depth > kMaxDepth) return Fail("nested too deeply");
    SkipSpace();
    if (pos_ >= text_.size()) return Fail("a value is missing");
    const char c = text_[pos_];
    if (c == '{') return Object(out, depth);
    if (c == '[') return Array(out, depth);
    if (c == '"') return out.kind = JsonValue::Kind::kString, String(out.text);
    if (c == 't') return out.kind = JsonValue::Kind::kBool, out.boolean = true, Literal("true");
    if (c == 'f') return out.kind = JsonValue::Kind::kBool, Literal("false");
    if (c == 'n') return Literal("null");
    return Number(out);
  }

  bool Object(JsonValue& out, int depth) {
    out.kind = JsonValue::Kind::kObject;
    ++pos_;
    SkipSpace();
    if (pos_ < text_.size() && text_[pos_] == '}') return ++pos_, true;
    for (;;) {
      SkipSpace();
      std::string key;
      if (pos_ >= text_.size() || text_[pos_] != '"') return Fail("a member's name is missing");
      if (!String(key)) return false;
      if (out.Find(key)) return Fail("a member's name is repeated");
      SkipSpace();
      if (pos_ >= text_.size() || text_[pos_] != ':') return Fail("':' is missing");
      ++pos_;
      JsonValue member;
      if (!Value(member, depth + 1)) return false;
      out.names.push_back(std::move(key));
      out.items.push_back(std::move(member));
      SkipSpace();
      if (pos_ < text_.size() && text_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (pos_ < text_.size() && text_[pos_] == '}') return ++pos_, true;
      return Fail("',' or '}' is missing");
    }
  }

  bool Array(JsonValue& out, int depth) {
    out.kind = JsonValue::Kind::kArray;
    ++pos_;
    SkipSpace();
    if (pos_ < text_.size() && text_[pos_] == ']') return ++pos_, true;
    for (;;) {
      JsonValue item;
      if (!Value(item, depth + 1)) return false;
      out.items.push_back(std::move(item));
      SkipSpace();
      if (pos_ < text_.size() && text_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (pos_ < text_.size() && text_[pos_] == ']') return ++pos_, true;
      return Fail("',' or ']' is missing");
    }
  }

  static int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }
  bool Hex4(std::uint32_t& code) {
    if (pos_ + 4 > text_.size()) return Fail("a \\u escape is cut short");
    code = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit = Hex(text_[pos_++]);
      if (digit < 0) return Fail("a \\u escape has a non-hex digit");
      code = code << 4 | static_cast<std::uint32_t>(digit);
    }
    return true;
  }
  static void Utf8(std::uint32_t code, std::string& out) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | code >> 6);
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | code >> 12);
      out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | code >> 18);
      out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  bool String(std::string& out) {
    ++pos_;
    for (;;) {
      if (pos_ >= text_.size()) return Fail("a string is not closed");
      const char c = text_[pos_++];
      if (c == '"') return true;
      if (static_cast<unsigned char>(c) < 0x20) return Fail("a control character inside a string");
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= text_.size()) return Fail("an escape is cut short");
      const char e = text_[pos_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          std::uint32_t code = 0;
          if (!Hex4(code)) return false;
          if (code >= 0xD800 && code < 0xDC00) {
            std::uint32_t low = 0;
            if (text_.substr(pos_, 2) != "\\u") return Fail("a lone surrogate");
            pos_ += 2;
            if (!Hex4(low)) return false;
            if (low < 0xDC00 || low >= 0xE000) return Fail("a lone surrogate");
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          } else if (code >= 0xDC00 && code < 0xE000) {
            return Fail("a lone surrogate");
          }
          Utf8(code, out);
          break;
        }
        default: return Fail("an unknown escape");
      }
    }
  }

  bool Number(JsonValue& out) {
    const std::size_t start = pos_;
    auto digits = [&] {
      const std::size_t from = pos_;
      while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
      return pos_ > from;
    };
    if (pos_ < text_.size() && text_[pos_] == '-') ++pos_;
    if (pos_ < text_.size() && text_[pos_] == '0') {
      ++pos_;
    } else if (!digits()) {
      return Fail("not a value");
    }
    if (pos_ < text_.size() && text_[pos_] == '.') {
      ++pos_;
      if (!digits()) return Fail("a number's fraction has no digits");
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
      if (!digits()) return Fail("a number's exponent has no digits");
    }
    out.kind = JsonValue::Kind::kNumber;
    out.text = std::string(text_.substr(start, pos_ - start));
    return true;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::string why_;
};

}  // namespace

const JsonValue* JsonValue::Find(std::string_view key) const {
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == key) return &items[i];
  return nullptr;
}

std::optional<std::uint64_t> JsonValue::AsUnsigned() const {
  if (kind != Kind::kNumber || text.empty() || text.size() > 19) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::int64_t> JsonValue::FractionQ32() const {
  if (kind != Kind::kNumber || text.empty() || text[0] == '-') return std::nullopt;
  // The number is digits * 10^exponent, with at most 19 significant digits.
  std::uint64_t digits = 0;
  int significant = 0, exponent = 0;
  std::size_t i = 0;
  bool point = false;
  for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
    if (text[i] == '.') {
      point = true;
      continue;
    }
    const auto digit = static_cast<std::uint64_t>(text[i] - '0');
    if (digits == 0 && digit == 0) {
      if (point) --exponent;
      continue;
    }
    if (significant == 19) return std::nullopt;
    digits = digits * 10 + digit, ++significant;
    if (point) --exponent;
  }
  if (i < text.size()) {
    int more = 0;
    const char* from = text.data() + i + 1;
    if (*from == '+') ++from;
    const auto [end, ec] = std::from_chars(from, text.data() + text.size(), more);
    if (ec != std::errc() || end != text.data() + text.size() || more > 100 || more < -100) return std::nullopt;
    exponent += more;
  }
  if (digits == 0 || exponent >= 0) return std::nullopt;  // 0, or 1 and more
  if (exponent < -38) return 0;                             // below 2^-32 by far
  unsigned __int128 ten = 1;
  for (int k = 0; k < -exponent; ++k) ten *= 10;
  const unsigned __int128 scaled = static_cast<unsigned __int128>(digits) << 32;
  if (scaled >= ten << 32) return std::nullopt;  // 1 and more
  return static_cast<std::int64_t>((scaled + ten / 2) / ten);
}

std::optional<JsonValue> ParseJson(std::string_view text, std::string* error) { return Parser(text).Document(error); }

}  // namespace texto::lm
