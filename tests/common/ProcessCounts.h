#pragma once
// What a process holds that a leak would grow: its open descriptors and its
// child processes. Read from /proc, so counting changes nothing.

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <string>

namespace process_counts {

// Calls `visit` with the name of each entry of a /proc listing, not "." and
// "..", and gives the number of entries `visit` counted, or -1.
template <typename Visit>
int CountEntries(const std::string& folder, Visit visit) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return -1;
  int count = 0;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") count += visit(name);
  }
  closedir(dir);
  return count;
}

inline std::string LinkTarget(const std::string& path) {
  char target[256];
  const ssize_t length = readlink(path.c_str(), target, sizeof target);
  return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
}

}  // namespace process_counts

// Open descriptors, without the one the listing itself holds open.
inline int OpenDescriptorCount() {
  return process_counts::CountEntries("/proc/self/fd", [](const std::string&) { return 1; }) - 1;
}

// Threads of this process with the name `name` (as the kernel keeps it, at
// most 15 bytes).
inline int ThreadsNamed(const std::string& name) {
  return process_counts::CountEntries("/proc/self/task", [&](const std::string& task) {
    std::ifstream comm("/proc/self/task/" + task + "/comm");
    std::string line;
    return std::getline(comm, line) && line == name ? 1 : 0;
  });
}

// Open descriptors that are eventfds.
inline int EventfdCount() {
  return process_counts::CountEntries("/proc/self/fd", [](const std::string& fd) {
    return process_counts::LinkTarget("/proc/self/fd/" + fd) == "anon_inode:[eventfd]" ? 1 : 0;
  });
}

// Open descriptors, less the eventfd each of Qt's pooled threads keeps for
// its event loop. The raster paint engine hands parts of a paint to a thread
// pool that grows up to the core count as paints come, so the raw count
// moves with the machine, not with what the program holds. A thread the pool
// starts has its eventfd and its name before it takes work, and the paint
// waits for that work, so between paints every pooled thread is counted with
// its eventfd. (A thread idle for 30 s leaves, closing its eventfd an instant
// before it ends: only a count in that instant, in a run that long, is one
// low.) The pool's size is bounded: a leak of one descriptor per command, an
// eventfd included, still shows.
inline int HeldDescriptorCount() {
  const int pooled = ThreadsNamed("Thread (pooled)");
  return OpenDescriptorCount() - std::min(pooled, EventfdCount());
}

// Every child of every thread, reaped or not: a zombie still counts.
inline int ChildProcessCount() {
  return process_counts::CountEntries("/proc/self/task", [](const std::string& task) {
    std::ifstream children("/proc/self/task/" + task + "/children");
    int count = 0;
    for (long pid = 0; children >> pid;) ++count;
    return count;
  });
}

// True when we have no child at all, running or zombie. Unlike the count, a
// call that finds a child that has ended reaps it.
inline bool HasNoChildren() { return waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD; }
