// A stand-in input-system framework: the linguistic-asset client records the
// assertions it is asked for and completes each at once.
#include <string>

#include "services/lexicond/Platform/FrameworkABI.h"
#include "services/lexicond/tests/fakes/FakeCalls.h"

namespace {

// Runs as the release function stored in the object by createClient, and records the call before
// the object is freed.
void releaseClient(LXRuntimeObject* client) {
  recordFakeCall("client released");
  delete client;
}

LXRuntimeObject* createClient() {
  recordFakeCall("client created");
  return new LXRuntimeObject{releaseClient};
}

// Builds one line such as "add en a1 [US|CA|Fresno] c1". The region and each string are read
// without a null check, so callers pass them all.
void add(LXRuntimeObject*, const char* language, const char* assertionID, const YWRegion* region,
         const char* clientID, YWAssertionHandler handler, void* context) {
  recordFakeCall(std::string("add ") + language + " " + assertionID + " [" + region->country + "|" +
                 region->province + "|" + region->city + "] " + clientID);
  // The handler runs on the caller's thread before add returns, so a caller must not hold a lock
  // its handler takes.
  if (handler) handler(context, 1, nullptr);
}

void remove(LXRuntimeObject*, const char* assertionID, const char* clientID, YWAssertionHandler handler,
            void* context) {
  recordFakeCall(std::string("remove ") + assertionID + " " + clientID);
  if (handler) handler(context, 1, nullptr);
}

}  // namespace

extern "C" const YWLinguisticAssetDownloadClientClass
    YWLinguisticAssetDownloadClient = {LX_FRAMEWORK_ABI_VERSION, createClient, add, remove};
