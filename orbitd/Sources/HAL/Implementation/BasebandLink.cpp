#include "orbitd/Sources/HAL/Implementation/BasebandLink.h"

namespace GnssHal {
namespace {

// No baseband PCIe link exists on this system: nothing can be created.
class AbsentBasebandLink final : public BasebandLink {
 public:
  void initParameters(Parameters& parameters) override { parameters = Parameters{}; }
  bool create(Transport&, const Parameters&) override { return false; }
  void requestTimeSync(Transport&, uint32_t, uint32_t, TimeSyncCompletion completion) override {
    if (completion) completion(1, nullptr);
  }
  bool free(Transport&) override { return false; }
};

}  // namespace

std::shared_ptr<BasebandLink> BasebandLink::system() {
  static const std::shared_ptr<BasebandLink> link = std::make_shared<AbsentBasebandLink>();
  return link;
}

}  // namespace GnssHal
