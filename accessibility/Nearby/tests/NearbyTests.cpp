/*
 * Loads the Nearby plug-in over fake host classes and checks what assistive technologies would
 * read from them. A test defines its hosts first, then calls loadBundle, then builds views and
 * sends them accessibility messages, so that the installed categories answer. The fixture's
 * helpers put together labels, result views and stacks from the fakes. The last two tests also
 * look into the validation manager, for its passes, failures and installed categories.
 */
#include "accessibility/common/testing/ElementTree.h"
#include "accessibility/common/testing/PluginTest.h"

namespace {

using namespace ax;

constexpr const char* kBundleId = "com.orvane.Routeline.axbundle";

// The map snippet host and the Nearby process's stack view, from the host
// interface: members a test leaves out are left out of the fake.
class NearbyTest : public testkit::PluginTest {
 protected:
  // Has to run before loadBundle, because the checks and the installation look at the host classes
  // that exist at that moment. Passing false leaves out _placeDataMapItem, which makes exactly one
  // host check fail.
  void defineHost(bool withPlaceData = true) {
    ClassBuilder("FJLocalSearchMapItem")
        .method("detailType", "object()", [](Call&) -> Value { return "restaurant"; })
        .method("detail", "object()", [](Call&) -> Value { return "open"; });
    ClassBuilder("ZNMapItem");
    ClassBuilder("_ZNUILabel", "VLLabel");
    ClassBuilder("ZNTransitInfoLabelView", "VLView");
    // The builder is named so that the optional variable can be added after the fixed ones.
    ClassBuilder result("JYResultView", "VLView");
    result.variable("_mapItem", "FJLocalSearchMapItem")
        .variable("_nameLabel", "_ZNUILabel")
        .variable("_detailLine1aLabel", "_ZNUILabel")
        .variable("_detailLine1bLabel", "_ZNUILabel")
        .variable("_detailLine2Label", "ZNTransitInfoLabelView");
    if (withPlaceData) result.variable("_placeDataMapItem", "ZNMapItem");
    ClassBuilder("JYResultCell", "VLTableViewCell").property("resultView", "JYResultView");
    // The snippet hands out the cells it was given, by row.
    ClassBuilder("JYListSnippetView", "VLView")
        .variable("_cells", "QNArray")
        .method("tableView:cellForRowAtIndexPath:", "object(object, object)", [](Call& c) -> Value {
          const auto cells = arrayItems(c.selfObject()->variable("_cells"));
          const uint64_t row = c.arg(1).unsignedValue();
          // A row past the end answers nil, as row 9 does with three cells, so the category on top
          // also meets a missing cell.
          return row < cells.size() ? cells[row] : Value();
        });
    ClassBuilder("QHWContainerStackView", "VLView").variable("_arrangedSubviews", "QNMutableArray");
  }

  // The class is a parameter because result views hold _ZNUILabel objects while the stack's
  // category looks for VLLabel.
  Value label(std::string_view cls, std::string_view text) {
    Value v = vl::makeView(cls, makeRect(0, 0, 100, 20));
    v.send("setText:", text);
    return v;
  }

  // An empty name or line still gets its label object, only with empty text. The category
  // therefore has to skip empty parts, not just missing views.
  Value resultView(std::string_view name, std::string_view line1a, std::string_view line1b, std::string_view line2) {
    Value transit = vl::makeView("ZNTransitInfoLabelView", {});
    // The transit line is a plain view without text, so its words are given as an accessibility
    // label, which stays unset when line2 is empty.
    if (!line2.empty()) transit.send("setAccessibilityLabel:", line2);
    Value view = hostObject("JYResultView", {{"_nameLabel", label("_ZNUILabel", name)},
                                             {"_detailLine1aLabel", label("_ZNUILabel", line1a)},
                                             {"_detailLine1bLabel", label("_ZNUILabel", line1b)},
                                             {"_detailLine2Label", transit},
                                             {"_mapItem", make("FJLocalSearchMapItem")}});
    // The element tree dump prints this frame, so the expected text in the first test depends on
    // these numbers.
    view.send("setFrame:", makeRect(0, 0, 320, 60));
    return view;
  }

