/*
 * Builds and formats the texts that accessibility answers are made of. Attributed strings keep a
 * byte string plus a list of runs, and the joiner produces one only when a part needs it. The
 * number, duration and date formatters create their ICU objects on each call from LocaleSettings,
 * so a changed locale applies to the next call, and they fall back to plain digits or an empty
 * string when ICU reports a failure. The byte size and star rating texts build on the number
 * formatters. The printf-style formatter at the end parses its format itself and passes only the
 * numeric conversions on to snprintf.
 */
#include "platform/axruntime/Strings.h"

#include "platform/axruntime/Locale.h"
#include "platform/axruntime/Runtime.h"

#include "platform/axruntime/Basekit.h"

#include <unicode/rbnf.h>
#include <unicode/dtptngen.h>
#include <unicode/measfmt.h>
#include <unicode/measunit.h>
#include <unicode/measure.h>
#include <unicode/numfmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <cstdio>
#include <memory>

namespace ax {

// Runs copy their key into a std::string and compare it by content, so an equal text from
// elsewhere matches these constants too.
const char* const kAXSpeechAttributeLanguage = "AXSpeechAttributeLanguage";
const char* const kAXSpeechTokenTime = "AXSpeechTokenTime";
const char* const kAXSpeechTokenDate = "AXSpeechTokenDate";
const char* const kAXSpeechTokenNumber = "AXSpeechTokenNumber";
const char* const kAXSpeechTokenPhoneNumber = "AXSpeechTokenPhoneNumber";
const char* const VLAccessibilityTokenPlaceholder = "VLAccessibilityTokenPlaceholder";
const char* const VLAccessibilityTokenSpeakLiteralPunctuation = "VLAccessibilityTokenSpeakLiteralPunctuation";
const char* const VLAccessibilityTokenIgnoreLeadingCommas = "VLAccessibilityTokenIgnoreLeadingCommas";

std::shared_ptr<AXAttributedString> AXAttributedString::make(std::string_view text) {
  // The object comes from the current runtime, so the class must be registered there with a
  // factory that builds this C++ type; the result of the cast is used at once.
  auto s = std::dynamic_pointer_cast<AXAttributedString>(Runtime::current().findClass("AXAttributedString")->allocate());
  s->fText = std::string(text);
  return s;
}

Value AXAttributedString::attributeForWholeString(std::string_view key) const {
  // One single run has to span the text. Two adjacent runs with the same key and value do not
  // count, and text appended after the attribute was set leaves its run too short to match.
  for (const Run& r : fRuns)
    if (r.key == key && r.range.location == 0 && r.range.length >= fText.size()) return r.value;
  return {};
}

void AXAttributedString::setAttribute(std::string_view key, const Value& value) {
  setAttribute(key, value, {0, fText.size()});
}

void AXAttributedString::setAttribute(std::string_view key, const Value& value, QNRange range) {
  // This check must come before the clamp, whose unsigned subtraction would wrap for a location
  // past the end. On a 5-byte text, the range {3, 10} becomes {3, 2}.
  if (range.location > fText.size()) return;
  range.length = std::min<uint64_t>(range.length, fText.size() - range.location);
  fRuns.push_back({range, std::string(key), value});
}

void AXAttributedString::appendString(std::string_view text) { fText += text; }

void AXAttributedString::appendAttributedString(const AXAttributedString& other) {
  // Taken before the text grows, since the other string's runs count from its own start. Appending
  // "cde" with a run {0, 3} to "ab" gives that run the range {2, 3}.
  const uint64_t offset = fText.size();
  fText += other.fText;
  for (Run r : other.fRuns) {
    r.range.location += offset;
    fRuns.push_back(std::move(r));
  }
}

// Runs are compared pairwise in the order they were added, so the same runs added in a different
// order make the strings unequal.
bool AXAttributedString::isEqualTo(const Object& other) const {
  const auto* o = dynamic_cast<const AXAttributedString*>(&other);
  if (!o || o->fText != fText || o->fRuns.size() != fRuns.size()) return false;
  for (size_t i = 0; i < fRuns.size(); ++i)
    if (!(fRuns[i].range == o->fRuns[i].range) || fRuns[i].key != o->fRuns[i].key ||
        !fRuns[i].value.isEqual(o->fRuns[i].value))
      return false;
  return true;
}

// An empty answer does not tell an empty string from nil or from an object of another kind.
std::string plainText(const Value& value) {
  if (value.isString()) return *value.string();
  if (auto a = value.as<AXAttributedString>()) return a->string();
  return {};
}

Value __VLAXStringForVariables(std::initializer_list<Value> parts) {
  return __VLAXStringForVariables(std::vector<Value>(parts));
}

Value __VLAXStringForVariables(const std::vector<Value>& parts) {
  std::vector<Value> texts;
  bool attributed = false;
  for (const Value& part : parts) {
    Value text = part;
    if (part.isObject() && !part.as<AXAttributedString>())
      text = part.respondsToSelector("accessibilityLabel") ? part.send("accessibilityLabel") : Value();
    if (plainText(text).empty()) continue;
    attributed = attributed || text.as<AXAttributedString>() != nullptr;
    texts.push_back(std::move(text));
  }
  if (texts.empty()) return {};
  // With plain parts only, the result stays an ordinary string: "Mute", nil, "On" gives "Mute,
  // On".
  if (!attributed) {
    std::string out;
    for (const Value& t : texts) out += (out.empty() ? "" : ", ") + plainText(t);
    return out;
  }
  auto out = AXAttributedString::make("");
  for (size_t i = 0; i < texts.size(); ++i) {
    // The separator is appended as plain text, so it belongs to no run, and each part's attributes
    // cover just that part.
    if (i) out->appendString(", ");
    if (auto a = texts[i].as<AXAttributedString>()) out->appendAttributedString(*a);
    else out->appendString(plainText(texts[i]));
  }
  return Value(out);
}

namespace {

icu::Locale currentLocale() { return icu::Locale(LocaleSettings::shared().locale.c_str()); }

std::string utf8(const icu::UnicodeString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

}  // namespace

std::string AXFormatInteger(int64_t value) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::NumberFormat> f(icu::NumberFormat::createInstance(currentLocale(), status));
  if (U_FAILURE(status)) return std::to_string(value);
  icu::UnicodeString out;
  f->format(static_cast<int64_t>(value), out);
  return utf8(out);
}

std::string AXFormatFloat(double value) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::NumberFormat> f(icu::NumberFormat::createInstance(currentLocale(), status));
  if (U_FAILURE(status) || !std::isfinite(value)) return std::to_string(value);
  // At most two decimals, with no trailing zeros: in an English locale 3.456 gives "3.46" and 4.0
  // gives "4".
  f->setMaximumFractionDigits(2);
  icu::UnicodeString out;
  f->format(value, out);
  return utf8(out);
}

