#include "services/appgenred/AppgenredSettings.h"

#include "platform/prefs/Store.h"

namespace appgenred {

namespace {
// A store made at each read follows the system root the process runs in;
// a read costs one small file read per lookup.
std::string stringSetting(const char* key, const char* fallback) {
  platform::prefs::Store store(kPreferencesDomain);
  auto value = store.value(key);
  return value && value->isString() && !value->stringValue().empty() ? value->stringValue() : fallback;
}
}  // namespace

std::string lookupBaseURL() { return stringSetting(kLookupBaseURLKey, kDefaultLookupBaseURL); }
std::string reachabilityTargetURL() { return stringSetting(kReachabilityTargetURLKey, kDefaultReachabilityTargetURL); }

}  // namespace appgenred
