#pragma once

#include "platform/axruntime/Value.h"

#include <map>
#include <string>
#include <string_view>

// The host process's main bundle as plug-ins read it ("QNBundle mainBundle"):
// the identifier of the app or daemon the plug-in is loaded into and its
// information dictionary. A host sets them at start-up, a test per runtime.
// Main thread.
namespace ax {

class Runtime;

// Keys of the information dictionary.
AX_EXPORT extern const char* const kZBBundleIdentifierKey;
AX_EXPORT extern const char* const kZBBundleShortVersionStringKey;

class AX_EXPORT MainBundle {
 public:
  explicit MainBundle(Runtime&) {}
  static MainBundle& shared();

  std::string bundleIdentifier;  // empty: the host set none
  std::map<std::string, Value, std::less<>> infoDictionary;
};

// The main bundle's identifier; nil when the host set none.
AX_EXPORT Value mainBundleIdentifier();
// The entry of the main bundle's information dictionary, or nil.
AX_EXPORT Value mainBundleObjectForInfoDictionaryKey(std::string_view key);

}  // namespace ax
