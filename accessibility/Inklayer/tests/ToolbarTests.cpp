#include "accessibility/Inklayer/tests/FakeAnnotationHost.h"

#include "platform/viewloom/Bars.h"

namespace inktest {
namespace {

// The platform's tool bar pieces and the annotation tool bars over them.
class ToolbarTest : public InklayerTest {
 protected:
  void SetUp() override {
    InklayerTest::SetUp();
    ClassBuilder("RYAttributesPickerButton", "VLBarButtonItem");
    ClassBuilder("RYToolbarView", "VLView")
        .variable("_toolbar", "VLToolbar")
        .variable("_undoButton", "VLBarButtonItem")
        .variable("_redoButton", "VLBarButtonItem")
        .variable("_shapesPickerButton", "VLBarButtonItem")
        .variable("_attributesPickerButton", "RYAttributesPickerButton")
        .method("initWithFrame:", "object(struct ZRRect)", [](Call& c) -> Value {
          Value self = c.super();
          Value toolbar = vl::makeView("VLToolbar", {});
          toolbar.send("setShouldGroupAccessibilityChildren:", true);
          self.object()->setVariable("_toolbar", toolbar);
          self.object()->setVariable("_undoButton", make("VLBarButtonItem"));
          self.object()->setVariable("_redoButton", make("VLBarButtonItem"));
          self.object()->setVariable("_attributesPickerButton", make("RYAttributesPickerButton"));
          return self;
        });
    ClassBuilder("RYToolbarViewController_Lumaro", "VLViewController")
        .property("lineStyleButton", "object")
        .property("textStyleButton", "object")
        .property("undoButton", "object")
        .property("redoButton", "object")
        .method("_buildBasicItems", "void()", [](Call& c) -> Value {
          c.self().send("setUndoButton:", make("VLBarButtonItem"));
          c.self().send("setRedoButton:", make("VLBarButtonItem"));
          return {};
        });
    ClassBuilder("RYToggleButton", "VLButton");
    loadBundle("Inklayer");
  }

  // Controls hold their targets weakly: the test keeps them in fTargets.
  void target(const Value& control, const Value& object) {
    fTargets.push_back(object);
    control.send("addTarget:action:forControlEvents:", object, Value::selector("choose:"),
                 vl::kControlEventActivated);
  }
  static Value tagged(int64_t tag) {
    Value target = make("VLView");
    target.send("setTag:", tag);
    return target;
  }
  static Value button(std::string_view title, int64_t tag = 0) {
    Value b = vl::makeView("VLButton", {});
    if (!title.empty()) b.send("setTitle:forState:", title, 0);
    b.send("setTag:", tag);
    return b;
  }
  static Value item(const Value& customView, int64_t tag) {
    Value i = make("VLBarButtonItem");
    i.send("setCustomView:", customView);
    i.send("setTag:", tag);
    return i;
  }

