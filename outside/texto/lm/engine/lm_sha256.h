#pragma once
// SHA-256, for the name an integer model goes by: the same bytes give the same
// name on every machine, and a model changed by one bit gets another.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace texto::lm {

class Sha256 {
public:
  Sha256();
  void Add(const void* data, std::size_t size);
  std::array<std::uint8_t, 32> Finish();

private:
  void Block(const std::uint8_t* block);
  std::array<std::uint32_t, 8> state_;
  std::array<std::uint8_t, 64> pending_{};
  std::size_t pending_size_ = 0;
  std::uint64_t total_ = 0;
};

std::string Hex(const std::array<std::uint8_t, 32>& digest);

}  // namespace texto::lm
