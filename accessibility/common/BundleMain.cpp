// The one function a bundle exports for its registration: the loader calls
// it after dlopen, with the bundle whose classes are being registered.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Bundle.h"
#include "platform/axruntime/Object.h"

#include <vector>

namespace ax::plugin {

namespace {

std::vector<RegisterFunction>& registrations() {
  static std::vector<RegisterFunction> list;
  return list;
}

}  // namespace

void addRegistration(RegisterFunction function) { registrations().push_back(function); }

void runRegistrations() {
  std::vector<RegisterFunction> pending = registrations();
  while (!pending.empty()) {
    std::vector<RegisterFunction> later;
    std::string lastError;
    for (RegisterFunction f : pending) {
      try {
        f();
      } catch (const Exception& e) {
        lastError = e.what();
        later.push_back(f);
      }
    }
    if (later.size() == pending.size()) throw Exception("bundle registration failed: " + lastError);
    pending = std::move(later);
  }
}

}  // namespace ax::plugin

extern "C" AX_EXPORT void AXBundleRegister(ax::Bundle*) { ax::plugin::runRegistrations(); }
