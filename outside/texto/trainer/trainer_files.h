#pragma once
// Reading the trainers' inputs: books, the held-out list, the words never to
// say; writing the model.

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace texto_trainer {

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);
// The lines of a list file, blanks and comments ('#' on) left out.
std::set<std::string> ReadList(const std::filesystem::path& path);
// The *.txt files of `folder` in name order, less those named in `heldOut`.
std::vector<std::filesystem::path> Books(const std::filesystem::path& folder, const std::set<std::string>& heldOut);

}  // namespace texto_trainer
