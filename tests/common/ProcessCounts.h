#pragma once
// What a process holds that a leak would grow: its open descriptors and its
// child processes. Read from /proc, so counting changes nothing.

#include <dirent.h>
#include <sys/wait.h>

#include <cerrno>
#include <fstream>
#include <string>

namespace process_counts {

// Entries of a /proc listing, not counting "." and "..".
inline int CountEntries(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return -1;
  int count = 0;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") ++count;
  }
  closedir(dir);
  return count;
}

}  // namespace process_counts

// Open descriptors, without the one the listing itself holds open.
inline int OpenDescriptorCount() { return process_counts::CountEntries("/proc/self/fd") - 1; }

// Every child of every thread, reaped or not: a zombie still counts.
inline int ChildProcessCount() {
  int count = 0;
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return -1;
  while (const dirent* task = readdir(tasks)) {
    const std::string name = task->d_name;
    if (name == "." || name == "..") continue;
    std::ifstream children("/proc/self/task/" + name + "/children");
    for (long pid = 0; children >> pid;) ++count;
  }
  closedir(tasks);
  return count;
}

// True when we have no child at all, running or zombie. Unlike the count, a
// call that finds a child that has ended reaps it.
inline bool HasNoChildren() { return waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD; }
