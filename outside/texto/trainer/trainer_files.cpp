/*
 * Reads and writes whole files and gathers the trainers' lists and books; a file that cannot be
 * opened or written, or a folder without books to use, ends in an exception that names the path.
 */
#include "trainer_files.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace texto_trainer {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  // Closing flushes the buffer, so the test below also sees a write that fails only at the end.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::set<std::string> ReadList(const std::filesystem::path& path) {
  std::istringstream in(ReadFile(path));
  std::set<std::string> items;
  for (std::string line; std::getline(in, line);) {
    // Without a '#' find gives npos and the whole line stays. Leading blanks are kept.
    line = line.substr(0, line.find('#'));
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\t')) line.pop_back();
    if (!line.empty()) items.insert(line);
  }
  return items;
}

std::vector<std::filesystem::path> Books(const std::filesystem::path& folder, const std::set<std::string>& heldOut) {
  std::vector<std::filesystem::path> books;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == ".txt" && !heldOut.count(entry.path().filename().string()))
      books.push_back(entry.path());
  // Directory iteration has no fixed order, so sorting is what keeps the result the same between
  // runs.
  std::sort(books.begin(), books.end());
  if (books.empty()) throw std::runtime_error("no books in " + folder.string());
  return books;
}

}  // namespace texto_trainer
