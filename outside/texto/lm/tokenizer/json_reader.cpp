#include "json_reader.h"

namespace texto::lm {

namespace {

// Deeper nesting than a tokenizer's file has is refused, not recursed into.
constexpr int kMaxDepth = 64;

void AppendUtf8(std::string* out, std::uint32_t c) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

bool JsonReader::Fail(const std::string& what) {
  if (error_.empty()) error_ = what + " at byte " + std::to_string(at_);
  return false;
}

void JsonReader::SkipSpace() {
  while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '\t'))
    ++at_;
}

bool JsonReader::Expect(char c) {
  SkipSpace();
  if (at_ >= text_.size() || text_[at_] != c) return Fail(std::string("expected '") + c + "'");
  ++at_;
  return true;
}

bool JsonReader::AtString() {
  SkipSpace();
  return at_ < text_.size() && text_[at_] == '"';
}

bool JsonReader::AtArray() {
  SkipSpace();
  return at_ < text_.size() && text_[at_] == '[';
}

bool JsonReader::AtEnd() {
  SkipSpace();
  return at_ == text_.size();
}

bool JsonReader::Object(const std::function<bool(const std::string&)>& member) {
  if (++depth_ > kMaxDepth) return Fail("nested too deeply");
  if (!Expect('{')) return false;
  SkipSpace();
  if (at_ < text_.size() && text_[at_] == '}') {
    ++at_;
    --depth_;
    return true;
  }
  for (;;) {
    std::string key;
    if (!String(&key) || !Expect(':') || !member(key)) return false;
    SkipSpace();
    if (at_ < text_.size() && text_[at_] == ',') {
      ++at_;
      continue;
    }
    if (!Expect('}')) return false;
    --depth_;
    return true;
  }
}

bool JsonReader::Array(const std::function<bool()>& element) {
  if (++depth_ > kMaxDepth) return Fail("nested too deeply");
  if (!Expect('[')) return false;
  SkipSpace();
  if (at_ < text_.size() && text_[at_] == ']') {
    ++at_;
    --depth_;
    return true;
  }
  for (;;) {
    if (!element()) return false;
    SkipSpace();
    if (at_ < text_.size() && text_[at_] == ',') {
      ++at_;
      continue;
    }
    if (!Expect(']')) return false;
    --depth_;
    return true;
  }
}

bool JsonReader::Hex4(std::uint32_t* out) {
  if (at_ + 4 > text_.size()) return Fail("short \\u escape");
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    const char c = text_[at_++];
    v <<= 4;
    if (c >= '0' && c <= '9') v |= static_cast<std::uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f') v |= static_cast<std::uint32_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') v |= static_cast<std::uint32_t>(c - 'A' + 10);
    else return Fail("bad \\u escape");
  }
  *out = v;
  return true;
}

bool JsonReader::String(std::string* out) {
  if (!Expect('"')) return false;
  out->clear();
  for (;;) {
    if (at_ >= text_.size()) return Fail("unterminated string");
    const char c = text_[at_++];
    if (c == '"') return true;
    if (static_cast<unsigned char>(c) < 0x20) return Fail("control character in a string");
    if (c != '\\') {
      out->push_back(c);
      continue;
    }
    if (at_ >= text_.size()) return Fail("unterminated string");
    const char e = text_[at_++];
    switch (e) {
      case '"': out->push_back('"'); break;
      case '\\': out->push_back('\\'); break;
      case '/': out->push_back('/'); break;
      case 'b': out->push_back('\b'); break;
      case 'f': out->push_back('\f'); break;
      case 'n': out->push_back('\n'); break;
      case 'r': out->push_back('\r'); break;
      case 't': out->push_back('\t'); break;
      case 'u': {
        std::uint32_t c1 = 0;
        if (!Hex4(&c1)) return false;
        if (c1 >= 0xDC00 && c1 <= 0xDFFF) return Fail("lone low surrogate");
        if (c1 >= 0xD800 && c1 <= 0xDBFF) {
          std::uint32_t c2 = 0;
          if (at_ + 2 > text_.size() || text_[at_] != '\\' || text_[at_ + 1] != 'u') return Fail("lone high surrogate");
          at_ += 2;
          if (!Hex4(&c2)) return false;
          if (c2 < 0xDC00 || c2 > 0xDFFF) return Fail("lone high surrogate");
          c1 = 0x10000 + ((c1 - 0xD800) << 10) + (c2 - 0xDC00);
        }
        AppendUtf8(out, c1);
        break;
      }
      default: return Fail("bad escape");
    }
  }
}

bool JsonReader::Integer(std::int64_t* out) {
  SkipSpace();
  const bool negative = at_ < text_.size() && text_[at_] == '-';
  if (negative) ++at_;
  if (at_ >= text_.size() || text_[at_] < '0' || text_[at_] > '9') return Fail("expected an integer");
  std::int64_t v = 0;
  while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
    if (v > (INT64_MAX - 9) / 10) return Fail("integer too large");
    v = v * 10 + (text_[at_++] - '0');
  }
  if (at_ < text_.size() && (text_[at_] == '.' || text_[at_] == 'e' || text_[at_] == 'E'))
    return Fail("expected an integer");
  *out = negative ? -v : v;
  return true;
}

bool JsonReader::Skip() {
  SkipSpace();
  if (at_ >= text_.size()) return Fail("expected a value");
  const char c = text_[at_];
  if (c == '{') return Object([this](const std::string&) { return Skip(); });
  if (c == '[') return Array([this] { return Skip(); });
  if (c == '"') {
    std::string ignored;
    return String(&ignored);
  }
  // A number or a literal: its characters up to the next delimiter.
  const std::size_t start = at_;
  while (at_ < text_.size() && text_[at_] != ',' && text_[at_] != '}' && text_[at_] != ']' && text_[at_] != ' ' &&
         text_[at_] != '\n' && text_[at_] != '\r' && text_[at_] != '\t')
    ++at_;
  const std::string_view word = text_.substr(start, at_ - start);
  if (word == "true" || word == "false" || word == "null") return true;
  if (word.empty()) return Fail("expected a value");
  for (const char d : word)
    if (!((d >= '0' && d <= '9') || d == '-' || d == '+' || d == '.' || d == 'e' || d == 'E'))
      return Fail("expected a value");
  return true;
}

}  // namespace texto::lm
