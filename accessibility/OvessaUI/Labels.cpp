// The assistant framework's content buttons, snippet headers, help and
// audio-route buttons, review rows, sash and snippet cells. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Storage.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/Viewloom.h"

#include <vector>

// Defined in Glue.cpp; the declaration must match it by hand, as the linker does not check the
// types.
extern "C" ax::Value accessibilityLocalizedString(const ax::Value& key);

namespace {

using namespace ax;

// The label the app set on the object itself, or nil.
Value explicitLabel(const Call& c) {
  // Reads the stored attributes directly. Sending accessibilityLabel to the object instead would
  // call the content button's override, which is the caller, and recurse without end.
  const Ref& self = c.selfObject();
  // An object without storage has had no label set on it, which counts the same as a missing
  // entry.
  if (!self || !self->hasStorage()) return {};
  const auto& attributes = self->storage().attributes;
  const auto it = attributes.find(Attribute::Label);
  return it == attributes.end() ? Value() : it->second;
}

// Passes nil through, so callers can hand in a view that the host may not have.
Value labelOf(const Value& view) { return view.isNil() ? Value() : view.send("accessibilityLabel"); }

// A property of the assistant object, read inside a safe block.
Value objectProperty(const Value& object, const char* name) {
  // Starts as nil and is assigned only inside the block, so a nil object gives nil without any
  // message being sent.
  Value result;
  if (!object.isNil()) AXPerformSafeBlock([&] { result = object.send("propertyForKey:", name); });
  return result;
}

AX_PLUGIN_CLASSES(registerLabels) {
  SafeCategoryBuilder("OvessaUIContentButtonAccessibility", "OvessaUIContentButton")
      .method("isAccessibilityElement", "bool()", [](Call& c) -> Value {
        // A choice made by the app wins in both directions: a stored false keeps a button with a
        // title out. Only nil leads on to the title check.
        const Value userDefined = c.self().send("isAccessibilityUserDefinedElement");
        if (!userDefined.isNil()) return userDefined.boolValue();
        // Without such a choice the title decides: a button titled "Open" is an element, one with
        // an empty title is not.
        return !plainText(c.self().safeValueForKey("titleLabel").safeValueForKey("text")).empty();
      })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        // The app's own label comes before the title, so a button showing "Go" but labelled "Open
        // map" reads "Open map".
        const Value label = explicitLabel(c);
        if (!label.isNil()) return label;
        return labelOf(c.self().safeValueForKey("titleLabel"));
      });

  SafeCategoryBuilder("OvessaUIReusableHeaderViewAccessibility", "OvessaUIReusableHeaderView")
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value { return c.self().safeValueForKey("titleText"); })
      .method("accessibilityTraits", "uint64()", [](Call& c) -> Value {
        // Traits are a bit mask. The header bit is set in both cases, and the button bit is added
        // only when the snippet controller has a punch-out.
        const Value punchOut = c.self().safeValueForKey("snippetViewController").safeValueForKey("headerPunchOut");
        return vl::VLAccessibilityTraitHeader | (punchOut.isNil() ? 0 : vl::VLAccessibilityTraitButton);
      });

  SafeCategoryBuilder("OvessaUIHelpButtonAccessibility", "OvessaUIHelpButton")
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityTraits", "uint64()", [](Call&) -> Value { return vl::VLAccessibilityTraitButton; })
      .method("accessibilityLabel", "object()",
              [](Call&) -> Value { return accessibilityLocalizedString(Value("assistant.help.label")); });

  SafeCategoryBuilder("OvessaUIReviewItemCellAccessibility", "OvessaUIReviewItemCell")
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        std::string text;
        // The array sets the reading order: rating, author, comment. With the rating "4 stars", no
        // author and the comment "Great", the author is skipped and the result is "4 stars,
        // Great".
        for (const char* key : {"_ratingView", "_authorLabel", "_commentLabel"}) {
          const std::string part = plainText(labelOf(c.self().safeValueForKey(key)));
          if (part.empty()) continue;
          // The separator depends on the text so far and not on the position, so a missing rating
          // leaves no leading comma. If all three parts are empty, the answer is an empty string
          // and not nil.
          if (!text.empty()) text += ", ";
          text += part;
        }
        return text;
      });

  SafeCategoryBuilder("OvessaUIReusableSubtitledHeaderViewAccessibility", "OvessaUIReusableSubtitledHeaderView")
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        // The label the view would have without this category comes first and the subtitle is
        // joined after it, so a change to the former shows here too.
        return __VLAXStringForVariables({c.super(), c.self().safeValueForKey("subtitleText")});
      });

  // Only the element flag and the label are replaced here; unlike the help button above, this
  // button keeps the traits of its host.
  SafeCategoryBuilder("OvessaUIAudioRoutePickerButtonAccessibility", "OvessaUIAudioRoutePickerButton")
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "object()",
              [](Call&) -> Value { return accessibilityLocalizedString(Value("assistant.audio.route.label")); });

  SafeCategoryBuilder("OvessaUISashViewAccessibility", "OvessaUISashView")
      .validations([](ValidationManager& m) {
        // The category reads these members by key, two of them from the item and not from the
        // view, so both classes are checked.
        m.validateClassHasInstanceMethod("OvessaUISashView", "sashItem", {"object", nullptr});
        m.validateClassHasInstanceMethod("OvessaUISashItem", "title", {"object", nullptr});
        m.validateClassHasInstanceMethod("OvessaUISashItem", "isHidden", {"bool", nullptr});
      })
      .method("accessibilityLabel", "object()",
              [](Call& c) -> Value { return c.self().safeValueForKey("sashItem").safeStringForKey("title"); })
      .method("accessibilityTraits", "uint64()", [](Call&) -> Value { return vl::VLAccessibilityTraitHeader; })
      .method("isAccessibilityElement", "bool()", [](Call& c) -> Value {
        // Visibility is taken from the item: a sash whose item has isHidden set is left out,
        // whatever the view's own state.
        return !c.self().safeValueForKey("sashItem").safeBoolForKey("isHidden");
      });

  SafeCategoryBuilder("OvessaUISnippetControllerCellAccessibility", "OvessaUISnippetControllerCell")
      .method("_accessibilityShouldBeScannedIfAncestorCanScroll", "bool()", [](Call&) -> Value { return true; });

  SafeCategoryBuilder("OvessaUIZellObjectControllerCellAccessibility", "OvessaUIZellObjectControllerCell")
      .method("accessibilityIdentifier", "object()", [](Call& c) -> Value {
        // The object is reached in two steps, from the cell to its controller and from there to
        // the object.
        const Value object = c.self().safeValueForKey("zellViewController").safeValueForKey("zellObject");
        const Value identifier = objectProperty(object, "dialogIdentifier");
        // "$group" is read only when there is no dialogIdentifier. The test is for nil, so an
        // identifier that is present but empty is still used.
        return identifier.isNil() ? objectProperty(object, "$group") : identifier;
      })
      .method("accessibilityRespondsToUserInteraction", "bool()", [](Call&) -> Value { return true; });
}

}  // namespace
