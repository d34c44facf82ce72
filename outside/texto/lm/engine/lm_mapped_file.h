#pragma once
// A file mapped read-only into memory: the hub's weights and our integer model
// are read where they lie, never copied whole.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace texto::lm {

class MappedFile {
public:
  static std::optional<MappedFile> Open(const std::filesystem::path& path, std::string* error);
  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  const std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }

private:
  MappedFile() = default;
  void Release();
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  void* mapping_ = nullptr;  // the Windows mapping object
};

}  // namespace texto::lm
