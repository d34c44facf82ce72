#pragma once
// A secret (a passphrase) held in memory: one fixed allocation, never grown
// or copied behind our back, in pages kept out of swap and core dumps
// (SecretMemory.h), overwritten with zeros before it is freed. Move-only,
// so the bytes exist once.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "base/SecretMemory.h"

namespace base {

// Overwrites `size` bytes at `data` with zeros, through a volatile pointer so
// that the compiler cannot drop the stores as dead.
inline void WipeBytes(void* data, std::size_t size) {
  volatile unsigned char* byte = static_cast<volatile unsigned char*>(data);
  while (size-- > 0) *byte++ = 0;
}

class SecretBytes {
public:
  SecretBytes() = default;
  // A copy of `bytes`; the caller wipes its own copy.
  explicit SecretBytes(std::string_view bytes) : data_(bytes.size()), size_(bytes.size()) {
    if (size_ > 0) std::char_traits<char>::copy(data_.Data(), bytes.data(), size_);
  }
  SecretBytes(SecretBytes&& other) noexcept
      : data_(std::move(other.data_)), size_(std::exchange(other.size_, 0)) {}
  SecretBytes& operator=(SecretBytes&& other) noexcept {
    if (this != &other) {
      Clear();
      data_ = std::move(other.data_);
      size_ = std::exchange(other.size_, 0);
    }
    return *this;
  }
  SecretBytes(const SecretBytes&) = delete;
  SecretBytes& operator=(const SecretBytes&) = delete;
  ~SecretBytes() { Clear(); }

  bool Empty() const { return size_ == 0; }
  std::string_view View() const { return {data_.Data(), size_}; }

  // Wipes and frees the bytes: the secret is gone.
  void Clear() {
    data_.Free();
    size_ = 0;
  }

private:
  SecretMemory data_;
  std::size_t size_ = 0;
};

}  // namespace base
