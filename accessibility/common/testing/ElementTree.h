#pragma once

#include "platform/axruntime/Object.h"

#include <string>

// The accessibility tree under an object as text, one line per node that an
// assistive technology sees, indented by depth:
//   QPKOverlayView container=semanticGroup modal
//     QPKEmojiOverlayElement "😀" traits=button frame={114, 56, 36, 43}
// An element is a leaf and shows its label, value, hint, traits and frame; an
// object that answers accessibilityElements shows as a container with those
// elements as children; any other view passes on to its visible subviews.
namespace ax::testkit {

std::string dumpElementTree(const Value& root);

}  // namespace ax::testkit
