// A stand-in policy framework: the profile connection answers the setting
// from LEXICOND_FAKE_SETTING ("0" unset, "1" on, "2" off) and calls its
// observers when the test posts a change.
#include <mutex>
#include <string>
#include <vector>

#include "services/lexicond/Platform/FrameworkABI.h"
#include "services/lexicond/tests/fakes/FakeCalls.h"

namespace {

std::mutex gMutex;
std::vector<VBProfileConnectionObserver*> gObservers;

void neverReleased(LXRuntimeObject*) { recordFakeCall("shared connection released"); }
LXRuntimeObject gConnection{neverReleased};

LXRuntimeObject* sharedConnection() { return &gConnection; }

int64_t effectiveBoolValueForSetting(LXRuntimeObject*, const char* setting) {
  recordFakeCall(std::string("effectiveBoolValueForSetting ") + setting);
  const char* answer = std::getenv("LEXICOND_FAKE_SETTING");
  return answer ? std::atoll(answer) : VB_SETTING_UNSET;
}

void addObserver(LXRuntimeObject*, VBProfileConnectionObserver* observer) {
  recordFakeCall("addObserver");
  std::lock_guard lock(gMutex);
  gObservers.push_back(observer);
}

}  // namespace

extern "C" {

extern const VBProfileConnectionClass VBProfileConnection = {
    LX_FRAMEWORK_ABI_VERSION, sharedConnection, effectiveBoolValueForSetting, addObserver};

extern const char* const VBFeatureAssistantProfanityFilterForced =
    "allowAssistantProfanityFilterForced";

// Test hook: delivers an effective-settings change to every observer.
void FakePolicysetPostSettingsChanged() {
  std::vector<VBProfileConnectionObserver*> observers;
  {
    std::lock_guard lock(gMutex);
    observers = gObservers;
  }
  for (auto* observer : observers) observer->effectiveSettingsChanged(observer, "{}");
}

}  // extern "C"
