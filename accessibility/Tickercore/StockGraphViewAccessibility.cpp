// The price graph as a row of sampled chart points: at most 10 (5 in the
// small form), each labelled with its time and price, built once and cached
// under the children key until the host clears its data. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Storage.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/Viewloom.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace {

using namespace ax;

constexpr size_t kRecordSize = 24;                      // time, price, 8 bytes not read
constexpr double kSecondsFrom1970To2001 = 978307200.0;  // the epochs of the record and of a date
constexpr int64_t kNotFound = std::numeric_limits<int64_t>::max();

// The application lays out right to left (the shared application's
// userInterfaceLayoutDirection, 1).
bool applicationIsRTL() {
  const Value app = AXSafeClassFromString("VLApplication").send("sharedApplication");
  return app.safeIntegerForKey("userInterfaceLayoutDirection") == 1;
}

std::string timeZoneName(const Value& zone) {
  if (zone.isString()) return *zone.string();
  return plainText(zone.safeValueForKey("name"));
}

// The selected interval of the chart view that holds the graph; 0 without one.
int64_t selectedInterval(const Value& graph) {
  if (AXSafeClassFromString("StockChartView").isNil()) return 0;
  const Value chart = graph.send("_accessibilityFindAncestor:startWithSelf:",
                                 makeBlock([](const Args& a) -> Value { return a.at(0).isKindOfClass("StockChartView"); }),
                                 false);
  return chart.safeIntegerForKey("_selectedInterval");
}

Value buildChildren(const Value& graph, int32_t maxCount, const ZRRect& frame) {
  if (Value cached = _accessibilityValueForKey(graph, kVLAccessibilityStorageKeyChildren); !cached.isNil()) return cached;
  const Value data = graph.safeValueForKey("_chartData");
  if (data.isNil()) return {};
  const Value children = makeMutableArray();
  _accessibilitySetRetainedValue(graph, children, kVLAccessibilityStorageKeyChildren);

  const auto* values = reinterpret_cast<const unsigned char*>(static_cast<uintptr_t>(data.send("stockValues").unsignedValue()));
  const uint64_t count = data.safeUnsignedIntegerForKey("stockValueCount");
  const std::string zone = timeZoneName(data.safeValueForKey("marketTimeZone"));
  const int64_t interval = selectedInterval(graph);
  if (values == nullptr) return children;  // a count without records reads nothing

  const int64_t n = static_cast<int64_t>(count) <= maxCount ? static_cast<int64_t>(count) : maxCount;
  if (n < 1) return children;
  const uint64_t step = n == 1 ? 0 : (count - 1) / static_cast<uint64_t>(n - 1);
  const double slot = frame.size.width / static_cast<double>(n);
  const bool rtl = applicationIsRTL();
  auto& items = children.as<Array>()->items;
  for (int64_t i = 0; i < n; ++i) {
    double time = 0;
    double price = 0;
    const unsigned char* record = values + static_cast<uint64_t>(i) * step * kRecordSize;
    std::memcpy(&time, record, sizeof time);
    std::memcpy(&price, record + 8, sizeof price);
    const Value element = make("VLAccessibilityElement", "initWithAccessibilityContainer:", {graph});
    // Long date without time for the longer intervals; short time without date for the day.
    const std::string when =
        AXDateStringForFormatWithTimeZone(makeDate(time - kSecondsFrom1970To2001), interval != 0 ? "yMMMMd" : "jmm", zone);
    element.send("setAccessibilityLabel:", localizedStringWithFormat("%@, %.02f", {when, price}));
    const ZRRect rect{{frame.origin.x + static_cast<double>(i) * slot, frame.origin.y}, {slot, frame.size.height}};
    element.send("setAccessibilityFrame:", vl::VLAccessibilityConvertFrameToScreenCoordinates(rect, graph));
    if (rtl) items.insert(items.begin(), element);
    else items.push_back(element);
  }
  return children;
}

AX_PLUGIN_CLASSES(registerStockGraphView) {
  SafeCategoryBuilder("StockGraphViewAccessibility", "StockGraphView")
      .validations([](ValidationManager& m) {
        m.validateClass("StockGraphView");
        m.validateClassHasInstanceVariable("StockGraphView", "_chartData", "StockChartData");
        m.validateClassHasInstanceMethod("StockGraphView", "clearData", {"void", nullptr});
      })
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return false; })
      .method("accessibilityFrame", "struct ZRRect()", [](Call& c) -> Value {
        ZRRect frame = c.super().rectValue();
        frame.origin.x += 20.0;
        frame.size.width -= 40.0;
        return frame;
      })
      .method("accessibilityElementCount", "int64()", [](Call& c) -> Value {
        if (c.self().safeFloatForKey("alpha") == 0.0f) return int64_t{0};
        return static_cast<int64_t>(arrayItems(c.self().send("_accessibilityChildren")).size());
      })
      .method("_accessibilityChildren", "object()", [](Call& c) -> Value {
        return c.self().send("_accessibilityChildrenWithmaxChildrenCount:frame:", int32_t{10}, c.self().send("bounds"));
      })
      .method("_accessibilityVestroChildren", "object()", [](Call& c) -> Value {
        ZRRect frame = c.self().send("bounds").rectValue();
        frame.size.height = c.self().send("superview").safeZRRectForKey("bounds").size.height;
        return c.self().send("_accessibilityChildrenWithmaxChildrenCount:frame:", int32_t{5}, frame);
      })
      .method("accessibilityElementAtIndex:", "object(int64)", [](Call& c) -> Value {
        const auto children = arrayItems(c.self().send("_accessibilityChildren"));
        const int64_t index = c.arg(0).integerValue();
        if (index < 0 || static_cast<uint64_t>(index) >= children.size()) return {};
        return children[static_cast<size_t>(index)];
      })
      .method("indexOfAccessibilityElement:", "int64(object)", [](Call& c) -> Value {
        const auto children = arrayItems(c.self().send("_accessibilityChildren"));
        for (size_t i = 0; i < children.size(); ++i)
          if (children[i].isEqual(c.arg(0))) return static_cast<int64_t>(i);
        return kNotFound;
      })
      .method("_accessibilityChildrenWithmaxChildrenCount:frame:", "object(int32, struct ZRRect)", [](Call& c) -> Value {
        return buildChildren(c.self(), static_cast<int32_t>(c.arg(0).integerValue()), c.arg(1).rectValue());
      })
      .method("clearData", "void()", [](Call& c) -> Value {
        c.super();
        _accessibilityRemoveValueForKey(c.self(), kVLAccessibilityStorageKeyChildren);
        return {};
      });
}

}  // namespace
