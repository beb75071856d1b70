// consent-store-writer: stores requests into a request store without end
// (or COUNT times), flushing after each, so tests can end it at any moment.
//
//   consent-store-writer APPLICATION_SUPPORT_DIR [COUNT]
//
// Prints "ready" once the first write is on disk.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "consentd/Daemon/RequestStore.h"
#include "platform/log/Log.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: consent-store-writer APPLICATION_SUPPORT_DIR [COUNT]\n");
    return 2;
  }
  platform::log::setStderrEnabled(false);
  long count = argc == 3 ? std::atol(argv[2]) : -1;
  consentd::RequestStore store(argv[1]);
  for (long i = 0; count < 0 || i < count; ++i) {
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
