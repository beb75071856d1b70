// Sliders of the settings app take their label from the table cell they sit
// in: volume, brightness and speaking rate. Main thread.
#include "accessibility/Preferences/Preferences.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"

#include <algorithm>
#include <cctype>

namespace {

using namespace ax;
using preferences::localized;

bool equalsIgnoringCase(const std::string& a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The nearest table cell above the slider, or the cell of the nearest cell
// element.
Value tableCellOf(const Value& slider) {
  if (const Value cellClass = AXSafeClassFromString("VLTableViewCell"); !cellClass.isNil())
    if (Value cell = slider.send("_accessibilityAncestorIsKindOf:", cellClass); !cell.isNil()) return cell;
  const Value elementClass = AXSafeClassFromString("VLTableViewCellAccessibilityElement");
  if (elementClass.isNil()) return {};
  return slider.send("_accessibilityAncestorIsKindOf:", elementClass).safeValueForKey("tableViewCell");
}

AX_PLUGIN_CLASSES(registerSlider) {
  SafeCategoryBuilder("PreferencesSliderAccessibility", "VLSlider")
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        static constexpr std::pair<std::string_view, const char*> kLabels[] = {
            {"sound-volume", "sound.volume.control"},
            {"brightness", "brightness.control"},
            {"speakingRate", "speakingRate"},
        };
        const Value identification = tableCellOf(c.self()).safeValueForKey("accessibilityIdentification");
        if (const std::string* id = identification.string())
          for (const auto& [name, key] : kLabels)
            if (equalsIgnoringCase(*id, name)) return localized(key);
        return c.super();
      });
}

}  // namespace
