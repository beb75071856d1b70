// Toolkit pieces of the settings-pane, widget and home-screen plug-ins.
#include "platform/viewloom/Panes.h"

#include "platform/viewloom/Internal.h"
#include "platform/viewloom/Viewloom.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Storage.h"
#include "platform/axruntime/Strings.h"

#include <functional>

namespace vl {

using ax::Attribute;
using ax::Call;
using ax::ClassBuilder;
using ax::ZRPoint;
using ax::ZRRect;

namespace {

const char kElementBoundsKey[] = "VLAccessibilityElementBounds";

}  // namespace

AutomationState& AutomationState::shared() { return ax::Runtime::current().service<AutomationState>(); }
bool _AXSAutomationEnabled() { return AutomationState::shared().enabled; }

void registerPaneClasses(ax::Runtime& runtime) {
  // The toolkit first: this may run before its own registration.
  registerClasses(runtime);
  if (runtime.findClass("VLView")->findInstanceMethod("_enumerateDescendentViews:")) return;
  ax::Runtime* previous = ax::Runtime::install(&runtime);

  ClassBuilder(runtime.rootClass())
      .method("accessibilityCompareGeometry:", "int64(object)", [](Call& c) -> Value {
        const ZRRect a = c.self().send("accessibilityFrame").rectValue();
        const ZRRect b = c.arg(0).send("accessibilityFrame").rectValue();
        if (a.minY() != b.minY()) return int64_t{a.minY() < b.minY() ? -1 : 1};
        if (a.minX() != b.minX()) return int64_t{a.minX() < b.minX() ? -1 : 1};
        return int64_t{0};
      });

  ClassBuilder("VLView")
      .method("_enumerateDescendentViews:", "void(block)", [](Call& c) -> Value {
        std::function<void(const Value&)> walk = [&](const Value& view) {
          for (const Value& sub : ax::arrayItems(view.send("subviews"))) {
            ax::invokeBlock(c.arg(0), {sub});
            walk(sub);
          }
        };
        walk(c.self());
        return {};
      })
      .method("convertPoint:toView:", "struct ZRPoint(struct ZRPoint, object)", [](Call& c) -> Value {
        const ZRPoint p = c.arg(0).pointValue();
        return convertRectFromScreen(c.arg(1), convertRectToScreen(c.self(), ax::makeRect(p.x, p.y, 0, 0))).origin;
      });

  ClassBuilder("VLAccessibilityElement")
      .method("bounds", "struct ZRRect()", [](Call& c) -> Value {
        return ax::_accessibilityValueForKey(c.self(), kElementBoundsKey).rectValue();
      })
      .method("setBounds:", "void(struct ZRRect)", [](Call& c) -> Value {
        ax::_accessibilitySetRetainedValue(c.self(), Value(c.arg(0).rectValue()), kElementBoundsKey);
        return {};
      })
      .method("accessibilityFrame", "struct ZRRect()", [](Call& c) -> Value {
        return explicitOr(c, Attribute::Frame, [&] {
          const Value bounds = ax::_accessibilityValueForKey(c.self(), kElementBoundsKey);
          if (bounds.isNil()) return Value(ZRRect{});
          const Value container = c.self().send("accessibilityContainer");
          if (container.isKindOfClass("VLView")) return Value(convertRectToScreen(container, bounds.rectValue()));
          return Value(bounds.rectValue());
        });
      });

  ClassBuilder("VLAccessibilityAggregateElement")
      .property("representedElements", "object")
      .method("initWithAccessibilityContainer:representedElements:", "object(object, object)", [](Call& c) -> Value {
        const Value self = c.self().send("initWithAccessibilityContainer:", c.arg(0));
        self.send("setRepresentedElements:", ax::makeArray(ax::arrayItems(c.arg(1))));
        return self;
      })
      .method("accessibilityFrame", "struct ZRRect()", [](Call& c) -> Value {
        return explicitOr(c, Attribute::Frame, [&] {
          return Value(ax::VLAXFrameForElements(c.self().send("representedElements")));
        });
      });

  ClassBuilder("VLLabel")
      .variable("_attributedText", "AXAttributedString")
      .method("attributedText", "object()", [](Call& c) -> Value {
        if (Value stored = c.selfObject()->variable("_attributedText"); !stored.isNil()) return stored;
        const Value text = c.self().send("text");
        return text.isNil() ? Value() : Value(ax::AXAttributedString::make(ax::plainText(text)));
      })
      .method("setAttributedText:", "void(object)", [](Call& c) -> Value {
        c.selfObject()->setVariable("_attributedText", c.arg(0));
        c.self().send("setText:", c.arg(0).isNil() ? Value() : Value(ax::plainText(c.arg(0))));
        return {};
      });

  ClassBuilder("VLTableView")
      .property("tableFooterView", "VLView")
      .method("_accessibilitySupplementaryFooterViews", "object()", [](Call& c) -> Value {
        const Value footer = c.self().send("tableFooterView");
        return footer.isNil() ? Value() : ax::makeArray({footer});
      });

  ClassBuilder("VLTableViewCell").method("_imageView:", "object(bool)", [](Call& c) -> Value { return c.self().send("imageView"); });

  ax::Runtime::install(previous);
}

namespace {
[[maybe_unused]] const bool kRegistered = (ax::Runtime::addClassProvider(&registerPaneClasses), true);
}  // namespace

}  // namespace vl
