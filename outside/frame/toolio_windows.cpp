// The tools' frame on Windows: what toolio.cpp does with POSIX calls, done
// through the wide API with names in UTF-8.

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "toolio.h"
#include "windowstext.h"

namespace toolio {

std::optional<std::wstring> WideFromUtf8(std::string_view text) {
  if (text.empty()) return std::wstring();
  if (text.size() > INT_MAX) return std::nullopt;
  const int length = static_cast<int>(text.size());
  const int wide = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
  if (wide <= 0) return std::nullopt;
  std::wstring out(static_cast<std::size_t>(wide), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, out.data(), wide);
  return out;
}

std::string Utf8FromWide(std::wstring_view text) {
  if (text.empty() || text.size() > INT_MAX / 3) return std::string();
  const int length = static_cast<int>(text.size());
  const int narrow = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (narrow <= 0) return std::string();
  std::string out(static_cast<std::size_t>(narrow), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, out.data(), narrow, nullptr, nullptr);
  return out;
}

std::string WindowsReason(unsigned long error) {
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string reason = length > 0 ? Utf8FromWide({text, length}) : std::string();
  if (text != nullptr) ::LocalFree(text);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ' ||
                             reason.back() == '.'))
    reason.pop_back();
  return reason.empty() ? "system error " + std::to_string(error) : reason;
}

std::wstring WidePath(const std::string& path, const char* action) {
  std::optional<std::wstring> wide = WideFromUtf8(path);
  if (!wide) throw Failure(action, path, "the name is not valid UTF-8");
  return *wide;
}

void StartTool(int& argc, char**& argv) {
  // The C runtime's argv comes from the ANSI code page, which cannot hold
  // every name: the wide command line can.
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide != nullptr) {
    // Kept for the life of the process, as argv is.
    static std::vector<std::string> arguments;
    static std::vector<char*> pointers;
    arguments.clear();
    for (int i = 0; i < count; ++i) arguments.push_back(Utf8FromWide(wide[i]));
    ::LocalFree(wide);
    pointers.clear();
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    argc = count;
    argv = pointers.data();
  }
  // Bytes in, bytes out: no CR LF for LF, no end of file at Ctrl+Z.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

void WriteErrorLine(std::string_view line) {
  std::fflush(stderr);
  const HANDLE console = ::GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (console != INVALID_HANDLE_VALUE && console != nullptr && ::GetConsoleMode(console, &mode)) {
    std::wstring wide = WideFromUtf8(line).value_or(std::wstring());
    // A line that is not UTF-8 (a name's stray bytes) goes as bytes.
    if (!wide.empty() || line.empty()) {
      for (std::size_t i = 0; i < wide.size(); i += 1 << 14) {
        const auto count = static_cast<DWORD>(std::min<std::size_t>(wide.size() - i, 1 << 14));
        DWORD written = 0;
        ::WriteConsoleW(console, wide.data() + i, count, &written, nullptr);
      }
      return;
    }
  }
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

base::UniqueFd OpenToRead(const std::string& path) {
  const std::wstring wide = WidePath(path, "cannot read");
  base::UniqueFd fd(::_wopen(wide.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT));
  if (!fd.Valid()) throw Failure("cannot read", path, std::strerror(errno));
  return fd;
}

namespace {

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

}  // namespace

std::optional<std::uint64_t> RegularFileSize(int fd) {
  const HANDLE handle = HandleOf(fd);
  if (handle == INVALID_HANDLE_VALUE || ::GetFileType(handle) != FILE_TYPE_DISK) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return std::nullopt;
  return (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
}

bool SameFile(const std::string& a, const std::string& b) {
  // Windows has no inode numbers: a file is its volume and its index there.
  auto identity = [](const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
    const std::optional<std::wstring> wide = WideFromUtf8(path);
    if (!wide) return false;
    const HANDLE file = ::CreateFileW(wide->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool known = ::GetFileInformationByHandle(file, &info) != 0;
    ::CloseHandle(file);
    return known;
  };
  BY_HANDLE_FILE_INFORMATION first{}, second{};
  return identity(a, first) && identity(b, second) &&
         first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}

std::size_t ReadSome(int fd, char* buffer, std::size_t size, const std::string& name) {
  const auto most = static_cast<unsigned>(size < (1u << 30) ? size : (1u << 30));
  const int got = ::_read(fd, buffer, most);
  if (got < 0) throw Failure("cannot read", name, std::strerror(errno));
  return static_cast<std::size_t>(got);
}

void WriteAll(int fd, std::string_view data, const std::string& name) {
  while (!data.empty()) {
    const auto most = static_cast<unsigned>(data.size() < (1u << 30) ? data.size() : (1u << 30));
    const int put = ::_write(fd, data.data(), most);
    if (put < 0) throw Failure("cannot write", name, std::strerror(errno));
    data.remove_prefix(static_cast<std::size_t>(put));
  }
}

}  // namespace toolio
