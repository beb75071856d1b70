// Attribute toggles (line ends, shape fill, stroke thickness), which the
// host tells apart only by the accessibility identifier of their image.
// Main thread.
#include "accessibility/Inklayer/Inklayer.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/Viewloom.h"

#include <string>

namespace {

using namespace ax;
using inklayer::localized;

constexpr uint64_t kNormalState = 0;

struct AttributeImage {
  const char* prefix;
  const char* first;
  const char* second;  // nullptr: one key only
};

// Tested in order with a prefix test; the first match wins.
constexpr AttributeImage kAttributeImages[] = {
    {"RY_Attribute_Line_Stroke_Thin", "line.shape.none", "stroke.description.thickness.thin"},
    {"RY_Attribute_Line_Stroke_Medium", "line.shape.none", "stroke.description.thickness.medium"},
    {"RY_Attribute_Line_Stroke_Thick", "line.shape.none", "stroke.description.thickness.thick"},
    {"RY_Attribute_Arrow_Stroke_Thin", "line.shape.single", "stroke.description.thickness.thin"},
    {"RY_Attribute_Arrow_Stroke_Medium", "line.shape.single", "stroke.description.thickness.medium"},
    {"RY_Attribute_Arrow_Stroke_Thick", "line.shape.single", "stroke.description.thickness.thick"},
    {"RY_Attribute_ArrowDouble_Stroke_Thin", "line.shape.double", "stroke.description.thickness.thin"},
    {"RY_Attribute_ArrowDouble_Stroke_Medium", "line.shape.double", "stroke.description.thickness.medium"},
    {"RY_Attribute_ArrowDouble_Stroke_Thick", "line.shape.double", "stroke.description.thickness.thick"},
    {"RY_Attribute_Circle_Filled", "stroke.description.filled", nullptr},
    {"RY_Attribute_Circle_Stroke_Thin", "stroke.description.thickness.thin", nullptr},
    {"RY_Attribute_Circle_Stroke_Medium", "stroke.description.thickness.medium", nullptr},
    {"RY_Attribute_Circle_Stroke_Thick", "stroke.description.thickness.thick", nullptr},
    {"RY_Attribute_Bubble_Filled", "stroke.description.filled", nullptr},
    {"RY_Attribute_Bubble_Stroke_Thin", "stroke.description.thickness.thin", nullptr},
    {"RY_Attribute_Bubble_Stroke_Medium", "stroke.description.thickness.medium", nullptr},
    {"RY_Attribute_Bubble_Stroke_Thick", "stroke.description.thickness.thick", nullptr},
    {"RY_Attribute_Triangle_Filled", "stroke.description.filled", nullptr},
    {"RY_Attribute_Triangle_Stroke_Thin", "stroke.description.thickness.thin", nullptr},
    {"RY_Attribute_Triangle_Stroke_Medium", "stroke.description.thickness.medium", nullptr},
    {"RY_Attribute_Triangle_Stroke_Thick", "stroke.description.thickness.thick", nullptr},
    {"RY_Attribute_Square_Filled", "stroke.description.filled", nullptr},
    {"RY_Attribute_Square_Stroke_Thin", "stroke.description.thickness.thin", nullptr},
    {"RY_Attribute_Square_Stroke_Medium", "stroke.description.thickness.medium", nullptr},
    {"RY_Attribute_Square_Stroke_Thick", "stroke.description.thickness.thick", nullptr},
};

AX_PLUGIN_CLASSES(registerToggleButton) {
  SafeCategoryBuilder("RYToggleButtonAccessibility", "RYToggleButton")
      .validations([](ValidationManager& m) { m.validateClassIsKindOfClass("RYToggleButton", "VLButton"); })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        Value image;
        AXPerformSafeBlock([&] { image = c.self().send("imageForState:", kNormalState); });
        const std::string identifier = plainText(image.safeValueForKey("accessibilityIdentifier"));
        if (!identifier.empty())
          for (const AttributeImage& row : kAttributeImages)
            if (identifier.starts_with(row.prefix))
              return row.second ? __VLAXStringForVariables({localized(row.first), localized(row.second)})
                                : localized(row.first);
        return c.super();
      })
      .method("accessibilityValue", "object()",
              [](Call& c) -> Value { return Value(c.self().safeBoolForKey("isSelected") ? "1" : "0"); })
      .method("accessibilityTraits", "uint64()", [](Call&) -> Value { return vl::VLAccessibilityTraitToggle; });
}

}  // namespace
