#include "toolio.h"

#include "base/Retry.h"
#include "base/UniqueFd.h"
#include "bigbuffer.h"
#include "outputfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <cstdint>
#include <initializer_list>
#include <sys/stat.h>
#include <unistd.h>

namespace toolio {

namespace {

[[maybe_unused]] std::string SystemReason(int error) { return std::strerror(error); }

std::string JoinParts(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (std::string_view part : parts) {
    if (part.empty()) continue;
    if (!text.empty()) text += ": ";
    text += part;
  }
  return text;
}

}  // namespace

Failure::Failure(std::string action, std::string file, std::string reason)
    : std::runtime_error(JoinParts({action, file, reason})),
      action_(std::move(action)),
      file_(std::move(file)),
      reason_(std::move(reason)) {}

std::string Shortened(std::string_view text) {
  constexpr std::size_t kShown = 60;
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A UTF-8 continuation byte belongs to the character before it.
    if ((static_cast<unsigned char>(text[i]) & 0xc0) == 0x80) continue;
    if (characters++ == kShown) return std::string(text.substr(0, i)) + "...";
  }
  return std::string(text);
}

void PrintError(std::string_view tool, std::string_view action, std::string_view file,
                std::string_view reason) {
  WriteErrorLine(JoinParts({tool, action, Shortened(file), reason}) + "\n");
}

void PrintError(std::string_view tool, const Failure& failure) {
  PrintError(tool, failure.action(), failure.file(), failure.reason());
}

std::string ReadAll(int fd, const std::string& name) {
  std::string data;
  std::size_t capacity = 1 << 16;
  const std::optional<std::uint64_t> size = RegularFileSize(fd);
  if (size && *size > 0 && *size < SIZE_MAX)
    capacity = static_cast<std::size_t>(*size) + 1;  // +1 sees the end in the same call
  std::size_t used = 0;
  ResizeLargeBuffer(data, capacity);
  for (;;) {
    if (used == data.size()) ResizeLargeBuffer(data, data.size() * 2);
    std::size_t got = ReadFull(fd, data.data() + used, data.size() - used, name);
    used += got;
    if (used < data.size()) break;
  }
  data.resize(used);
  return data;
}

std::size_t ReadFull(int fd, char* buffer, std::size_t size, const std::string& name) {
  std::size_t used = 0;
  while (used < size) {
    std::size_t got = ReadSome(fd, buffer + used, size - used, name);
    if (got == 0) break;
    used += got;
  }
  return used;
}

void WriteFileAtomically(const std::string& path, std::string_view data, Existing existing,
                         mode_t mode) {
  OutputFile output(path, existing, mode);
  output.Write(data);
  output.Publish();
}

// What each system does its own way; Windows's is in toolio_windows.cpp.
#if !defined(_WIN32)

void StartTool(int&, char**&) {}

void WriteErrorLine(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

base::UniqueFd OpenToRead(const std::string& path) {
  base::UniqueFd fd(base::RetryOnInterrupt([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }));
  if (!fd.Valid()) throw Failure("cannot read", path, SystemReason(errno));
  return fd;
}

std::optional<std::uint64_t> RegularFileSize(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat first {}, second {};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::size_t ReadSome(int fd, char* buffer, std::size_t size, const std::string& name) {
  ssize_t got = base::RetryOnInterrupt([&] { return ::read(fd, buffer, size); });
  if (got < 0) throw Failure("cannot read", name, SystemReason(errno));
  return static_cast<std::size_t>(got);
}

void WriteAll(int fd, std::string_view data, const std::string& name) {
  while (!data.empty()) {
    ssize_t put = base::RetryOnInterrupt([&] { return ::write(fd, data.data(), data.size()); });
    if (put < 0) throw Failure("cannot write", name, SystemReason(errno));
    data.remove_prefix(static_cast<std::size_t>(put));
  }
}

#endif  // !_WIN32

}  // namespace toolio
