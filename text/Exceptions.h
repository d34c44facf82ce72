#pragma once
// The failures the editor text and its file operations report. The class
// tree and the messages are fixed: callers catch by base class and show the
// message as it stands.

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
};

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
