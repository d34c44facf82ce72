#include "platform/qt/EditorText.h"

#include <cstdint>

#include "base/Utf8.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr char16_t kParagraphSeparator = u'\u2029';
constexpr char16_t kLineSeparator = u'\u2028';
constexpr char16_t kEscapeBase = 0xDC00;  // a stray byte b is held as U+DC00 + b

// Characters the editor gives a meaning of its own (block and frame breaks):
// held as escaped bytes so that they come back as they went in.
bool EditorReserves(char32_t c) {
  return c == kParagraphSeparator || c == kLineSeparator || c == 0xFDD0 || c == 0xFDD1;
}

// Length of the valid UTF-8 sequence at p (2 to 4; ASCII is the caller's),
// or 0 when the byte at p does not start one or its character is one the
// editor reserves.
std::size_t SequenceLength(const unsigned char* p, const unsigned char* end, char32_t& c) {
  const std::size_t length = base::Utf8SequenceLength(p, end, c);
  return length == 3 && EditorReserves(c) ? 0 : length;
}

// Plain ASCII without CR or LF is the bulk of most texts and stands for
// itself: copied 16 bytes at a time, widened to UTF-16, for as long as it
// lasts. Leaves `p` and `out` where it stopped; the caller does the rest.
void CopyPlainAscii(const unsigned char*& p, const unsigned char* end, char16_t*& out) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i zero = _mm_setzero_si128();
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i breaks = _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf));
    // The sign bit marks a byte of 0x80 or more.
    if (_mm_movemask_epi8(_mm_or_si128(v, breaks)) != 0) return;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(v, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(v, zero));
    p += 16;
    out += 16;
  }
#else
  (void)p;
  (void)end;
  (void)out;
#endif
}

} // namespace

QString BytesToEditorText(std::string_view bytes) {
  // Never more UTF-16 units than bytes: one unit per byte at most.
  QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
  char16_t* out = reinterpret_cast<char16_t*>(text.data());
  char16_t* const begin = out;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* const end = p + bytes.size();
  while (p != end) {
    const unsigned char b = *p;
    if (b < 0x80) {
      if (b == '\r') {
        *out++ = kParagraphSeparator;
        p += (p + 1 != end && p[1] == '\n') ? 2 : 1;
      } else if (b == '\n') {
        *out++ = kParagraphSeparator;
        ++p;
      } else {
        *out++ = b;
        ++p;
        CopyPlainAscii(p, end, out);
      }
      continue;
    }
    char32_t c = 0;
    switch (SequenceLength(p, end, c)) {
    case 0:
      *out++ = static_cast<char16_t>(kEscapeBase + b);
      ++p;
      break;
    case 4:
      c -= 0x10000;
      *out++ = static_cast<char16_t>(0xD800 + (c >> 10));
      *out++ = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
      p += 4;
      break;
    default: {
      const std::size_t n = (c < 0x800) ? 2 : 3;
      *out++ = static_cast<char16_t>(c);
      p += n;
      break;
    }
    }
  }
  text.truncate(out - begin);
  return text;
}

namespace {

// Walks the editor text and hands each byte it stands for to `put`.
template <typename Sink>
void EncodeAll(QStringView text, Sink&& put) {
  const char16_t* p = text.utf16();
  const char16_t* const end = p + text.size();
  while (p != end && !put.Stopped()) {
    const char16_t u = *p++;
    if (u < 0x80) {
      put.Byte(static_cast<unsigned char>(u));
    } else if (u == kParagraphSeparator || u == kLineSeparator) {
      put.Byte('\r');
      put.Byte('\n');
    } else if (u < 0x800) {
      put.Byte(static_cast<unsigned char>(0xC0 | (u >> 6)));
      put.Byte(static_cast<unsigned char>(0x80 | (u & 0x3F)));
    } else if (u >= 0xD800 && u <= 0xDBFF && p != end && *p >= 0xDC00 && *p <= 0xDFFF) {
      const char32_t c = 0x10000 + ((char32_t(u - 0xD800) << 10) | char32_t(*p++ - 0xDC00));
      put.Byte(static_cast<unsigned char>(0xF0 | (c >> 18)));
      put.Byte(static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F)));
      put.Byte(static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F)));
      put.Byte(static_cast<unsigned char>(0x80 | (c & 0x3F)));
    } else if (u >= kEscapeBase + 0x80 && u <= kEscapeBase + 0xFF) {
      put.Byte(static_cast<unsigned char>(u - kEscapeBase));
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      // A lone surrogate that stands for no byte: no bytes stand for it
      // either, so it is saved as the replacement character.
      put.Byte(0xEF);
      put.Byte(0xBF);
      put.Byte(0xBD);
    } else {
      put.Byte(static_cast<unsigned char>(0xE0 | (u >> 12)));
      put.Byte(static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F)));
      put.Byte(static_cast<unsigned char>(0x80 | (u & 0x3F)));
    }
  }
}

struct Counter {
  std::size_t n = 0;
  void Byte(unsigned char) { ++n; }
  static constexpr bool Stopped() { return false; }
};

struct Writer {
  unsigned char* out;
  void Byte(unsigned char b) { *out++ = b; }
  static constexpr bool Stopped() { return false; }
};

// Matches the bytes the text stands for against expected ones, and stops at
// the first that differs, so unequal texts are told apart early.
struct Matcher {
  const unsigned char* next;
  const unsigned char* end;
  bool differs = false;
  void Byte(unsigned char b) {
    if (differs || next == end || *next != b) differs = true;
    else ++next;
  }
  bool Stopped() const { return differs; }
};

} // namespace

std::string EditorTextToBytes(QStringView text) {
  // Counting first keeps the result at its exact size: the text may be large.
  Counter counter;
  EncodeAll(text, counter);
  std::string bytes(counter.n, '\0');
  Writer writer{reinterpret_cast<unsigned char*>(bytes.data())};
  EncodeAll(text, writer);
  return bytes;
}

std::size_t MatchEditorText(QStringView text, std::string_view bytes) {
  const auto* begin = reinterpret_cast<const unsigned char*>(bytes.data());
  Matcher matcher{begin, begin + bytes.size()};
  EncodeAll(text, matcher);
  if (matcher.differs) return std::string_view::npos;
  return static_cast<std::size_t>(matcher.next - begin);
}

bool EditorTextEquals(QStringView text, std::string_view bytes) {
  return EditorTextMayMatchSize(static_cast<std::size_t>(text.size()), bytes.size()) &&
         MatchEditorText(text, bytes) == bytes.size();
}
