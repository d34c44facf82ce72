#include "texto_passphrase.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include <sodium.h>

namespace texto {

Passphrase::Passphrase(std::string_view bytes) { Append(bytes); }

Passphrase::Passphrase(Passphrase&& other) noexcept
    : bytes_(std::exchange(other.bytes_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

Passphrase& Passphrase::operator=(Passphrase&& other) noexcept {
  if (this != &other) {
    Release();
    bytes_ = std::exchange(other.bytes_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

Passphrase::~Passphrase() { Release(); }

void Passphrase::Release() noexcept {
  if (!bytes_) return;
  // Unlocking wipes the memory; where locking never worked, wipe it anyway.
  sodium_memzero(bytes_, capacity_);
  sodium_munlock(bytes_, capacity_);
  delete[] bytes_;
  bytes_ = nullptr;
  size_ = capacity_ = 0;
}

void Passphrase::Append(std::string_view bytes) {
  if (bytes.empty()) return;
  if (size_ + bytes.size() > capacity_) {
    const std::size_t capacity = std::max<std::size_t>({64, capacity_ * 2, size_ + bytes.size()});
    char* grown = new char[capacity];
    sodium_mlock(grown, capacity);  // best effort: a failed lock still holds the bytes
    if (size_ > 0) std::memcpy(grown, bytes_, size_);
    const std::size_t size = size_;
    Release();
    bytes_ = grown;
    size_ = size;
    capacity_ = capacity;
  }
  std::memcpy(bytes_ + size_, bytes.data(), bytes.size());
  size_ += bytes.size();
}

void Passphrase::DropBack(std::size_t count) {
  count = std::min(count, size_);
  sodium_memzero(bytes_ + size_ - count, count);
  size_ -= count;
}

void Passphrase::Clear() noexcept {
  if (bytes_) sodium_memzero(bytes_, capacity_);
  size_ = 0;
}

bool Passphrase::SameAs(const Passphrase& other) const {
  if (size_ != other.size_) return false;
  return size_ == 0 || sodium_memcmp(bytes_, other.bytes_, size_) == 0;
}

}  // namespace texto
