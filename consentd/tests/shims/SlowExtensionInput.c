// Preloaded into consentd by tests that kill it while an extension's input
// is on its way: every send() of an extension's items (a buffer that starts
// with the input's JSON key) waits half a second first, so a daemon that
// moves on before the input is written is caught every time.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <time.h>

ssize_t send(int fd, const void* buffer, size_t length, int flags) {
  static ssize_t (*next)(int, const void*, size_t, int) = NULL;
  if (!next) next = (ssize_t(*)(int, const void*, size_t, int))dlsym(RTLD_NEXT, "send");
  static const char kInput[] = "{\"inputItems\"";
  if (length >= sizeof kInput - 1 && memcmp(buffer, kInput, sizeof kInput - 1) == 0) {
    struct timespec pause = {0, 500 * 1000 * 1000};
    while (nanosleep(&pause, &pause) != 0) {
    }
  }
  return next(fd, buffer, length, flags);
}
