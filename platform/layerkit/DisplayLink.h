#pragma once

#include <cstddef>
#include <functional>
#include <memory>

// A frame callback source of the main screen. Once added to the run loop it
// calls its action at every frame the host renders (renderFrame), until
// invalidated; the run loop keeps it alive meanwhile. Main thread only.
namespace zq {

class ZQDisplayLink : public std::enable_shared_from_this<ZQDisplayLink> {
 public:
  using Action = std::function<void(ZQDisplayLink&)>;

  // The main screen's display link with the action as its target.
  static std::shared_ptr<ZQDisplayLink> displayLinkWithTarget(Action action);

  // Schedules the link in the current run loop in the common modes. No
  // effect on an invalidated or already scheduled link.
  void addToRunLoop();
  // Removes the link from the run loop and drops its action for good.
  void invalidate();
  bool isValid() const { return fValid; }
  // The media time of the frame being delivered.
  double timestamp() const { return fTimestamp; }

  // The host renders one frame: every scheduled link's action runs once, in
  // the order they were added (links added meanwhile wait for the next
  // frame). Returns the number of actions run.
  static size_t renderFrame();
  // Number of scheduled links.
  static size_t scheduledCount();

 private:
  Action fAction;
  bool fValid = true;
  bool fScheduled = false;
  double fTimestamp = 0;
};

using DisplayLinkRef = std::shared_ptr<ZQDisplayLink>;

}  // namespace zq
