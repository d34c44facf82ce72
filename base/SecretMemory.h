#pragma once
// Memory for a secret (a passphrase) that the system keeps to this process:
// whole pages of their own, locked so that they are never written to swap,
// left out of core dumps, and given to no child a fork makes. And the
// process itself kept out of core dumps once it holds a secret, since
// copies of what was typed (the toolkit's field, a pipe's buffer) lie in
// ordinary memory beyond our reach.
//
// Each step is as far as the system allows: a lock refused for lack of
// locked-memory allowance still leaves the bytes held, and out of dumps.

#include <cstddef>

namespace base {

// From now on, for the rest of the process's life, no core dump: not
// dumpable (nor traceable by its user's other processes), and a core size
// limit of zero, which the tools this process starts inherit. Never undone:
// what a secret left in freed memory stays there.
void KeepProcessOutOfCoreDumps();

// Room for a secret's bytes, zeroed, in pages of its own; keeps the process
// out of core dumps (above). Move-only.
class SecretMemory {
public:
  SecretMemory() = default;
  // Throws std::bad_alloc.
  explicit SecretMemory(std::size_t size);
  SecretMemory(SecretMemory&& other) noexcept;
  SecretMemory& operator=(SecretMemory&& other) noexcept;
  SecretMemory(const SecretMemory&) = delete;
  SecretMemory& operator=(const SecretMemory&) = delete;
  ~SecretMemory() { Free(); }

  char* Data() const { return static_cast<char*>(data_); }

  // Wipes the bytes and gives the pages back.
  void Free() noexcept;

private:
  void* data_ = nullptr;
  std::size_t mapped_ = 0;
};

}  // namespace base
