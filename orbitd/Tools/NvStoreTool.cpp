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
// A refused store prints "refused" and makes the exit status 1; --help
// prints the usage, bad arguments give 64.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "orbitd/Sources/HAL/Implementation/GnssHalPlatformNvStore.h"
#include "platform/log/Log.h"
#include "platform/system/Usage.h"

namespace {

constexpr const char* kUsage =
    "usage: orbitd_nvstore_tool FILE [store ID TEXT | store-session ID TEXT | recall ID | clear ID | flush |\n"
    "                                 clear-all]...\n";

int usage() { return platform::system::usageError(kUsage); }

bool parseId(const char* text, int& id) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < INT32_MIN || value > INT32_MAX) return false;
  id = static_cast<int>(value);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (platform::system::helpRequested(argc, argv)) return platform::system::printUsage(kUsage);
  if (argc < 2) return usage();
  // Every command is checked before the store is opened: opening writes the
  // file.
  struct Command {
    std::string name;
    int id = 0;
    std::string text;
  };
  std::vector<Command> commands;
  for (int i = 2; i < argc; ++i) {
    Command command{argv[i]};
    if ((command.name == "store" || command.name == "store-session") && i + 2 < argc &&
        parseId(argv[i + 1], command.id)) {
      command.text = argv[i + 2];
      i += 2;
    } else if ((command.name == "recall" || command.name == "clear") && i + 1 < argc &&
               parseId(argv[i + 1], command.id)) {
      ++i;
    } else if (command.name != "flush" && command.name != "clear-all") {
      return usage();
    }
    commands.push_back(std::move(command));
  }

  platform::log::setStderrEnabled(false);
  int status = 0;
  GnssHal::PlatformNvStore store(argv[1], false);
  for (const Command& command : commands) {
    if (command.name == "store" || command.name == "store-session") {
      std::vector<uint8_t> data(command.text.begin(), command.text.end());
      const bool stored = command.name == "store" ? store.storePermanent(command.id, std::move(data))
                                                  : store.storeSession(command.id, std::move(data));
      if (!stored) {
        std::printf("refused\n");
        status = 1;
      }
    } else if (command.name == "recall") {
      const std::vector<uint8_t> data = store.recall(command.id);
      if (!data.empty()) std::fwrite(data.data(), 1, data.size(), stdout);
      std::printf("\n");
    } else if (command.name == "clear") {
      store.clear(command.id);
    } else if (command.name == "flush") {
      store.flushPermanent();
    } else {
      store.clearSessionStorage();
      store.clearPermanentStorage();
    }
  }
  return status;
}
