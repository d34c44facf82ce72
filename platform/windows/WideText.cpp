#include "platform/windows/WideText.h"

#include "base/Utf8.h"

namespace {

constexpr wchar_t kEscapeBase = 0xDC00;  // a stray byte b is held as U+DC00 + b
constexpr char32_t kReplacement = 0xFFFD;

void PutUtf16(std::wstring& out, char32_t c) {
  if (c < 0x10000) {
    out += static_cast<wchar_t>(c);
    return;
  }
  c -= 0x10000;
  out += static_cast<wchar_t>(0xD800 + (c >> 10));
  out += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
}

void PutUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The code point at `p` of a UTF-16 text, a pair taken together; an unpaired
// surrogate comes back as itself.
char32_t NextCodePoint(const wchar_t*& p, const wchar_t* end) {
  const auto u = static_cast<char32_t>(static_cast<unsigned short>(*p++));
  if (u >= 0xD800 && u <= 0xDBFF && p != end && *p >= 0xDC00 && *p <= 0xDFFF)
    return 0x10000 + ((u - 0xD800) << 10) + (static_cast<char32_t>(*p++) - 0xDC00);
  return u;
}

}  // namespace

std::wstring BytesToWideEditorText(std::string_view bytes) {
  std::wstring text;
  text.reserve(bytes.size());
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* const end = p + bytes.size();
  while (p != end) {
    if (*p == '\r' || *p == '\n') {
      text += L"\r\n";
      p += (*p == '\r' && p + 1 != end && p[1] == '\n') ? 2 : 1;
      continue;
    }
    char32_t c = 0;
    const std::size_t length = base::Utf8SequenceLength(p, end, c);
    if (length == 0) {
      text += static_cast<wchar_t>(kEscapeBase + *p++);
      continue;
    }
    PutUtf16(text, c);
    p += length;
  }
  return text;
}

std::string WideEditorTextToBytes(std::wstring_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  const wchar_t* p = text.data();
  const wchar_t* const end = p + text.size();
  while (p != end) {
    if (*p == L'\r' || *p == L'\n') {
      bytes += "\r\n";
      p += (*p == L'\r' && p + 1 != end && p[1] == L'\n') ? 2 : 1;
      continue;
    }
    const char32_t c = NextCodePoint(p, end);
    if (c >= kEscapeBase + 0x80u && c <= kEscapeBase + 0xFFu) {
      bytes += static_cast<char>(c - kEscapeBase);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      PutUtf8(bytes, kReplacement);
    } else {
      PutUtf8(bytes, c);
    }
  }
  return bytes;
}

std::wstring Wide(std::string_view utf8) {
  std::wstring text;
  text.reserve(utf8.size());
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* const end = p + utf8.size();
  while (p != end) {
    char32_t c = 0;
    const std::size_t length = base::Utf8SequenceLength(p, end, c);
    PutUtf16(text, length == 0 ? kReplacement : c);
    p += length == 0 ? 1 : length;
  }
  return text;
}

std::string Utf8(std::wstring_view wide) {
  std::string text;
  text.reserve(wide.size());
  const wchar_t* p = wide.data();
  const wchar_t* const end = p + wide.size();
  while (p != end) {
    const char32_t c = NextCodePoint(p, end);
    PutUtf8(text, c >= 0xD800 && c <= 0xDFFF ? kReplacement : c);
  }
  return text;
}
