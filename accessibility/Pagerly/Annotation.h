/*
 * Supplies the names used to read a PDF annotation and a few helpers that classify it. A key goes
 * through annotationValue to the annotation, and annotationSubtype and widgetFieldType turn two of
 * the answers into strings to compare with the constants. For a widget the subtype alone is not
 * enough: the field type tells text, choice, signature and button apart.
 */
#pragma once

#include "platform/axruntime/Object.h"

#include <string>
#include <string_view>

// The PDF framework's annotation keys, subtypes and notification, and the
// annotation helpers that the placement shares. Main thread.
namespace pagerly {

using ax::Value;

// Keys and values keep their leading slash, because they are passed and compared as whole strings.
inline constexpr const char* kPDFAnnotationKeySubtype = "/Subtype";
inline constexpr const char* kPDFAnnotationKeyWidgetFieldType = "/FT";
inline constexpr const char* kPDFAnnotationKeyIconName = "/Name";
inline constexpr const char* kPDFAnnotationKeyContents = "/Contents";
inline constexpr const char* kPDFAnnotationKeyWidgetTextLabel = "/TU";

inline constexpr const char* kPDFAnnotationSubtypeLine = "/Line";
inline constexpr const char* kPDFAnnotationSubtypeHighlight = "/Highlight";
inline constexpr const char* kPDFAnnotationSubtypeFreeText = "/FreeText";
inline constexpr const char* kPDFAnnotationSubtypeText = "/Text";
inline constexpr const char* kPDFAnnotationSubtypeSquare = "/Square";
inline constexpr const char* kPDFAnnotationSubtypeCircle = "/Circle";
inline constexpr const char* kPDFAnnotationSubtypeUnderline = "/Underline";
inline constexpr const char* kPDFAnnotationSubtypeStrikeOut = "/StrikeOut";
inline constexpr const char* kPDFAnnotationSubtypeInk = "/Ink";
inline constexpr const char* kPDFAnnotationSubtypeStamp = "/Stamp";
inline constexpr const char* kPDFAnnotationSubtypePopup = "/Popup";
inline constexpr const char* kPDFAnnotationSubtypeWidget = "/Widget";
inline constexpr const char* kPDFAnnotationSubtypeLink = "/Link";

// Values of the "/FT" key, which matter for annotations of subtype "/Widget". Do not confuse
// "/Tx", a text field, with the subtype "/Text".
inline constexpr const char* kPDFAnnotationWidgetSubtypeText = "/Tx";
inline constexpr const char* kPDFAnnotationWidgetSubtypeChoice = "/Ch";
inline constexpr const char* kPDFAnnotationWidgetSubtypeSignature = "/Sig";
inline constexpr const char* kPDFAnnotationWidgetSubtypeButton = "/Btn";

inline constexpr const char* kPDFViewAnnotationHitNotification = "PDFViewAnnotationHit";

// valueForAnnotationKey: of the annotation; nil when it does not answer.
Value annotationValue(const Value& annotation, std::string_view key);
std::string annotationSubtype(const Value& annotation);
std::string widgetFieldType(const Value& annotation);
// A Choice widget that is a list choice.
bool isListChoiceWidget(const Value& annotation);

}  // namespace pagerly
