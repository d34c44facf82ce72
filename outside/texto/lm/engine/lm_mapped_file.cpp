#include "lm_mapped_file.h"

#include <cerrno>
#include <cstring>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace texto::lm {

namespace {
// An empty file maps to nothing; a pointer that is not null keeps data() usable.
const std::uint8_t kNothing[1] = {0};
}  // namespace

std::optional<MappedFile> MappedFile::Open(const std::filesystem::path& path, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<MappedFile> {
    if (error) *error = path.string() + ": " + why;
    return std::nullopt;
  };
  MappedFile file;
#ifdef _WIN32
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return fail("cannot open it (Windows error " + std::to_string(GetLastError()) + ")");
  LARGE_INTEGER size;
  if (!GetFileSizeEx(handle, &size)) {
    CloseHandle(handle);
    return fail("cannot read its size");
  }
  file.size_ = static_cast<std::size_t>(size.QuadPart);
  if (file.size_ == 0) {
    CloseHandle(handle);
    file.data_ = kNothing;
    return file;
  }
  HANDLE mapping = CreateFileMappingW(handle, nullptr, PAGE_READONLY, 0, 0, nullptr);
  CloseHandle(handle);
  if (!mapping) return fail("cannot map it (Windows error " + std::to_string(GetLastError()) + ")");
  void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  if (!view) {
    CloseHandle(mapping);
    return fail("cannot map it (Windows error " + std::to_string(GetLastError()) + ")");
  }
  file.mapping_ = mapping;
  file.data_ = static_cast<const std::uint8_t*>(view);
#else
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(std::strerror(errno));
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return fail("not a regular file");
  }
  file.size_ = static_cast<std::size_t>(info.st_size);
  if (file.size_ == 0) {
    ::close(fd);
    file.data_ = kNothing;
    return file;
  }
  void* view = ::mmap(nullptr, file.size_, PROT_READ, MAP_PRIVATE, fd, 0);
  const int mmap_errno = errno;
  ::close(fd);
  if (view == MAP_FAILED) return fail(std::string("cannot map it: ") + std::strerror(mmap_errno));
  file.data_ = static_cast<const std::uint8_t*>(view);
#endif
  return file;
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      mapping_(std::exchange(other.mapping_, nullptr)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
    Release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mapping_ = std::exchange(other.mapping_, nullptr);
  }
  return *this;
}

MappedFile::~MappedFile() { Release(); }

void MappedFile::Release() {
  if (data_ && data_ != kNothing) {
#ifdef _WIN32
    UnmapViewOfFile(data_);
    CloseHandle(mapping_);
#else
    ::munmap(const_cast<std::uint8_t*>(data_), size_);
#endif
  }
  data_ = nullptr;
  size_ = 0;
  mapping_ = nullptr;
}

}  // namespace texto::lm
