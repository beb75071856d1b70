#include "accessibility/common/testing/PluginTest.h"

#include "platform/axruntime/Locale.h"
#include "platform/axruntime/Strings.h"

#include <string>
#include <vector>

namespace {

using namespace ax;

// The stocks widget: a controller hands out one row per stock; rows sit in a
// table whose data source (the controller) knows the clip view.
class TickercardTest : public testkit::PluginTest {
 protected:
  void defineHost() {
    LocaleSettings::shared().locale = "en_US";
    ClassBuilder("Stock")
        .property("companyName", "object")
        .property("formattedPrice", "object")
        .property("marketcap", "object")
        .property("change", "object")
        .property("percent", "object")
        .property("changeIsNegative", "bool")
        .property("changeIsZero", "bool")
        .property("isIndex", "bool")
        .method("formattedChangePercent:", "object(bool)", [](Call& c) -> Value {
          return c.arg(0).boolValue() ? c.self().send("percent") : Value("unused");
        })
        .classMethod("BlankValueString", "object()", [](Call&) -> Value { return "--"; })
        .classMethod("formattedStringForString:fractionDigits:percentStyle:", "object(object, uint32, bool)", [](Call& c) -> Value {
          if (c.arg(1).integerValue() != 2 || c.arg(2).boolValue()) return "wrong";
          return std::string(plainText(c.arg(0)));
        });
    ClassBuilder("KXTodayTableViewCell", "VLTableViewCell").weakVariable("_tableView", "VLTableView");
    ClassBuilder("KXTodayRowOrnamentControl", "VLControl");
    ClassBuilder("KXTodayTableViewController", "VLViewController")
        .property("clipView", "VLView")
        .property("stocks", "object")
        .method("_stockAtIndexPath:", "object(object)", [](Call& c) -> Value {
          const auto stocks = arrayItems(c.self().send("stocks"));
          const int64_t row = c.arg(0).send("row").integerValue();
          if (row >= static_cast<int64_t>(stocks.size())) throw Exception("no stock at that row");
          return stocks[static_cast<size_t>(row)];
        })
        .method("tableView:cellForRowAtIndexPath:", "object(object, object)", [](Call& c) -> Value {
          Value cell = make(c.self().send("cellClass").stringOr("KXTodayTableViewCell"), "initWithStyle:reuseIdentifier:",
                            {0, "Stock"});
          cell.send("setAccessibilityLabel:", "stale");
          return cell;
        })
        .property("cellClass", "object");
  }

  Value stock(const char* name, const char* price, const char* cap, const char* change, const char* percent) {
    Value s = make("Stock");
    s.send("setCompanyName:", name);
    s.send("setFormattedPrice:", price);
    s.send("setMarketcap:", cap);
    s.send("setChange:", change);
    s.send("setPercent:", percent);
    return s;
  }

  static Value row(int64_t index) {
    return AXSafeClassFromString("QNIndexPath").send("indexPathForRow:inSection:", index, int64_t{0});
  }
};

TEST_F(TickercardTest, EachRowReadsItsStockInOnePhrase) {
  defineHost();
  loadBundle("Tickercard");
  struct Case {
    const char* cap;
    bool index;
    bool negative;
    bool zero;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"2500000000", false, false, false, "Acme, price 12.50, up 0.25, up 2.04%, market cap two billion five hundred million"},
      {"--", false, true, false, "Acme, price 12.50, down 0.25, down 2.04%"},
      {"--", true, false, false, "Acme, 12.50, up 0.25, up 2.04%"},
      {nullptr, true, false, false, "Acme, 12.50, up 0.25, up 2.04%"},
      {"1234.996", false, false, true, "Acme, price 12.50, no change, no change, market cap one thousand two hundred thirty-five"},
      // Figures beyond the 64-bit range have no words: the part is left out.
      {"9.3e18", false, false, true, "Acme, price 12.50, no change, no change"},
      {"1e30", false, false, true, "Acme, price 12.50, no change, no change"},
      {"-5e20", false, false, true, "Acme, price 12.50, no change, no change"},
      {"9223372036854775807", false, false, true, "Acme, price 12.50, no change, no change"},
      {"-5e17", false, false, true, "Acme, price 12.50, no change, no change, market cap minus five hundred quadrillion"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.expected);
    Value controller = make("KXTodayTableViewController");
    Value s = stock("Acme", "12.50", k.cap, "0.25", "2.04%");
    s.send("setIsIndex:", k.index);
    s.send("setChangeIsNegative:", k.negative);
    s.send("setChangeIsZero:", k.zero);
    controller.send("setStocks:", makeArray({s}));
    const Value cell = controller.send("tableView:cellForRowAtIndexPath:", Value(), row(0));
    EXPECT_EQ(plainText(cell.send("accessibilityLabel")), k.expected);
  }
}

