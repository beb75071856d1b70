// consent-store-writer: stores requests into a request store without end
// (or COUNT times), flushing after each, so tests can end it at any moment.
//
//   consent-store-writer APPLICATION_SUPPORT_DIR [COUNT]
//
// Prints "ready" once the first write is on disk. Exit status 64 for bad
// arguments (--help prints the usage).

#include <cstdio>
#include <cstdlib>
#include <string>

#include "consentd/Daemon/RequestStore.h"
#include "platform/log/Log.h"
#include "platform/system/Usage.h"

int main(int argc, char** argv) {
  constexpr const char* kUsage = "usage: consent-store-writer APPLICATION_SUPPORT_DIR [COUNT]\n";
  if (platform::system::helpRequested(argc, argv)) return platform::system::printUsage(kUsage);
  auto usage = [&](const char* why) { return platform::system::usageError(kUsage, "consent-store-writer", why); };
  if (argc < 2) return usage("no APPLICATION_SUPPORT_DIR given");
  if (argv[1][0] == '-') return usage((std::string("unknown option ") + argv[1]).c_str());
  if (argc > 3) return usage("too many arguments");
  long long count = -1;
  if (argc == 3 && !platform::system::parseWholeNumber(argv[2], 0, 1000000000, &count))
    return usage("COUNT takes a whole number from 0 to 1000000000");
  platform::log::setStderrEnabled(false);
  consentd::RequestStore store(argv[1]);
  for (long long i = 0; count < 0 || i < count; ++i) {
    std::string item = "item-" + std::to_string(i % 50);
    store.storeRequestWithItemIdentifier(item, "request-" + std::to_string(i));
    if (i % 7 == 3) store.removeRequestWithIdentifier("request-" + std::to_string(i - 1));
    store.flush();
    if (i == 0) {
      std::printf("ready\n");
      std::fflush(stdout);
    }
  }
  return 0;
}
