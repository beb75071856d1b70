// The region format sample: the example date, time and phone number carry
// speech tokens, so each is read as what it is. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerRegionFormatSampleView) {
  SafeCategoryBuilder("RegionFormatSampleViewAccessibility", "RegionFormatSampleView")
      .method("setTextForRegionExample:", "void(object)", [](Call& c) -> Value {
        c.super();
        // Example labels: 0 the region (left alone), 1 date, 2 time, 3 phone number.
        const std::vector<Value> labels = arrayItems(c.self().safeArrayForKey("_accessibilityLabels"));
        const std::pair<size_t, const char*> tokens[] = {
            {2, VLAccessibilityTokenClockTime}, {1, kAXSpeechTokenDate}, {3, kAXSpeechTokenPhoneNumber}};
        for (const auto& [index, token] : tokens) {
          if (index >= labels.size()) continue;  // a sample with fewer examples keeps them as they are
          auto spoken = AXAttributedString::make(plainText(labels[index].safeValueForKey("text")));
          spoken->setAttribute(token, true);
          labels[index].send("setAccessibilityLabel:", Value(spoken));
        }
        return {};
      });
}

}  // namespace
