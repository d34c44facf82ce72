#include "app/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "base/Retry.h"
#include "base/UniqueFd.h"

struct FolderLock::Hold {
  base::UniqueFd folder;
};

FolderLock::FolderLock() {
  base::UniqueFd folder(base::RetryOnInterrupt([] { return open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
  if (!folder.Valid()) return;
  if (base::RetryOnInterrupt([&folder] { return flock(folder.Get(), LOCK_EX | LOCK_NB); }) != 0) {
    heldElsewhere_ = errno == EWOULDBLOCK;
    return;
  }
  hold_ = std::make_unique<Hold>(Hold{std::move(folder)});
}

FolderLock::~FolderLock() = default;
