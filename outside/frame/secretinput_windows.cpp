// The secret input's Windows calls: an inherited handle and the console.

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdint>
#include <string>

#include "secretinput.h"
#include "toolio.h"
#include "windowstext.h"

namespace toolio {

base::UniqueFd InheritedDescriptor(std::uint64_t number, const std::string& name) {
  const HANDLE handle = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(number));
  DWORD flags = 0;
  if (number == 0 || !::GetHandleInformation(handle, &flags))
    throw Failure("cannot read", name, "no such handle is open");
  // Not handed on to anything this tool might start.
  ::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, 0);
  const int fd = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_RDONLY | _O_BINARY);
  if (fd < 0) throw Failure("cannot read", name, "the handle cannot be read");
  return base::UniqueFd(fd);
}

void AskSecret(std::string_view prompt, const SecretSink& take) {
  const char* const kConsole = "the console";
  const HANDLE in = ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
  const HANDLE out = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, 0, nullptr);
  struct Close {
    HANDLE in, out;
    ~Close() {
      if (in != INVALID_HANDLE_VALUE) ::CloseHandle(in);
      if (out != INVALID_HANDLE_VALUE) ::CloseHandle(out);
    }
  } close{in, out};
  DWORD before = 0;
  if (in == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE || !::GetConsoleMode(in, &before))
    throw Failure("cannot ask for the passphrase", kConsole, WindowsReason(::GetLastError()));
  const std::wstring wide = WideFromUtf8(prompt).value_or(L"Passphrase: ");
  DWORD written = 0;
  ::WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
  if (!::SetConsoleMode(in, (before & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT |
                                ENABLE_PROCESSED_INPUT))
    throw Failure("cannot ask for the passphrase", kConsole, WindowsReason(::GetLastError()));
  struct Restore {
    HANDLE in, out;
    DWORD mode;
    ~Restore() {
      ::SetConsoleMode(in, mode);
      DWORD put = 0;
      ::WriteConsoleW(out, L"\r\n", 2, &put, nullptr);
    }
  } restore{in, out, before};
  // UTF-16 from the console, a character at a time, each handed on as
  // UTF-8; the line ends at CR or LF.
  std::size_t size = 0;
  wchar_t unit[2] = {};
  for (;;) {
    DWORD got = 0;
    if (!::ReadConsoleW(in, unit, 1, &got, nullptr)) {
      ::SecureZeroMemory(unit, sizeof unit);
      throw Failure("cannot ask for the passphrase", kConsole, WindowsReason(::GetLastError()));
    }
    if (got == 0 || unit[0] == L'\r' || unit[0] == L'\n') break;
    DWORD units = 1;
    if (unit[0] >= 0xD800 && unit[0] < 0xDC00) {
      if (!::ReadConsoleW(in, unit + 1, 1, &got, nullptr) || got == 0) break;
      units = 2;
    }
    std::string bytes = Utf8FromWide(std::wstring_view(unit, units));
    size += bytes.size();
    if (size > kMostSecretBytes) {
      ::SecureZeroMemory(bytes.data(), bytes.size());
      ::SecureZeroMemory(unit, sizeof unit);
      throw Failure("cannot ask for the passphrase", kConsole,
                    "longer than " + std::to_string(kMostSecretBytes) + " bytes");
    }
    take(bytes);
    ::SecureZeroMemory(bytes.data(), bytes.size());
    ::SecureZeroMemory(unit, sizeof unit);
  }
  // A CR LF: the LF still waits in the console's line.
  if (unit[0] == L'\r') {
    DWORD got = 0;
    ::ReadConsoleW(in, unit, 1, &got, nullptr);
  }
  ::SecureZeroMemory(unit, sizeof unit);
}

}  // namespace toolio
