// The review score: its percentage with fresh or rotten wording. Main thread.
#include "accessibility/Cinemaline/Cinemaline.h"

#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"

#include <cctype>
#include <optional>
#include <string>

namespace {

using namespace ax;

// The scanner's integer scan: leading white space, an optional sign, then
// at least one digit.
std::optional<long long> scanInteger(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  const size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const size_t digits = i;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
  if (i == digits) return std::nullopt;
  try {
    return std::stoll(text.substr(start, i - start));
  } catch (const std::exception&) {
    return std::nullopt;  // out of range
  }
}

AX_PLUGIN_CLASSES(registerRatingView) {
  SafeCategoryBuilder("OvessaMoviesRottenTomatoesRatingViewAccessibility", "OvessaMoviesRottenTomatoesRatingView")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("OvessaMoviesRottenTomatoesRatingView", "_isFresh", {"bool", nullptr});
        m.validateClassHasInstanceVariable("OvessaMoviesRottenTomatoesRatingView", "_percentageLabel", "VLLabel");
      })
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        const Value text = cinemaline::labelOf(c.self().safeValueForKey("_percentageLabel"));
        const std::optional<long long> n = scanInteger(plainText(text));
        if (!n) return text;
        const bool fresh = c.self().safeBoolForKey("_isFresh");
        const std::string percentage = AXFormatFloatWithPercentage(static_cast<float>(*n) / 100.0f, 0);
        return cinemaline::localizedFormat(fresh ? "rotten.tomatoes.fresh" : "rotten.tomatoes.rotten",
                                           {Value(percentage)});
      });
}

}  // namespace
