#include "base/SecretMemory.h"

#include <new>

#if defined(_WIN32)
#include <windows.h>
#elif defined(__EMSCRIPTEN__)
#include <cstdlib>
#else
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif
#endif

namespace base {

#if !defined(__EMSCRIPTEN__)
namespace {

std::size_t RoundUp(std::size_t size, std::size_t page) { return (size + page - 1) / page * page; }

}  // namespace
#endif

void KeepProcessOutOfCoreDumps() {
#if defined(__linux__)
  ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  const rlimit none{0, 0};
  ::setrlimit(RLIMIT_CORE, &none);
#endif
}

SecretMemory::SecretMemory(std::size_t size) {
  if (size == 0) return;
  KeepProcessOutOfCoreDumps();
#if defined(_WIN32)
  SYSTEM_INFO info;
  ::GetSystemInfo(&info);
  mapped_ = RoundUp(size, info.dwPageSize);
  data_ = ::VirtualAlloc(nullptr, mapped_, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (data_ == nullptr) throw std::bad_alloc();
  ::VirtualLock(data_, mapped_);
#elif defined(__EMSCRIPTEN__)
  // The page's memory is the browser's: no pages or swap of its own.
  mapped_ = size;
  data_ = std::calloc(1, size);
  if (data_ == nullptr) throw std::bad_alloc();
#else
  mapped_ = RoundUp(size, static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)));
  void* pages = ::mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) throw std::bad_alloc();
  data_ = pages;
#if defined(MADV_DONTDUMP)
  ::madvise(data_, mapped_, MADV_DONTDUMP);
#endif
#if defined(MADV_WIPEONFORK)
  ::madvise(data_, mapped_, MADV_WIPEONFORK);
#endif
  ::mlock(data_, mapped_);
#endif
}

SecretMemory::SecretMemory(SecretMemory&& other) noexcept : data_(other.data_), mapped_(other.mapped_) {
  other.data_ = nullptr;
  other.mapped_ = 0;
}

SecretMemory& SecretMemory::operator=(SecretMemory&& other) noexcept {
  if (this != &other) {
    Free();
    data_ = other.data_;
    mapped_ = other.mapped_;
    other.data_ = nullptr;
    other.mapped_ = 0;
  }
  return *this;
}

void SecretMemory::Free() noexcept {
  if (data_ == nullptr) return;
  volatile unsigned char* byte = static_cast<volatile unsigned char*>(data_);
  for (std::size_t i = 0; i < mapped_; ++i) byte[i] = 0;
#if defined(_WIN32)
  ::VirtualUnlock(data_, mapped_);
  ::VirtualFree(data_, 0, MEM_RELEASE);
#elif defined(__EMSCRIPTEN__)
  std::free(data_);
#else
  ::munlock(data_, mapped_);
  ::munmap(data_, mapped_);
#endif
  data_ = nullptr;
  mapped_ = 0;
}

}  // namespace base
