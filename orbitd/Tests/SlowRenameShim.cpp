// Preloaded into a daemon by the tests that widen a window around a
// change of a file's name: delays each unlink or rename whose (target)
// name contains LUMARO_TEST_SLOW_NAME by LUMARO_TEST_SLOW_MS. The lock tests
// name ".lock" (the time between a listener's look at its service lock and
// its change of it); the exit tests name the protocol log, whose archiving
// is the last step of an exit.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

void delayFor(const char* path) {
  const char* name = std::getenv("LUMARO_TEST_SLOW_NAME");
  const char* ms = std::getenv("LUMARO_TEST_SLOW_MS");
  if (!name || !*name || !ms || !path || !std::strstr(path, name)) return;
  ::usleep(static_cast<useconds_t>(std::atoi(ms)) * 1000);
}

template <typename Function>
Function next(const char* symbol) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, symbol));
}

}  // namespace

extern "C" int unlink(const char* path) {
  delayFor(path);
  static const auto real = next<int (*)(const char*)>("unlink");
  return real(path);
}

extern "C" int renameat(int fromDirectory, const char* from, int toDirectory, const char* to) {
  delayFor(to);
  static const auto real = next<int (*)(int, const char*, int, const char*)>("renameat");
  return real(fromDirectory, from, toDirectory, to);
}

extern "C" int renameat2(int fromDirectory, const char* from, int toDirectory, const char* to,
                         unsigned int flags) {
  delayFor(to);
  static const auto real = next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
  return real(fromDirectory, from, toDirectory, to, flags);
}
