#pragma once
// An advisory lock on the current working folder, held for the length of
// one conversion. The work files have fixed names, so two copies of the
// program converting in one folder would overwrite each other's files.

#include <memory>

class FolderLock {
public:
  // Tries to take the lock on the current working folder without waiting.
  // The lock goes with the descriptor: closing it releases the lock.
  FolderLock();
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // True when someone else (another copy of the program) holds the lock: the
  // conversion must not start. False when the lock is ours, and also when the
  // folder could not be opened for locking: such a folder is not refused
  // here, its file steps fail and say why.
  bool Refused() const { return heldElsewhere_; }

private:
  // The system's hold on the lock: the folder's descriptor (FolderLock.cpp),
  // a mutex named after the folder on Windows (FolderLock_windows.cpp).
  struct Hold;
  std::unique_ptr<Hold> hold_;
  bool heldElsewhere_ = false;
};