std::string AXSpellOutNumber(int64_t value) {
  UErrorCode status = U_ZERO_ERROR;
  icu::RuleBasedNumberFormat f(icu::URBNF_SPELLOUT, currentLocale(), status);
  if (U_FAILURE(status)) return std::to_string(value);
  icu::UnicodeString out;
  f.format(static_cast<int64_t>(value), out);
  return utf8(out);
}

std::string AXFormatFloatWithPercentage(float fraction, int options) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::NumberFormat> f(icu::NumberFormat::createPercentInstance(currentLocale(), status));
  // A fraction that is not finite counts as zero. The ICU percent format multiplies by 100 itself,
  // so it is given the bare fraction: 0.954 reads "95%" with options 0 and "95.4%" otherwise, in
  // an English locale.
  const double v = std::isfinite(fraction) ? fraction : 0.0;
  if (U_FAILURE(status)) return std::to_string(static_cast<int>(std::lround(v * 100))) + "%";
  f->setMaximumFractionDigits(options ? 1 : 0);
  icu::UnicodeString out;
  f->format(v, out);
  return utf8(out);
}

std::string VLAXTimeStringForDuration(double seconds) {
  // Rounds to whole seconds before splitting, so 59.6 becomes one minute rather than 60 seconds.
  // Negative and non-finite input counts as zero.
  const int64_t total = std::isfinite(seconds) && seconds > 0 ? static_cast<int64_t>(std::llround(seconds)) : 0;
  const int64_t h = total / 3600, m = (total % 3600) / 60, s = total % 60;
  UErrorCode status = U_ZERO_ERROR;
  icu::MeasureFormat format(currentLocale(), UMEASFMT_WIDTH_WIDE, status);
  std::vector<icu::Measure> measures;
  // The Measure takes ownership of the unit; when an ICU call has failed no Measure is made, so
  // the unit is deleted here.
  auto add = [&](int64_t amount, icu::MeasureUnit* unit) {
    if (U_SUCCESS(status)) measures.emplace_back(icu::Formattable(static_cast<int32_t>(amount)), unit, status);
    else delete unit;
  };
  if (h) add(h, icu::MeasureUnit::createHour(status));
  if (m) add(m, icu::MeasureUnit::createMinute(status));
  // Zero units are left out, but seconds are added when nothing else was: 3903 gives 1 hour, 5
  // minutes and 3 seconds, 3600 just 1 hour, and 0 gives 0 seconds.
  if (s || measures.empty()) add(s, icu::MeasureUnit::createSecond(status));
  if (U_FAILURE(status)) return std::to_string(total) + " seconds";
  icu::UnicodeString out;
  icu::FieldPosition pos;
  format.formatMeasures(measures.data(), static_cast<int32_t>(measures.size()), out, pos, status);
  return U_SUCCESS(status) ? utf8(out) : std::to_string(total) + " seconds";
}

