#include "text/Strings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "base/Retry.h"
#include "base/SystemFiles.h"
#include "base/UniqueFd.h"
#include "text/Exceptions.h"
#include "text/LineBreaks.h"

namespace {

constexpr std::string_view kLineBreak = "\r\n";


// A name with a NUL in it would silently name a shorter path.
bool IsUsableName(const std::string& fileName) {
  return fileName.find('\0') == std::string::npos;
}

// Start of line `index`, or npos when the text has no such line.
std::size_t LineStart(const std::string& text, int index) {
  std::size_t pos = 0;
  for (int line = 0; line < index; ++line) {
    const std::size_t brk = text.find(kLineBreak, pos);
    if (brk == std::string::npos) return std::string::npos;
    pos = brk + kLineBreak.size();
  }
  return pos;
}

// The descriptor owner closes on every way out of a file operation, so no
// work file stays open for the tool that runs next.
base::UniqueFd OpenForReading(const std::string& fileName) {
  if (!IsUsableName(fileName)) throw EFOpenError(fileName);
  base::UniqueFd file(base::RetryOnInterrupt([&] { return ::open(fileName.c_str(), base::kOpenForReading); }));
  if (!file.Valid()) throw EFOpenError(fileName);
  struct stat info {};
  if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) throw EFOpenError(fileName);
  return file;
}

// The whole file in one buffer of its size. One read request fetches it all
// for any file below 2 GiB; the loop only matters beyond that, where the
// kernel caps a single read. A file that shrank meanwhile gives what it holds.
std::string ReadWhole(int fd, const std::string& fileName) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) throw EFOpenError(fileName);
  const auto size = static_cast<std::size_t>(info.st_size);
  std::string bytes;
  bytes.resize(size);
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n =
        base::RetryOnInterrupt([&] { return base::ReadSome(fd, bytes.data() + got, size - got); });
    // A file that cannot be read is no different to the caller from one
    // that cannot be opened; its text must not replace the editor's.
    if (n < 0) throw EFOpenError(fileName);
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

// Writes all of `bytes`: a write may take fewer bytes than it was given (a
// signal, a file system near its quota), and the rest must follow. False
// when a write fails; errno then holds the reason.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n =
        base::RetryOnInterrupt([&] { return base::WriteSome(fd, bytes.data(), bytes.size()); });
    if (n <= 0) {
      if (n == 0) errno = 0;  // no reason given
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

void TStrings::Insert(int index, std::string_view line) {
  OutOfMemoryAsEOutOfMemory([&] {
    const std::string text = buffer_.Text();
    std::string result;
    const std::size_t at = index <= 0 ? 0 : LineStart(text, index);
    if (at == std::string::npos) {
      // Past the last line: the line becomes the new last line.
      result.reserve(text.size() + kLineBreak.size() + line.size());
      result.append(text).append(kLineBreak).append(line);
    } else {
      result.reserve(text.size() + line.size() + kLineBreak.size());
      result.append(text, 0, at).append(line).append(kLineBreak).append(text, at);
    }
    buffer_.SetText(std::move(result));
  });
}

void TStrings::Delete(int index) {
  if (index < 0) return;
  OutOfMemoryAsEOutOfMemory([&] {
    const std::string text = buffer_.Text();
    const std::size_t start = LineStart(text, index);
    if (start == std::string::npos) return;
    const std::size_t brk = text.find(kLineBreak, start);
    std::string result;
    if (brk != std::string::npos) {
      result.reserve(text.size() - (brk + kLineBreak.size() - start));
      result.append(text, 0, start).append(text, brk + kLineBreak.size());
    } else if (start == 0) {
      // The only line: the text becomes empty.
    } else {
      // The last line has no break of its own; the one before it goes.
      result.assign(text, 0, start - kLineBreak.size());
    }
    buffer_.SetText(std::move(result));
  });
}

void TStrings::SaveToFile(const std::string& fileName) const {
  if (!IsUsableName(fileName)) throw EFCreateError(fileName);
  base::UniqueFd file(base::RetryOnInterrupt([&] { return ::open(fileName.c_str(), base::kOpenForSaving, 0600); }));
  if (!file.Valid()) throw EFCreateError(fileName, errno);
  const std::string text = OutOfMemoryAsEOutOfMemory([&] { return buffer_.Text(); });
  if (!WriteAll(file.Get(), text)) throw EWriteError(errno);
  // Some file systems report a failed write only here; a save that lost
  // bytes must not look like one that kept them.
  if (!file.Close()) throw EWriteError(errno);
}

std::string ReadTextFile(const std::string& fileName, std::size_t& firstNul,
                         const LeadByteSet& leadBytes) {
  const base::UniqueFd file = OpenForReading(fileName);
  return OutOfMemoryAsEOutOfMemory([&] {
    std::string bytes = ReadWhole(file.Get(), fileName);
    // The editor holds no NUL: the text ends where the first one stands.
    // Cutting before normalising gives the same bytes and spares the tail.
    firstNul = bytes.find('\0');
    if (firstNul != std::string::npos) bytes.resize(firstNul);
    NormaliseLineBreaks(bytes, leadBytes);
    return bytes;
  });
}

void TStrings::LoadFromFile(const std::string& fileName, const LeadByteSet& leadBytes) {
  std::size_t firstNul = std::string::npos;
  Load(ReadTextFile(fileName, firstNul, leadBytes));
}

namespace {

// Runs `load` on `buffer` as one update of the editor, which sees the text
// change once.
template <typename Load>
void LoadInOneUpdate(TextBuffer& buffer, Load load) {
  buffer.BeginUpdate();
  try {
    OutOfMemoryAsEOutOfMemory(load);
  } catch (...) {
    buffer.EndUpdate();
    throw;
  }
  buffer.EndUpdate();
}

}  // namespace

void TStrings::Load(std::string bytes) {
  LoadInOneUpdate(buffer_, [&] { buffer_.LoadText(std::move(bytes)); });
}

void TStrings::LoadAsOneEdit(std::string bytes) {
  LoadInOneUpdate(buffer_, [&] { buffer_.LoadTextAsOneEdit(std::move(bytes)); });
}

bool DeleteFile(const std::string& fileName) {
  return IsUsableName(fileName) && ::unlink(fileName.c_str()) == 0;
}
