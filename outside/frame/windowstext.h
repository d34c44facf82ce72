#pragma once
// Windows only: the tools hold names and messages in UTF-8, the system's wide
// API takes UTF-16. Defined in toolio_windows.cpp.

#include <optional>
#include <string>
#include <string_view>

namespace toolio {

// `text` in UTF-16, or nothing when it is not valid UTF-8.
std::optional<std::wstring> WideFromUtf8(std::string_view text);

// `text` in UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf8FromWide(std::wstring_view text);

// The system's words for the error code `error` (GetLastError()), in UTF-8,
// without the full stop and line break they end in.
std::string WindowsReason(unsigned long error);

// `path` in UTF-16 for the wide API. Throws Failure(action, path, "the name
// is not valid UTF-8") when it is not.
std::wstring WidePath(const std::string& path, const char* action);

}  // namespace toolio
