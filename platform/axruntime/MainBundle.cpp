/*
 * Answers questions about the host's main bundle from the per-runtime MainBundle service, which
 * the host fills in.
 */
#include "platform/axruntime/MainBundle.h"

#include "platform/axruntime/Runtime.h"

namespace ax {

const char* const kZBBundleIdentifierKey = "ZBBundleIdentifier";
const char* const kZBBundleShortVersionStringKey = "ZBBundleShortVersionString";

MainBundle& MainBundle::shared() { return Runtime::current().service<MainBundle>(); }

Value mainBundleIdentifier() {
  const MainBundle& bundle = MainBundle::shared();
  // An identifier set directly wins over the dictionary entry, which serves as the fallback and
  // may itself be nil.
  if (!bundle.bundleIdentifier.empty()) return bundle.bundleIdentifier;
  return mainBundleObjectForInfoDictionaryKey(kZBBundleIdentifierKey);
}

Value mainBundleObjectForInfoDictionaryKey(std::string_view key) {
  const auto& info = MainBundle::shared().infoDictionary;
  auto it = info.find(key);
  return it == info.end() ? Value() : it->second;
}

}  // namespace ax
