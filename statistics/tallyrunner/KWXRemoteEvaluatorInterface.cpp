#include "statistics/tallyrunner/KWXRemoteEvaluatorInterface.h"

namespace tallyrunner {

platform::ipc::Interface KWXRemoteEvaluatorInterface() {
  using namespace platform::ipc::types;
  const uint32_t plist = kString | kArray | kDictionary | kNumber;
  platform::ipc::Interface interface("_KWXRemoteEvaluator");
  interface.method(kEvaluateRecipeMethod,
                   {plist, plist, kPropertyList, kArray | kString},
                   {kDictionary | kArray | kString | kNumber, kPropertyList, kPropertyList | kError});
  return interface;
}

}  // namespace tallyrunner
