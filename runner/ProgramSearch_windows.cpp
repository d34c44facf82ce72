// Where a program named on a command line is looked for, on Windows: the
// program's own folder first, then PATH (entries separated by ";"). The
// current folder, which holds the work files, is never searched on its own
// account, unlike the system's own search.

#include <windows.h>

#include <cstdlib>
#include <string>

#include "runner/ProgramSearch.h"
#include "runner/WindowsNames.h"

namespace runner {
namespace {

bool IsProgramFile(const std::string& path) {
  const std::wstring wide = WideName(path);
  if (wide.empty()) return false;
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::string OwnFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD got = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (got == 0) return {};
    if (got < path.size()) {
      path.resize(got);
      break;
    }
    path.resize(path.size() * 2);
  }
  const std::string utf8 = Utf8Name(path);
  const std::size_t slash = utf8.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : utf8.substr(0, slash);
}

}  // namespace

std::vector<std::string> ProgramSearchFolders(const std::string& ownFolder, const std::string& pathVariable) {
  std::vector<std::string> folders;
  if (!ownFolder.empty()) folders.push_back(ownFolder);
  std::string::size_type start = 0;
  while (start <= pathVariable.size()) {
    std::string::size_type end = pathVariable.find(';', start);
    if (end == std::string::npos) end = pathVariable.size();
    if (end > start) folders.push_back(pathVariable.substr(start, end - start));
    start = end + 1;
  }
  return folders;
}

std::optional<std::string> FindProgram(const std::string& name, const std::vector<std::string>& folders,
                                       int* whyNot) {
  if (whyNot != nullptr) *whyNot = ERROR_FILE_NOT_FOUND;
  if (name.empty()) return std::nullopt;
  // A path chosen by the caller (a folder or a drive in it) is taken as it stands.
  if (name.find_first_of("\\/:") != std::string::npos) return name;
  for (const std::string& folder : folders) {
    if (folder.empty()) continue;
    std::string candidate = folder;
    if (!IsSeparator(candidate.back())) candidate += '\\';
    candidate += name;
    if (IsProgramFile(candidate)) return candidate;
  }
  return std::nullopt;
}

std::vector<std::string> OwnProgramSearchFolders() {
  // The variable as the system holds it, in UTF-16.
  std::wstring path(GetEnvironmentVariableW(L"PATH", nullptr, 0), L'\0');
  if (!path.empty()) {
    const DWORD got = GetEnvironmentVariableW(L"PATH", path.data(), static_cast<DWORD>(path.size()));
    path.resize(got < path.size() ? got : 0);
  }
  return ProgramSearchFolders(OwnFolder(), Utf8Name(path));
}

}  // namespace runner
