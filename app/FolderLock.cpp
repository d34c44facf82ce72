#include "app/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "base/Retry.h"

FolderLock::FolderLock()
    : folder_(base::RetryOnInterrupt([] { return open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); })) {
  if (!folder_.Valid()) return;
  if (base::RetryOnInterrupt([this] { return flock(folder_.Get(), LOCK_EX | LOCK_NB); }) != 0) {
    heldElsewhere_ = errno == EWOULDBLOCK;
    folder_.Reset();
  }
}
