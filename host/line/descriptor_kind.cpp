/*
 * Sorts a descriptor number by asking the kernel in turn whether it is open, a terminal, or a
 * stream socket.
 */
#include "host/line/descriptor_kind.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pc {

DescriptorKind KindOfDescriptor(int fd) {
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0) return DescriptorKind::kClosed;
  if (::isatty(fd) != 0) return DescriptorKind::kTty;
  if (S_ISSOCK(info.st_mode)) {
    int type = 0;
    socklen_t length = sizeof type;
    // A socket whose type cannot be read falls through to kOther.
    if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_STREAM) {
      return DescriptorKind::kSocket;
    }
  }
  return DescriptorKind::kOther;
}

}  // namespace pc
