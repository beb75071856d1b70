#include "accessibility/common/testing/PluginTest.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Strings.h"

#include <string>
#include <vector>

namespace {

using namespace ax;

constexpr const char* kBundle = "com.orvane.Factline.axbundle";

// The answer snippet: answers with titles and lines, a controller whose
// loadView makes one view per answer item and whose collection hands out
// cells by index path, and the attribution view.
class FactlineTest : public testkit::PluginTest {
 protected:
  void defineHost() {
    ClassBuilder("FJAnswerObjectLine").property("text", "object");
    ClassBuilder("FJAnswerObject").property("title", "object").property("lines", "object");
    ClassBuilder("FJAnswerSnippet").property("answers", "object");
    ClassBuilder("WATextHeaderView", "VLCollectionViewCell");
    ClassBuilder("WAImageView", "VLCollectionViewCell");
    ClassBuilder("WATextCell", "VLCollectionViewCell");
    ClassBuilder("WADetailedSnippetViewController", "VLViewController")
        .variable("_answerViews", "QNMutableArray")
        .property("snippet", "FJAnswerSnippet")
        .property("nextCell", "object")
        .method("loadView", "void()",
                [](Call& c) -> Value {
                  Value views = makeMutableArray();
                  for (int i = 0; i < 5; ++i) views.send("addObject:", vl::makeView("VLView", {}));
                  c.selfObject()->setVariable("_answerViews", views);
                  return {};
                })
        .method("collectionView:cellForItemAtIndexPath:", "object(object, object)",
                [](Call& c) -> Value { return c.self().send("nextCell"); });
    ClassBuilder("WAAttributionView", "VLView").variable("_attributionButton", "VLButton");
  }

  static Value answer(const char* title, std::vector<const char*> lines) {
    std::vector<Value> items;
    for (const char* text : lines) {
      Value line = make("FJAnswerObjectLine");
      line.send("setText:", text);
      items.push_back(line);
    }
    Value a = make("FJAnswerObject");
    a.send("setTitle:", title);
    a.send("setLines:", makeArray(items));
    return a;
  }

  Value controllerWithAnswers() {
    Value snippet = make("FJAnswerSnippet");
    snippet.send("setAnswers:", makeArray({answer("Population", {"3.6 million", "2023"}), answer("Area", {})}));
    Value controller = make("WADetailedSnippetViewController");
    controller.send("setSnippet:", snippet);
    return controller;
  }

  Value cellFor(const Value& controller, const char* cls, int64_t row) {
    controller.send("setNextCell:", vl::makeView(cls, {}));
    return controller.send("collectionView:cellForItemAtIndexPath:", Value(),
                           AXSafeClassFromString("QNIndexPath").send("indexPathForRow:inSection:", row, int64_t{0}));
  }
};

TEST_F(FactlineTest, AnswerItemsAreTitlesThenLinesInOneSequence) {
  defineHost();
  loadBundle("Factline");
  ASSERT_TRUE(manager().failures().empty());
  Value controller = controllerWithAnswers();
  const std::vector<std::string> expected = {"Population", "3.6 million", "2023", "Area", ""};
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(plainText(controller.send("_accessibilityLabelForAnswerAtIndex:", int64_t(i))), expected[i]);
  }
  EXPECT_TRUE(controller.send("_accessibilityLabelForAnswerAtIndex:", int64_t{4}).isNil());
  EXPECT_TRUE(controller.send("_accessibilityLabelForAnswerAtIndex:", int64_t{-1}).isNil());

  controller.send("loadView");
  const auto views = arrayItems(controller.safeValueForKey("_answerViews"));
  ASSERT_EQ(views.size(), 5u);
  for (size_t i = 0; i < views.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(views[i].send("isAccessibilityElement").boolValue());
    EXPECT_EQ(plainText(views[i].send("accessibilityLabel")), expected[i]);
  }

  // Answers that are no array: no labels, still elements.
  controller.send("snippet").send("setAnswers:", "none");
  EXPECT_TRUE(controller.send("_accessibilityLabelForAnswerAtIndex:", int64_t{0}).isNil());
  const Value cell = cellFor(controller, "WATextCell", 0);
  EXPECT_TRUE(cell.send("isAccessibilityElement").boolValue());
  EXPECT_TRUE(plainText(cell.send("accessibilityLabel")).empty());
}

TEST_F(FactlineTest, CellsAreLabelledHeadersAndImages) {
  defineHost();
  loadBundle("Factline");
  Value controller = controllerWithAnswers();
  struct Case {
    const char* cls;
    int64_t row;
    const char* label;
    uint64_t traits;
  };
  const std::vector<Case> cases = {
      {"WATextHeaderView", 0, "Population", vl::VLAccessibilityTraitHeader},
      {"WAImageView", 7, "", vl::VLAccessibilityTraitImage},
      {"WAImageView", 1, "3.6 million", vl::VLAccessibilityTraitNone},
      {"WATextCell", 2, "2023", vl::VLAccessibilityTraitNone},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.cls);
    const Value cell = cellFor(controller, k.cls, k.row);
    EXPECT_TRUE(cell.send("isAccessibilityElement").boolValue());
    EXPECT_EQ(plainText(cell.send("accessibilityLabel")), k.label);
    EXPECT_EQ(cell.send("accessibilityTraits").unsignedValue(), k.traits);
  }
}

TEST_F(FactlineTest, TheAttributionIsOneElementPressingItsButton) {
  defineHost();
  loadBundle("Factline");
  Value view = vl::makeView("WAAttributionView", makeRect(0, 0, 320, 40));
  EXPECT_TRUE(view.send("isAccessibilityElement").boolValue());
  EXPECT_EQ(plainText(view.send("accessibilityLabel")), text(kBundle, "attribution.label"));
  EXPECT_EQ(plainText(view.send("accessibilityHint")), text(kBundle, "wolfram.hint"));
  EXPECT_FALSE(text(kBundle, "wolfram.hint").empty());
  EXPECT_EQ(view.send("accessibilityActivationPoint").pointValue(), ZRPoint{});  // no button
  Value button = vl::makeView("VLButton", makeRect(200, 5, 100, 30));
  vl::addSubview(view, button);
  view.object()->setVariable("_attributionButton", button);
  EXPECT_EQ(view.send("accessibilityActivationPoint").pointValue(), button.send("accessibilityActivationPoint").pointValue());
}

TEST_F(FactlineTest, TheGlueAnswersNoBundlesAndChecksTheHost) {
  loadBundle("Factline");
  ASSERT_EQ(manager().passes().size(), 1u);
  EXPECT_EQ(manager().passes()[0].target, "Ovessa Wolfram Alpha AX Bundle");
  EXPECT_FALSE(manager().failures().empty());
  Value glue = AXSafeClassFromString("AXWAAnswerGlue");
  ASSERT_TRUE(glue.respondsToSelector("accessibilityBundles"));
  EXPECT_TRUE(glue.send("accessibilityBundles").isNil());
}

}  // namespace
