#include "accessibility/Inklayer/tests/FakeAnnotationHost.h"

#include "accessibility/common/testing/ElementTree.h"

#include "platform/axruntime/Strings.h"
#include "platform/viewloom/TextAttributes.h"

namespace inktest {
namespace {

class AnnotationLayerTest : public InklayerTest {
 protected:
  void SetUp() override {
    InklayerTest::SetUp();
    loadBundle("Inklayer");
  }

  Value layerFor(const Value& annotation) {
    Value layer = make("RYAnnotationLayer");
    layer.send("setAnnotation:", annotation);
    return layer;
  }
  static Value annotation(std::string_view cls, std::string_view name) {
    Value a = make(cls);
    a.send("setDisplayName:", name);
    return a;
  }
  static Value stroked(std::string_view cls, double width, bool dashed) {
    Value a = annotation(cls, "Rectangle");
    Value red = rgb(1, 0, 0);
    red.send("setAccessibilityLabel:", "Red");
    a.send("setStrokeColor:", red);
    a.send("setStrokeWidth:", width);
    a.send("setDashed:", dashed);
    return a;
  }
};

TEST_F(AnnotationLayerTest, LabelValueAndHintFollowTheAnnotationsKinds) {
  Value textBox = stroked("RYTextBoxAnnotation", 30, true);
  textBox.send("setAnnotationText:", "Sign here");
  Value font = make("VLFont");
  font.send("setFontName:", "DejaVu Sans");
  font.send("setPointSize:", 12.5);
  Value blue = rgb(0, 0, 1);
  blue.send("setAccessibilityLabel:", "Blue");
  textBox.send("setTypingAttributes:", makeDictionary({{vl::kTextFontAttribute, font},
                                                       {vl::kTextColorAttribute, blue}}));
  Value plainTextBox = stroked("RYTextBoxAnnotation", 30, false);
  plainTextBox.send("setAnnotationText:", "Note");
  plainTextBox.send("setTypingAttributes:", makeDictionary({{vl::kTextFontAttribute, "DejaVu Sans"}}));
  Value loupe = stroked("RYLoupeAnnotation", 15, false);
  loupe.send("setMagnification:", 2.0);
  Value underline = annotation("RYHighlightAnnotation", "Highlight");
  underline.send("setStyle:", uint64_t{2});
  underline.send("setColor:", rgb(1, 1, 0));
  Value styleless = annotation("RYHighlightAnnotation", "Highlight");
  styleless.send("setColor:", rgb(0, 0.8, 0));

  const std::string thin = t("stroke.description.thickness.thin");
  const std::string thick = t("stroke.description.thickness.thick");
  const std::string dashed = t("stroke.description.dashed");
  const std::string reposition = t("reposition.hint");
  struct Case {
    const char* name;
    Value annotation;
    std::string label, value, hint;
  };
  const std::vector<Case> cases = {
      {"thin", stroked("RYStrokedAnnotation", 9.99, true), "Rectangle", "Red, " + thin + ", " + dashed, reposition},
      {"10 is no word", stroked("RYStrokedAnnotation", 10.0, false), "Rectangle", "Red", reposition},
      {"20 is no word", stroked("RYStrokedAnnotation", 20.0, false), "Rectangle", "Red", reposition},
      {"thick", stroked("RYStrokedAnnotation", 20.01, false), "Rectangle", "Red, " + thick, reposition},
      {"text box", textBox, "Rectangle",
       "Sign here, DejaVu Sans, " + tf("stroke.fontsize.value", {12.5}) + ", Blue", reposition},
      {"text box without a font object", plainTextBox, "Rectangle", "Note", reposition},
      {"loupe", loupe, "Rectangle", tf("percent.zoom", {"200%"}) + ", Red", reposition},
      {"underline", underline, t("annotation.style.underline"), "yellow", ""},
      {"highlight of style 0", styleless, "Highlight", "green", ""},
      {"plain", annotation("RYAnnotation", "Oval"), "Oval", "", reposition},
      {"no annotation", Value(), "", "", reposition},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Value layer = layerFor(c.annotation);
    EXPECT_TRUE(layer.send("isAccessibilityElement").boolValue());
    EXPECT_EQ(plainText(layer.send("accessibilityLabel")), c.label);
    EXPECT_EQ(plainText(layer.send("accessibilityValue")), c.value);
    EXPECT_EQ(plainText(layer.send("accessibilityHint")), c.hint);
  }

  // A highlight's value is its colour name, whatever the layer answered before.
  Value layer = layerFor(underline);
  layer.send("setAccessibilityValue:", "host value");
  layer.send("setAccessibilityHint:", "host hint");
  EXPECT_EQ(plainText(layer.send("accessibilityValue")), "yellow");
  EXPECT_EQ(plainText(layer.send("accessibilityHint")), "host hint");
  Value strokedLayer = layerFor(stroked("RYStrokedAnnotation", 15, false));
  strokedLayer.send("setAccessibilityValue:", "host value");
  EXPECT_EQ(plainText(strokedLayer.send("accessibilityValue")), "host value, Red");
}

TEST_F(AnnotationLayerTest, TextBoxesAreTextEntriesAndLoupesZoom) {
  Value textBox = stroked("RYTextBoxAnnotation", 5, false);
  Value layer = layerFor(textBox);
  layer.send("setAccessibilityTraits:", vl::VLAccessibilityTraitButton);
  EXPECT_EQ(vl::traitNames(layer.send("accessibilityTraits").unsignedValue()), "button,textEntry");
  textBox.send("setEditingText:", true);
  EXPECT_EQ(vl::traitNames(layer.send("accessibilityTraits").unsignedValue()), "button,textEntry,isEditing");
  EXPECT_EQ(vl::traitNames(layerFor(stroked("RYLoupeAnnotation", 5, false)).send("accessibilityTraits").unsignedValue()),
            "supportsZoom");
  EXPECT_EQ(layerFor(Value()).send("accessibilityTraits").unsignedValue(), vl::VLAccessibilityTraitNone);
}

TEST_F(AnnotationLayerTest, StrokedAnnotationsGrowAndShrinkByATenthAroundTheirCentre) {
  Value shape = stroked("RYStrokedAnnotation", 5, false);
  shape.send("setRectangle:", makeRect(0, 0, 100, 50));
  Value layer = layerFor(shape);
  const std::vector<Value> actions = arrayItems(layer.send("accessibilityCustomActions"));
  ASSERT_EQ(actions.size(), 2u);
  EXPECT_EQ(actions[0].send("name").stringOr(), t("annotation.action.expand"));
  EXPECT_EQ(actions[1].send("name").stringOr(), t("annotation.action.shrink"));

  EXPECT_TRUE(actions[0].send("perform").boolValue());
  EXPECT_EQ(shape.send("rectangle").rectValue(), makeRect(-10, -5, 120, 60));
  shape.send("setRectangle:", makeRect(0, 0, 100, 50));
  EXPECT_TRUE(actions[1].send("perform").boolValue());
  EXPECT_EQ(shape.send("rectangle").rectValue(), makeRect(10, 5, 80, 40));
  EXPECT_EQ(fHost, (std::vector<std::string>{"updateContents", "updateContents"}));

  for (const Value& other : {annotation("RYAnnotation", "Oval"), annotation("RYHighlightAnnotation", "H"), Value()}) {
    Value l = layerFor(other);
    EXPECT_TRUE(arrayItems(l.send("accessibilityCustomActions")).empty());
    EXPECT_FALSE(l.send("_accessibilityExpandAnnotation").boolValue());
    EXPECT_FALSE(l.send("_accessibilityShrinkAnnotation").boolValue());
  }
  EXPECT_EQ(fHost.size(), 2u);
}

TEST_F(AnnotationLayerTest, LoupeZoomStepsStayBetweenZeroAndTenAndAnnounceTheResult) {
  struct Case {
    double from;
    bool in;
    double to;
  };
  const std::vector<Case> cases = {{9.5, true, 10.0}, {10.0, true, 10.0}, {0.0, false, 0.0}, {3.0, false, 2.0}, {0.5, false, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << (c.in ? " in" : " out"));
    events().clear();
    fHost.clear();
    Value loupe = stroked("RYLoupeAnnotation", 5, false);
    loupe.send("setMagnification:", c.from);
    Value layer = layerFor(loupe);
    EXPECT_TRUE(layer.send(c.in ? "accessibilityZoomInAtPoint:" : "accessibilityZoomOutAtPoint:", ZRPoint{5, 5}).boolValue());
    EXPECT_DOUBLE_EQ(loupe.send("magnification").doubleValue(), c.to);
    EXPECT_EQ(fHost, std::vector<std::string>{"updateContents"});
    EXPECT_EQ(announcements(),
              std::vector<std::string>{tf("percent.zoom", {Value(AXFormatFloatWithPercentage(float(c.to), 0))})});
  }
  events().clear();
  fHost.clear();
  layerFor(stroked("RYStrokedAnnotation", 5, false)).send("accessibilityZoomInAtPoint:", ZRPoint{});
  EXPECT_TRUE(fHost.empty());
  EXPECT_TRUE(events().notifications.empty());
}

// A page of the document: its overlay with annotation layers under the
// page's root layer and the ink canvas.
class OverlayTest : public InklayerTest {
 protected:
  void SetUp() override {
    InklayerTest::SetUp();
    loadBundle("Inklayer");
    fTools = make("RYToolController");
    fController = make("RYController");
    fController.send("setToolController:", fTools);
    fController.send("setCurrentPageIndex:", uint64_t{1});
    fPage = make("RYPageController");
    fPage.send("setPageIndex:", uint64_t{1});
    fPage.send("setController:", fController);
    fRoot = make("ZQLayer");
    Value manager = make("RYLayerPresentationManager");
    manager.send("setRootLayer:", fRoot);
    fPage.send("setLayerPresentationManager:", manager);
    fCanvas = vl::makeView("JXCanvasView", makeRect(0, 0, 320, 480));
    Value ink = vl::makeView("RYInkOverlayView_Lumaro", {});
    ink.send("setCanvasView:", fCanvas);
    Value inkController = make("RYInkPageOverlayController");
    inkController.send("setInkOverlayView:", ink);
    fPage.send("setInkPageOverlayController:", inkController);
    fOverlay = vl::makeView("RYOverlayView", makeRect(0, 20, 320, 480));
    fOverlay.send("setPageController:", fPage);
    fA = layerNamed("Arrow");
    fB = layerNamed("Oval");
    fRoot.send("setSublayers:", makeArray({fA, fB}));
  }

