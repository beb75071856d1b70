// A saved signature in the signature list: its own label if it has one,
// else when it was created. Main thread.
#include "accessibility/Inklayer/Inklayer.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

constexpr int64_t kLongStyle = 3;  // the date formatter's long date and time style
constexpr const char* kHostClass = "RYSignatureTableViewCell";

// The label the cell answers without this category: the answer beneath the
// category's override of accessibilityLabel on the host class.
Value ownLabel(const Value& cell) {
  const Class* host = AXSafeClassFromString(kHostClass).classObject();
  if (!host) return {};
  const auto it = host->ownInstanceMethods().find("accessibilityLabel");
  if (it == host->ownInstanceMethods().end() || it->second.layers.empty()) return cell.send("accessibilityLabel");
  const Args none;
  const Call top(cell, "accessibilityLabel", none, host, &it->second, it->second.layers.size() - 1, false);
  Value label;
  AXPerformSafeBlock([&] { label = top.super(); });
  return label;
}

AX_PLUGIN_CLASSES(registerSignatureCell) {
  SafeCategoryBuilder("RYSignatureTableViewCellAccessibility", kHostClass)
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("RYSignatureTableViewCell", "signature", {"object", nullptr});
        m.validateClassHasInstanceMethod("RYSignature", "creationDate", {"object", nullptr});
      })
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "object()", [](Call&) -> Value { return inklayer::localized("signature.label"); })
      .method("accessibilityValue", "object()", [](Call& c) -> Value {
        if (Value label = ownLabel(c.self()); !label.isNil()) return label;
        const Value date =
            __VLAccessibilityCastAsClass("QNDate", c.self().safeValueForKey("signature").safeValueForKey("creationDate"));
        if (date.isNil()) return {};
        Value text;
        AXPerformSafeBlock([&] {
          text = AXSafeClassFromString("QNDateFormatter")
                     .send("localizedStringFromDate:dateStyle:timeStyle:", date, kLongStyle, kLongStyle);
        });
        if (text.isNil()) return {};
        return inklayer::localizedFormat("signature.date.created", {text});
      });
}

}  // namespace
