// The text attributes screen: font rows are buttons, the current family's
// row selected, and the alignment control's segments read their alignment.
// Main thread.
#include "accessibility/Inklayer/AlignmentTags.h"
#include "accessibility/Inklayer/Inklayer.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;
using inklayer::isHostKind;

AX_PLUGIN_CLASSES(registerTextAttributesViewController) {
  SafeCategoryBuilder("RYTextAttributesViewControllerAccessibility", "RYTextAttributesViewController")
      .validations([](ValidationManager& m) {
        m.validateClass("RYSegmentedCtrl");
        m.validateClassHasInstanceMethod("RYTextAttributesViewController", "tableView: cellForRowAtIndexPath:",
                                         {"object", "object", "object", nullptr});
        m.validateClassHasInstanceMethod("RYTextAttributesViewController", "createRowAlignmentCell", {"object", nullptr});
        m.validateClassHasInstanceMethod("RYSegmentedCtrl", "segmentAtIndex:", {"object", "uint64", nullptr});
        m.validateClassHasInstanceMethod("RYSegmentedCtrl", "tagForSegment:", {"int64", "uint64", nullptr});
        m.validateClassHasInstanceMethod("RYTextAttributesViewController", "presetFontController", {"object", nullptr});
        m.validateClassHasInstanceMethod("RYTextAttributesViewController", "currentFontFamilyName", {"object", nullptr});
        m.validateClassHasInstanceMethod("RYFontListController", "fonts", {"object", nullptr});
      })
      .method("tableView:cellForRowAtIndexPath:", "object(object, object)", [](Call& c) -> Value {
        Value cell = c.super();
        const std::vector<Value> fonts = arrayItems(
            __VLAccessibilityCastAsClass("QNArray", c.self().safeValueForKeyPath("presetFontController.fonts")));
        const int64_t row = c.arg(1).safeIntegerForKey("row");
        if (row < 0 || static_cast<uint64_t>(row) >= fonts.size()) return cell;
        const Value font = __VLAccessibilityCastAsClass("VLFont", fonts[static_cast<size_t>(row)]);
        const Value current = c.self().safeValueForKey("currentFontFamilyName");
        const bool selected = !font.isNil() && !current.isNil() &&
                              plainText(font.safeValueForKey("familyName")).find(plainText(current)) != std::string::npos;
        cell.send("setAccessibilityTraits:",
                  vl::VLAccessibilityTraitButton | (selected ? vl::VLAccessibilityTraitSelected : 0));
        return cell;
      })
      .method("createRowAlignmentCell", "object()", [](Call& c) -> Value {
        Value cell = c.super();
        c.self().send("_axAddAlignmentLabels:", __VLAccessibilityCastAsClass("VLTableViewCell", cell));
        return cell;
      })
      .method("_accessibilityLoadAccessibilityInformation", "void()", [](Call& c) -> Value {
        c.super();
        c.self().send("_axAddAlignmentLabels:",
                      __VLAccessibilityCastAsClass("VLTableViewCell", c.self().safeValueForKey("alignmentTableCell")));
        return {};
      })
      .method("_axAddAlignmentLabels:", "void(object)", [](Call& c) -> Value {
        if (AXSafeClassFromString("RYSegmentedCtrl").isNil()) return {};
        const Value content = c.arg(0).safeValueForKey("contentView");
        const Value control = content.send("_accessibilityFindSubviewDescendant:", makeBlock([](const Args& a) -> Value {
                                              return a.empty() ? false : a[0].isKindOfClass("RYSegmentedCtrl");
                                            }));
        if (!isHostKind(control, "RYSegmentedCtrl")) return {};
        const int64_t count = control.safeIntegerForKey("segmentCount");
        for (int64_t i = 0; i < count; ++i) {
          Value segment;
          int64_t tag = -1;
          AXPerformSafeBlock([&] {
            segment = control.send("segmentAtIndex:", static_cast<uint64_t>(i));
            tag = control.send("tagForSegment:", static_cast<uint64_t>(i)).integerValue();
          });
          if (const char* key = inklayer::alignmentKey(tag)) segment.send("setAccessibilityLabel:", inklayer::localized(key));
        }
        return {};
      });
}

}  // namespace
