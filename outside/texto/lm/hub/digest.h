#pragma once
// The two digests the model hub names its files by: SHA-256 (large files,
// kept in its LFS store) and the git blob SHA-1 (small files in the repository
// itself: SHA-1 of "blob SIZE\0" and the bytes). Fed piece by piece, as a
// download arrives.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// In a namespace of its own: the engine has a SHA-256 of its own.
namespace texto::lm::digest {

class Sha256 {
public:
  Sha256();
  void Add(std::string_view bytes);
  // The digest in lower-case hex; the object is spent.
  std::string Hex();

private:
  void Block(const unsigned char* p);
  std::array<std::uint32_t, 8> h_;
  unsigned char buffer_[64] = {};
  std::size_t used_ = 0;
  std::uint64_t length_ = 0;
};

class Sha1 {
public:
  Sha1();
  void Add(std::string_view bytes);
  std::string Hex();

private:
  void Block(const unsigned char* p);
  std::array<std::uint32_t, 5> h_;
  unsigned char buffer_[64] = {};
  std::size_t used_ = 0;
  std::uint64_t length_ = 0;
};

}  // namespace texto::lm::digest
