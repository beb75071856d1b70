// Widens the window between a thread choosing a socket and reading it: this
// test program's own recvmsg, which, while a test asks for it, waits before
// the real call on every thread but the layer's I/O threads (so on a caller
// that reads its connection's socket itself in sendWithReplySync).

#include <dlfcn.h>
#include <pthread.h>
#include <sys/socket.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "platform/ipc/tests/TestSupport.h"

namespace platform::ipc::testing {
std::atomic<int> gReceiveDelayMicroseconds{0};
}  // namespace platform::ipc::testing

extern "C" ssize_t recvmsg(int fd, struct msghdr* message, int flags) {
  using Real = ssize_t (*)(int, struct msghdr*, int);
  static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "recvmsg"));
  if (int delay = platform::ipc::testing::gReceiveDelayMicroseconds.load()) {
    char name[16] = {};
    ::pthread_getname_np(::pthread_self(), name, sizeof name);
    if (std::strcmp(name, "zyphlink.io") != 0)
      std::this_thread::sleep_for(std::chrono::microseconds(delay));
  }
  return real(fd, message, flags);
}
