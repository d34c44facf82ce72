#include "hub_files.h"

#include <cerrno>
#include <cstring>
#include <random>

namespace texto::lm {

namespace {

std::string Reason() { return std::strerror(errno); }

}  // namespace

File CreateFile(const std::filesystem::path& path, std::string* error) {
  errno = 0;
#ifdef _WIN32
  File file(_wfopen(path.c_str(), L"wb"));
#else
  File file(std::fopen(path.c_str(), "wb"));
#endif
  if (!file) *error = "cannot write " + path.string() + ": " + Reason();
  return file;
}

bool WriteAll(std::FILE* file, std::string_view bytes, const std::filesystem::path& path, std::string* error) {
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size()) return true;
  *error = "cannot write " + path.string() + ": " + Reason();
  return false;
}

bool CloseFile(File file, const std::filesystem::path& path, std::string* error) {
  errno = 0;
  const bool flushed = std::fflush(file.get()) == 0;
  const std::string reason = Reason();
  const bool closed = std::fclose(file.release()) == 0;
  if (flushed && closed) return true;
  *error = "cannot write " + path.string() + ": " + (flushed ? Reason() : reason);
  return false;
}

bool PointAt(const std::filesystem::path& link, const std::filesystem::path& blob, std::string* error) {
  std::error_code ec;
  std::filesystem::remove(link, ec);
  const auto target = blob.lexically_relative(link.parent_path());
  std::filesystem::create_symlink(target, link, ec);
  if (!ec) return true;
  // Windows without the right to make links: the hub's own clients keep a
  // copy in the snapshot then.
  std::filesystem::copy_file(blob, link, std::filesystem::copy_options::overwrite_existing, ec);
  if (!ec) return true;
  *error = "cannot write " + link.string() + ": " + ec.message();
  return false;
}

std::filesystem::path UniqueSibling(const std::filesystem::path& path, std::string_view suffix) {
  thread_local std::mt19937_64 random{std::random_device{}()};
  char tag[17];
  std::snprintf(tag, sizeof tag, "%016llx", static_cast<unsigned long long>(random()));
  return path.parent_path() / (path.filename().string() + "." + tag + std::string(suffix));
}

bool ReplaceWithText(const std::filesystem::path& path, std::string_view text, std::string* error) {
  const auto scratch = UniqueSibling(path, ".incomplete");
  File file = CreateFile(scratch, error);
  std::error_code ec;
  if (!file || !WriteAll(file.get(), text, scratch, error) || !CloseFile(std::move(file), scratch, error)) {
    std::filesystem::remove(scratch, ec);
    return false;
  }
  std::filesystem::rename(scratch, path, ec);
  if (!ec) return true;
  std::filesystem::remove(scratch, ec);
  *error = "cannot write " + path.string() + ": " + ec.message();
  return false;
}

}  // namespace texto::lm
