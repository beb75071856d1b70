#pragma once

#include "platform/axruntime/Object.h"
#include "platform/axruntime/Runtime.h"

#include <cstdint>
#include <map>
#include <string_view>
#include <string>
#include <vector>

// The UI toolkit stand-in ("Viewloom"): the base classes that the host views
// derive from and that the plug-ins name, with a toolkit's default
// accessibility behaviour, geometry, and a recorder of what assistive
// technologies would hear.
//
// Classes (registered in every runtime):
// - QNObject gains the accessibility attributes: isAccessibilityElement,
//   accessibilityLabel, -Value, -Hint, -Identifier, -Traits, -Frame,
//   -ActivationPoint, -Path, -Elements, -Container, -ContainerType,
//   -CustomActions, -CustomRotors, -ViewIsModal, -ElementsHidden,
//   -Language; their setters (setAccessibilityLabel: ...); the attribute
//   blocks (_setAccessibilityLabelBlock: ...); the actions
//   accessibilityActivate, -Increment, -Decrement, -PerformEscape,
//   -Scroll:; and _accessibilityLoadAccessibilityInformation. Every
//   default answer is the attribute's block when one is set, else the value
//   set on the object, else the class's natural answer (nil, NO, 0 for a
//   plain object). So an attribute set on an object is what super answers.
// - VLView (frame, bounds, superview held weakly, subviews, hidden, alpha,
//   tag; conversions to and from screen coordinates; the accessibility frame
//   is the bounds on screen), VLLabel (text; an element whose label is its
//   text, static-text trait), VLImage, VLImageView, VLControl (enabled,
//   selected, highlighted; not-enabled and selected traits), VLButton
//   (titleLabel, imageView; button trait, label from its title),
//   VLScrollView (the visible content inset that the host sets),
//   VLTableView and VLCollectionView (visibleCells; the table's header
//   views and the collection's inset and other items for assistive
//   technologies), _accessibilityScrollToVisible through the views'
//   scroll parents (_accessibilityParentForFindingScrollParent),
//   VLTableViewCell and VLCollectionViewCell, VLViewController and
//   VLTableViewController (a view made on first use, then viewDidLoad;
//   top and bottom layout guides with their length), QNIndexPath,
//   VLApplication (sharedApplication: one per runtime, of the class asked
//   first, so a host's subclass can be the application),
//   VLAccessibilityElement (initWithAccessibilityContainer:, container held
//   weakly, an element by default; VLAccessibilityLinkSubelement adds its
//   range in the text), VLAccessibilityCustomAction (perform
//   runs it as an assistive technology would), VLAccessibilityCustomRotor
//   (a name or a system type, and its itemSearchBlock), VLColor and VLFont.
// - QNObject also answers _accessibilityStringForLabelKeyValues: (the
//   labels of the named keys, "title, subtitle", joined) and
//   _accessibilityIsDescendantOfElement:.
// Main thread.
namespace vl {

using ax::Value;

// Traits.
inline constexpr uint64_t VLAccessibilityTraitNone = 0;
inline constexpr uint64_t VLAccessibilityTraitButton = 1ull << 0;
inline constexpr uint64_t VLAccessibilityTraitLink = 1ull << 1;
inline constexpr uint64_t VLAccessibilityTraitImage = 1ull << 2;
inline constexpr uint64_t VLAccessibilityTraitSelected = 1ull << 3;
inline constexpr uint64_t VLAccessibilityTraitPlaysSound = 1ull << 4;
inline constexpr uint64_t VLAccessibilityTraitKeyboardKey = 1ull << 5;
inline constexpr uint64_t VLAccessibilityTraitStaticText = 1ull << 6;
inline constexpr uint64_t VLAccessibilityTraitSummaryElement = 1ull << 7;
inline constexpr uint64_t VLAccessibilityTraitNotEnabled = 1ull << 8;
inline constexpr uint64_t VLAccessibilityTraitUpdatesFrequently = 1ull << 9;
inline constexpr uint64_t VLAccessibilityTraitSearchField = 1ull << 10;
inline constexpr uint64_t VLAccessibilityTraitStartsMediaSession = 1ull << 11;
inline constexpr uint64_t VLAccessibilityTraitAdjustable = 1ull << 12;
inline constexpr uint64_t VLAccessibilityTraitAllowsDirectInteraction = 1ull << 13;
inline constexpr uint64_t VLAccessibilityTraitCausesPageTurn = 1ull << 14;
inline constexpr uint64_t VLAccessibilityTraitTabBar = 1ull << 15;
inline constexpr uint64_t VLAccessibilityTraitHeader = 1ull << 16;
inline constexpr uint64_t VLAccessibilityTraitToggle = 1ull << 17;
inline constexpr uint64_t VLAccessibilityTraitTextEntry = 1ull << 18;
inline constexpr uint64_t VLAccessibilityTraitIsEditing = 1ull << 19;
inline constexpr uint64_t VLAccessibilityTraitSpacer = 1ull << 20;
inline constexpr uint64_t kAXSupportsZoomTrait = 1ull << 21;
// The runtime's traits beyond the published ones.
inline constexpr uint64_t kAXWebContentTrait = 1ull << 22;
inline constexpr uint64_t kAXRadioButtonTrait = 1ull << 23;
inline constexpr uint64_t kAXPopupButtonTrait = 1ull << 24;
inline constexpr uint64_t kAXTextAreaTrait = 1ull << 25;
inline constexpr uint64_t kAXSecureTextFieldTrait = 1ull << 26;
inline constexpr uint64_t VLAccessibilityTraitDraggable = 1ull << 27;

// The names of the traits set in a mask ("button,selected"); "none" for 0.
std::string traitNames(uint64_t traits);

// The element-count answer of an object that has no element list (the
// platform's not-found index).
inline constexpr int64_t kNotFoundIndex = INT64_MAX;

// Container types.
inline constexpr int64_t VLAccessibilityContainerTypeNone = 0;
inline constexpr int64_t VLAccessibilityContainerTypeDataTable = 1;
inline constexpr int64_t VLAccessibilityContainerTypeList = 2;
inline constexpr int64_t VLAccessibilityContainerTypeLandmark = 3;
inline constexpr int64_t VLAccessibilityContainerTypeSemanticGroup = 4;

// Notifications to assistive technologies.
using VLAccessibilityNotifications = uint32_t;
inline constexpr VLAccessibilityNotifications VLAccessibilityScreenChangedNotification = 1000;
inline constexpr VLAccessibilityNotifications VLAccessibilityLayoutChangedNotification = 1001;
inline constexpr VLAccessibilityNotifications VLAccessibilityAnnouncementNotification = 1008;
inline constexpr VLAccessibilityNotifications VLAccessibilityPageScrolledNotification = 1009;
inline constexpr VLAccessibilityNotifications VLAccessibilityElementFocusedNotification = 1050;
// Moves the screen reader to the element given as argument.
inline constexpr VLAccessibilityNotifications VLAccessibilityMoveToElementNotification = 1052;

// Posts a notification with its argument (an element, a text or nil).
void VLAccessibilityPostNotification(VLAccessibilityNotifications notification, const Value& argument);
// Speaks a text.
void VLAccessibilitySpeak(const Value& text);

// What was posted and spoken in the current runtime, in order.
struct PostedNotification {
  VLAccessibilityNotifications notification;
  Value argument;
};
class AccessibilityEvents {
 public:
  explicit AccessibilityEvents(ax::Runtime&) {}
  static AccessibilityEvents& shared();
  std::vector<PostedNotification> notifications;
  std::vector<std::string> speech;
  // Notifications a caller asked the assistive technologies to ignore the
  // next time they arrive (_AXIgnoreNextNotification), in order.
  std::vector<VLAccessibilityNotifications> ignoreNext;
  void clear() {
    notifications.clear();
    speech.clear();
    ignoreNext.clear();
  }
};

// Assistive technologies that are running (set by the host, or a test).
// The device kind, too (AXDeviceIsPad).
class AssistiveState {
 public:
  explicit AssistiveState(ax::Runtime&) {}
  static AssistiveState& shared();
  bool readwellRunning = false;       // the screen reader
  bool readwellTouchEnabled = false;  // the screen reader's touch mode
  bool switchControlRunning = false;  // switch access
  bool devicePad = false;
  // The element each assistive technology has in focus, by identifier.
  std::map<std::string, ax::WeakRef> focused;
};
bool VLAccessibilityIsReadwellRunning();
bool VLAccessibilityIsSwitchControlRunning();
bool AXDeviceIsPad();
// Whether the screen reader's touch mode is on.
bool _AXSReadwellTouchEnabled();
// Asks the assistive technologies to ignore the next notification of this kind.
void _AXIgnoreNextNotification(VLAccessibilityNotifications notification);

// Identifiers of assistive technologies for VLAccessibilityFocusedElement.
inline constexpr const char* VLAccessibilityNotificationReadwellIdentifier = "VLAccessibilityNotificationReadwellIdentifier";
inline constexpr const char* VLAccessibilityNotificationSwitchControlIdentifier =
    "VLAccessibilityNotificationSwitchControlIdentifier";
// The element that the assistive technology has in focus, or nil.
Value VLAccessibilityFocusedElement(std::string_view identifier);
void setFocusedElement(std::string_view identifier, const Value& element);

// The argument of a layout-changed notification that stops current speech.
inline constexpr const char* kAXAnnouncementTypeStopSpeech = "kAXAnnouncementTypeStopSpeech";

// Geometry: a rectangle in the view's bounds coordinates on screen, and
// back. A view without superview is placed on screen at its frame.
ax::ZRRect convertRectToScreen(const Value& view, const ax::ZRRect& rect);
ax::ZRRect convertRectFromScreen(const Value& view, const ax::ZRRect& rect);
ax::ZRRect VLAccessibilityConvertFrameToScreenCoordinates(const ax::ZRRect& rect, const Value& view);

// Colours ("VLColor"): equal when every component differs by less than an
// 8-bit step. A colour's name is one basic word (black, white, gray, brown,
// red, orange, yellow, green, cyan, blue, purple, pink); empty for anything
// that is no colour. The options are accepted and not used.
bool VLAccessibilityColorEqualToColor(const Value& a, const Value& b);
std::string AXColorStringForColor(const Value& color, int options);
// A colour's hue-saturation-brightness form, each 0 to 1, as the toolkit's
// getHue:saturation:brightness:alpha: gives it: the components the colour
// was made with (colorWithHue:saturation:brightness:alpha:), else converted
// from red, green and blue. A null pointer skips that component; false, with
// nothing written, for anything that is no VLColor. A colour's _luminance is
// its relative luminance (0.2126 red + 0.7152 green + 0.0722 blue); its
// _accessibilityColorDescription is AXColorStringForColor's name.
bool VLColorGetHueSaturationBrightnessAlpha(const Value& color, double* hue, double* saturation, double* brightness,
                                            double* alpha);

// The toolkit's own strings ("star.count.float"); an unknown key answers
// itself, a non-string nil.
Value accessibilityViewloomLocalizedString(const Value& key);

// Registers the toolkit's classes in a runtime; every runtime created after
// this library is loaded gets them. Call ensureRegistered() once in a host
// or test to be sure the library is linked and registered.
void registerClasses(ax::Runtime& runtime);
void ensureRegistered();

// Makes a view of the class with the frame (initWithFrame:).
Value makeView(std::string_view className, const ax::ZRRect& frame);
void addSubview(const Value& superview, const Value& view);

}  // namespace vl
