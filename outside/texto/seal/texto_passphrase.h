#pragma once
// A passphrase in memory that is wiped when it goes, and kept out of swap
// and core dumps where the system allows it (base/SecretMemory.h): a
// process that holds one leaves no core dump. Move-only: there is one copy
// of it.

#include <cstddef>
#include <string_view>

#include "base/SecretMemory.h"

namespace texto {

class Passphrase {
public:
  Passphrase() noexcept = default;
  // The bytes as typed (UTF-8, no line end). The caller wipes its own copy.
  explicit Passphrase(std::string_view bytes);
  Passphrase(Passphrase&& other) noexcept;
  Passphrase& operator=(Passphrase&& other) noexcept;
  Passphrase(const Passphrase&) = delete;
  Passphrase& operator=(const Passphrase&) = delete;
  ~Passphrase();

  // Adds bytes at the end, for a passphrase read a piece at a time; the
  // memory it grows out of is wiped.
  void Append(std::string_view bytes);
  // Takes `count` bytes off the end (a line end read with it).
  void DropBack(std::size_t count);
  // Wipes it and leaves it empty.
  void Clear() noexcept;

  std::string_view View() const { return {memory_.Data(), size_}; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // In time that does not depend on where they differ.
  bool SameAs(const Passphrase& other) const;

private:
  void Release() noexcept;
  base::SecretMemory memory_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace texto
