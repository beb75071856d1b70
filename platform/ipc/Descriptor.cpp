/*
 * Closes and duplicates descriptors; duplicates are made close-on-exec, so a program started by
 * exec does not inherit them.
 */
#include "platform/ipc/Descriptor.h"

#include <fcntl.h>
#include <unistd.h>

namespace platform::ipc {

void UniqueFd::reset(int fd) {
  if (fFd >= 0) ::close(fFd);
  fFd = fd;
}

Descriptor Descriptor::duplicate(int fd) {
  if (fd < 0) return {};
  int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return {};
  return Descriptor(UniqueFd(copy));
}

UniqueFd Descriptor::dup() const {
  if (!valid()) return {};
  // On failure fcntl returns -1, which UniqueFd holds as invalid.
  return UniqueFd(::fcntl(get(), F_DUPFD_CLOEXEC, 0));
}

}  // namespace platform::ipc
