#include "texto_passphrase.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include <sodium.h>

namespace texto {

Passphrase::Passphrase(std::string_view bytes) { Append(bytes); }

Passphrase::Passphrase(Passphrase&& other) noexcept
    : memory_(std::move(other.memory_)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

Passphrase& Passphrase::operator=(Passphrase&& other) noexcept {
  if (this != &other) {
    Release();
    memory_ = std::move(other.memory_);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

Passphrase::~Passphrase() { Release(); }

void Passphrase::Release() noexcept {
  memory_.Free();
  size_ = capacity_ = 0;
}

void Passphrase::Append(std::string_view bytes) {
  if (bytes.empty()) return;
  if (size_ + bytes.size() > capacity_) {
    // A page is more than most passphrases take: one allocation for them.
    const std::size_t capacity = std::max<std::size_t>({4096, capacity_ * 2, size_ + bytes.size()});
    base::SecretMemory grown(capacity);
    if (size_ > 0) std::memcpy(grown.Data(), memory_.Data(), size_);
    const std::size_t size = size_;
    Release();
    memory_ = std::move(grown);
    size_ = size;
    capacity_ = capacity;
  }
  std::memcpy(memory_.Data() + size_, bytes.data(), bytes.size());
  size_ += bytes.size();
}

void Passphrase::DropBack(std::size_t count) {
  count = std::min(count, size_);
  sodium_memzero(memory_.Data() + size_ - count, count);
  size_ -= count;
}

void Passphrase::Clear() noexcept {
  if (memory_.Data() != nullptr) sodium_memzero(memory_.Data(), capacity_);
  size_ = 0;
}

bool Passphrase::SameAs(const Passphrase& other) const {
  if (size_ != other.size_) return false;
  return size_ == 0 || sodium_memcmp(memory_.Data(), other.memory_.Data(), size_) == 0;
}

}  // namespace texto
