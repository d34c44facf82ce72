#pragma once
// The failures the editor text and its file operations report. The class
// tree and the messages are fixed: callers catch by base class and show the
// message as it stands.

#include <cstddef>
#include <new>
#include <stdexcept>
#include <string>

class Exception : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
  std::string Message() const { return what(); }
};

class EStreamError : public Exception {
public:
  explicit EStreamError(const std::string& message, int systemError = 0)
      : Exception(message), systemError_(systemError) {}
  // The system's error number (errno) behind the failure, for a caller that
  // tells why; 0 when none is known. The message does not include it.
  int SystemError() const { return systemError_; }

private:
  int systemError_;
};

class EFilerError : public EStreamError {
public:
  using EStreamError::EStreamError;
};

class EFCreateError : public EStreamError {
public:
  explicit EFCreateError(const std::string& fileName, int systemError = 0)
      : EStreamError("Cannot create file " + fileName, systemError) {}
};

class EFOpenError : public EStreamError {
public:
  explicit EFOpenError(const std::string& fileName)
      : EStreamError("Cannot open file " + fileName) {}
};

class EWriteError : public EFilerError {
public:
  explicit EWriteError(int systemError = 0) : EFilerError("Stream write error", systemError) {}
};

class EInvalidOperation : public Exception {
public:
  EInvalidOperation() : Exception("Text exceeds memo capacity") {}
  // The refused text's size and the editor's capacity, in bytes, for a
  // caller that tells them; the message stays as above.
  EInvalidOperation(std::size_t size, std::size_t capacity) : EInvalidOperation() {
    size_ = size;
    capacity_ = capacity;
  }
  // 0 when not known.
  std::size_t Size() const { return size_; }
  std::size_t Capacity() const { return capacity_; }

private:
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// What to do about a disguise too large for the editor, in the window and
// the page alike.
inline constexpr const char* kDisguiseInParts =
    "A disguise is several times as long as its text: disguise the text in parts, one at a time.";

// The message of `refused`, then how large `what` ("the disguised text") is
// (size 0: only that it is too large) and the editor's capacity, when known,
// then `whatToDo`.
inline std::string CapacityMessage(const EInvalidOperation& refused, const std::string& what,
                                   const std::string& whatToDo) {
  const auto megabytes = [](std::size_t bytes) {
    const std::size_t tenths = (bytes + 50000) / 100000;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " MB (" + std::to_string(bytes) +
           " bytes)";
  };
  std::string told = refused.Message();
  if (refused.Capacity() != 0)
    told += ": " + what +
            (refused.Size() != 0 ? " is " + megabytes(refused.Size()) + ", and the editor holds at most "
                                 : " is larger than the editor holds, at most ") +
            megabytes(refused.Capacity()) + ".";
  return told + (whatToDo.empty() ? "" : " " + whatToDo);
}

class EHeapException : public Exception {
public:
  using Exception::Exception;
};

class EOutOfMemory : public EHeapException {
public:
  EOutOfMemory() : EHeapException("Out of memory") {}
};

// Runs `work` and returns what it returns. A failed allocation inside it
// leaves as EOutOfMemory, the failure callers know how to report: the
// library's std::bad_alloc, and std::length_error, which a string raises for
// a size past what it can ever hold. The one place where that translation is
// made.
template <typename Work>
decltype(auto) OutOfMemoryAsEOutOfMemory(Work&& work) {
  try {
    return work();
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  } catch (const std::length_error&) {
    throw EOutOfMemory();
  }
}
