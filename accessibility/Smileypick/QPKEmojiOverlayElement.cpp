// One emoji token of the overlay: a button with its row range (location =
// the token's index, length = the number of tokens).
#include "accessibility/common/Registration.h"

#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerEmojiOverlayElement) {
  ClassBuilder("QPKEmojiOverlayElement", "VLAccessibilityElement")
      .property("rowRange", types::kRange)
      .method("accessibilityTraits", "uint64()", [](Call&) -> Value { return vl::VLAccessibilityTraitButton; })
      .method("accessibilityRowRange", "struct QNRange()", [](Call& c) -> Value { return c.self().send("rowRange"); });
}

}  // namespace
