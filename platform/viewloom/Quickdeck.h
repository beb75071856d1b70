#pragma once

#include "platform/axruntime/Object.h"
#include "platform/axruntime/Runtime.h"

#include <string>
#include <vector>

// The accessibility runtime's control-panel support and the few toolkit
// pieces that the control-panel plug-ins rely on besides Viewloom.h.
//
// Classes (registered with the toolkit in every runtime):
// - VLStackView (a VLView with arrangedSubviews; addArrangedSubview:,
//   removeArrangedSubview:);
// - VLBezierPath: a rectangle, rounded ("pill") rectangle or oval, kept as
//   its bounds, corner radius and kind (bezierPathWithRect:,
//   _bezierPathWithPillRect:cornerRadius:, bezierPathWithOvalInRect:);
// - VLAlertController (a VLViewController: alertControllerWithTitle:
//   message:preferredStyle:, addAction:, actions, preferredAction) and
//   VLAlertAction (actionWithTitle:style:handler:; the handler takes the
//   action); VLViewController gains presentViewController:animated:
//   completion:, presentedViewController and dismissViewControllerAnimated:
//   completion:;
// - QNHashTable (addObject:, removeObject:, allObjects, count);
// - AXDeviceMonitor (class method bluetoothKeyboardDevices) and
//   AXReadwellServer (class method server, isBluetoothBrailleDisplayConnected),
//   which answer from AssistiveDevices;
// - on QNObject: isAccessibilityUserDefinedElement and
//   accessibilityUserDefinedTraits (the explicitly set value as a number, or
//   nil; storedAccessibilityTraits answers the latter, so a traits block
//   may ask it), _accessibilityAXAttributedValue (the value as an attributed
//   string); on VLView: _accessibilityCirclePathBasedOnBoundsWidth and
//   didMoveToWindow; on VLScrollView: _accessibilityContentInset (its
//   contentInset); on VLViewController: viewDidDisappear:; on
//   VLControl: sendActionsForControlEvents: (recorded in
//   sentControlEvents, oldest first, as a QNMutableArray of numbers).
// Main thread.
namespace vl {

using ax::Value;

// Bluetooth devices known to the host's device monitor and the screen
// reader's braille link (set by the host, or a test).
class AssistiveDevices {
 public:
  explicit AssistiveDevices(ax::Runtime&) {}
  static AssistiveDevices& shared();
  bool fullKeyboardAccessEnabled = false;
  std::vector<Value> bluetoothKeyboards;
  bool brailleDisplayConnected = false;
};
bool _VLAccessibilityFullKeyboardAccessEnabled();

// Speaks a text that later speech does not cut off (recorded with the
// other speech in AccessibilityEvents).
void VLAccessibilitySpeakAndDoNotBeInterrupted(const Value& text);

// A path in screen coordinates: the path's bounds moved from the view's
// bounds coordinates onto the screen; nil for nil.
Value VLAccessibilityConvertPathToScreenCoordinates(const Value& path, const Value& view);

// A shown duration ("4:05", "1:02:03", "12") read as words ("4 minutes,
// 5 seconds"); text that is no duration is answered as it is; nil for nil.
Value AXLocalizeDurationTime(const Value& shownTime);

// Control-panel support. The module of an element is the first view
// controller, on the element's ancestors starting with itself, that answers
// the module-button hook _accessibilityQuickdeckShouldExpandContentModule.
//
// Whether the element offers an action that opens (expands) its module: its
// module answers the hook YES. The flag is accepted for callers that pass
// it and has no effect.
bool VLAccessibilityQuickdeckElementShouldIncludeOpenModuleAction(const Value& element, bool flag);
// The hint of an element whose module expands.
Value VLAccessibilityQuickdeckModuleExpandPlatterHint();
// Appends to the mutable array an "Open controls" custom action when the
// element's module can expand and a "Close controls" one when the module's
// container (the first view controller among the ancestors that answers
// expandModule) is expanded; the actions send expandModule and
// dismissExpandedModuleAnimated: YES to that container. The flag has no
// effect.
void VLAccessibilityQuickdeckAttachOpenCloseCustomActionsIfNeeded(const Value& element, const Value& actions,
                                                                  bool flag);
// The names of those actions.
inline constexpr const char* kVLQuickdeckOpenActionName = "Open controls";
inline constexpr const char* kVLQuickdeckCloseActionName = "Close controls";

void registerQuickdeckClasses(ax::Runtime& runtime);

}  // namespace vl
