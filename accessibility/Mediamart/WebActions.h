#pragma once

#include "platform/axruntime/Object.h"

// The in-process web action: the store's web views hand scroll and escape
// requests to the framework's script notification observers, which perform
// them, with "AXActionForWebNotification" on the default notification centre
// (no object). Its user information: "key" ("scroll" or "escape") and, with
// "scroll", "direction" (the platform's scroll direction). Main thread.
namespace mediamart {

inline constexpr const char* kAXActionForWebNotification = "AXActionForWebNotification";
inline constexpr const char* kWebActionKey = "key";
inline constexpr const char* kWebActionDirection = "direction";
inline constexpr const char* kWebActionScroll = "scroll";
inline constexpr const char* kWebActionEscape = "escape";

// The pop-up stack above the page: the overlay background controller of the
// client's tab bar controller, and its number of pop-ups; none when the root
// is no tab bar controller or it has no overlay background controller.
struct PopupStack {
  ax::Value overlay;
  uint64_t count = 0;
  bool applies() const { return !overlay.isNil(); }
};
PopupStack popupStack();

// Closes the front (selected) pop-up when two or more are stacked and
// announces what remains (a page-scrolled notification); answers whether it
// did. A selection out of range closes nothing and answers NO.
bool pageThroughPopups();

}  // namespace mediamart
