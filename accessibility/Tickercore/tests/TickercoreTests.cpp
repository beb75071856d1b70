#include "accessibility/common/testing/PluginTest.h"

#include "platform/axruntime/Locale.h"
#include "platform/axruntime/Strings.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace ax;

// One value record of the chart data as the framework lays it out.
struct Record {
  double time;   // seconds since 1970
  double price;
  double unused;
};
static_assert(sizeof(Record) == 24);

// The quote framework: stocks, their chart data and the graph inside a chart view.
class TickercoreTest : public testkit::PluginTest {
 protected:
  void defineHost(bool withClearData = true) {
    LocaleSettings::shared().locale = "en_US";
    ClassBuilder("Stock")
        .property("companyName", "object")
        .property("formattedPrice", "object")
        .property("formattedChange", "object")
        .property("formattedChangePercent", "object")
        .property("marketcap", "object")
        .property("changeIsNegative", "bool")
        .classMethod("BlankValueString", "object()", [](Call&) -> Value { return "--"; });
    ClassBuilder("StockChartData")
        .property("stockValueCount", "uint64")
        .property("marketTimeZone", "object")
        .property("valuesAddress", "uint64")
        .method("stockValues", "pointer()", [](Call& c) -> Value { return c.self().send("valuesAddress"); });
    ClassBuilder graph("StockGraphView", "VLView");
    graph.variable("_chartData", "StockChartData");
    if (withClearData)
      graph.method("clearData", "void()", [this](Call&) -> Value {
        ++fClears;
        return {};
      });
    ClassBuilder("StockChartView", "VLView").variable("_selectedInterval", "int64");
  }

  Value stock(const char* name, const char* price, const char* change, const char* percent, const char* cap,
              bool negative) {
    Value s = make("Stock");
    s.send("setCompanyName:", name ? Value(name) : Value());
    s.send("setFormattedPrice:", price ? Value(price) : Value());
    s.send("setFormattedChange:", change);
    s.send("setFormattedChangePercent:", percent);
    s.send("setMarketcap:", cap);
    s.send("setChangeIsNegative:", negative);
    return s;
  }

  // A graph of the records (prices 0, 1, 2 ... unless given) at {10, 100, 300, 80}.
  Value graph(size_t count, const char* zone = "America/New_York") {
    fRecords.clear();
    for (size_t i = 0; i < count; ++i) fRecords.push_back({1700000000.0 + 86400.0 * static_cast<double>(i), double(i), -1});
    Value data = make("StockChartData");
    data.send("setStockValueCount:", static_cast<uint64_t>(count));
    data.send("setMarketTimeZone:", zone);
    data.send("setValuesAddress:", static_cast<uint64_t>(reinterpret_cast<uintptr_t>(fRecords.data())));
    Value view = vl::makeView("StockGraphView", makeRect(10, 100, 300, 80));
    view.object()->setVariable("_chartData", data);
    return view;
  }

  static std::vector<std::string> labels(const Value& children) {
    std::vector<std::string> out;
    for (const Value& e : arrayItems(children)) out.push_back(plainText(e.send("accessibilityLabel")));
    return out;
  }
  // The price part of each label ("..., 11.00" -> "11").
  static std::vector<int> prices(const Value& children) {
    std::vector<int> out;
    for (const std::string& l : labels(children)) out.push_back(std::stoi(l.substr(l.rfind(", ") + 2)));
    return out;
  }

  int fClears = 0;
  std::vector<Record> fRecords;
};

TEST_F(TickercoreTest, AStockIsSpokenWithItsFiguresAndTheMarketCapInWords) {
  defineHost();
  loadBundle("Tickercore");
  struct Case {
    const char* name;
    const char* price;
    const char* cap;
    bool negative;
    bool withCap;
    const char* expected;  // nullptr: no label
  };
  const std::vector<Case> cases = {
      {"Acme", "12.50", "1200", false, true, "Acme, 12.50, up 0.25, change of 2.04%, market cap one thousand two hundred"},
      {"Acme", "12.50", "1200", false, false, "Acme, 12.50, up 0.25, change of 2.04%"},
      {"Acme", "12.50", "--", false, true, "Acme, 12.50, up 0.25, change of 2.04%"},
      {"Acme", "12.50", "7", true, true, "Acme, 12.50, down 0.25, change of -2.04%, market cap seven"},
      {"Acme", nullptr, "--", false, true, "Acme, up 0.25, change of 2.04%"},
      {"Acme", "-3.10", "7", true, true, nullptr},
      {nullptr, "12.50", "7", false, true, nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.expected ? k.expected : "no label");
    const Value s = stock(k.name, k.price, "0.25", "2.04%", k.cap, k.negative);
    const Value label = s.send("_accessibilityLabelWithMarketCap:", k.withCap);
    if (!k.expected) {
      EXPECT_TRUE(label.isNil());
      continue;
    }
    EXPECT_EQ(plainText(label), k.expected);
    if (k.withCap) {
      EXPECT_EQ(plainText(s.send("accessibilityLabel")), k.expected);
    }
  }
}