std::string AXDurationStringForDuration(double seconds) { return VLAXTimeStringForDuration(seconds); }

Value makeDate(double secondsSinceReferenceDate) {
  Value date = alloc("QNDate");
  date.object()->setVariable("_timeIntervalSinceReferenceDate", secondsSinceReferenceDate);
  return date;
}

std::string AXDateStringForFormat(const Value& date, std::string_view skeleton) {
  return AXDateStringForFormatWithTimeZone(date, skeleton, {});
}

std::string AXDateStringForFormatWithTimeZone(const Value& date, std::string_view skeleton,
                                              std::string_view timeZone) {
  double seconds = 0;
  if (date.isKindOfClass("QNDate")) seconds = date.safeDoubleForKey("timeIntervalSinceReferenceDate");
  else if (date.isNumber()) seconds = date.doubleValue();
  else return {};
  if (!std::isfinite(seconds)) return {};
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale locale = currentLocale();
  std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(locale, status));
  if (U_FAILURE(status)) return {};
  const icu::UnicodeString pattern =
      generator->getBestPattern(icu::UnicodeString::fromUTF8(std::string(skeleton)), status);
  icu::SimpleDateFormat format(pattern, locale, status);
  // One check covers both the pattern and the format, because ICU calls do nothing once the status
  // they are passed holds a failure.
  if (U_FAILURE(status)) return {};
  std::string zoneName = timeZone.empty() ? LocaleSettings::shared().timeZone : std::string(timeZone);
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zoneName)));
  // ICU answers its unknown zone for an identifier it does not recognise, instead of failing, so
  // the fallback needs this comparison.
  if (*zone == icu::TimeZone::getUnknown())
    zone.reset(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(LocaleSettings::shared().timeZone)));
  // The format takes ownership of the zone, hence the release.
  format.adoptTimeZone(zone.release());
  icu::UnicodeString out;
  // The offset is the number of seconds from 1970-01-01 to 2001-01-01 UTC, so a date of 0 formats
  // as the first moment of 2001 in UTC.
  const UDate udate = (seconds + 978307200.0) * 1000.0;  // ms since the Unix epoch
  format.format(udate, out);
  return utf8(out);
}

