// One element per annotation or form widget of a page: traits, label and
// value from the annotation's kind and properties, and for a list choice
// one child that stands for its option list. Main thread; the annotation-hit
// and control-removal notifications arrive on the main thread too.
#include "accessibility/Pagerly/Annotation.h"
#include "accessibility/Pagerly/Pagerly.h"

#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/NotificationCenter.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/Viewloom.h"

#include <cstdio>

namespace pagerly {

using namespace ax;

// Goes through safeSend because the annotation may be of a class without this method.
Value annotationValue(const Value& annotation, std::string_view key) {
  return safeSend(annotation, "valueForAnnotationKey:", {Value(key)});
}

std::string annotationSubtype(const Value& annotation) {
  return annotationValue(annotation, kPDFAnnotationKeySubtype).stringOr();
}

std::string widgetFieldType(const Value& annotation) {
  return annotationValue(annotation, kPDFAnnotationKeyWidgetFieldType).stringOr();
}

// Three conditions, tested in this order. A choice widget that is not a list choice fails the last
// one and is treated as a popup button by the traits.
bool isListChoiceWidget(const Value& annotation) {
  return annotationSubtype(annotation) == kPDFAnnotationSubtypeWidget &&
         widgetFieldType(annotation) == kPDFAnnotationWidgetSubtypeChoice && annotation.safeBoolForKey("isListChoice");
}

namespace {

Value annotationOf(const Value& e) { return e.object()->variable("_annotation"); }

bool isWidgetOf(const Value& a, std::string_view fieldType) {
  return annotationSubtype(a) == kPDFAnnotationSubtypeWidget && widgetFieldType(a) == fieldType;
}

// Adds to the traits of the superclass and never removes one. Widgets are told apart by field
// type, the remaining annotations by subtype.
Value traits(Call& c) {
  const Value a = annotationOf(c.self());
  uint64_t t = superOr(c, Value(uint64_t{0})).unsignedValue();
  const std::string subtype = annotationSubtype(a);
  if (isWidgetOf(a, kPDFAnnotationWidgetSubtypeButton)) {
    // 2 is presented as a toggle and 1 as a radio button; other values become a plain button.
    const int64_t control = a.safeIntegerForKey("widgetControlType");
    if (control == 2) {
      t |= vl::VLAccessibilityTraitButton | vl::VLAccessibilityTraitToggle | vl::kAXWebContentTrait;
    } else if (control == 1) {
      t |= vl::kAXRadioButtonTrait;
      // Only the radio button shows its state as a trait. A toggle reports its state through the
      // accessibility value instead.
      if (a.safeIntegerForKey("buttonWidgetState") == 1) t |= vl::VLAccessibilityTraitSelected;
    } else {
      t |= vl::VLAccessibilityTraitButton;
    }
  } else if (isWidgetOf(a, kPDFAnnotationWidgetSubtypeChoice)) {
    // A list choice gets no trait here, since it is not an element itself and its child stands for
    // it.
    if (!a.safeBoolForKey("isListChoice")) t |= vl::kAXPopupButtonTrait;
  } else if (isWidgetOf(a, kPDFAnnotationWidgetSubtypeText) || subtype == kPDFAnnotationSubtypeFreeText ||
             subtype == kPDFAnnotationSubtypeText) {
    t |= vl::VLAccessibilityTraitTextEntry | vl::kAXTextAreaTrait;
  }
  // Applied after the branches, so a password text field has the secure trait on top of the text
  // entry traits.
  if (a.safeBoolForKey("isPasswordField")) t |= vl::kAXSecureTextFieldTrait;
  return t;
}

// Styles 1 to 5 map to indexes 0 to 4. Style 0 means no head, and it gives null like a number out
// of range.
const char* arrowStyleKey(int64_t style) {
  static const char* const kKeys[] = {"square.arrow.annotation", "circle.arrow.annotation", "diamond.arrow.annotation",
                                      "open.arrow.annotation", "closed.arrow.annotation"};
  return style >= 1 && style <= 5 ? kKeys[style - 1] : nullptr;
}

// Names the kind of annotation. Nil means there is no name for it, for example for a choice widget
// or a radio button, and the caller then falls back to the superclass.
Value baseLabel(const Value& a) {
  const std::string subtype = annotationSubtype(a);
  if (subtype == kPDFAnnotationSubtypeLine) {
    const int64_t start = a.safeIntegerForKey("startLineStyle");
    const int64_t end = a.safeIntegerForKey("endLineStyle");
    if (start == 0 && end == 0) return localized("line.annotation");
    const Value heads = localized(start != 0 && end != 0 ? "double.headed.arrow.annotation" : "single.headed.arrow.annotation");
    // The start style wins when both ends have one. Start 0 and end 5 give a single head in the
    // closed style; start 1 and end 5 give a double head described by the square style alone.
    const char* styleKey = arrowStyleKey(start != 0 ? start : end);
    // An unknown style fills its place in the format with an empty string, so the format still
    // gets both arguments.
    return localizedFormat("line.style", {heads, styleKey ? localized(styleKey) : Value("")});
  }
  static const std::pair<const char*, const char*> kPlain[] = {
      {kPDFAnnotationSubtypeHighlight, "highlight.annotation"}, {kPDFAnnotationSubtypeSquare, "square.annotation"},
      {kPDFAnnotationSubtypeCircle, "circle.annotation"},       {kPDFAnnotationSubtypeUnderline, "underline.annotation"},
      {kPDFAnnotationSubtypeStrikeOut, "strike.out.annotation"}, {kPDFAnnotationSubtypeInk, "ink.annotation"},
      {kPDFAnnotationSubtypeStamp, "stamp.annotation"},         {kPDFAnnotationSubtypePopup, "popup.annotation"}};
  for (const auto& [name, key] : kPlain)
    if (subtype == name) return localized(key);
  if (subtype == kPDFAnnotationSubtypeFreeText || subtype == kPDFAnnotationSubtypeText) {
    // The two arrays run in parallel, and iconType below indexes the second one too, so a new icon
    // must go at the same position in both.
    static const char* const kIcons[] = {"/Comment", "/Key", "/Note", "/Help", "/NewParagraph", "/Paragraph", "/Insert"};
    static const char* const kIconKeys[] = {"comment.icon",      "key.icon",       "note.icon",  "help.icon",
                                            "newparagraph.icon", "paragraph.icon", "insert.icon"};
    const std::string icon = annotationValue(a, kPDFAnnotationKeyIconName).stringOr();
    for (size_t i = 0; i < 7; ++i)
      if (icon == kIcons[i]) return localized(kIconKeys[i]);
    // Consulted only if the icon name matched nothing. An iconType of 2, for instance, gives the
    // label of "/Note".
    const int64_t iconType = a.safeIntegerForKey("iconType");
    if (iconType >= 0 && iconType <= 6) return localized(kIconKeys[iconType]);
    return {};
  }
  if (subtype == kPDFAnnotationSubtypeWidget) {
    const std::string field = widgetFieldType(a);
    if (field == kPDFAnnotationWidgetSubtypeText)
      return __VLAXStringForVariables({annotationValue(a, kPDFAnnotationKeyWidgetTextLabel), a.safeStringForKey("caption"),
                                       a.safeStringForKey("contents")});
    if (field == kPDFAnnotationWidgetSubtypeSignature) return localized("signature.annotation");
    if (field == kPDFAnnotationWidgetSubtypeButton) {
      const int64_t control = a.safeIntegerForKey("widgetControlType");
      if (control == 0) return a.safeStringForKey("caption");
      if (control == 2) return annotationValue(a, kPDFAnnotationKeyWidgetTextLabel);
    }
  }
  return {};
}

// Builds around the kind's name: marked text goes before it, the contents of a note after it. The
// superclass is asked only if nothing came out.
Value label(Call& c) {
  const Value a = annotationOf(c.self());
  Value result = baseLabel(a);
  if (a.safeBoolForKey("isTextMarkupAnnotation"))
    result = __VLAXStringForVariables({a.safeStringForKey("textMarkupString"), result});
  if (a.safeBoolForKey("isNoteAnnotation")) {
    const Value contents = a.safeStringForKey("contents");
    if (!contents.isEmptyString()) result = __VLAXStringForVariables({result, contents});
  }
  return result.isNil() ? superOr(c, Value()) : result;
}

// Widgets return early with the state of their field. Other annotations collect their contents and
// appearance into a list of parts, joined at the end.
Value value(Call& c) {
  const Value a = annotationOf(c.self());
  const std::string subtype = annotationSubtype(a);
  if (subtype == kPDFAnnotationSubtypeWidget) {
    const std::string field = widgetFieldType(a);
    if (field == kPDFAnnotationWidgetSubtypeText || field == kPDFAnnotationWidgetSubtypeChoice)
      return a.safeValueForKey("widgetStringValue");
    if (a.safeIntegerForKey("widgetControlType") == 2) {
      // Turns the state of a toggle into a string; -1 becomes "2", and a state outside -1 to 1
      // gives no value.
      switch (a.safeIntegerForKey("buttonWidgetState")) {
        case -1: return "2";
        case 0: return "0";
        case 1: return "1";
        default: return {};
      }
    }
    return a.safeValueForKey("buttonWidgetStateString");
  }

  std::vector<Value> parts;
  if (subtype == kPDFAnnotationSubtypeStamp) {
    // A stamp is described by its icon name instead of its contents. The slash is dropped, so
    // "/Draft" reads "Draft".
    std::string icon = annotationValue(a, kPDFAnnotationKeyIconName).stringOr();
    std::erase(icon, '/');
    parts.push_back(icon);
  } else {
    parts.push_back(annotationValue(a, kPDFAnnotationKeyContents));
  }
  const Value color = a.safeValueForKey("color");
  if (!color.isNil()) parts.push_back(vl::AXColorStringForColor(color, 0));
  // Only these three subtypes report a font, and of them only free text adds its alignment.
  const bool textual = subtype == kPDFAnnotationSubtypeFreeText || subtype == kPDFAnnotationSubtypeText ||
                       subtype == kPDFAnnotationSubtypePopup;
  if (textual) {
    const Value font = a.safeValueForKey("font");
    if (!font.isNil())
      parts.push_back(__VLAXStringForVariables(
          {font.safeStringForKey("fontName"), localizedFormat("stroke.fontsize.value", {font.safeDoubleForKey("pointSize")})}));
  }
  if (subtype == kPDFAnnotationSubtypeFreeText) {
    static const char* const kAlign[] = {"text.align.left", "text.align.center", "text.align.right", "text.align.justified"};
    const int64_t alignment = a.safeIntegerForKey("alignment");
    // The range check guards the array: an alignment outside 0 to 3 adds no part.
    if (alignment >= 0 && alignment <= 3) parts.push_back(localized(kAlign[alignment]));
  }
  if (subtype == kPDFAnnotationSubtypeCircle || subtype == kPDFAnnotationSubtypeInk ||
      subtype == kPDFAnnotationSubtypeLine || subtype == kPDFAnnotationSubtypeSquare) {
    const Value border = a.safeValueForKey("border");
    if (!border.isNil()) {
      const double width = border.safeDoubleForKey("lineWidth");
      // The limits belong to the thicker class: 2 is thin, 2.5 is already medium, and 8.5 is
      // thick.
      parts.push_back(localized(width < 2.5 ? "thin.line" : width < 8.5 ? "medium.line" : "thick.line"));
      static const char* const kStyles[] = {"solid.border", "dashed.border", "beveled.border", "inset.border",
                                            "underlined.border"};
      const int64_t style = border.safeIntegerForKey("style");
      if (style >= 0 && style <= 4) parts.push_back(localized(kStyles[style]));
    }
  }
  const Value user = a.safeStringForKey("userName");
  if (!user.isEmptyString()) parts.push_back(localizedFormat("annotation.creator.username.format", {user}));
  return __VLAXStringForVariables(parts);
}

// Builds the child list once and then answers it from _cachedAXElements until listChanged clears
// it. An annotation other than a choice widget gets a new empty array each time, while a popup
// choice caches its empty array.
Value children(Call& c) {
  const Value self = c.self();
  const Value existing = self.object()->variable("_cachedAXElements");
  if (!existing.isNil()) return existing;
  const Value a = annotationOf(self);
  if (!isWidgetOf(a, kPDFAnnotationWidgetSubtypeChoice)) return makeMutableArray();
  std::vector<Value> items;
  if (a.safeBoolForKey("isListChoice")) {
    const Value control = a.safeValueForKey("control");
    // A control that is on screen in a superview serves as the child itself and is given the label
    // and container type. One that has been taken out of its superview is not used.
    if (!control.isNil() && !control.safeValueForKey("superview").isNil()) {
      control.send("setAccessibilityLabel:", localized("list.annotation"));
      control.send("setAccessibilityContainerType:", vl::VLAccessibilityContainerTypeSemanticGroup);
      items.push_back(control);
    } else {
      // With no live control, a substitute element is made. Its frame and value are copied now and
      // do not follow later changes until the cache is cleared and the list rebuilt.
      Value element = alloc("VLAccessibilityElement").send("initWithAccessibilityContainer:", self);
      element.send("setAccessibilityFrame:", self.send("accessibilityFrame"));
      element.send("setAccessibilityLabel:", localized("list.annotation"));
      element.send("setAccessibilityValue:", self.send("accessibilityValue"));
      element.send("setAccessibilityHint:", localized("list.annotation.hint"));
      items.push_back(element);
    }
  }
  Value array = makeMutableArray(items);
  // Replaced as a whole when cleared, so the next request decides again between the control and
  // the substitute.
  self.object()->setVariable("_cachedAXElements", array);
  return array;
}

// Handles both notifications. It checks the name but not which annotation was concerned, so a hit
// elsewhere also makes this element rebuild its child, which costs a little work and changes
// nothing else here.
Value listChanged(Call& c, const char* name) {
  if (c.arg(0).safeStringForKey("name").stringOr() != name) return {};
  vl::VLAccessibilityPostNotification(vl::VLAccessibilityLayoutChangedNotification, Value());
  c.selfObject()->setVariable("_cachedAXElements", Value());
  return {};
}

AX_PLUGIN_CLASSES(registerAnnotationElement) {
  ClassBuilder("PDFAnnotationAccessibilityElement", "AXPDFNodeElement")
      .property("annotation", "PDFAnnotation")
      .variable("_cachedAXElements", "QNMutableArray")
      .method("initWithPage:annotation:withParent:", "object(object, object, object)",
              [](Call& c) -> Value {
                // The argument order differs between the two initializers: here the page comes
                // first and the parent last, while the base class takes the container before the
                // page.
                Value self = c.self().send("initWithAccessibilityContainer:withPage:", c.arg(2), c.arg(0));
                self.send("setAnnotation:", c.arg(1));
                // Only a list choice has a child that depends on the control's presence, so other
                // annotations do not observe. The test uses the argument, which is the same object
                // just stored.
                if (isListChoiceWidget(c.arg(1))) {
                  auto& center = QNNotificationCenter::defaultCenter();
                  center.addObserver(self, "_axAnnotationHit:", kPDFViewAnnotationHitNotification, Value());
                  center.addObserver(self, "_axRemovedFromSuperview:", AXPDFRemoveFromSuperviewNotification, Value());
                }
                return self;
              })
      .method("_axAnnotationHit:", "void(object)", [](Call& c) -> Value { return listChanged(c, kPDFViewAnnotationHitNotification); })
      .method("_axRemovedFromSuperview:", "void(object)",
              [](Call& c) -> Value { return listChanged(c, AXPDFRemoveFromSuperviewNotification); })
      .method("isAccessibilityElement", "bool()",
              [](Call& c) -> Value {
                // Links are left out, and a list choice gives way to its child: an element that
                // answered true here would hide the child from assistive technology.
                const Value a = annotationOf(c.self());
                return annotationSubtype(a) != kPDFAnnotationSubtypeLink && !isListChoiceWidget(a);
              })
      .method("accessibilityFrame", "struct ZRRect()",
              [](Call& c) -> Value {
                // The bounds are in page space, so the frame is worked out on each request and
                // follows scrolling and zooming.
                return c.self().send("axConvertBoundsFromPageToScreenCoordinates:",
                                     annotationOf(c.self()).safeZRRectForKey("bounds"));
              })
      .method("accessibilityTraits", "uint64()", traits)
      .method("accessibilityLabel", "object()", label)
      .method("accessibilityValue", "object()", value)
      .method("accessibilityElements", "object()", children)
      .method("description", "object()", [](Call& c) -> Value {
        const Value self = c.self();
        const ZRRect f = self.send("accessibilityFrame").rectValue();
        // Large enough for the worst case: %g prints at most 13 characters here, so four numbers
        // and the punctuation stay under 70.
        char frame[128];
        std::snprintf(frame, sizeof frame, "{{%g, %g}, {%g, %g}}", f.origin.x, f.origin.y, f.size.width, f.size.height);
        char address[32];
        std::snprintf(address, sizeof address, "%p", static_cast<const void*>(self.object().get()));
        return localizedStringWithFormat("%@[%@] %@, %@ : %@\n\tAnnotation: %@",
                                         {self.valueClass()->name(), std::string(address),
                                          self.send("accessibilityLabel"), self.send("accessibilityValue"),
                                          std::string(frame), annotationOf(self).description()});
      });
}

}  // namespace

}  // namespace pagerly
