// Preloaded into a daemon by the lock tests: delays each change of an
// entry whose name contains ".lock" (an unlink or a rename) by
// LUMARO_TEST_SLOW_LOCK_MS, widening the time between a listener's look at
// its service lock and its change of it, where another listener starting
// meanwhile acts.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

void delayFor(const char* path) {
  const char* ms = std::getenv("LUMARO_TEST_SLOW_LOCK_MS");
  if (!ms || !path || !std::strstr(path, ".lock")) return;
  ::usleep(static_cast<useconds_t>(std::atoi(ms)) * 1000);
}

}  // namespace

extern "C" int unlink(const char* path) {
  delayFor(path);
  using Unlink = int (*)(const char*);
  static const auto real = reinterpret_cast<Unlink>(::dlsym(RTLD_NEXT, "unlink"));
  return real(path);
}

extern "C" int renameat2(int fromDirectory, const char* from, int toDirectory, const char* to,
                         unsigned int flags) {
  delayFor(to);
  using Renameat2 = int (*)(int, const char*, int, const char*, unsigned int);
  static const auto real = reinterpret_cast<Renameat2>(::dlsym(RTLD_NEXT, "renameat2"));
  return real(fromDirectory, from, toDirectory, to, flags);
}
