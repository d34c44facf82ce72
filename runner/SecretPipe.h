#pragma once
// A secret handed to one child through a pipe, never through its command
// line, its environment or a file. The bytes are written and the write end
// closed before the child starts, so the child reads them up to the pipe's
// end and neither side waits for the other. Only the read end stays open
// here, close-on-exec: the runner lets just the child it is meant for
// inherit it (RunProgramAndWaitForRelease's `inheritedFd`), and the pipe and
// whatever it still holds go with the last descriptor.
//
// On Windows the same with an anonymous pipe: its read end is a handle that
// nothing inherits until the runner lists it for the one child, and its
// number is the handle's value.

#include <optional>
#include <string_view>

#ifndef _WIN32
#include "base/UniqueFd.h"
#endif

namespace runner {

class SecretPipe {
public:
  // The most a secret may hold: what any pipe takes without a reader (the
  // smallest buffer Linux gives a pipe is one page).
  static constexpr std::size_t kMaxBytes = 4096;

  // A pipe holding `secret`. Nothing, with `error` set to the errno value,
  // when no pipe could be made or the secret did not fit into it (EMSGSIZE).
  static std::optional<SecretPipe> Holding(std::string_view secret, int& error);

#ifndef _WIN32
  // The read end's number, 3 or above, for the child's command line.
  int ReadEnd() const { return readEnd_.Get(); }

private:
  explicit SecretPipe(base::UniqueFd readEnd) : readEnd_(std::move(readEnd)) {}
  base::UniqueFd readEnd_;
#else
  SecretPipe(SecretPipe&& other) noexcept;
  SecretPipe& operator=(SecretPipe&& other) noexcept;
  SecretPipe(const SecretPipe&) = delete;
  SecretPipe& operator=(const SecretPipe&) = delete;
  ~SecretPipe();

  // The read end's handle value, for the child's command line and the
  // runner: a kernel handle's value always fits 32 bits.
  int ReadEnd() const;

private:
  explicit SecretPipe(void* readEnd) : readEnd_(readEnd) {}
  void* readEnd_ = nullptr;  // a HANDLE
#endif
};

}  // namespace runner
