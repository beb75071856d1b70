// A row of the file information panel: one element read by its name, with
// its value as value and the path separators of a location spoken as a
// word. Main thread.
#include "accessibility/Remotefiles/Remotefiles.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"

namespace {

using namespace ax;

constexpr const char* kCell = "FileInfoCell";
// The small right-pointing triangle (U+25B8) between the parts of a path.
constexpr std::string_view kPathSeparator = "\xE2\x96\xB8";

AX_PLUGIN_CLASSES(registerFileInfoCell) {
  SafeCategoryBuilder("FileInfoCellAccessibility", kCell)
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod(kCell, "nameLabel", {"object", nullptr});
        m.validateClassHasInstanceMethod(kCell, "valueLabel", {"object", nullptr});
        m.validateClassHasInstanceMethod(kCell, "initWithNameAndValue: value: maxLines:", {"object", "object", "object", "int64", nullptr});
      })
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "object()",
              [](Call& c) -> Value { return c.self().safeValueForKey("nameLabel").send("accessibilityLabel"); })
      .method("accessibilityValue", "object()", [](Call& c) -> Value {
        const Value text =
            __VLAccessibilityCastAsClass("VLLabel", c.self().safeValueForKey("valueLabel")).safeStringForKey("text");
        if (!text.string()) return {};
        const std::string spoken =
            localizedStringWithFormat(", %@ ,", {remotefiles::localized("fileinfo.location.arrow")});
        std::string value = *text.string();
        for (size_t at = value.find(kPathSeparator); at != std::string::npos;
             at = value.find(kPathSeparator, at + spoken.size()))
          value.replace(at, kPathSeparator.size(), spoken);
        return value;
      })
      .method("_accessibilityLoadAccessibilityInformation", "void()", [](Call& c) -> Value {
        c.super();
        c.self().safeValueForKey("nameLabel").send("setIsAccessibilityElement:", false);
        c.self().safeValueForKey("valueLabel").send("setIsAccessibilityElement:", false);
        return {};
      })
      .method("initWithNameAndValue:value:maxLines:", "object(object, object, int64)", [](Call& c) -> Value {
        const Value cell = c.super();
        cell.send("_accessibilityLoadAccessibilityInformation");
        return cell;
      });
}

}  // namespace
