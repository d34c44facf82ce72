#include "text/LineBreaks.h"

#include <langinfo.h>

#include <clocale>
#include <cstring>
#include <cwchar>
#include <strings.h>

namespace {

constexpr char CR = '\r';
constexpr char LF = '\n';

LeadByteSet& StoredLeadBytes() {
  static LeadByteSet set = LeadBytesOfCurrentLocale();
  return set;
}

bool IsUtf8Codeset() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr &&
         (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0);
}

// True when `lead` followed by some byte forms one complete two-byte
// character in the current locale.
bool StartsTwoByteCharacter(unsigned char lead) {
  char one[1] = {static_cast<char>(lead)};
  std::mbstate_t state{};
  if (std::mbrlen(one, 1, &state) != static_cast<std::size_t>(-2)) return false;
  for (int trail = 1; trail < 256; ++trail) {
    char two[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    std::mbstate_t fresh{};
    if (std::mbrlen(two, 2, &fresh) == 2) return true;
  }
  return false;
}

// Without lead bytes every CR and LF stands alone, so the count needs no scan
// state: each CR and each LF adds one, except that a CR LF pair adds nothing.
// Written branch-free so the compiler can vectorise it.
std::size_t CountWithoutLeadBytes(const std::string& bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  if (n == 0) return 0;
  std::size_t crs = 0, lfs = 0, pairs = 0;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const bool cr = p[i] == CR;
    crs += cr;
    lfs += p[i] == LF;
    pairs += cr & (p[i + 1] == LF);
  }
  crs += p[n - 1] == CR;
  lfs += p[n - 1] == LF;
  return crs + lfs - 2 * pairs;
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

// The second pass: writes `in` into `out`, which has room for exactly the
// normalised result.
void WriteNormalized(const std::string& in, char* out, const LeadByteSet& leadBytes, bool anyLead) {
  const char* p = in.data();
  const std::size_t n = in.size();
  std::size_t o = 0;
  std::size_t start = 0;  // first byte not copied yet
  auto flush = [&](std::size_t end) {
    std::memcpy(out + o, p + start, end - start);
    o += end - start;
  };
  for (std::size_t i = 0; i < n;) {
    const auto b = static_cast<unsigned char>(p[i]);
    if (b > static_cast<unsigned char>(CR) && !anyLead) {
      ++i;
      continue;
    }
    if (anyLead && leadBytes[b]) {
      i += 2;
      if (i > n) i = n;
      continue;
    }
    if (b == CR) {
      if (i + 1 < n && p[i + 1] == LF) {
        i += 2;
        continue;
      }
      flush(i + 1);
      out[o++] = LF;
      start = ++i;
    } else if (b == LF) {
      flush(i);
      out[o++] = CR;
      start = i;  // the LF itself goes out with the next segment
      ++i;
    } else {
      ++i;
    }
  }
  flush(n);
}

}  // namespace

const LeadByteSet& CurrentLeadBytes() { return StoredLeadBytes(); }

void SetCurrentLeadBytes(const LeadByteSet& leadBytes) { StoredLeadBytes() = leadBytes; }

LeadByteSet LeadBytesOfCurrentLocale() {
  LeadByteSet set;
  // UTF-8 sequences never hold CR or LF after their first byte, and a
  // single-byte locale has no lead bytes at all.
  if (MB_CUR_MAX == 1 || IsUtf8Codeset()) return set;
  for (int b = 1; b < 256; ++b) {
    if (StartsTwoByteCharacter(static_cast<unsigned char>(b))) set.set(static_cast<std::size_t>(b));
  }
  return set;
}

std::size_t CountLoneBreaks(const std::string& bytes, const LeadByteSet& leadBytes) {
  return leadBytes.none() ? CountWithoutLeadBytes(bytes) : CountWithLeadBytes(bytes, leadBytes);
}

void NormalizeLineBreaks(std::string& bytes, const LeadByteSet& leadBytes) {
  const std::size_t added = CountLoneBreaks(bytes, leadBytes);
  if (added == 0) return;
  std::string result;
  result.resize(bytes.size() + added);
  WriteNormalized(bytes, result.data(), leadBytes, leadBytes.any());
  bytes.swap(result);
}
