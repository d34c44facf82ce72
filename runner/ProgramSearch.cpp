#include "runner/ProgramSearch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace runner {
namespace {

// True for a regular file we may execute; for a file that is there but
// refused, `refused` is set.
bool IsExecutableFile(const std::string& path, bool& refused) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return false;
  // The effective ids are what exec checks.
  const bool runs = S_ISREG(info.st_mode) && faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0;
  refused = refused || !runs;
  return runs;
}

std::string OwnFolder() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return self.parent_path().string();
}

}  // namespace

std::vector<std::string> ProgramSearchFolders(const std::string& ownFolder,
                                              const std::string& pathVariable) {
  std::vector<std::string> folders;
  if (!ownFolder.empty()) {
    folders.push_back(ownFolder);
    folders.push_back(ownFolder + "/../libexec/vextrel");
  }
  std::string::size_type start = 0;
  while (start <= pathVariable.size()) {
    std::string::size_type end = pathVariable.find(':', start);
    if (end == std::string::npos) end = pathVariable.size();
    if (end > start) folders.push_back(pathVariable.substr(start, end - start));
    start = end + 1;
  }
  return folders;
}

std::optional<std::string> FindProgram(const std::string& name,
                                       const std::vector<std::string>& folders, int* whyNot) {
  if (name.find('/') != std::string::npos) return name;
  bool refused = false;
  if (!name.empty()) {
    for (const std::string& folder : folders) {
      if (folder.empty()) continue;
      std::string candidate = folder;
      if (candidate.back() != '/') candidate += '/';
      candidate += name;
      if (IsExecutableFile(candidate, refused)) return candidate;
    }
  }
  if (whyNot != nullptr) *whyNot = refused ? EACCES : ENOENT;
  return std::nullopt;
}

std::vector<std::string> OwnProgramSearchFolders() {
  const char* path = std::getenv("PATH");
  return ProgramSearchFolders(OwnFolder(), path != nullptr ? path : "");
}

}  // namespace runner
