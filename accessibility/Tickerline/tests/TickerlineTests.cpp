#include "accessibility/common/testing/ElementTree.h"
#include "accessibility/common/testing/PluginTest.h"

#include "platform/axruntime/Locale.h"
#include "platform/axruntime/Strings.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace ax;

// The assistant's stocks snippet: list rows with four labels and a stock,
// and a chart view holding the quote framework's graph.
class TickerlineTest : public testkit::PluginTest {
 protected:
  void defineHost() {
    ClassBuilder("Stock")
        .property("formattedPrice", "object")
        .property("changeIsNegative", "bool")
        .method("formattedChangePercent:", "object(bool)",
                [](Call& c) -> Value { return c.arg(0).boolValue() ? Value("1.5%") : Value("0.30"); });
    ClassBuilder("TickerlineStockCell", "VLTableViewCell").property("stock", "Stock");
    ClassBuilder("TickerlineStockDetailCell", "TickerlineStockCell");
    ClassBuilder("TickerlineStockListCell", "TickerlineStockCell")
        .variable("_companyNameLabel", "VLLabel")
        .variable("_tickerLabel", "VLLabel")
        .variable("_attributeTitle", "VLLabel")
        .variable("_attributeValue", "VLLabel");
    ClassBuilder("StockGraphView", "VLView");
    ClassBuilder("TickerlineChartView", "VLView").variable("_graph", "StockGraphView");
  }

  static Value label(const char* text) {
    Value l = vl::makeView("VLLabel", {});
    l.send("setText:", text);
    return l;
  }

  Value listCell(const char* ticker, const char* company, const char* title, const char* value) {
    return hostObject("TickerlineStockListCell", {{"_tickerLabel", ticker ? label(ticker) : Value()},
                                                  {"_companyNameLabel", company ? label(company) : Value()},
                                                  {"_attributeTitle", title ? label(title) : Value()},
                                                  {"_attributeValue", value ? label(value) : Value()}});
  }
};

TEST_F(TickerlineTest, ARowIsOneElementNamedByTickerCompanyAndAttribute) {
  defineHost();
  loadBundle("Tickerline");
  ASSERT_TRUE(manager().failures().empty());
  struct Case {
    const char* ticker;
    const char* company;
    const char* title;
    const char* value;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"ACME", "Acme Inc", "Volume", "1.2M", "ACME, Acme Inc, Volume, 1.2M"},
      {"ACME", "Acme Inc", "Volume", "", "ACME, Acme Inc"},
      {"ACME", nullptr, nullptr, "1.2M", "ACME"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.expected);
    const Value cell = listCell(k.ticker, k.company, k.title, k.value);
    EXPECT_TRUE(cell.send("isAccessibilityElement").boolValue());
    EXPECT_EQ(plainText(cell.send("accessibilityLabel")), k.expected);
  }
}

TEST_F(TickerlineTest, TheRowValueReadsBothChangeFormsAndThePrice) {
  defineHost();
  loadBundle("Tickerline");
  Value cell = listCell("ACME", "Acme Inc", nullptr, nullptr);
  EXPECT_TRUE(cell.send("accessibilityValue").isNil());
  Value stock = make("Stock");
  stock.send("setFormattedPrice:", "12.50");
  cell.send("setStock:", stock);
  EXPECT_EQ(plainText(cell.send("accessibilityValue")), "up 0.30, 1.5%, price 12.50");
  stock.send("setChangeIsNegative:", true);
  EXPECT_EQ(plainText(cell.send("accessibilityValue")), "down 0.30, 1.5%, price 12.50");
}

TEST_F(TickerlineTest, TheChartIsALabelledGroupHoldingOnlyTheGraph) {
  defineHost();
  loadBundle("Tickerline");
  Value chart = vl::makeView("TickerlineChartView", makeRect(0, 0, 320, 200));
  EXPECT_EQ(plainText(chart.send("accessibilityLabel")), "Stock chart");
  EXPECT_EQ(chart.send("accessibilityContainerType").integerValue(), vl::VLAccessibilityContainerTypeSemanticGroup);
  EXPECT_TRUE(arrayItems(chart.send("accessibilityElements")).empty());
  Value graph = vl::makeView("StockGraphView", makeRect(0, 20, 320, 160));
  vl::addSubview(chart, graph);
  chart.object()->setVariable("_graph", graph);
  const auto elements = arrayItems(chart.send("accessibilityElements"));
  ASSERT_EQ(elements.size(), 1u);
  EXPECT_TRUE(elements[0].isEqual(graph));
}

TEST_F(TickerlineTest, WithTheQuoteFrameworksPlugInTheGraphInsideTheGroupIsOnlyItsPoints) {
  defineHost();
  ClassBuilder("StockChartData");
  ClassBuilder("StockGraphView").variable("_chartData", "StockChartData").method("clearData", "void()", [](Call&) -> Value { return {}; });
  loadBundle("Tickercore");
  loadBundle("Tickerline");
  Value chart = vl::makeView("TickerlineChartView", makeRect(0, 0, 320, 200));
  Value graph = vl::makeView("StockGraphView", makeRect(0, 20, 320, 160));
  vl::addSubview(chart, graph);
  chart.object()->setVariable("_graph", graph);
  const Value child = chart.send("accessibilityElements").send("firstObject");
  EXPECT_FALSE(child.send("isAccessibilityElement").boolValue());
  EXPECT_TRUE(child.send("_accessibilityChildren").isNil());  // no chart data yet
  EXPECT_EQ(child.send("accessibilityElementCount").integerValue(), 0);
}

TEST_F(TickerlineTest, AHostWithoutTheListLabelsFailsTheGlueChecks) {
  ClassBuilder("TickerlineStockListCell", "VLTableViewCell");
  ClassBuilder("TickerlineStockDetailCell", "VLTableViewCell");
  loadBundle("Tickerline");
  ASSERT_EQ(manager().passes().size(), 1u);
  EXPECT_EQ(manager().passes()[0].target, "Tickerline UI AX Bundle");
  // Four label views, the stock cell and the stock members, then the chart's graph.
  EXPECT_EQ(manager().failures().size(), 9u);
  Value glue = AXSafeClassFromString("AXTickerlineUIGlue");
  EXPECT_FALSE(glue.respondsToSelector("accessibilityBundles"));
}

}  // namespace
