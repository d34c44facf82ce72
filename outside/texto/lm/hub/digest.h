#pragma once
// The two digests the model hub names its files by: SHA-256 (large files,
// kept in its LFS store) and the git blob SHA-1 (small files in the repository
// itself: SHA-1 of "blob SIZE\0" and the bytes). Fed piece by piece, as a
// download arrives.

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "lm_sha256.h"

namespace texto::lm::digest {

// SHA-1's frame: 64-byte blocks, big-endian words, the padding SHA-256
// shares.
template <typename Hash, std::size_t Words>
class BlockDigest {
public:
  void Add(std::string_view bytes) {
    length_ += bytes.size();
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t n = bytes.size();
    if (used_ > 0) {
      const std::size_t take = n < 64 - used_ ? n : 64 - used_;
      std::memcpy(buffer_ + used_, p, take);
      used_ += take;
      p += take;
      n -= take;
      if (used_ < 64) return;
      static_cast<Hash*>(this)->Block(buffer_);
      used_ = 0;
    }
    for (; n >= 64; p += 64, n -= 64) static_cast<Hash*>(this)->Block(p);
    std::memcpy(buffer_, p, n);
    used_ = n;
  }
  // The digest in lower-case hex; the object is spent.
  std::string Hex() {
    const std::uint64_t bits = length_ * 8;
    unsigned char tail[72] = {0x80};
    const std::size_t zeros = (used_ < 56 ? 56 - used_ : 120 - used_) - 1;
    for (std::size_t i = 0; i < 8; ++i) tail[1 + zeros + i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
    Add(std::string_view(reinterpret_cast<const char*>(tail), 1 + zeros + 8));
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const auto w : h_)
      for (int shift = 28; shift >= 0; shift -= 4) hex.push_back(digits[(w >> shift) & 0xF]);
    return hex;
  }

protected:
  explicit BlockDigest(const std::array<std::uint32_t, Words>& start) : h_(start) {}
  std::array<std::uint32_t, Words> h_;

private:
  unsigned char buffer_[64] = {};
  std::size_t used_ = 0;
  std::uint64_t length_ = 0;
};

// SHA-256 is the engine's (the one the integer model is named by), fed here
// as a download arrives and told in hex.
class Sha256 {
public:
  void Add(std::string_view bytes) { sha_.Add(bytes.data(), bytes.size()); }
  std::string Hex() { return texto::lm::Hex(sha_.Finish()); }

private:
  texto::lm::Sha256 sha_;
};

class Sha1 : public BlockDigest<Sha1, 5> {
public:
  Sha1();

private:
  friend class BlockDigest<Sha1, 5>;
  void Block(const unsigned char* p);
};

}  // namespace texto::lm::digest