  Value stack(std::vector<Value> arranged) {
    Value view = vl::makeView("QHWContainerStackView", makeRect(20, 40, 200, 44));
    // The views go into the variable, which the category reads, and also become real subviews. The
    // array must be a mutable one, or the category's checked cast yields no subviews at all.
    view.object()->setVariable("_arrangedSubviews", makeMutableArray(arranged));
    for (const Value& v : arranged) vl::addSubview(view, v);
    return view;
  }
};

TEST_F(NearbyTest, ResultViewsReadTheirNameAndDetailLinesInOrder) {
  defineHost();
  loadBundle("Nearby");
  Value full = resultView("Cafe Luma", "4.5 stars", "0.3 km", "Line 7 in 4 min");
  // With three empty lines the label must be the bare name, with no separators left behind it.
  Value nameOnly = resultView("Cafe Luma", "", "", "");
  EXPECT_TRUE(full.send("isAccessibilityElement").boolValue());
  EXPECT_EQ(full.send("accessibilityLabel").stringOr(), "Cafe Luma, 4.5 stars, 0.3 km, Line 7 in 4 min");
  EXPECT_EQ(nameOnly.send("accessibilityLabel").stringOr(), "Cafe Luma");
  // A real subview with text of its own is added so that the dump would show a second line if the
  // result view let its contents through.
  vl::addSubview(full, label("_ZNUILabel", "inner"));
  EXPECT_EQ(testkit::dumpElementTree(full),
            "JYResultView \"Cafe Luma, 4.5 stars, 0.3 km, Line 7 in 4 min\" traits=none frame={0, 0, 320, 60}\n")
      << "the result is one element; its labels are not read on their own";
}

TEST_F(NearbyTest, ListCellsTakeTheLabelOfTheirResultOrTheAttributionText) {
  defineHost();
  loadBundle("Nearby");
  Value resultCell = make("JYResultCell", "initWithStyle:reuseIdentifier:", {0, "Result"});
  resultCell.send("setResultView:", resultView("Cafe Luma", "0.3 km", "", ""));
  Value attribution = make("VLTableViewCell", "initWithStyle:reuseIdentifier:", {0, "YelpAttribution"});
  Value plain = make("VLTableViewCell", "initWithStyle:reuseIdentifier:", {0, "Other"});
  plain.send("setAccessibilityLabel:", "Host label");
  Value snippet = vl::makeView("JYListSnippetView", {});
  // The order of this array fixes the row numbers used below: 0 is the result, 1 the attribution,
  // 2 the plain cell.
  snippet.object()->setVariable("_cells", makeArray({resultCell, attribution, plain}));

  // The fake host ignores the table and reads only the row. Each cell is requested through the
  // snippet before its label is read, so the snippet's category has handled it by then.
  Value table = vl::makeView("VLTableView", {});
  EXPECT_TRUE(snippet.send("tableView:cellForRowAtIndexPath:", table, 0).isEqual(resultCell));
  EXPECT_EQ(resultCell.send("accessibilityLabel").stringOr(), "Cafe Luma, 0.3 km");
  snippet.send("tableView:cellForRowAtIndexPath:", table, 1);
  // This ties the label to its key in the bundle's string table; the next line pins the wording
  // itself, so a changed or missing string shows up too.
  EXPECT_EQ(attribution.send("accessibilityLabel").stringOr(), text(kBundleId, "YELP_REVIEWS", "Accessibility-RoutelineUI"));
  EXPECT_EQ(attribution.send("accessibilityLabel").stringOr(), "Reviews and ratings");
  snippet.send("tableView:cellForRowAtIndexPath:", table, 2);
  EXPECT_EQ(plain.send("accessibilityLabel").stringOr(), "Host label") << "no resultView: the label stays";
  EXPECT_TRUE(snippet.send("tableView:cellForRowAtIndexPath:", table, 9).isNil());
}

TEST_F(NearbyTest, AStackOfTwoArrangedSubviewsIsOneButtonReadByItsFirstLabel) {
  defineHost();
  loadBundle("Nearby");
  struct Case {
    const char* name;
    std::vector<Value> arranged;
    bool element;
    std::string label;
  };
  // The element flag follows the count alone and the label follows the first VLLabel, so the two
  // vary separately. Three labels give no element but still read "A"; two views without a label
  // give an element that falls back to "Host".
  const std::vector<Case> cases = {
      {"one subview", {label("VLLabel", "Only")}, false, "Only"},
      {"two subviews", {vl::makeView("VLImageView", {}), label("VLLabel", "Directions")}, true, "Directions"},
      {"three subviews", {label("VLLabel", "A"), label("VLLabel", "B"), label("VLLabel", "C")}, false, "A"},
      {"no label", {vl::makeView("VLImageView", {}), vl::makeView("VLView", {})}, true, "Host"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Value view = stack(c.arranged);
    // This is the answer the category gets from super, so it appears only in the case where no
    // arranged subview is a VLLabel.
    view.send("setAccessibilityLabel:", "Host");
    EXPECT_EQ(view.send("isAccessibilityElement").boolValue(), c.element);
    EXPECT_EQ(view.send("accessibilityLabel").stringOr(), c.label);
    // The button trait does not depend on the count: stacks of one and three carry it as well,
    // although they are not elements.
    EXPECT_EQ(view.send("accessibilityTraits").unsignedValue(), vl::VLAccessibilityTraitButton);
  }

  // The window starts at (0, 20) and the stack at (20, 40) inside it, so the dump must show the
  // stack at (20, 60). The image and the label inside get no lines of their own.
  Value window = vl::makeView("VLView", makeRect(0, 20, 320, 480));
  vl::addSubview(window, stack({vl::makeView("VLImageView", {}), label("VLLabel", "Directions")}));
  EXPECT_EQ(testkit::dumpElementTree(window), "QHWContainerStackView \"Directions\" traits=button frame={20, 60, 200, 44}\n");

  // Arranged subviews of another class fail the checked cast: no subviews.
  Value odd = vl::makeView("QHWContainerStackView", {});
  // Two labels are stored on purpose: if the cast let this immutable array through, the stack
  // would become an element reading "A" and both checks below would fail.
  odd.object()->setVariable("_arrangedSubviews", makeArray({label("VLLabel", "A"), label("VLLabel", "B")}));
  odd.send("setAccessibilityLabel:", "Host");
  EXPECT_FALSE(odd.send("isAccessibilityElement").boolValue());
  EXPECT_EQ(odd.send("accessibilityLabel").stringOr(), "Host");
}

TEST_F(NearbyTest, EachGlueRunsItsPassOnceAndAMissingHostMemberOnlyFailsItsCheck) {
  defineHost(/*withPlaceData=*/false);
  loadBundle("Nearby");
  // An assertion rather than an expectation, since the lines below index both passes. The
  // snippet's pass comes first, the stack view's second.
  ASSERT_EQ(manager().passes().size(), 2u);
  EXPECT_EQ(manager().passes()[0].target, "RoutelineUI Accessibility Bundle");
  EXPECT_EQ(manager().passes()[0].overrideProcessName, "RoutelineUI");
  // JYResultViewAccessibility is in the list even though its host lacks _placeDataMapItem: a
  // failed check is recorded but does not hold back the category.
  EXPECT_EQ(manager().passes()[0].installed,
            (std::vector<std::string>{"JYListSnippetViewAccessibility", "JYResultViewAccessibility"}));
  EXPECT_EQ(manager().passes()[1].target, "Nearby Accessibility Bundle");
  EXPECT_EQ(manager().passes()[1].installed, std::vector<std::string>{"QHWContainerStackViewAccessibility"});

  ASSERT_EQ(manager().failures().size(), 1u);
  EXPECT_EQ(manager().failures()[0].check, "JYResultView has instance variable _placeDataMapItem of type ZNMapItem");
  // The category also still works: the label is built without the absent variable.
  EXPECT_EQ(resultView("Cafe Luma", "", "", "").send("accessibilityLabel").stringOr(), "Cafe Luma");

  // loadBundle has already initialized both glues, so these repeated messages must leave the count
  // at 2.
  AXSafeClassFromString("AXRoutelineUIGlue").send("accessibilityInitializeBundle");
  AXSafeClassFromString("AXNearbyGlue").send("accessibilityInitializeBundle");
  EXPECT_EQ(manager().performValidationsCount(), 2u) << "a second init sends nothing to the manager";
}

TEST_F(NearbyTest, WithoutTheSnippetHostOnlyTheStackViewIsInstalled) {
  // defineHost is not called, so JYResultView does not exist when the bundle loads and its
  // category has nothing to attach to.
  ClassBuilder("QHWContainerStackView", "VLView").variable("_arrangedSubviews", "QNMutableArray");
  loadBundle("Nearby");
  EXPECT_TRUE(manager().isInstalled("QHWContainerStackViewAccessibility"));
  EXPECT_FALSE(manager().isInstalled("JYResultViewAccessibility"));
  // The label comes first and a plain view second, the reverse of the earlier two-view case.
  Value view = stack({label("VLLabel", "Share"), vl::makeView("VLView", {})});
  EXPECT_EQ(view.send("accessibilityLabel").stringOr(), "Share");
}

}  // namespace