TEST_F(TickercardTest, ARowWithoutAStockAndCellsOfOtherKindsKeepTheirOwnLabels) {
  defineHost();
  loadBundle("Tickercard");
  Value controller = make("KXTodayTableViewController");
  controller.send("setStocks:", makeArray());
  EXPECT_TRUE(controller.send("tableView:cellForRowAtIndexPath:", Value(), row(3)).send("accessibilityLabel").isNil());
  controller.send("setCellClass:", "VLTableViewCell");
  EXPECT_EQ(plainText(controller.send("tableView:cellForRowAtIndexPath:", Value(), row(0)).send("accessibilityLabel")),
            "stale");
}

TEST_F(TickercardTest, RowsClippedToLessThanTwoPointsAreSpacers) {
  defineHost();
  loadBundle("Tickercard");
  Value controller = make("KXTodayTableViewController");
  Value clip = vl::makeView("VLView", makeRect(0, 100, 320, 200));
  controller.send("setClipView:", clip);
  Value table = vl::makeView("VLTableView", makeRect(0, 0, 320, 600));
  table.send("setDataSource:", controller);
  struct Case {
    double y;
    uint64_t traits;
  };
  const std::vector<Case> cases = {
      {100, vl::VLAccessibilityTraitButton},  // fully visible
      {57.5, vl::VLAccessibilityTraitSpacer},  // 1.5 points left at the top
      {58, vl::VLAccessibilityTraitButton},    // 2 points left
      {298.5, vl::VLAccessibilityTraitSpacer}, // 1.5 points left at the bottom
      {298, vl::VLAccessibilityTraitButton},
      {400, vl::VLAccessibilityTraitSpacer},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.y);
    Value cell = make("KXTodayTableViewCell", "initWithStyle:reuseIdentifier:", {0, "Stock"});
    cell.send("setFrame:", makeRect(0, k.y, 320, 44));
    cell.send("setAccessibilityTraits:", vl::VLAccessibilityTraitButton);
    vl::addSubview(table, cell);
    cell.object()->setVariable("_tableView", table);
    EXPECT_EQ(cell.send("accessibilityTraits").unsignedValue(), k.traits);
  }
  // Without a clip view every row reads as a spacer.
  controller.send("setClipView:", Value());
  Value cell = make("KXTodayTableViewCell", "initWithStyle:reuseIdentifier:", {0, "Stock"});
  cell.send("setFrame:", makeRect(0, 100, 320, 44));
  cell.object()->setVariable("_tableView", table);
  EXPECT_EQ(cell.send("accessibilityTraits").unsignedValue(), vl::VLAccessibilityTraitSpacer);
}

TEST_F(TickercardTest, TheOrnamentIsNoElementAndTheGlueInstallsOnce) {
  defineHost();
  loadBundle("Tickercard");
  EXPECT_FALSE(make("KXTodayRowOrnamentControl").send("isAccessibilityElement").boolValue());
  ASSERT_EQ(manager().passes().size(), 1u);
  EXPECT_EQ(manager().passes()[0].target, "Tickercard AX Bundle");
  EXPECT_TRUE(manager().failures().empty());
  Value glue = AXSafeClassFromString("AXStocksNookviewGlue");
  EXPECT_TRUE(glue.send("accessibilityBundles").isNil());
  glue.send("accessibilityInitializeBundle");
  EXPECT_EQ(manager().performValidationsCount(), 1u);
}

}  // namespace