  static Value layerNamed(std::string_view name) {
    Value a = make("RYAnnotation");
    a.send("setDisplayName:", name);
    Value layer = make("RYAnnotationLayer");
    layer.send("setAnnotation:", a);
    return layer;
  }
  std::vector<Value> elements() { return arrayItems(fOverlay.send("accessibilityElements")); }

  Value fTools, fController, fPage, fRoot, fCanvas, fOverlay, fA, fB;
};

TEST_F(OverlayTest, TheDrawingElementLeadsTheLayersAndTheCanvasWhileDrawingIsPossible) {
  fTools.send("setToolMode:", uint64_t{3});
  EXPECT_EQ(testkit::dumpElementTree(fOverlay),
            "RYOverlayView container\n"
            "  VLAccessibilityElement \"" + tf("page.index", {"2"}) + "\" hint=\"" + t("drawing.hint") +
                "\" traits=none frame={0, 20, 320, 480}\n"
                "  RYAnnotationLayer \"Arrow\" hint=\"" + t("reposition.hint") + "\" traits=none frame={0, 0, 0, 0}\n"
                "  RYAnnotationLayer \"Oval\" hint=\"" + t("reposition.hint") + "\" traits=none frame={0, 0, 0, 0}\n");
  const std::vector<Value> first = elements();
  ASSERT_EQ(first.size(), 4u);
  EXPECT_EQ(first[3], fCanvas);
  EXPECT_EQ(first[0].send("accessibilityActivationPoint").pointValue(), (ZRPoint{-1, -1}));
  // The element is made once and follows the overlay's layout.
  fOverlay.send("setFrame:", makeRect(0, 40, 320, 400));
  EXPECT_EQ(elements()[0], first[0]);
  EXPECT_EQ(first[0].send("accessibilityFrame").rectValue(), makeRect(0, 40, 320, 400));

  struct Case {
    const char* name;
    uint64_t currentPage, toolMode;
    bool editing, exposed;
  };
  const std::vector<Case> cases = {
      {"current page, tool chosen", 1, 3, false, true},
      {"current page, no tool", 1, 0, false, false},
      {"other page, tool chosen", 0, 3, false, false},
      {"other page, editing", 0, 3, true, true},
      {"current page, no tool, editing", 1, 0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fController.send("setCurrentPageIndex:", c.currentPage);
    fTools.send("setToolMode:", c.toolMode);
    fController.send("setAnnotationEditingEnabled:", c.editing);
    const std::vector<Value> now = elements();
    EXPECT_EQ(now.size(), c.exposed ? 4u : 3u);
    EXPECT_EQ(now.front() == first[0], c.exposed);
  }

  // Once the overlay is gone the element still answers, with an empty frame and the first page.
  const Value element = first[0];
  fOverlay = Value();
  EXPECT_EQ(element.send("accessibilityFrame").rectValue(), ZRRect{});
  EXPECT_EQ(plainText(element.send("accessibilityLabel")), tf("page.index", {"1"}));
}

TEST_F(OverlayTest, ChangedSublayersReplaceTheSnapshotAndTheOldLayersLoseTheirContainer) {
  EXPECT_EQ(elements(), (std::vector<Value>{fA, fB, fCanvas}));
  fA.send("setAccessibilityContainer:", fOverlay);
  fB.send("setAccessibilityContainer:", fOverlay);
  // The same layers again: the snapshot stays.
  fRoot.send("setSublayers:", makeArray({fA, fB}));
  EXPECT_EQ(elements(), (std::vector<Value>{fA, fB, fCanvas}));
  EXPECT_EQ(fA.send("accessibilityContainer"), fOverlay);

  Value c = layerNamed("Text");
  fRoot.send("setSublayers:", makeArray({fB, c}));
  EXPECT_EQ(elements(), (std::vector<Value>{fB, c, fCanvas}));
  EXPECT_TRUE(fA.send("accessibilityContainer").isNil());
  EXPECT_TRUE(fB.send("accessibilityContainer").isNil());

  // A root that is no layer and a canvas of another class drop out.
  fPage.send("layerPresentationManager").send("setRootLayer:", make("RYAnnotation"));
  fPage.send("inkPageOverlayController").send("inkOverlayView").send("setCanvasView:", vl::makeView("VLView", {}));
  EXPECT_TRUE(elements().empty());
}

TEST_F(OverlayTest, AListTheOverlayAlreadyAnswersIsKeptAsItIs) {
  fTools.send("setToolMode:", uint64_t{3});
  Value own = vl::makeView("VLView", {});
  fOverlay.send("setAccessibilityElements:", makeArray({own}));
  EXPECT_EQ(elements(), std::vector<Value>{own});

  // Without a page controller nothing is exposed but the overlay answers an empty list.
  Value bare = vl::makeView("RYOverlayView", {});
  EXPECT_FALSE(bare.send("_axShouldExposeDrawingElement").boolValue());
  EXPECT_TRUE(bare.send("accessibilityElements").isKindOfClass("QNArray"));
  EXPECT_TRUE(arrayItems(bare.send("accessibilityElements")).empty());
}

// The highlight colour editor chooses the highlight's current style when it
// is presented.
class HighlightEditorTest : public InklayerTest {
 protected:
  void SetUp() override {
    InklayerTest::SetUp();
    loadBundle("Inklayer");
  }
  Value editor(const Value& annotation, const Value& theme) {
    Value e = hostObject("RYHighlightColorEditorController", {{"mAnnotation", annotation}});
    e.send("setAnnotationTheme:", theme);
    return e;
  }
  static Value highlight(uint64_t style, const Value& color) {
    Value h = make("RYHighlightAnnotation");
    h.send("setStyle:", style);
    h.send("setColor:", color);
    return h;
  }
};

TEST_F(HighlightEditorTest, PresentingReselectsTheStyleByColourTagOrUnderline) {
  Value theme = make("RYAnnotationTheme");
  Value dark = make("RYAnnotationTheme");
  dark.send("setPageTheme:", int32_t{1});
  const std::vector<std::string> all = {"colorForTag 1", "colorForTag 2", "colorForTag 3",
                                        "colorForTag 4", "colorForTag 5", "colorForTag 6"};
  auto then = [](std::vector<std::string> list, std::initializer_list<std::string> more) {
    list.insert(list.begin(), "present");
    list.insert(list.end(), more);
    return list;
  };
  struct Case {
    const char* name;
    Value annotation, theme;
    std::vector<std::string> host;
  };
  const std::vector<Case> cases = {
      {"underline takes tag 6 without colours", highlight(2, rgb(0.3, 0.3, 0.3)), theme,
       {"present", "setStyle 6", "updateAppearance"}},
      {"third colour", highlight(1, rgb(0.3, 0.3, 0.3)), theme,
       then({"colorForTag 1", "colorForTag 2", "colorForTag 3"}, {"setStyle 3", "updateAppearance"})},
      {"page theme passed on", highlight(3, rgb(0.9, 0.9, 0.9)), dark,
       then({"colorForTag 1"}, {"setStyle 1", "updateAppearance"})},
      {"no equal colour", highlight(1, rgb(1, 0, 0)), theme, then(all, {"setStyle 0", "updateAppearance"})},
      {"no theme", highlight(1, rgb(0.3, 0.3, 0.3)), make("RYAnnotation"),
       {"present", "setStyle 0", "updateAppearance"}},
      {"not a highlight", make("RYStrokedAnnotation"), theme, {"present"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fHost.clear();
    editor(c.annotation, c.theme).send("presentFromRect:view:", makeRect(0, 0, 10, 10), vl::makeView("VLView", {}));
    EXPECT_EQ(fHost, c.host);
  }
}

TEST_F(HighlightEditorTest, FailoverGlueInstallsItsCategoriesInOrderOnce) {
  ASSERT_EQ(manager().passes().size(), 1u);
  const ValidationPass& pass = manager().passes()[0];
  EXPECT_EQ(pass.target, "Inklayer AX Bundle");
  EXPECT_EQ(pass.overrideProcessName, "Inklayer");
  EXPECT_FALSE(pass.debugBuild);
  const std::vector<std::string> expected = {"RYAnnotationLayerAccessibility", "RYOverlayViewAccessibility",
                                             "RYHighlightColorEditorControllerAccessibility",
                                             "RYPageControllerAccessibility"};
  std::vector<std::string> installed;
  for (const std::string& name : pass.installed)
    if (std::find(expected.begin(), expected.end(), name) != expected.end()) installed.push_back(name);
  EXPECT_EQ(installed, expected);
  Value glue = AXSafeClassFromString("AXInklayerGlue");
  EXPECT_FALSE(glue.respondsToSelector("accessibilityBundles"));
  glue.send("accessibilityInitializeBundle");
  EXPECT_EQ(manager().performValidationsCount(), 1u);
}

// With every host class present, all categories are installed in the
// glue's order.
TEST_F(InklayerTest, TheGlueInstallsEveryCategoryInItsOrder) {
  const std::vector<std::pair<const char*, const char*>> hosts = {
      {"VLToolbarButton", "VLControl"},          {"RYColorPaletteView", "VLView"},
      {"RYLineStylesViewController", "VLViewController"},
      {"RYTextAttributesViewController", "VLViewController"},
      {"RYFontSizePicker", "VLView"},            {"RYSegmentedCtrl", "VLControl"},
      {"RYSignatureTableViewCell", "VLTableViewCell"}, {"RYSignatureView", "VLView"},
      {"RYCandidatePickerView_Lumaro", "VLView"}, {"RYSmoothPathView", "VLView"},
      {"RYColorPaletteButton", "VLButton"},      {"RYToolbarViewController_Lumaro", "VLViewController"},
      {"RYLegacyDoodleController", "QNObject"},  {"RYToolbarView", "VLView"},
      {"RYShapesPicker", "VLView"},              {"RYToggleButton", "VLButton"},
      {"RYInkSignatureView", "VLView"},
  };
  for (const auto& [name, super] : hosts) ClassBuilder(name, super);
  loadBundle("Inklayer");
  ASSERT_EQ(manager().passes().size(), 1u);
  EXPECT_EQ(manager().passes()[0].installed,
            (std::vector<std::string>{
                "VLToolbarButtonAccessibility__Inklayer__Viewloom", "VLButtonAccessibility__Inklayer__Viewloom",
                "VLColorAccessibility__Inklayer__Viewloom", "RYAnnotationLayerAccessibility",
                "RYOverlayViewAccessibility", "RYColorPaletteViewAccessibility",
                "RYLineStylesViewControllerAccessibility", "RYTextAttributesViewControllerAccessibility",
                "RYFontSizePickerAccessibility", "RYSegmentedCtrlAccessibility",
                "RYSignatureTableViewCellAccessibility", "RYSignatureViewAccessibility",
                "RYCandidatePickerView_LumaroAccessibility", "RYSmoothPathViewAccessibility",
                "RYColorPaletteButtonAccessibility", "RYToolbarViewController_LumaroAccessibility",
                "RYHighlightColorEditorControllerAccessibility", "RYLegacyDoodleControllerAccessibility",
                "RYPageControllerAccessibility", "RYToolbarViewAccessibility", "RYShapesPickerAccessibility",
                "RYToggleButtonAccessibility", "RYInkSignatureViewAccessibility"}));
}

}  // namespace
}  // namespace inktest
