#pragma once

#include "platform/axruntime/Object.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// Texts of the accessibility runtime: attributed strings with speech
// attributes, the phrase joiner and the value formatters (ICU, with the
// locale and time zone of LocaleSettings). Main thread.
namespace ax {

// Speech attributes (keys of an attributed string's runs).
AX_EXPORT extern const char* const kAXSpeechAttributeLanguage;  // value: a language code
AX_EXPORT extern const char* const kAXSpeechTokenTime;          // text is a time
AX_EXPORT extern const char* const kAXSpeechTokenDate;          // text is a date
AX_EXPORT extern const char* const kAXSpeechTokenNumber;        // text is a number
AX_EXPORT extern const char* const kAXSpeechTokenPhoneNumber;   // text is a phone number
AX_EXPORT extern const char* const VLAccessibilityTokenClockTime;           // text is a clock time
AX_EXPORT extern const char* const VLAccessibilityTokenDurationTimeHHMMSS;  // text is a duration
AX_EXPORT extern const char* const VLAccessibilityTokenDurationTimeMMSS;    // text is minutes and seconds
AX_EXPORT extern const char* const VLAccessibilityTokenPlaceholder;         // text is a placeholder
AX_EXPORT extern const char* const VLAccessibilityTokenSpeakLiteralPunctuation;  // punctuation is spoken
AX_EXPORT extern const char* const VLAccessibilityTokenIgnoreLeadingCommas;     // leading commas are not spoken

// "AXAttributedString": text with attribute runs.
class AX_EXPORT AXAttributedString : public Object {
 public:
  struct Run {
    QNRange range;  // in bytes of the UTF-8 text
    std::string key;
    Value value;
  };

  explicit AXAttributedString(Class* cls) : Object(cls) {}
  static std::shared_ptr<AXAttributedString> make(std::string_view text);

  const std::string& string() const { return fText; }
  const std::vector<Run>& runs() const { return fRuns; }
  // The value of the attribute over the whole text (a run covering it), or nil.
  Value attributeForWholeString(std::string_view key) const;

  void setAttribute(std::string_view key, const Value& value);  // whole text
  void setAttribute(std::string_view key, const Value& value, QNRange range);
  void appendString(std::string_view text);
  void appendAttributedString(const AXAttributedString& other);

  bool isEqualTo(const Object& other) const override;
  std::string description() const override { return fText; }

 private:
  std::string fText;
  std::vector<Run> fRuns;
};

// The text of a string or attributed string value; empty otherwise.
AX_EXPORT std::string plainText(const Value& value);

// Joins the parts in order with ", ", skipping nil and empty parts; a part
// that is a view or element (any object other than a string) contributes its
// accessibilityLabel. Answers nil when nothing is left, an attributed string
// when a part is one, else a string. The list form needs no sentinel.
AX_EXPORT Value __VLAXStringForVariables(std::initializer_list<Value> parts);
AX_EXPORT Value __VLAXStringForVariables(const std::vector<Value>& parts);

// Formatters.
AX_EXPORT std::string AXFormatInteger(int64_t value);
AX_EXPORT std::string AXFormatFloat(double value);
// A whole number written out in words ("one thousand two hundred").
AX_EXPORT std::string AXSpellOutNumber(int64_t value);
// A fraction as a percentage ("95%"); options 0 rounds to whole percent,
// anything else keeps one decimal.
AX_EXPORT std::string AXFormatFloatWithPercentage(float fraction, int options);
// A duration in words ("1 hour, 5 minutes, 3 seconds"); zero or less: "0 seconds".
AX_EXPORT std::string VLAXTimeStringForDuration(double seconds);
// A duration as spoken (the same words as VLAXTimeStringForDuration).
AX_EXPORT std::string AXDurationStringForDuration(double seconds);

// A date (a "QNDate", or a number of seconds since 2001-01-01 UTC) in the
// locale's best pattern for a date-field skeleton ("EEEE, MMM d", "jjmma"),
// in the given time zone (an ICU identifier; empty or unknown: the
// LocaleSettings time zone). Empty for anything that is no date.
AX_EXPORT std::string AXDateStringForFormat(const Value& date, std::string_view skeleton);
AX_EXPORT std::string AXDateStringForFormatWithTimeZone(const Value& date, std::string_view skeleton,
                                                        std::string_view timeZone);
// A byte count in decimal units ("1.5 MB").
AX_EXPORT std::string AXFormatByteSize(int64_t bytes);
// A star rating ("1 star", "4 stars", "3.5 stars").
AX_EXPORT std::string VLAXStarRatingStringForRating(double stars);
// The joined accessibility labels of the elements of an array (joiner rules).
AX_EXPORT Value VLAXLabelForElements(const Value& elements);
// The union of the accessibility frames of the elements of an array.
AX_EXPORT ZRRect VLAXFrameForElements(const Value& elements);
// A date value ("QNDate").
AX_EXPORT Value makeDate(double secondsSinceReferenceDate);
// Today (the clock's calendar time, in the LocaleSettings time zone, in the
// Gregorian calendar) at the hour and minute, as a "QNDate".
AX_EXPORT Value AXDateTodayAtTime(int64_t hour, int64_t minute);
// The time of a date in the locale's short time style and no date
// ("7:05 AM"), in the LocaleSettings time zone; empty for no date.
AX_EXPORT std::string AXShortTimeStringForDate(const Value& date);

// printf-style formatting of a localized format with object ("%@") and
// numeric arguments, as localizedStringWithFormat does: each %@ takes the
// next value's text, %d/%ld/%f/%g/%s take numbers and strings.
AX_EXPORT std::string localizedStringWithFormat(std::string_view format, const std::vector<Value>& arguments);

}  // namespace ax
