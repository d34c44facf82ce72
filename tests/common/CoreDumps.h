#pragma once
// What a running process would leave in a core dump, read from the outside
// (/proc), whatever the system does with cores; and a child started so that
// it may dump one, where the system makes them.

#include <sys/resource.h>
#include <sys/types.h>

#include <cctype>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace core_dumps {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kUnderAddressSanitizer = true;
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif

// Under AddressSanitizer a SIGSEGV is the sanitizer's to report, and it
// then aborts: the signal a process ends by.
inline int SignalThatEnds(int sent) { return kUnderAddressSanitizer && sent == SIGSEGV ? SIGABRT : sent; }

// AddressSanitizer sets every process's core limit to 0 as it starts, so a
// process under it never starts allowed a core, whatever it inherits.
inline constexpr bool kStartsAllowedCores = !kUnderAddressSanitizer;

// Whether `pid` has memory of its own, writable and nameless, that core
// dumps leave out and that is wiped in a forked child (VmFlags "dd", "wf"):
// where a secret is kept.
inline bool HasMappingLeftOutOfDumps(pid_t pid) {
  std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
  bool nameless = false;
  for (std::string line; std::getline(smaps, line);) {
    if (line.empty()) continue;
    if (std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') != std::string::npos &&
        line.find(':') > line.find(' ')) {
      // "start-end perms offset dev inode [name]": five fields, then the name.
      std::istringstream fields(line);
      std::string range, perms, offset, device, inode, name;
      fields >> range >> perms >> offset >> device >> inode >> name;
      nameless = name.empty() && perms.rfind("rw", 0) == 0;
      continue;
    }
    // Wiped in a forked child and left out of dumps: the secret's own pages
    // (locked too, "lo", but AddressSanitizer makes mlock do nothing). The
    // sanitizer's shadow is left out of dumps too, but not wiped.
    const std::string flags = line + " ";
    if (nameless && line.rfind("VmFlags:", 0) == 0 && flags.find(" dd ") != std::string::npos &&
        flags.find(" wf ") != std::string::npos)
      return true;
  }
  return false;
}

// The soft limit on `pid`'s core size as /proc shows it ("0", "unlimited").
inline std::string CoreSizeLimit(pid_t pid) {
  std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
  for (std::string line; std::getline(limits, line);) {
    if (line.rfind("Max core file size", 0) != 0) continue;
    std::string rest = line.substr(18);
    const auto from = rest.find_first_not_of(' ');
    return from == std::string::npos ? "" : rest.substr(from, rest.find(' ', from) - from);
  }
  return "";
}

// In a forked child, before it becomes the program: the most core the
// system lets it leave.
inline void AllowCores() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_CORE, &limit) == 0) {
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_CORE, &limit);
  }
}

// The core files in `folder` (named "core", maybe with the process's id).
inline int CoresIn(const std::filesystem::path& folder) {
  int found = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename().string().rfind("core", 0) == 0) ++found;
  return found;
}

}  // namespace core_dumps
