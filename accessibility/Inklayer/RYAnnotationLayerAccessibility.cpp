// One element per annotation layer: its kind or highlight style as label,
// colour, thickness, zoom or text as value, grow and shrink actions for
// stroked annotations and zoom steps for loupes. Main thread.
#include "accessibility/Inklayer/Inklayer.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/TextAttributes.h"
#include "platform/viewloom/Viewloom.h"

#include <algorithm>

namespace {

using namespace ax;
using inklayer::isHostKind;
using inklayer::localized;
using inklayer::localizedFormat;

constexpr double kThinBelow = 10.0;
constexpr double kThickAbove = 20.0;
constexpr double kMaxMagnification = 10.0;
constexpr double kMinMagnification = 0.0;
constexpr double kResizeFraction = 10.0;

const char* highlightStyleKey(uint64_t style) {
  switch (style) {
    case 1: return "annotation.style.highlight";
    case 2: return "annotation.style.underline";
    case 3: return "annotation.style.strikethrough";
    default: return nullptr;
  }
}

Value zoomText(double magnification) {
  return localizedFormat("percent.zoom",
                         {Value(AXFormatFloatWithPercentage(static_cast<float>(magnification), 0))});
}

Value annotationOf(Call& c) { return c.self().safeValueForKey("annotation"); }

Value textBoxValue(const Value& annotation) {
  const Value attributes = annotation.safeDictionaryForKey("typingAttributes");
  Value fontPart;
  const Value font = __VLAccessibilityCastAsClass("VLFont", attributes.safeValueForKey(vl::kTextFontAttribute));
  if (!font.isNil())
    fontPart = __VLAXStringForVariables(
        {font.safeValueForKey("fontName"),
         localizedFormat("stroke.fontsize.value", {Value(font.safeZRFloatForKey("pointSize"))})});
  const Value color =
      __VLAccessibilityCastAsClass("VLColor", attributes.safeValueForKey(vl::kTextColorAttribute));
  return __VLAXStringForVariables(
      {annotation.safeValueForKey("annotationText"), fontPart, color.safeValueForKey("accessibilityLabel")});
}

AX_PLUGIN_CLASSES(registerAnnotationLayer) {
  SafeCategoryBuilder("RYAnnotationLayerAccessibility", "RYAnnotationLayer")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("RYAnnotationLayer", "annotation", {"object", nullptr});
        m.validateClassHasInstanceMethod("RYAnnotationLayer", "updateContents", {"void", nullptr});
      })
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        const Value annotation = annotationOf(c);
        if (isHostKind(annotation, "RYHighlightAnnotation"))
          if (const char* key = highlightStyleKey(annotation.safeUnsignedIntegerForKey("style"))) return localized(key);
        return annotation.safeValueForKey("displayName");
      })
      .method("accessibilityValue", "object()", [](Call& c) -> Value {
        const Value annotation = annotationOf(c);
        Value value = c.super();
        if (isHostKind(annotation, "RYLoupeAnnotation"))
          value = __VLAXStringForVariables({value, zoomText(annotation.safeDoubleForKey("magnification"))});
        if (isHostKind(annotation, "RYStrokedAnnotation")) {
          const double width = annotation.safeZRFloatForKey("strokeWidth");
          Value thickness;
          if (width < kThinBelow) thickness = localized("stroke.description.thickness.thin");
          else if (width > kThickAbove) thickness = localized("stroke.description.thickness.thick");
          value = __VLAXStringForVariables(
              {value, annotation.safeValueForKey("strokeColor").safeValueForKey("accessibilityLabel"), thickness,
               annotation.safeBoolForKey("isDashed") ? localized("stroke.description.dashed") : Value()});
        }
        if (isHostKind(annotation, "RYTextBoxAnnotation")) value = textBoxValue(annotation);
        if (isHostKind(annotation, "RYHighlightAnnotation"))
          value = Value(vl::AXColorStringForColor(annotation.safeValueForKey("color"), 0));
        return value;
      })
      .method("accessibilityHint", "object()", [](Call& c) -> Value {
        if (isHostKind(annotationOf(c), "RYHighlightAnnotation")) return c.super();
        return localized("reposition.hint");
      })
      .method("accessibilityTraits", "uint64()", [](Call& c) -> Value {
        const Value annotation = annotationOf(c);
        uint64_t traits = c.super().unsignedValue();
        if (isHostKind(annotation, "RYTextBoxAnnotation")) {
          traits |= vl::VLAccessibilityTraitTextEntry;
          if (annotation.safeBoolForKey("isEditingText")) traits |= vl::VLAccessibilityTraitIsEditing;
        }
        if (isHostKind(annotation, "RYLoupeAnnotation")) traits |= vl::kAXSupportsZoomTrait;
        return traits;
      })
      .method("accessibilityCustomActions", "object()", [](Call& c) -> Value {
        if (!isHostKind(annotationOf(c), "RYStrokedAnnotation")) return makeArray();
        auto action = [&](const char* key, const char* selector) {
          return make("VLAccessibilityCustomAction", "initWithName:target:selector:",
                      {localized(key), c.self(), Value::selector(selector)});
        };
        return makeArray({action("annotation.action.expand", "_accessibilityExpandAnnotation"),
                          action("annotation.action.shrink", "_accessibilityShrinkAnnotation")});
      })
      .method("accessibilityZoomInAtPoint:", "bool(struct ZRPoint)", [](Call& c) -> Value {
        c.self().send("_accessibilityZoomIn:", true);
        return true;
      })
      .method("accessibilityZoomOutAtPoint:", "bool(struct ZRPoint)", [](Call& c) -> Value {
        c.self().send("_accessibilityZoomIn:", false);
        return true;
      })
      .method("_accessibilityZoomIn:", "void(bool)", [](Call& c) -> Value {
        const Value loupe = __VLAccessibilitySafeClass("RYLoupeAnnotation", annotationOf(c));
        if (loupe.isNil()) return {};
        const double step = c.arg(0).boolValue() ? 1.0 : -1.0;
        const double magnification =
            std::max(std::min(loupe.safeDoubleForKey("magnification") + step, kMaxMagnification), kMinMagnification);
        AXPerformSafeBlock([&] { loupe.send("setMagnification:", magnification); });
        c.self().safeValueForKey("updateContents");
        inklayer::announce(zoomText(magnification));
        return {};
      })
      .method("_accessibilityExpandAnnotation", "bool()", [](Call& c) -> Value {
        const Value annotation = annotationOf(c);
        if (!isHostKind(annotation, "RYStrokedAnnotation")) return false;
        c.self().send("_accessibilityMakeAnnotation:larger:", annotation, true);
        return true;
      })
      .method("_accessibilityShrinkAnnotation", "bool()", [](Call& c) -> Value {
        const Value annotation = annotationOf(c);
        if (!isHostKind(annotation, "RYStrokedAnnotation")) return false;
        c.self().send("_accessibilityMakeAnnotation:larger:", annotation, false);
        return true;
      })
      .method("_accessibilityMakeAnnotation:larger:", "void(object, bool)", [](Call& c) -> Value {
        const Value annotation = c.arg(0);
        const ZRRect rect = annotation.safeZRRectForKey("rectangle");
        const double dx = rect.size.width / kResizeFraction;
        const double dy = rect.size.height / kResizeFraction;
        const ZRRect resized = c.arg(1).boolValue() ? insetRect(rect, -dx, -dy) : insetRect(rect, dx, dy);
        AXPerformSafeBlock([&] { annotation.send("setRectangle:", resized); });
        c.self().safeValueForKey("updateContents");
        return {};
      });
}

}  // namespace
