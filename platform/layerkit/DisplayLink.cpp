/*
 * Keeps the links that want frame callbacks in one list and calls them from renderFrame. The list
 * holds shared references, so a scheduled link stays alive until invalidate takes it out.
 */
#include "platform/layerkit/DisplayLink.h"

#include <algorithm>
#include <vector>

#include "platform/layerkit/MediaTime.h"

namespace zq {
namespace {
// The main run loop's scheduled links (main thread only).
std::vector<DisplayLinkRef>& scheduled() {
  static std::vector<DisplayLinkRef> links;
  return links;
}
}  // namespace

DisplayLinkRef ZQDisplayLink::displayLinkWithTarget(Action action) {
  auto link = std::make_shared<ZQDisplayLink>();
  link->fAction = std::move(action);
  return link;
}

void ZQDisplayLink::addToRunLoop() {
  if (!fValid || fScheduled) return;
  fScheduled = true;
  scheduled().push_back(shared_from_this());
}

void ZQDisplayLink::invalidate() {
  fValid = false;
  fAction = nullptr;
  if (!fScheduled) return;
  fScheduled = false;
  auto& links = scheduled();
  links.erase(std::remove_if(links.begin(), links.end(), [this](const DisplayLinkRef& l) { return l.get() == this; }),
              links.end());
}

size_t ZQDisplayLink::renderFrame() {
  // One clock reading serves the whole frame, so its links report equal timestamps.
  const double now = ZQCurrentMediaTime();
  // Actions may add or invalidate links, which changes the scheduled list; iterating over a copy
  // keeps the loop valid and its links alive.
  std::vector<DisplayLinkRef> frame = scheduled();
  size_t ran = 0;
  for (const auto& link : frame) {
    if (!link->fScheduled || !link->fAction) continue;  // invalidated by an earlier action
    link->fTimestamp = now;
    Action action = link->fAction;  // the action may invalidate its own link
    action(*link);
    ++ran;
  }
  return ran;
}

size_t ZQDisplayLink::scheduledCount() { return scheduled().size(); }

}  // namespace zq
