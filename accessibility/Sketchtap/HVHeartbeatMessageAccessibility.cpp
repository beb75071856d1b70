// A heartbeat message: its playback waits 0.5 s while the screen reader
// runs, announced with notification 1048; its stop is posted as 1049. Main
// thread.
#include "accessibility/Sketchtap/Playback.h"
#include "accessibility/Sketchtap/Sketchtap.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

// Gives heartbeat messages their own label and type string in place of the general message label,
// and wraps the start and stop of playback with notifications. The start is handed to the shared
// holdBackPlayback helper with its delay and notification number, while the stop runs the host's
// code directly. The two numbers differ so that a listener can tell a held-back start from a stop.
constexpr uint32_t kPlaybackHeldBackNotification = 1048;
constexpr uint32_t kPlaybackStoppedNotification = 1049;

AX_PLUGIN_CLASSES(registerHeartbeatMessage) {
  SafeCategoryBuilder("HVHeartbeatMessageAccessibility", "HVHeartbeatMessage")
      .validations([](ValidationManager& m) {
        m.validateClass("HVHeartbeatMessage");
        m.validateClassIsKindOfClass("HVHeartbeatMessage", "HVMessage");
        m.validateClassHasInstanceMethod("HVHeartbeatMessage", "_displayInScene: useDuration: fastStart:",
                                         {"void", "object", "bool", "bool", nullptr});
        m.validateClassHasInstanceMethod("HVHeartbeatMessage", "stopPlaying", {"void", nullptr});
      })
      .method("accessibilityLabel", "object()", [](Call&) -> Value { return sketchtap::localized("heartbeat.label"); })
      .method("_accessibilityMessageTypeString", "object()", [](Call&) -> Value { return sketchtap::localized("heartbeat"); })
      .method("_displayInScene:useDuration:fastStart:", "void(object, bool, bool)",
              [](Call& c) -> Value { return sketchtap::holdBackPlayback(c, 0.5, kPlaybackHeldBackNotification); })
      .method("stopPlaying", "void()", [](Call& c) -> Value {
        // The host stops first, so whoever receives the notification finds playback already ended
        // by the host's code.
        c.super();
        vl::VLAccessibilityPostNotification(kPlaybackStoppedNotification, Value());
        return {};
      });
}

}  // namespace
