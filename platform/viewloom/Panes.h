#pragma once

#include "platform/axruntime/Object.h"
#include "platform/axruntime/Runtime.h"

// The toolkit pieces that the settings-pane, widget and home-screen
// plug-ins rely on beyond Viewloom.h and the other
// toolkit headers.
//
// Registered with the toolkit in every runtime:
// - QNObject gains accessibilityCompareGeometry: (the order of two objects
//   on screen by their accessibility frames: top edge first, then left
//   edge; -1, 0 or 1);
// - VLView gains _enumerateDescendentViews: (the block gets each
//   descendant, depth first in subview order, the view itself excluded)
//   and convertPoint:toView:;
// - VLAccessibilityElement gains bounds and setBounds: (its rectangle in
//   its container's coordinates; unless a frame is set on the element, its
//   accessibility frame is that rectangle on screen when the container is a
//   view, else the rectangle itself);
// - VLAccessibilityAggregateElement gains initWithAccessibilityContainer:
//   representedElements: and representedElements (the elements it stands
//   for, kept strongly); unless a frame is set on it, its accessibility
//   frame is the union of theirs;
// - VLLabel gains attributedText and setAttributedText: (an attributed
//   string; setting it sets the text to its characters; without one the
//   label answers its text as an attributed string without attributes, nil
//   without text);
// - VLTableView gains tableFooterView and _accessibilitySupplementaryFooter
//   Views (the footer view, like the header's);
// - VLTableViewCell gains _imageView: (its image view; the flag, which asks
//   for one to be made, is not needed since every cell has one).
// Main thread.
namespace vl {

using ax::Value;

// The text framework's attribute of the language a text is written in (a
// language code).
inline constexpr const char* kZHLanguageAttributeName = "ZHLanguageAttributeName";

// Whether user-interface automation (the testing agent) is enabled; set by
// the host or a test.
class AutomationState {
 public:
  explicit AutomationState(ax::Runtime&) {}
  static AutomationState& shared();
  bool enabled = false;
};
bool _AXSAutomationEnabled();

void registerPaneClasses(ax::Runtime& runtime);

}  // namespace vl
