#pragma once
// An advisory lock on the current working folder, held for the length of
// one conversion. The work files have fixed names, so two copies of the
// program converting in one folder would overwrite each other's files.

#include "base/UniqueFd.h"

class FolderLock {
public:
  // Tries to take the lock on the current working folder without waiting.
  // The lock goes with the descriptor: closing it releases the lock.
  FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // False only when another process holds the lock. A folder that cannot be
  // opened for locking is not refused here: its file steps fail and say why.
  bool Held() const { return !busy_; }

private:
  base::UniqueFd folder_;
  bool busy_ = false;
};
