// The secret's pipe on Windows: an anonymous pipe, both ends made not
// inheritable. The secret is written whole and the write end closed at once;
// the runner lets the read end be inherited by the one child it lists it for.

#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <utility>

#include "runner/SecretPipe.h"

namespace runner {
namespace {

// Room for the whole secret and more, so that the write never waits for a
// reader that has not started yet.
constexpr DWORD kPipeBytes = 64 * 1024;
static_assert(SecretPipe::kMaxBytes < kPipeBytes);

// The errno value closest to what the system said, for the message.
int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_NO_SYSTEM_RESOURCES:
      return ENOMEM;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    default:
      return EIO;
  }
}

}  // namespace

std::optional<SecretPipe> SecretPipe::Holding(std::string_view secret, int& error) {
  if (secret.size() > kMaxBytes) {
    error = EMSGSIZE;
    return std::nullopt;
  }
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, nullptr, kPipeBytes)) {
    error = ErrnoOf(GetLastError());
    return std::nullopt;
  }
  SecretPipe pipe(readEnd);
  DWORD wrote = 0;
  const bool whole = secret.empty() || (WriteFile(writeEnd, secret.data(), static_cast<DWORD>(secret.size()),
                                                  &wrote, nullptr) &&
                                        wrote == secret.size());
  const DWORD writeError = whole ? ERROR_SUCCESS : GetLastError();
  if (!CloseHandle(writeEnd) && whole) {
    error = ErrnoOf(GetLastError());
    return std::nullopt;
  }
  if (!whole) {
    error = writeError == ERROR_SUCCESS ? EMSGSIZE : ErrnoOf(writeError);
    return std::nullopt;
  }
  return pipe;
}

SecretPipe::SecretPipe(SecretPipe&& other) noexcept : readEnd_(std::exchange(other.readEnd_, nullptr)) {}

SecretPipe& SecretPipe::operator=(SecretPipe&& other) noexcept {
  if (this != &other) {
    if (readEnd_ != nullptr) CloseHandle(readEnd_);
    readEnd_ = std::exchange(other.readEnd_, nullptr);
  }
  return *this;
}

SecretPipe::~SecretPipe() {
  if (readEnd_ != nullptr) CloseHandle(readEnd_);
}

int SecretPipe::ReadEnd() const { return static_cast<int>(HandleToLong(readEnd_)); }

}  // namespace runner
