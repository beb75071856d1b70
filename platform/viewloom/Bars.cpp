#include "platform/viewloom/Bars.h"

#include "platform/viewloom/Internal.h"
#include "platform/viewloom/Viewloom.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Set.h"
#include "platform/axruntime/Storage.h"

#include <cstdint>

namespace vl {

namespace {

using ax::Call;
using ax::ClassBuilder;

constexpr const char* kGroupsChildrenKey = "VLShouldGroupAccessibilityChildren";

// One target-action pair of a control; the target is held weakly.
class TargetAction : public ax::Object {
 public:
  explicit TargetAction(ax::Class* cls) : Object(cls) {}
  ax::WeakRef target;
  std::string action;
  uint64_t events = 0;
};

std::shared_ptr<TargetAction> makeTargetAction(const Value& target, std::string action, uint64_t events) {
  auto pair = ax::alloc("VLControlTargetAction").as<TargetAction>();
  if (!pair) return nullptr;
  pair->target = target.object();
  pair->action = std::move(action);
  pair->events = events;
  return pair;
}

void registerBarClasses(ax::Runtime& runtime) {
  // The toolkit first: this may run before its own registration.
  registerClasses(runtime);
  if (runtime.findClass("VLToolbar")) return;
  ax::Runtime* previous = ax::Runtime::install(&runtime);

  ClassBuilder("VLControlTargetAction").factory([](ax::Class* cls) -> ax::Ref { return std::make_shared<TargetAction>(cls); });
  ClassBuilder("VLControl")
      .variable("_targetActions", "QNMutableArray")
      .method("addTarget:action:forControlEvents:", "void(object, selector, uint64)", [](Call& c) -> Value {
        const ax::Ref& self = c.selfObject();
        Value list = self->variable("_targetActions");
        if (list.isNil()) {
          list = ax::makeMutableArray();
          self->setVariable("_targetActions", list);
        }
        if (auto pair = makeTargetAction(c.arg(0), c.arg(1).selectorName(), c.arg(2).unsignedValue()))
          list.send("addObject:", Value(pair));
        return {};
      })
      .method("removeTarget:action:forControlEvents:", "void(object, selector, uint64)", [](Call& c) -> Value {
        auto list = c.selfObject()->variable("_targetActions").as<ax::Array>();
        if (!list) return {};
        const std::string action = c.arg(1).selectorName();
        std::erase_if(list->items, [&](const Value& v) {
          auto pair = v.as<TargetAction>();
          if (!pair) return true;
          const bool target = c.arg(0).isNil() || pair->target.lock() == c.arg(0).object();
          return target && (action.empty() || pair->action == action);
        });
        return {};
      })
      .method("allTargets", "object()", [](Call& c) -> Value {
        std::vector<Value> targets;
        for (const Value& v : ax::arrayItems(c.selfObject()->variable("_targetActions")))
          if (auto pair = v.as<TargetAction>())
            if (ax::Ref target = pair->target.lock()) targets.emplace_back(target);
        return ax::makeSet(targets);
      });

  ClassBuilder("VLButton")
      .variable("_stateImages", "QNMutableDictionary")
      .method("setImage:forState:", "void(object, uint64)", [](Call& c) -> Value {
        const ax::Ref& self = c.selfObject();
        Value images = self->variable("_stateImages");
        if (images.isNil()) {
          images = ax::makeDictionary();
          self->setVariable("_stateImages", images);
        }
        const std::string state = std::to_string(c.arg(1).unsignedValue());
        if (auto dict = images.as<ax::Dictionary>()) {
          if (c.arg(0).isNil()) dict->items.erase(state);
          else dict->items[state] = c.arg(0);
        }
        if (c.arg(1).unsignedValue() == kControlStateDefault) c.self().send("imageView").send("setImage:", c.arg(0));
        return {};
      })
      .method("imageForState:", "object(uint64)", [](Call& c) -> Value {
        auto dict = c.selfObject()->variable("_stateImages").as<ax::Dictionary>();
        return dict ? dict->valueFor(std::to_string(c.arg(0).unsignedValue())) : Value();
      });

  ClassBuilder("VLBarButtonItem")
      .property("title", "object")
      .property("image", "object")
      .property("tag", "int64")
      .property("customView", "VLView")
      .weakProperty("target")
      .property("action", "selector")
      .method("initWithCustomView:", "object(object)", [](Call& c) -> Value {
        c.self().send("setCustomView:", c.arg(0));
        return c.self();
      })
      .method("initWithTitle:style:target:action:", "object(object, int64, object, selector)", [](Call& c) -> Value {
        c.self().send("setTitle:", c.arg(0));
        c.self().send("setTarget:", c.arg(2));
        c.self().send("setAction:", c.arg(3));
        return c.self();
      });

  ClassBuilder("VLToolbar", "VLView")
      .property("items", "QNArray")
      .method("setItems:animated:", "void(object, bool)", [](Call& c) -> Value { return c.self().send("setItems:", c.arg(0)); });

  ClassBuilder("VLToolbarButton", "VLControl")
      .property("title", "object")
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        return explicitOr(c, ax::Attribute::Label, [&] { return c.self().send("title"); });
      })
      .method("accessibilityTraits", "uint64()", [](Call& c) -> Value {
        return explicitOr(c, ax::Attribute::Traits, [] { return Value(VLAccessibilityTraitButton); });
      });

  // Whether assistive technologies take the view's children as one group.
  ClassBuilder("VLView")
      .method("shouldGroupAccessibilityChildren", "bool()",
              [](Call& c) -> Value { return ax::_accessibilityBoolValueForKey(c.self(), kGroupsChildrenKey); })
      .method("setShouldGroupAccessibilityChildren:", "void(bool)", [](Call& c) -> Value {
        ax::_accessibilitySetBoolValue(c.self(), c.arg(0).boolValue(), kGroupsChildrenKey);
        return {};
      });

  ClassBuilder("VLColor")
      .classMethod("whiteColor", "object()",
                   [](Call& c) -> Value { return c.self().send("colorWithRed:green:blue:alpha:", 1.0, 1.0, 1.0, 1.0); })
      .classMethod("blackColor", "object()",
                   [](Call& c) -> Value { return c.self().send("colorWithRed:green:blue:alpha:", 0.0, 0.0, 0.0, 1.0); });
  ClassBuilder("VLFont").property("familyName", "object");

  ax::Runtime::install(previous);
}

[[maybe_unused]] const bool kRegistered = (ax::Runtime::addClassProvider(&registerBarClasses), true);

}  // namespace

}  // namespace vl
