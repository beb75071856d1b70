// The emoji overlay as a modal group of token buttons at fixed positions,
// dismissed by the escape gesture.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

ZRRect overlayRect(const Value& overlay) {
  const Value boxed = overlay.safeValueForKey("_overlayRect");
  return boxed.respondsToSelector("rectValue") ? boxed.send("rectValue").rectValue() : ZRRect{};
}

// Token i of the row: 36 wide, 4 apart, 14 in from the overlay's left edge.
ZRRect tokenFrame(const ZRRect& r, uint64_t i) {
  const double x = r.origin.x + 36.0 * static_cast<double>(i) + 10.0 + 4.0 * static_cast<double>(i + 1);
  return makeRect(x, r.origin.y + 6.0, 36.0, 43.0);
}

void buildElements(const Value& overlay, const Value& tokenList) {
  const ZRRect r = overlayRect(overlay);
  const Value list = __VLAccessibilitySafeClass("QPKEmojiTokenList", tokenList);
  const std::vector<Value> tokens =
      arrayItems(__VLAccessibilityCastAsClass("QNArray", list.safeValueForKey("emojiTokenArray")));
  std::vector<Value> elements;
  for (uint64_t i = 0; i < tokens.size(); ++i) {
    Value element = make("QPKEmojiOverlayElement", "initWithAccessibilityContainer:", {overlay});
    element.send("setRowRange:", QNRange{i, tokens.size()});
    element.send("setAccessibilityFrame:", tokenFrame(r, i));
    element.send("setAccessibilityLabel:", tokens[i].safeValueForKey("string"));
    elements.push_back(element);
  }
  overlay.send("setAccessibilityElements:", makeArray(elements));
}

AX_PLUGIN_CLASSES(registerOverlayView) {
  SafeCategoryBuilder("QPKOverlayViewAccessibility", "QPKOverlayView")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("QPKOverlayView", "initWithView: anchorRect: emojiTokenList: selectionHandler:",
                                         {"object", "object", "struct ZRRect", "object", "block", nullptr});
        m.validateClassHasInstanceMethod("QPKEmojiTokenList", "emojiTokenArray", {"object", nullptr});
        m.validateClass("QPFEmojiToken");
        m.validateClassHasInstanceMethod("QPFEmojiToken", "string", {"object", nullptr});
      })
      .method("initWithView:anchorRect:emojiTokenList:selectionHandler:", "object(object, struct ZRRect, object, block)", [](Call& c) -> Value {
        Value overlay = c.super();
        if (overlay.isNil()) return overlay;
        buildElements(overlay, c.arg(2));
        vl::VLAccessibilityPostNotification(vl::VLAccessibilityScreenChangedNotification,
                                            overlay.send("accessibilityElements").send("firstObject"));
        return overlay;
      })
      .method("setView:anchorRect:", "void(object, struct ZRRect)", [](Call& c) -> Value {
        c.super();
        const ZRRect r = overlayRect(c.self());
        for (const Value& element : arrayItems(c.self().send("accessibilityElements")))
          element.send("setAccessibilityFrame:", tokenFrame(r, element.send("rowRange").rangeValue().location));
        vl::VLAccessibilityPostNotification(vl::VLAccessibilityLayoutChangedNotification, Value());
        return {};
      })
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return false; })
      .method("accessibilityContainerType", "int64()",
              [](Call&) -> Value { return vl::VLAccessibilityContainerTypeSemanticGroup; })
      .method("accessibilityViewIsModal", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityPerformEscape", "bool()", [](Call& c) -> Value {
        AXPerformSafeBlock([&] { c.self().send("dismiss"); });
        return true;
      });
}

}  // namespace
