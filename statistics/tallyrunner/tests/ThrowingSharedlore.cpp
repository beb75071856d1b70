// A federated-learning framework whose privatization throws: the service
// must turn what a loaded framework throws into the request's error.
#include <stdexcept>

#include "statistics/tallyrunner/Platform/Sharedlore/Sharedlore.h"

extern "C" {

int ZMTPrivatizeCustomNorm(float*, uint64_t, uint32_t, const char*, double) {
  throw std::runtime_error("the privatizer threw");
}

size_t ZMTDiagnosticReportingCopyString(const char*, char*, size_t) { return 0; }

}
