#include "accessibility/Togglery/Hooks.h"

#include "platform/axruntime/Basekit.h"
#include "platform/viewloom/Quickdeck.h"
#include "platform/viewloom/Viewloom.h"

#include <string>
#include <utility>

extern "C" ax::Value accessibilityLocalizedString(const ax::Value& key);

namespace togglery {

ax::Value localized(const char* key) { return accessibilityLocalizedString(ax::Value(key)); }

ax::ZRRect screenBounds(const ax::Value& view) {
  if (view.isNil()) return {};
  return vl::VLAccessibilityConvertFrameToScreenCoordinates(view.send("bounds").rectValue(), view);
}

uint64_t rawButtonTraits(const ax::Value& control) {
  uint64_t traits = vl::VLAccessibilityTraitButton;
  if (!control.safeBoolForKey("isEnabled")) traits |= vl::VLAccessibilityTraitNotEnabled;
  if (control.safeBoolForKey("isSelected")) traits |= vl::VLAccessibilityTraitSelected;
  return traits;
}

ax::Value customActionsWithOpenClose(const ax::Value& element, const ax::Value& inherited) {
  ax::Value actions = ax::AXGuaranteedMutableArray(inherited);
  vl::VLAccessibilityQuickdeckAttachOpenCloseCustomActionsIfNeeded(element, actions, false);
  return actions;
}

bool attributeBlockAnswer(const ax::Value& object, ax::Attribute attribute, ax::Value* out) {
  return ax::hasAccessibilityAttributeBlock(object, attribute) && ax::explicitAccessibilityAttribute(object, attribute, out);
}

ax::Value buttonViewTraits(const ax::Value& view) {
  ax::Value traits;
  if (attributeBlockAnswer(view, ax::Attribute::Traits, &traits)) return traits.unsignedValue();
  return view.send("_accesibilityRawTraits");
}

void setIdentifierFramePathBlocks(const ax::Value& controller, const ax::Value& button) {
  for (const auto& [setter, hook] : {std::pair{"_setAccessibilityIdentifierBlock:", "_accessibilityQuickdeckButtonIdentifier"},
                                     std::pair{"_setAccessibilityFrameBlock:", "_accessibilityQuickdeckButtonFrame"},
                                     std::pair{"_setAccessibilityPathBlock:", "_accessibilityQuickdeckButtonPath"}}) {
    const std::string selector = hook;
    button.send(setter, weakBlock(controller, button,
                                  [selector](const ax::Value& vc, const ax::Value&) { return vc.send(selector); }));
  }
}

ax::Value weakBlock(const ax::Value& controller, const ax::Value& button,
                    std::function<ax::Value(const ax::Value& controller, const ax::Value& button)> answer) {
  return ax::makeBlock([c = ax::WeakRef(controller.object()), b = ax::WeakRef(button.object()),
                        answer = std::move(answer)](const ax::Args&) -> ax::Value {
    ax::Value controller(c.lock());
    ax::Value button(b.lock());
    if (controller.isNil() || button.isNil()) return {};
    return answer(controller, button);
  });
}

}  // namespace togglery
