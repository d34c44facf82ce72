#include "text/LineBreaks.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/SystemFiles.h"

namespace {

constexpr char CR = '\r';
constexpr char LF = '\n';

LeadByteSet& StoredLeadBytes() {
  static LeadByteSet set = LeadBytesOfCurrentLocale();
  return set;
}

// Bit i set where byte i of the 64 at `p` is CR, and where it is LF.
struct BreakMasks {
  std::uint64_t cr;
  std::uint64_t lf;
};

BreakMasks MasksOf64(const unsigned char* p) {
  BreakMasks m{0, 0};
#if defined(__SSE2__)
  const __m128i crs = _mm_set1_epi8(CR);
  const __m128i lfs = _mm_set1_epi8(LF);
  for (int k = 0; k < 4; ++k) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    const auto crBits = static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, crs)));
    const auto lfBits = static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lfs)));
    m.cr |= std::uint64_t{crBits} << (16 * k);
    m.lf |= std::uint64_t{lfBits} << (16 * k);
  }
#else
  for (int k = 0; k < 64; ++k) {
    m.cr |= std::uint64_t{p[k] == CR} << k;
    m.lf |= std::uint64_t{p[k] == LF} << k;
  }
#endif
  return m;
}

// Without lead bytes the count needs no scan state: a CR adds one unless an
// LF follows it, an LF adds one unless a CR precedes it. Taken 64 bytes at a
// time, this runs at memory speed.
std::size_t CountWithoutLeadBytes(const std::string& bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t count = 0;
  std::size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    const BreakMasks m = MasksOf64(p + i);
    if ((m.cr | m.lf) == 0) continue;
    // Each block counts its own bytes; a pair across the edge is seen from
    // both sides.
    const std::uint64_t nextIsLf = i + 64 < n && p[i + 64] == LF;
    const std::uint64_t previousIsCr = i > 0 && p[i - 1] == CR;
    const std::uint64_t loneCr = m.cr & ~((m.lf >> 1) | (nextIsLf << 63));
    const std::uint64_t loneLf = m.lf & ~((m.cr << 1) | previousIsCr);
    count += static_cast<std::size_t>(std::popcount(loneCr) + std::popcount(loneLf));
  }
  for (; i < n; ++i) {
    if (p[i] == CR) count += !(i + 1 < n && p[i + 1] == LF);
    else if (p[i] == LF) count += !(i > 0 && p[i - 1] == CR);
  }
  return count;
}

// Index of the first CR or LF at or after `from`, or `n`.
std::size_t FindBreakByte(const unsigned char* p, std::size_t from, std::size_t n) {
  std::size_t i = from;
  for (; i + 64 <= n; i += 64) {
    const BreakMasks m = MasksOf64(p + i);
    if (const std::uint64_t any = m.cr | m.lf) return i + static_cast<std::size_t>(std::countr_zero(any));
  }
  for (; i < n; ++i) {
    if (p[i] == CR || p[i] == LF) return i;
  }
  return n;
}

std::size_t CountWithLeadBytes(const std::string& bytes, const LeadByteSet& leadBytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t count = 0;
  for (std::size_t i = 0; i < n;) {
    const unsigned char b = p[i];
    if (leadBytes[b]) {
      i += 2;  // may step past the end when the lead byte is last
    } else if (b == CR) {
      if (i + 1 < n && p[i + 1] == LF) {
        i += 2;
      } else {
        ++count;
        ++i;
      }
    } else {
      count += b == LF;
      ++i;
    }
  }
  return count;
}

// The second pass writes `in` into `out`, which has room for exactly the
// normalised result. Runs of ordinary bytes go out in one copy each.
void WriteWithoutLeadBytes(const std::string& in, char* out) {
  const auto* p = reinterpret_cast<const unsigned char*>(in.data());
  const std::size_t n = in.size();
  std::size_t o = 0;
  std::size_t start = 0;  // first byte not copied yet
  for (std::size_t i = FindBreakByte(p, 0, n); i < n; i = FindBreakByte(p, i, n)) {
    if (p[i] == CR && i + 1 < n && p[i + 1] == LF) {
      i += 2;
      continue;
    }
    std::memcpy(out + o, in.data() + start, i - start);
    o += i - start;
    out[o++] = CR;
    out[o++] = LF;
    start = ++i;
  }
  std::memcpy(out + o, in.data() + start, n - start);
}

void WriteWithLeadBytes(const std::string& in, char* out, const LeadByteSet& leadBytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(in.data());
  const std::size_t n = in.size();
  std::size_t o = 0;
  for (std::size_t i = 0; i < n;) {
    const unsigned char b = p[i];
    if (leadBytes[b]) {
      out[o++] = static_cast<char>(b);
      if (i + 1 < n) out[o++] = static_cast<char>(p[i + 1]);
      i += 2;
    } else if (b == CR || b == LF) {
      out[o++] = CR;
      out[o++] = LF;
      i += (b == CR && i + 1 < n && p[i + 1] == LF) ? 2 : 1;
    } else {
      out[o++] = static_cast<char>(b);
      ++i;
    }
  }
}

}  // namespace

const LeadByteSet& CurrentLeadBytes() { return StoredLeadBytes(); }

void SetCurrentLeadBytes(const LeadByteSet& leadBytes) { StoredLeadBytes() = leadBytes; }

LeadByteSet LeadBytesOfCurrentLocale() { return base::LeadBytesOfFileEncoding(); }

std::size_t CountLoneBreaks(const std::string& bytes, const LeadByteSet& leadBytes) {
  return leadBytes.none() ? CountWithoutLeadBytes(bytes) : CountWithLeadBytes(bytes, leadBytes);
}

void NormaliseLineBreaks(std::string& bytes, const LeadByteSet& leadBytes) {
  const std::size_t added = CountLoneBreaks(bytes, leadBytes);
  if (added == 0) return;
  std::string result;
  result.resize(bytes.size() + added);
  if (leadBytes.none()) {
    WriteWithoutLeadBytes(bytes, result.data());
  } else {
    WriteWithLeadBytes(bytes, result.data(), leadBytes);
  }
  bytes.swap(result);
}
