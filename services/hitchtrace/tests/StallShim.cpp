// Preloaded into the tool by the tests: the first write of a whole trace
// chunk writes only its first half, then records the process's pid in the
// file named by HITCHTRACE_TEST_STALL_MARKER and waits to be killed. So a
// kill lands in the middle of an append every time. Without the variable,
// every write goes through unchanged.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using WriteFunction = ssize_t (*)(int, const void*, size_t);

WriteFunction realWrite() {
  static WriteFunction function = reinterpret_cast<WriteFunction>(dlsym(RTLD_NEXT, "write"));
  return function;
}

uint64_t little(const unsigned char* bytes, int count) {
  uint64_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

// A regular chunk: kind 0, version 1, and a payload size that, with the
// 16-byte header and the padding to 8 bytes, is the whole buffer.
bool wholeChunk(const void* buffer, size_t count) {
  if (count < 16) return false;
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  if (little(bytes + 4, 2) != 0 || little(bytes + 6, 2) != 1) return false;
  const uint64_t size = little(bytes + 8, 8);
  return 16 + ((size + 7) / 8) * 8 == count;
}

std::atomic<bool> stalled{false};

}  // namespace

extern "C" ssize_t write(int fd, const void* buffer, size_t count) {
  const char* marker = std::getenv("HITCHTRACE_TEST_STALL_MARKER");
  if (marker == nullptr || !wholeChunk(buffer, count) || stalled.exchange(true)) {
    return realWrite()(fd, buffer, count);
  }
  realWrite()(fd, buffer, count / 2);
  const std::string temporary = std::string(marker) + ".tmp";
  const std::string pid = std::to_string(::getpid());
  int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out >= 0) {
    realWrite()(out, pid.data(), pid.size());
    ::close(out);
    ::rename(temporary.c_str(), marker);
  }
  for (;;) ::pause();
}