TEST_F(TickercoreTest, TheFiguresCarryTheNumberToken) {
  defineHost();
  loadBundle("Tickercore");
  const Value label = stock("Acme", "12.50", "0.25", "2.04%", "--", true).send("accessibilityLabel");
  auto attributed = label.as<AXAttributedString>();
  ASSERT_TRUE(attributed);
  const std::string& text = attributed->string();
  ASSERT_EQ(text, "Acme, 12.50, down 0.25, change of -2.04%");
  std::vector<std::string> tokens;
  for (const auto& run : attributed->runs())
    if (run.key == kAXSpeechTokenNumber && run.value.boolValue()) tokens.push_back(text.substr(run.range.location, run.range.length));
  EXPECT_EQ(tokens, (std::vector<std::string>{"12.50", "0.25", "-2.04%"}));
}

TEST_F(TickercoreTest, TheShortSpokenFormFollowsTheDirectionOfTheChange) {
  defineHost();
  loadBundle("Tickercore");
  EXPECT_EQ(plainText(stock("Acme", "12.50", "0.25", "2%", "--", false).send("_accessibilitySpeakThisString")),
            "Acme, 12.50, up 0.25");
  EXPECT_EQ(plainText(stock("Acme", "12.50", "0.25", "2%", "--", true).send("_accessibilitySpeakThisString")),
            "Acme, 12.50, down 0.25");
}

TEST_F(TickercoreTest, TheGraphSamplesAtMostTenPointsEvenlyFromTheFirst) {
  defineHost();
  loadBundle("Tickercore");
  struct Case {
    size_t count;
    bool small;
    std::vector<int> sampled;
  };
  const std::vector<Case> cases = {
      {100, false, {0, 11, 22, 33, 44, 55, 66, 77, 88, 99}},
      {50, false, {0, 5, 10, 15, 20, 25, 30, 35, 40, 45}},
      {50, true, {0, 12, 24, 36, 48}},
      {3, false, {0, 1, 2}},
      {1, false, {0}},
      {0, false, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.count) + (k.small ? " small" : " normal"));
    const Value view = graph(k.count);
    const Value children = view.send(k.small ? "_accessibilityVestroChildren" : "_accessibilityChildren");
    ASSERT_TRUE(children.isKindOfClass("QNArray"));
    EXPECT_EQ(prices(children), k.sampled);
    EXPECT_EQ(view.send("accessibilityElementCount").integerValue(), static_cast<int64_t>(k.sampled.size()));
  }
}

TEST_F(TickercoreTest, ChartPointsSplitTheWidthAndReadTheTimeInTheMarketZone) {
  defineHost();
  loadBundle("Tickercore");
  Value chart = vl::makeView("StockChartView", makeRect(0, 0, 320, 200));
  Value view = graph(3);
  vl::addSubview(chart, view);
  const Value children = view.send("_accessibilityChildren");
  ASSERT_EQ(arrayItems(children).size(), 3u);
  EXPECT_EQ(labels(children)[0], "5:13\u202fPM, 0.00");
  EXPECT_EQ(children.send("objectAtIndex:", uint64_t{2}).send("accessibilityFrame").rectValue(), makeRect(210, 100, 100, 80));
  EXPECT_TRUE(children.send("objectAtIndex:", uint64_t{0}).send("accessibilityContainer").isEqual(view));
  EXPECT_EQ(view.send("accessibilityFrame").rectValue(), makeRect(30, 100, 260, 80));
  EXPECT_FALSE(view.send("isAccessibilityElement").boolValue());

  // A longer interval reads the date; the cache keeps the first answer until the data is cleared.
  chart.object()->setVariable("_selectedInterval", int64_t{3});
  EXPECT_EQ(labels(view.send("_accessibilityChildren"))[0], "5:13\u202fPM, 0.00");
  view.send("clearData");
  EXPECT_EQ(fClears, 1);
  EXPECT_EQ(labels(view.send("_accessibilityChildren")),
            (std::vector<std::string>{"November 14, 2023, 0.00", "November 15, 2023, 1.00", "November 16, 2023, 2.00"}));
}

