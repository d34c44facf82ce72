#pragma once
// The file operations the cache needs, kept apart for the systems that do
// them their own way: a file written from the start, a pointer from a
// snapshot to its blob, a small text file replaced whole.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace texto::lm {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// `path` opened for writing from its start; nothing, with `error`, where it
// cannot be.
File CreateFile(const std::filesystem::path& path, std::string* error);
bool WriteAll(std::FILE* file, std::string_view bytes, const std::filesystem::path& path, std::string* error);
// Flushes and closes `file`, reporting a failure (a full disk) there.
bool CloseFile(File file, const std::filesystem::path& path, std::string* error);
// `link` pointing at `blob` by a relative path, or a copy of it where the
// system allows no such link.
bool PointAt(const std::filesystem::path& link, const std::filesystem::path& blob, std::string* error);
// `path` holding `text`, replaced at once (a temporary file renamed).
bool ReplaceWithText(const std::filesystem::path& path, std::string_view text, std::string* error);
// A name beside `path` no other process uses at the same time.
std::filesystem::path UniqueSibling(const std::filesystem::path& path, std::string_view suffix);

}  // namespace texto::lm
