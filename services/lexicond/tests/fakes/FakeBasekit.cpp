// A stand-in base framework: autorelease pools that record their life.
#include "services/lexicond/Platform/FrameworkABI.h"
#include "services/lexicond/tests/fakes/FakeCalls.h"

namespace {

void releasePool(LXRuntimeObject* pool) {
  recordFakeCall("pool drained");
  delete pool;
}

LXRuntimeObject* createPool() {
  recordFakeCall("pool created");
  return new LXRuntimeObject{releasePool};
}

}  // namespace

extern "C" const QNAutoreleasePoolClass QNAutoreleasePool = {
    LX_FRAMEWORK_ABI_VERSION, createPool};