TEST_F(TickercoreTest, ARightToLeftApplicationGetsTheEarliestPointLast) {
  ClassBuilder("StocksApplication", "VLApplication").property("userInterfaceLayoutDirection", "int64");
  AXSafeClassFromString("StocksApplication").send("sharedApplication").send("setUserInterfaceLayoutDirection:", int64_t{1});
  defineHost();
  loadBundle("Tickercore");
  const Value children = graph(3).send("_accessibilityChildren");
  EXPECT_EQ(prices(children), (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(children.send("objectAtIndex:", uint64_t{0}).send("accessibilityFrame").rectValue(), makeRect(210, 100, 100, 80));
}

TEST_F(TickercoreTest, TheSmallAndNormalFormsShareOneCacheUntilTheDataIsCleared) {
  defineHost();
  loadBundle("Tickercore");
  const Value view = graph(100);
  Value superview = vl::makeView("VLView", makeRect(0, 0, 320, 120));
  vl::addSubview(superview, view);
  const Value small = view.send("_accessibilityVestroChildren");
  EXPECT_EQ(prices(small), (std::vector<int>{0, 24, 48, 72, 96}));
  EXPECT_EQ(small.send("objectAtIndex:", uint64_t{0}).send("accessibilityFrame").rectValue(), makeRect(10, 100, 60, 120));
  EXPECT_TRUE(view.send("_accessibilityChildren").isEqual(small));
  EXPECT_TRUE(view.send("accessibilityElementAtIndex:", int64_t{4}).isEqual(small.send("lastObject")));
  EXPECT_TRUE(view.send("accessibilityElementAtIndex:", int64_t{5}).isNil());
  EXPECT_EQ(view.send("indexOfAccessibilityElement:", small.send("lastObject")).integerValue(), 4);
  EXPECT_EQ(view.send("indexOfAccessibilityElement:", make("VLAccessibilityElement")).integerValue(), INT64_MAX);

  view.send("setAlpha:", 0.0);
  EXPECT_EQ(view.send("accessibilityElementCount").integerValue(), 0);
  view.send("setAlpha:", 1.0);
  view.send("clearData");
  EXPECT_EQ(arrayItems(view.send("_accessibilityChildren")).size(), 10u);
}

TEST_F(TickercoreTest, MissingChartDataCachesNothingAndAnEmptyChartStaysCached) {
  defineHost();
  loadBundle("Tickercore");
  Value view = graph(0);
  const Value data = view.object()->variable("_chartData");
  view.object()->setVariable("_chartData", Value());
  EXPECT_TRUE(view.send("_accessibilityChildren").isNil());
  view.object()->setVariable("_chartData", data);
  EXPECT_TRUE(arrayItems(view.send("_accessibilityChildren")).empty());
  data.send("setStockValueCount:", uint64_t{3});  // records arrive, the empty answer stays
  EXPECT_TRUE(arrayItems(view.send("_accessibilityChildren")).empty());
  view.send("clearData");
  EXPECT_TRUE(view.send("_accessibilityChildren").isKindOfClass("QNArray"));
}

TEST_F(TickercoreTest, AGraphWithoutClearDataFailsItsCheck) {
  defineHost(false);
  loadBundle("Tickercore");
  ASSERT_EQ(manager().passes().size(), 1u);
  EXPECT_EQ(manager().passes()[0].target, "Tickercore AX Bundle");
  ASSERT_EQ(manager().failures().size(), 1u);
  EXPECT_NE(manager().failures()[0].check.find("clearData"), std::string::npos);
  Value glue = AXSafeClassFromString("AXTickercoreGlue");
  EXPECT_FALSE(glue.respondsToSelector("accessibilityBundles"));
  glue.send("accessibilityInitializeBundle");
  EXPECT_EQ(manager().performValidationsCount(), 1u);
}

}  // namespace
