/*
 * Counts requests in flight and holds blocks back until the count returns to zero. A caller pairs
 * each enter with one leave, and a block given to notify runs later from the main queue, not
 * inside the call.
 */
#include "accessibility/Airtrip/GeocodingGroup.h"

#include "accessibility/common/Registration.h"

#include "platform/axruntime/MainQueue.h"
#include "platform/axruntime/Runtime.h"

namespace airtrip {

std::shared_ptr<GeocodingGroup> GeocodingGroup::make() {
  // The name must match the one registered below, whose factory makes the instance.
  ax::Class* cls = ax::Runtime::current().findClass("AXAirtripGeocodingGroup");
  return std::dynamic_pointer_cast<GeocodingGroup>(cls->allocate());
}

void GeocodingGroup::leave() {
  if (fCount == 0) return;  // unbalanced leave: ignored rather than going negative
  if (--fCount > 0) return;
  std::vector<std::function<void()>> due;
  // The swap empties the waiting list, so a block is queued once and in the order it was added.
  due.swap(fWaiting);
  for (auto& block : due) ax::MainQueue::shared().async(std::move(block));
}

void GeocodingGroup::notify(std::function<void()> block) {
  if (fCount == 0) ax::MainQueue::shared().async(std::move(block));
  else fWaiting.push_back(std::move(block));
}

namespace {

AX_PLUGIN_CLASSES(registerGeocodingGroup) {
  ax::ClassBuilder("AXAirtripGeocodingGroup").factory([](ax::Class* cls) -> ax::Ref {
    return std::make_shared<GeocodingGroup>(cls);
  });
}

}  // namespace
}  // namespace airtrip
