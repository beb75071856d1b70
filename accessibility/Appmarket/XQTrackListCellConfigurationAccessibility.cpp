// A track row: its number, title and artist, the duration spoken as minutes
// and seconds, then its remaining line and media word; it plays a preview.
#include <algorithm>

#include "accessibility/Appmarket/Appmarket.h"
#include "accessibility/Mediamart/StoreStrings.h"
#include "accessibility/common/Registration.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;
using axstore::entry;

Value trackLabel(const Value& configuration) {
  const std::vector<Value> strings = axstore::configurationStrings(configuration);
  auto text = [&](size_t i) { return plainText(entry(strings, i)); };
  std::string label;
  auto appendPart = [&](const std::string& part) {
    if (!part.empty()) label += localizedStringWithFormat("%@, ", {Value(part)});
  };
  if (!text(4).empty()) label += plainText(appmarket::localizedFormat("track.index", {text(4)}));
  appendPart(text(3));
  appendPart(text(2));
  std::string duration = text(1);
  std::erase_if(duration, [](char ch) { return ch == '(' || ch == ')'; });
  QNRange durationRange;
  if (!duration.empty()) {
    const std::string part = " " + duration + " ";
    durationRange = {label.size(), part.size()};
    label += part;
  }
  appendPart(text(0));
  appendPart(plainText(configuration.safeValueForKey("_accessibilityVideoIconString")));

  auto result = AXAttributedString::make(label);
  if (durationRange.length) result->setAttribute(VLAccessibilityTokenDurationTimeMMSS, true, durationRange);
  return result;
}

AX_PLUGIN_CLASSES(registerTrackListCellConfiguration) {
  SafeCategoryBuilder("XQTrackListCellConfigurationAccessibility", "XQTrackListCellConfiguration")
      .method("accessibilityLabel", "object()", [](Call& c) -> Value { return trackLabel(c.self()); })
      .method("accessibilityHint", "object()", [](Call&) -> Value { return appmarket::localized("track.list.listen.hint"); })
      .method("accessibilityTraits", "uint64()", [](Call&) -> Value { return vl::VLAccessibilityTraitStartsMediaSession; });
}

}  // namespace