  std::vector<Value> fTargets;
};

TEST_F(ToolbarTest, ToolbarButtonsReadTheToolOfTheirTargetsTag) {
  struct Case {
    Value target;
    std::string label;
  };
  const std::vector<Case> cases = {
      {tagged(764014), t("tool.text.label")},
      {tagged(764015), t("tool.intel.sketch.label")},
      {tagged(764016), t("tool.var.sketch.label")},
      {tagged(764017), "Own"},
      {tagged(764018), t("tool.doodle.label")},
      {tagged(764019), t("tool.signature.label")},
      {tagged(764020), t("tool.loupe.label")},
      {make("RYAnnotation"), "Own"},
      {Value(), "Own"},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    Value b = vl::makeView("VLToolbarButton", {});
    b.send("setTitle:", "Own");
    if (!cases[i].target.isNil()) target(b, cases[i].target);
    EXPECT_EQ(b.send("accessibilityLabel").stringOr(), cases[i].label);
  }
}

TEST_F(ToolbarTest, ButtonsReadTheirToolByTheirOwnTagOrTheirToolbarItemsTag) {
  Value toolbar = vl::makeView("VLToolbar", {});
  Value sketch = button("", 0);
  Value plain = button("Plain", 0);
  Value intel = button("Pen", 764015);
  vl::addSubview(toolbar, sketch);
  vl::addSubview(toolbar, plain);
  vl::addSubview(toolbar, intel);
  toolbar.send("setItems:", makeArray({item(plain, 0), item(sketch, 764016), item(intel, 764019)}));
  EXPECT_EQ(sketch.send("accessibilityLabel").stringOr(), t("tool.var.sketch.label"));
  EXPECT_EQ(plain.send("accessibilityLabel").stringOr(), "Plain");
  EXPECT_EQ(intel.send("accessibilityLabel").stringOr(), t("tool.intel.sketch.label"));
  // Anywhere in the process, whatever its own label.
  EXPECT_EQ(button("Sign", 764019).send("accessibilityLabel").stringOr(), t("tool.signature.label"));
  EXPECT_EQ(button("Text", 764014).send("accessibilityLabel").stringOr(), "Text");
  // A tool bar item's tag counts only inside a tool bar.
  Value loose = button("", 0);
  ClassBuilder("RYItemsView", "VLView").property("items", "object");
  Value stack = vl::makeView("RYItemsView", {});
  vl::addSubview(stack, loose);
  stack.send("setItems:", makeArray({item(loose, 764016)}));
  EXPECT_TRUE(loose.send("accessibilityLabel").isNil());
}

TEST_F(ToolbarTest, UnlabelledLineAndTextStyleButtonsOfTheToolbarControllerAreNamed) {
  Value controller = make("RYToolbarViewController_Lumaro");
  Value line = button("");
  Value text = button("");
  Value other = button("");
  Value titled = button("Lines");
  controller.send("setLineStyleButton:", item(line, 0));
  controller.send("setTextStyleButton:", item(text, 0));
  for (const Value& b : {line, text, other, titled}) target(b, controller);
  EXPECT_EQ(line.send("accessibilityLabel").stringOr(), t("stroke.thickness.button"));
  EXPECT_EQ(text.send("accessibilityLabel").stringOr(), t("text.attributes.button"));
  EXPECT_TRUE(other.send("accessibilityLabel").isNil());
  controller.send("setLineStyleButton:", item(titled, 0));
  EXPECT_EQ(titled.send("accessibilityLabel").stringOr(), "Lines");
  // The same button as both: the text style wins.
  controller.send("setLineStyleButton:", item(text, 0));
  EXPECT_EQ(text.send("accessibilityLabel").stringOr(), t("text.attributes.button"));
  // Another target, or a line-style item of another class, names nothing.
  line.send("removeTarget:action:forControlEvents:", Value(), Value(), uint64_t{0});
  target(line, make("VLViewController"));
  EXPECT_TRUE(line.send("accessibilityLabel").isNil());
  controller.send("setTextStyleButton:", other);
  EXPECT_TRUE(other.send("accessibilityLabel").isNil());
}

TEST_F(ToolbarTest, TheAnnotationToolbarGroupsItsChildrenAndLabelsItsBarButtons) {
  Value view = vl::makeView("RYToolbarView", makeRect(0, 0, 320, 44));
  EXPECT_TRUE(view.send("shouldGroupAccessibilityChildren").boolValue());
  EXPECT_TRUE(view.send("_accessibilityOnlyComparesByXAxis").boolValue());
  EXPECT_TRUE(view.send("_accessibilityUseAccessibilityFrameForHittest").boolValue());
  const Ref& o = view.object();
  EXPECT_FALSE(o->variable("_toolbar").send("shouldGroupAccessibilityChildren").boolValue());
  EXPECT_EQ(o->variable("_undoButton").send("accessibilityLabel").stringOr(), t("undo.button"));
  EXPECT_EQ(o->variable("_redoButton").send("accessibilityLabel").stringOr(), t("redo.button"));
  EXPECT_EQ(o->variable("_attributesPickerButton").send("accessibilityLabel").stringOr(), t("shape.attributes"));
  // The host made no shapes button: nothing to label, nothing fails.
  EXPECT_TRUE(o->variable("_shapesPickerButton").isNil());

  Value controller = make("RYToolbarViewController_Lumaro");
  controller.send("_buildBasicItems");
  EXPECT_EQ(controller.send("undoButton").send("accessibilityLabel").stringOr(), t("undo.button"));
  EXPECT_EQ(controller.send("redoButton").send("accessibilityLabel").stringOr(), t("redo.button"));
}

TEST_F(ToolbarTest, AttributeTogglesReadTheirImagesIdentifierAndTheirState) {
  const std::string medium = t("stroke.description.thickness.medium");
  struct Case {
    const char* identifier;
    std::string label;
  };
  const std::vector<Case> cases = {
      {"RY_Attribute_Line_Stroke_Thin", t("line.shape.none") + ", " + t("stroke.description.thickness.thin")},
      {"RY_Attribute_Arrow_Stroke_Thick_2x", t("line.shape.single") + ", " + t("stroke.description.thickness.thick")},
      {"RY_Attribute_ArrowDouble_Stroke_Medium-dark", t("line.shape.double") + ", " + medium},
      {"RY_Attribute_Bubble_Filled", t("stroke.description.filled")},
      {"RY_Attribute_Square_Stroke_Medium", medium},
      {"RY_Attribute_Triangle_Stroke_Thin", t("stroke.description.thickness.thin")},
      {"RY_Attribute_Hexagon_Filled", "Own"},
      {"", "Own"},
      {nullptr, "Own"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.identifier ? c.identifier : "no image");
    Value toggle = vl::makeView("RYToggleButton", {});
    toggle.send("setTitle:forState:", "Own", 0);
    if (c.identifier) {
      Value image = make("VLImage");
      image.send("setAccessibilityIdentifier:", c.identifier);
      toggle.send("setImage:forState:", image, vl::kControlStateDefault);
      toggle.send("setImage:forState:", make("VLImage"), uint64_t{4});
    }
    EXPECT_EQ(plainText(toggle.send("accessibilityLabel")), c.label);
  }
  Value toggle = vl::makeView("RYToggleButton", {});
  toggle.send("setEnabled:", false);
  EXPECT_EQ(toggle.send("accessibilityValue").stringOr(), "0");
  toggle.send("setSelected:", true);
  EXPECT_EQ(toggle.send("accessibilityValue").stringOr(), "1");
  EXPECT_EQ(toggle.send("accessibilityTraits").unsignedValue(), vl::VLAccessibilityTraitToggle);
}

}  // namespace
}  // namespace inktest