std::string AXFormatByteSize(int64_t bytes) {
  static const char* kUnits[] = {"bytes", "KB", "MB", "GB", "TB", "PB"};
  double value = static_cast<double>(bytes < 0 ? 0 : bytes);
  size_t unit = 0;
  // Stops at the last unit, so larger counts stay in PB. For 1536000 the value goes to 1536 and
  // then 1.536 with unit 2, which the rounding below turns into "1.5 MB".
  while (value >= 1000.0 && unit + 1 < std::size(kUnits)) {
    value /= 1000.0;
    ++unit;
  }
  // Whole bytes need no decimals. A negative count was raised to zero above and reads "0 bytes".
  if (unit == 0) return AXFormatInteger(static_cast<int64_t>(value)) + (bytes == 1 ? " byte" : " bytes");
  return AXFormatFloat(std::round(value * 10.0) / 10.0) + " " + kUnits[unit];
}

std::string VLAXStarRatingStringForRating(double stars) {
  const double v = std::isfinite(stars) && stars > 0 ? stars : 0;
  return AXFormatFloat(v) + (v == 1.0 ? " star" : " stars");
}

Value VLAXLabelForElements(const Value& elements) {
  std::vector<Value> labels;
  // The labels are fetched here, so the joiner is handed texts; elements without a label are
  // dropped there.
  for (const Value& e : arrayItems(elements)) labels.push_back(e.send("accessibilityLabel"));
  return __VLAXStringForVariables(labels);
}

ZRRect VLAXFrameForElements(const Value& elements) {
  ZRRect frame{};
  for (const Value& e : arrayItems(elements)) frame = unionRect(frame, e.send("accessibilityFrame").rectValue());
  return frame;
}

std::string localizedStringWithFormat(std::string_view format, const std::vector<Value>& arguments) {
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    // A percent sign that ends the format has no conversion after it and is copied as it stands.
    if (c != '%' || i + 1 >= format.size()) {
      out += c;
      continue;
    }
    if (format[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    // A conversion: optional position "n$", flags, width, precision, length, type.
    size_t j = i + 1;
    size_t position = 0;
    // Digits are a position only when a "$" follows. In "%2$d" they select the second argument and
    // j moves past the "$"; in "%02d" j stays put and the digits are read again below as flag and
    // width.
    size_t k = j;
    while (k < format.size() && std::isdigit(static_cast<unsigned char>(format[k]))) ++k;
    if (k < format.size() && format[k] == '$' && k > j) {
      position = static_cast<size_t>(std::stoul(std::string(format.substr(j, k - j))));
      j = k + 1;
    }
    std::string spec = "%";
    while (j < format.size() && std::string_view("-+ #0123456789.").find(format[j]) != std::string_view::npos)
      spec += format[j++];
    while (j < format.size() && std::string_view("hlqLzjt").find(format[j]) != std::string_view::npos) ++j;
    // The format ended inside a conversion, so the unfinished piece is dropped.
    if (j >= format.size()) break;
    const char type = format[j];
    const Value arg = position ? (position - 1 < arguments.size() ? arguments[position - 1] : Value())
                               : (next < arguments.size() ? arguments[next] : Value());
    // A conversion with a position does not use up an argument: in "%2$@ %@" the second conversion
    // still takes the first argument.
    if (!position) ++next;
    char buffer[128];
    switch (type) {
      case '@':
        out += arg.isNumber() ? arg.description() : (plainText(arg).empty() ? arg.description() : plainText(arg));
        break;
      case 's': out += plainText(arg); break;
      case 'd':
      case 'i':
        // The format's own length letters were skipped above, because the argument is always
        // passed as long long: "%02ld" becomes "%02lld" and prints 7 as "07". Output longer than
        // the buffer is cut off.
        std::snprintf(buffer, sizeof buffer, (spec + "lld").c_str(), static_cast<long long>(arg.integerValue()));
        out += buffer;
        break;
      case 'u':
        std::snprintf(buffer, sizeof buffer, (spec + "llu").c_str(),
                      static_cast<unsigned long long>(arg.unsignedValue()));
        out += buffer;
        break;
      case 'f':
      case 'g':
      case 'e':
        std::snprintf(buffer, sizeof buffer, (spec + type).c_str(), arg.doubleValue());
        out += buffer;
        break;
      // An unknown conversion is copied unchanged, though it has used up its argument.
      default: out += format.substr(i, j - i + 1);
    }
    i = j;
  }
  return out;
}

}  // namespace ax
