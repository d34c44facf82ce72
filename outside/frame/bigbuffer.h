#pragma once
// Sizing the large buffers the uu tools work in.

#include <cstdint>
#include <string>
#if !defined(_WIN32)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace toolio {

// Resizes `buffer` to `size` bytes. A large buffer asks for huge pages and
// has them faulted in by one call: under a virtual machine a fault on a fresh
// 4 KB page can cost more than encoding the page it brings in. Where the
// kernel refuses either request, the pages fault in one by one as before.
inline void ResizeLargeBuffer(std::string& buffer, std::size_t size) {
#if !defined(_WIN32)  // Windows: the pages fault in as they go
  constexpr std::size_t kWorthIt = std::size_t{1} << 20;
  if (size >= kWorthIt && buffer.capacity() < size) {
    buffer.reserve(size);
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    auto begin = reinterpret_cast<std::uintptr_t>(buffer.data());
    auto end = begin + size;
    begin = (begin + page - 1) & ~(page - 1);
    end &= ~(page - 1);
    if (end > begin) {
      // Systems without these requests (WebAssembly's, in the page) fault
      // the pages in as they go.
#if defined(MADV_HUGEPAGE)
      ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
#if defined(MADV_POPULATE_WRITE)
      ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#endif
    }
  }
#endif
  buffer.resize(size);
}

}  // namespace toolio
