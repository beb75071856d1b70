#pragma once

#include "platform/axruntime/Object.h"

#include <functional>
#include <memory>
#include <vector>

namespace airtrip {

// A count of requests in flight with blocks to run on the main queue once
// none is ("AXAirtripGeocodingGroup", kept in a view's storage). notify
// with nothing in flight queues the block at once; otherwise every waiting
// block is queued when the last request leaves. Main thread.
class GeocodingGroup : public ax::Object {
 public:
  explicit GeocodingGroup(ax::Class* cls) : Object(cls) {}
  static std::shared_ptr<GeocodingGroup> make();

  void enter() { ++fCount; }
  void leave();
  void notify(std::function<void()> block);
  int count() const { return fCount; }

 private:
  int fCount = 0;
  std::vector<std::function<void()>> fWaiting;
};

}  // namespace airtrip
