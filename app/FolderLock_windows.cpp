// The folder's lock on Windows: a mutex named after the folder's full path,
// which the system removes with the last process that holds it, however that
// process ends. Paths that differ only in case name one folder.

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "app/FolderLock.h"

namespace {

// The mutex's name for the current folder; empty when it cannot be learned.
std::wstring FolderMutexName() {
  const DWORD size = GetCurrentDirectoryW(0, nullptr);
  if (size == 0) return {};
  std::wstring folder(size, L'\0');
  const DWORD got = GetCurrentDirectoryW(size, folder.data());
  if (got == 0 || got >= size) return {};
  folder.resize(got);
  CharUpperBuffW(folder.data(), static_cast<DWORD>(folder.size()));
  // 64-bit FNV-1a over the UTF-16 units: a mutex name holds no backslash.
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (const wchar_t unit : folder) {
    hash = (hash ^ static_cast<std::uint16_t>(unit)) * 0x100000001b3u;
  }
  wchar_t name[64];
  std::swprintf(name, 64, L"Local\\vextrel-folder-%016llx", static_cast<unsigned long long>(hash));
  return name;
}

}  // namespace

struct FolderLock::Hold {
  HANDLE mutex;
};

FolderLock::FolderLock() {
  const std::wstring name = FolderMutexName();
  if (name.empty()) return;
  const HANDLE mutex = CreateMutexW(nullptr, TRUE, name.c_str());
  if (mutex == nullptr) return;
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    heldElsewhere_ = true;
    CloseHandle(mutex);
    return;
  }
  hold_ = std::make_unique<Hold>(Hold{mutex});
}

FolderLock::~FolderLock() {
  if (!hold_) return;
  ReleaseMutex(hold_->mutex);
  CloseHandle(hold_->mutex);
}
