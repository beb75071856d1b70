// Stores, flushes and recalls items of a non-volatile store file.
//
//   orbitd_nvstore_tool FILE COMMAND...
// Commands, run in order on one store (loaded from FILE first, flushed when
// the tool ends):
//   store ID TEXT           store TEXT under ID in the permanent cache
//   store-session ID TEXT   the same in the session cache
//   recall ID               print the item's bytes and a newline
//   clear ID                empty the item
//   flush                   write the permanent cache
//   clear-all               empty both caches
// A refused store prints "refused" and makes the exit status 1; bad
// arguments give 2.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "orbitd/Sources/HAL/Implementation/GnssHalPlatformNvStore.h"
#include "platform/log/Log.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: orbitd_nvstore_tool FILE [store ID TEXT | store-session ID TEXT | recall ID | "
                       "clear ID | flush | clear-all]...\n");
  return 2;
}

bool parseId(const char* text, int& id) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < INT32_MIN || value > INT32_MAX) return false;
  id = static_cast<int>(value);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  platform::log::setStderrEnabled(false);
  int status = 0;
  GnssHal::PlatformNvStore store(argv[1], false);
  for (int i = 2; i < argc; ++i) {
    const std::string command = argv[i];
    int id = 0;
    if ((command == "store" || command == "store-session") && i + 2 < argc && parseId(argv[i + 1], id)) {
      const std::string text = argv[i + 2];
      std::vector<uint8_t> data(text.begin(), text.end());
      const bool stored = command == "store" ? store.storePermanent(id, std::move(data))
                                             : store.storeSession(id, std::move(data));
      if (!stored) {
        std::printf("refused\n");
        status = 1;
      }
      i += 2;
    } else if (command == "recall" && i + 1 < argc && parseId(argv[i + 1], id)) {
      const std::vector<uint8_t> data = store.recall(id);
      if (!data.empty()) std::fwrite(data.data(), 1, data.size(), stdout);
      std::printf("\n");
      ++i;
    } else if (command == "clear" && i + 1 < argc && parseId(argv[i + 1], id)) {
      store.clear(id);
      ++i;
    } else if (command == "flush") {
      store.flushPermanent();
    } else if (command == "clear-all") {
      store.clearSessionStorage();
      store.clearPermanentStorage();
    } else {
      return usage();
    }
  }
  return status;
}
