#pragma once
// System calls interrupted by a signal before they did anything report EINTR;
// every caller in the project retries them the same way.

#include <cerrno>

namespace base {

// Calls `call` again for as long as it fails with EINTR; returns its last
// result. `call` returns a system call's result, negative on failure.
template <typename Call>
auto RetryOnInterrupt(Call call) {
  for (;;) {
    auto result = call();
    if (!(result < 0 && errno == EINTR)) return result;
  }
}

}  // namespace base
