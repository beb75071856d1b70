// The snippet's chart is a labelled group whose one child is the price graph
// (whose chart points the quote framework's plug-in provides).
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

extern "C" ax::Value accessibilityLocalizedString(const ax::Value& key);

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerChartView) {
  SafeCategoryBuilder("TickerlineChartViewAccessibility", "TickerlineChartView")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceVariable("TickerlineChartView", "_graph", "StockGraphView");
      })
      .method("accessibilityLabel", "object()",
              [](Call&) -> Value { return accessibilityLocalizedString(Value("stocks.graph.chart")); })
      .method("accessibilityContainerType", "int64()",
              [](Call&) -> Value { return vl::VLAccessibilityContainerTypeSemanticGroup; })
      .method("accessibilityElements", "object()", [](Call& c) -> Value {
        const Value graph = c.self().safeValueForKey("_graph");
        return graph.isNil() ? makeArray() : makeArray({graph});
      });
}

}  // namespace
