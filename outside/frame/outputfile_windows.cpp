// OutputFile on Windows (see outputfile.h): the unfinished file is a hidden
// file under its temporary name in the output's folder, marked for deletion
// from the moment it exists, so that the system removes it when the handle
// closes, whatever ends the process. Publish() takes the mark back, flushes
// the file to disk, closes it and gives it its name with MoveFileExW and
// write-through. Only in that last instant does a killed tool leave the file
// (whole, under its temporary name) for the next run to remove; Ctrl+C and a
// closed console remove it then too.
//
// The handle shares nothing but deletion: while its writer lives, no other
// run can open the file, which is what proves a leftover one.

#include <windows.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "outputfile.h"
#include "windowstext.h"

namespace toolio {

namespace {

constexpr int kAttempts = 100;

bool IsMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND; }

}  // namespace

OutputFile::OutputFile(std::string path, Existing existing, mode_t, Unfinished)
    : path_(std::move(path)), existing_(existing) {
  // Windows has no permission bits to give the file: it takes its folder's.
  const std::size_t cut = path_.find_last_of(kPathSeparators);
  const std::string name = cut == std::string::npos ? path_ : path_.substr(cut + 1);
  if (name.empty()) throw Failure("cannot create", path_, std::strerror(EISDIR));
  folder_ = WidePath(cut == std::string::npos ? std::string() : path_.substr(0, cut + 1), "cannot create");
  name_ = WidePath(name, "cannot create");
  unfinishedPrefix_ = UnfinishedNamePrefix(name);
  RemoveLeftovers();
  CheckWhatStandsThere();
  OpenUnfinished();
}

OutputFile::~OutputFile() {
  // A file still open goes with its handle; one closed for its rename that
  // never took its name is removed by name.
  if (file_ != nullptr) ::CloseHandle(file_);
  else if (!temporary_.empty()) ::DeleteFileW((folder_ + temporary_).c_str());
  removeOnSignal_.reset();
}

void OutputFile::OpenUnfinished() {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const std::wstring name =
        *WideFromUtf8(RandomUnfinishedName(unfinishedPrefix_, ::GetCurrentProcessId()));
    SignalsBlocked blocked;
    const HANDLE file = ::CreateFileW((folder_ + name).c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_DELETE,
                                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
      throw Failure("cannot create", path_, WindowsReason(error));
    }
    file_ = file;
    try {
      SetDeleteOnClose(true);
    } catch (...) {
      ::CloseHandle(file_);
      file_ = nullptr;
      ::DeleteFileW((folder_ + name).c_str());
      throw;
    }
    temporary_ = name;
    removeOnSignal_.emplace(folder_ + name);
    return;
  }
  throw Failure("cannot create", path_, "no free temporary name");
}

void OutputFile::SetDeleteOnClose(bool deleteOnClose) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = deleteOnClose ? TRUE : FALSE;
  if (!::SetFileInformationByHandle(file_, FileDispositionInfo, &disposition, sizeof disposition))
    throw Failure("cannot create", path_, WindowsReason(::GetLastError()));
}

// Best effort, as on other systems: what cannot be proven a leftover stays.
void OutputFile::RemoveLeftovers() {
  const std::wstring pattern = folder_ + *WideFromUtf8(unfinishedPrefix_) + L"*";
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                           nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return;
  std::vector<std::wstring> names;
  do {
    if (IsUnfinishedName(Utf8FromWide(found.cFileName), unfinishedPrefix_)) names.emplace_back(found.cFileName);
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  for (const std::wstring& name : names) RemoveIfLeftover(name);
}

void OutputFile::RemoveIfLeftover(const std::wstring& name) {
  // Sharing nothing: refused while the writer still has it open.
  const HANDLE file = ::CreateFileW((folder_ + name).c_str(), DELETE | FILE_READ_ATTRIBUTES, 0, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileInformationByHandle(file, &info) &&
      !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
      info.nNumberOfLinks == 1) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
  }
  ::CloseHandle(file);
}

void OutputFile::CheckWhatStandsThere() {
  const DWORD attributes = ::GetFileAttributesW((folder_ + name_).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    if (IsMissing(error)) return;
    throw Failure("cannot create", path_, WindowsReason(error));
  }
  if (existing_ == Existing::Refuse) throw Failure("output file exists", path_, "give -o to replace it");
  // MoveFileExW replaces a link itself, never its target; still, only a
  // plain file is ever replaced.
  if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE))
    throw Failure("will not replace", path_, "not a regular file");
}

void OutputFile::Write(std::string_view data) {
  while (!data.empty()) {
    const DWORD most = data.size() < (DWORD{1} << 30) ? static_cast<DWORD>(data.size()) : DWORD{1} << 30;
    DWORD put = 0;
    if (!::WriteFile(file_, data.data(), most, &put, nullptr))
      throw Failure("cannot write", path_, WindowsReason(::GetLastError()));
    data.remove_prefix(put);
  }
}

void OutputFile::Publish() {
  CheckWhatStandsThere();
  // On disk before it has a name: after a crash the name stands for the
  // whole content or for what was there before.
  if (!::FlushFileBuffers(file_)) throw Failure("cannot write", path_, WindowsReason(::GetLastError()));
  FILE_BASIC_INFO basic{};  // times left as they are
  basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  if (!::SetFileInformationByHandle(file_, FileBasicInfo, &basic, sizeof basic))
    throw Failure("cannot write", path_, WindowsReason(::GetLastError()));
  SetDeleteOnClose(false);
  const bool closed = ::CloseHandle(file_) != 0;
  file_ = nullptr;
  if (!closed) throw Failure("cannot write", path_, WindowsReason(::GetLastError()));

  SignalsBlocked blocked;
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (existing_ == Existing::Replace ? MOVEFILE_REPLACE_EXISTING : 0);
  if (!::MoveFileExW((folder_ + temporary_).c_str(), (folder_ + name_).c_str(), flags)) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
      throw Failure("output file exists", path_, "give -o to replace it");
    throw Failure(existing_ == Existing::Replace ? "cannot replace" : "cannot create", path_,
                  WindowsReason(error));
  }
  removeOnSignal_.reset();
  temporary_.clear();
}

}  // namespace toolio
