/*
 * Gives the host's picker classes just enough behaviour to hand out cells, segments and colours,
 * loads the plug-in over them, and checks the labels, values and traits that come out. Data flows
 * from properties the test sets, through the host's cell or tag methods, to the accessibility
 * answers. Two tests also call _accessibilityLoadAccessibilityInformation to label views that
 * exist already. alignmentCell leaves its latest segments in fSegments, which segmentLabels then
 * reads.
 */
#include "accessibility/Inklayer/tests/FakeAnnotationHost.h"

namespace inktest {
namespace {

// The framework's attribute pickers: palette, line widths, text
// attributes, text size and shapes.
class PickerTest : public InklayerTest {
 protected:
  void SetUp() override {
    InklayerTest::SetUp();
    auto constant = [](double r, double g, double b) {
      // Copies the components, since the returned method runs long after constant's parameters are
      // gone.
      return [r, g, b](Call&) -> Value { return rgb(r, g, b); };
    };
    // ryColorPickerOrange is not among these, and the first test relies on its absence.
    ClassBuilder("VLColor")
        .classMethod("ryColorPickerRed", "object()", constant(1, 0, 0))
        .classMethod("ryColorPickerPurple", "object()", constant(0.5, 0, 0.5))
        .method("ryIsEqualToColor:", "bool(object)",
                [](Call& c) -> Value { return vl::VLAccessibilityColorEqualToColor(c.self(), c.arg(0)); });
    ClassBuilder("VLCollectionView")
        .property("indexPathsForVisibleItems", "object")
        .property("cellsByRow", "object")
        .method("cellForItemAtIndexPath:", "object(object)", [](Call& c) -> Value {
          // Picks by row alone and without a range check, so a path must stay below the number of
          // cells set.
          return arrayItems(c.self().send("cellsByRow"))[static_cast<size_t>(c.arg(0).send("row").integerValue())];
        });
    ClassBuilder("RYColorPaletteView", "VLView")
        .property("collectionView", "object")
        .property("colors", "object")
        .property("color", "object")
        .method("collectionView:cellForItemAtIndexPath:", "object(object, object)", [](Call& c) -> Value {
          // Asks the collection view it is given, so the cell returned is the very object the test
          // put in cellsByRow.
          return c.arg(0).send("cellForItemAtIndexPath:", c.arg(1));
        });
    ClassBuilder("RYColorPaletteButton", "VLButton").property("color", "object");
    ClassBuilder("RYLineStylesViewController", "VLTableViewController")
        .property("currentLineWidthTag", "int64")
        .property("lineWidthTags", "object")
        .method("tableView:cellForRowAtIndexPath:", "object(object, object)", [](Call&) -> Value {
          Value cell = make("VLTableViewCell", "initWithStyle:reuseIdentifier:", {0, "Line"});
          // This text shows through wherever the plug-in adds no label, as on the row past the
          // last width tag.
          cell.send("textLabel").send("setText:", "host row");
          return cell;
        });
    ClassBuilder("RYSegmentedCtrl", "VLControl")
        .property("segments", "object")
        .property("tags", "QNMutableDictionary")
        .method("segmentCount", "uint64()", [](Call& c) -> Value { return uint64_t(arrayItems(c.self().send("segments")).size()); })
        .method("segmentAtIndex:", "object(uint64)", [](Call& c) -> Value {
          return arrayItems(c.self().send("segments"))[c.arg(0).unsignedValue()];
        })
        .method("setTag:forSegment:", "void(int64, uint64)", [](Call& c) -> Value {
          // The dictionary is created on the first tag, as the property starts out nil.
          if (c.self().send("tags").isNil()) c.self().send("setTags:", makeDictionary());
          // Tags are stored under the segment's index as text, so segment 2 uses the key "2".
          // tagForSegment: must build the same key.
          c.self().send("tags").send("setObject:forKey:", c.arg(0), c.arg(1).description());
          return {};
        })
        .method("tagForSegment:", "int64(uint64)", [](Call& c) -> Value {
          return c.self().send("tags").send("objectForKey:", c.arg(0).description()).integerValue();
        });
    ClassBuilder("RYFontListController").property("fonts", "object");
    ClassBuilder("RYTextAttributesViewController", "VLTableViewController")
        .property("presetFontController", "object")
        .property("currentFontFamilyName", "object")
        .property("alignmentTableCell", "object")
        .method("tableView:cellForRowAtIndexPath:", "object(object, object)", [](Call&) -> Value {
          return make("VLTableViewCell", "initWithStyle:reuseIdentifier:", {0, "Font"});
        })
        .method("createRowAlignmentCell", "object()", [this](Call&) -> Value { return alignmentCell({0, 1, 2, 3, 4}); });
    // _value has no accessor, so a test writes it with setVariable.
    ClassBuilder("RYFontSizePicker", "VLView").property("slider", "object").variable("_value", "double");
    ClassBuilder("RYModernToolbarPicker", "VLView").property("stackview", "object");
    ClassBuilder("RYShapesPicker", "RYModernToolbarPicker").property("shapes", "object");
    loadBundle("Inklayer");
  }

  // A cell whose content holds an alignment control, its segments tagged.
  Value alignmentCell(std::vector<int64_t> tags) {
    // The control ends up inside a holder view in the content view, not directly in the cell, so
    // finding it takes a search through the subviews.
    Value control = vl::makeView("RYSegmentedCtrl", {});
    std::vector<Value> segments;
    for (size_t i = 0; i < tags.size(); ++i) segments.push_back(vl::makeView("VLView", {}));
    control.send("setSegments:", makeArray(segments));
    // Segments are in place before their tags, because the plug-in labels a segment as its tag is
    // set.
    for (size_t i = 0; i < tags.size(); ++i) control.send("setTag:forSegment:", tags[i], uint64_t(i));
    Value holder = vl::makeView("VLView", {});
    vl::addSubview(holder, control);
    Value cell = make("VLTableViewCell", "initWithStyle:reuseIdentifier:", {0, "Alignment"});
    vl::addSubview(cell.send("contentView"), holder);
    // Each call replaces the earlier segments and control, so segmentLabels reads the newest cell.
    fSegments = segments;
    fControl = control;
    return cell;
  }
  static Value row(int64_t r) { return AXSafeClassFromString("QNIndexPath").send("indexPathForRow:inSection:", r, 0); }
  std::vector<std::string> segmentLabels() {
    std::vector<std::string> out;
    // A dash marks a segment with no label.
    for (const Value& s : fSegments) out.push_back(s.send("accessibilityLabel").stringOr("-"));
    return out;
  }

  std::vector<Value> fSegments;
  Value fControl;
};

TEST_F(PickerTest, PaletteColoursCarryTheirNamesForEveryCaller) {
  const Value cls = AXSafeClassFromString("VLColor");
  EXPECT_EQ(cls.send("whiteColor").send("accessibilityLabel").stringOr(), t("color.picker.white"));
  EXPECT_EQ(cls.send("blackColor").send("accessibilityLabel").stringOr(), t("color.picker.black"));
  EXPECT_EQ(cls.send("ryColorPickerRed").send("accessibilityLabel").stringOr(), t("color.picker.red"));
  EXPECT_EQ(cls.send("ryColorPickerPurple").send("accessibilityLabel").stringOr(), t("color.picker.purple"));
  // Carrying a name doesn't change how a colour compares with the same components made elsewhere.
  EXPECT_TRUE(vl::VLAccessibilityColorEqualToColor(cls.send("ryColorPickerPurple"), rgb(0.5, 0, 0.5)));
  // A constructor the host lacks answers nil instead of failing.
  EXPECT_TRUE(cls.send("ryColorPickerOrange").isNil());

  Value button = vl::makeView("RYColorPaletteButton", {});
  button.send("setColor:", cls.send("ryColorPickerRed"));
  EXPECT_EQ(button.send("accessibilityLabel").stringOr(), t("color.picker.label"));
  EXPECT_EQ(button.send("accessibilityValue").stringOr(), t("color.picker.red"));
}

TEST_F(PickerTest, PaletteCellsAreButtonsNamedByColourWithTheCurrentOneSelected) {
  Value palette = vl::makeView("RYColorPaletteView", {});
  Value collection = vl::makeView("VLCollectionView", {});
  std::vector<Value> cells;
  for (int i = 0; i < 3; ++i) cells.push_back(vl::makeView("VLCollectionViewCell", makeRect(i * 40, 0, 40, 40)));
  collection.send("setCellsByRow:", makeArray(cells));
  palette.send("setCollectionView:", collection);
  palette.send("setColors:", makeArray({rgb(1, 0, 0), rgb(0, 0, 1)}));
  // The current colour comes from a separate rgb call, so the selection rests on equal colours and
  // not on sharing one object.
  palette.send("setColor:", rgb(0, 0, 1));

  EXPECT_EQ(palette.send("collectionView:cellForItemAtIndexPath:", collection, row(0)), cells[0]);
  EXPECT_EQ(testkit::dumpElementTree(cells[0]), "VLCollectionViewCell \"red\" traits=button frame={0, 0, 40, 40}\n");
  // Rows 1 and 2 were not requested through the palette, so loading the information has to reach
  // the visible cells by itself.
  collection.send("setIndexPathsForVisibleItems:", makeArray({row(1), row(2)}));
  palette.send("_accessibilityLoadAccessibilityInformation");
  EXPECT_EQ(testkit::dumpElementTree(cells[1]),
            "VLCollectionViewCell \"blue\" traits=button,selected frame={40, 0, 40, 40}\n");
  // Past the end of the colours the cell is an element with nothing more.
  EXPECT_EQ(testkit::dumpElementTree(cells[2]), "VLCollectionViewCell \"\" traits=none frame={80, 0, 40, 40}\n");
}

TEST_F(PickerTest, LineWidthRowsReadTheirWidthAndTheCurrentOneIsSelected) {
  Value controller = make("RYLineStylesViewController");
  controller.send("setLineWidthTags:", makeArray({765001, 765003, 765005}));
  controller.send("setCurrentLineWidthTag:", int64_t{765003});
  // The width read out is the tag less 765000, so 765003 reads as 3. Row 3 has no tag and keeps
  // the host's text with no traits.
  const std::vector<std::pair<int64_t, std::string>> expected = {
      {0, tf("stroke.thickness.value", {1}) + "|button"},
      {1, tf("stroke.thickness.value", {3}) + "|button,selected"},
      {2, tf("stroke.thickness.value", {5}) + "|button"},
      {3, "host row|none"},
  };
  for (const auto& [r, text] : expected) {
    SCOPED_TRACE(r);
    Value cell = controller.send("tableView:cellForRowAtIndexPath:", Value(), row(r));
    EXPECT_TRUE(cell.send("isAccessibilityElement").boolValue());
    EXPECT_EQ(cell.send("accessibilityLabel").stringOr() + "|" +
                  vl::traitNames(cell.send("accessibilityTraits").unsignedValue()),
              text);
  }
}

TEST_F(PickerTest, FontRowsAreSelectedWhenTheirFamilyContainsTheCurrentOne) {
  auto font = [](const char* family) {
    Value f = make("VLFont");
    f.send("setFamilyName:", family);
    return f;
  };
  Value list = make("RYFontListController");
  // The current family is searched for inside each font's family: DejaVu Sans occurs in DejaVu
  // Sans Mono too, so both rows are selected, while FreeSerif is not. The last entry is a plain
  // string with no family to compare.
  list.send("setFonts:", makeArray({font("DejaVu Sans"), font("DejaVu Sans Mono"), font("FreeSerif"), "FreeMono"}));
  Value controller = make("RYTextAttributesViewController");
  controller.send("setPresetFontController:", list);
  auto traitsOf = [&](int64_t r) {
    // Each call asks for a new cell, so traits from an earlier family cannot linger.
    return vl::traitNames(controller.send("tableView:cellForRowAtIndexPath:", Value(), row(r)).send("accessibilityTraits").unsignedValue());
  };
  controller.send("setCurrentFontFamilyName:", "DejaVu Sans");
  EXPECT_EQ(traitsOf(0), "button,selected");
  EXPECT_EQ(traitsOf(1), "button,selected");
  EXPECT_EQ(traitsOf(2), "button");
  EXPECT_EQ(traitsOf(3), "button") << "an entry that is no font";
  EXPECT_EQ(traitsOf(4), "none") << "past the end";
  // With no current family nothing is selected, but the row is still a button.
  controller.send("setCurrentFontFamilyName:", Value());
  EXPECT_EQ(traitsOf(0), "button");
}

TEST_F(PickerTest, AlignmentSegmentsReadTheirAlignmentByTag) {
  // Tags 0 to 3 name an alignment; tag 4 has none, so its segment stays unlabelled.
  const std::vector<std::string> labelled = {t("text.align.left"), t("text.align.center"), t("text.align.right"),
                                             t("text.align.justified"), "-"};
  // Tags set on the control label the segments at once.
  alignmentCell({0, 1, 2, 3, 4});
  EXPECT_EQ(segmentLabels(), labelled);

  Value controller = make("RYTextAttributesViewController");
  // The returned cell isn't needed, because the host method goes through alignmentCell and so
  // renews fSegments.
  controller.send("createRowAlignmentCell");
  EXPECT_EQ(segmentLabels(), labelled);

  // Loading information labels the controller's alignment cell, whatever set its tags.
  Value cell = alignmentCell({});
  Value control = fControl;
  std::vector<Value> segments = {vl::makeView("VLView", {}), vl::makeView("VLView", {})};
  control.send("setSegments:", makeArray(segments));
  // Filling the dictionary directly bypasses setTag:forSegment:, so the labels are left to the
  // loading step. Tag 2 reads as right and tag 7 has no alignment.
  control.send("setTags:", makeDictionary({{"0", int64_t{2}}, {"1", int64_t{7}}}));
  // Without this, segmentLabels would read the empty list left by alignmentCell({}).
  fSegments = segments;
  controller.send("setAlignmentTableCell:", cell);
  controller.send("_accessibilityLoadAccessibilityInformation");
  EXPECT_EQ(segmentLabels(), (std::vector<std::string>{t("text.align.right"), "-"}));
  // A cell without a control, or something that is no cell, is left alone.
  controller.send("setAlignmentTableCell:", vl::makeView("VLView", {}));
  // Nothing is compared here; the call just has to get through.
  controller.send("_accessibilityLoadAccessibilityInformation");
}

TEST_F(PickerTest, TheTextSizePickerIsAdjustableOnlyWithItsSlider) {
  // Counts steps up and down, so the total shows both that the picker passes them on and in which
  // direction.
  ClassBuilder("RYTestSlider", "VLView").property("steps", "int64")
      .method("accessibilityIncrement", "void()", [](Call& c) -> Value {
        c.self().send("setSteps:", c.self().send("steps").integerValue() + 1);
        return {};
      })
      .method("accessibilityDecrement", "void()", [](Call& c) -> Value {
        c.self().send("setSteps:", c.self().send("steps").integerValue() - 1);
        return {};
      });
  Value picker = vl::makeView("RYFontSizePicker", makeRect(0, 0, 200, 44));
  picker.send("setAccessibilityLabel:", "host label");
  EXPECT_FALSE(picker.send("isAccessibilityElement").boolValue());
  EXPECT_EQ(picker.send("accessibilityLabel").stringOr(), "host label");
  EXPECT_EQ(picker.send("accessibilityTraits").unsignedValue(), vl::VLAccessibilityTraitNone);
  // With no slider there is nothing to adjust, and the call must simply return.
  picker.send("accessibilityIncrement");

  Value slider = vl::makeView("RYTestSlider", {});
  picker.send("setSlider:", slider);
  picker.object()->setVariable("_value", 14.0);
  // Once the slider is set, the picker's own label gives way to the text size label.
  EXPECT_EQ(testkit::dumpElementTree(picker), "RYFontSizePicker \"" + t("text.size") + "\" value=\"" +
                                                  tf("stroke.fontsize.value", {14.0}) +
                                                  "\" traits=adjustable frame={0, 0, 200, 44}\n");
  picker.send("accessibilityIncrement");
  picker.send("accessibilityIncrement");
  picker.send("accessibilityDecrement");
  // Two up and one down leave 1.
  EXPECT_EQ(slider.send("steps").integerValue(), 1);
}

TEST_F(PickerTest, ShapeButtonsReadTheirShapeByTag) {
  Value picker = vl::makeView("RYShapesPicker", {});
  Value stack = vl::makeView("VLView", {});
  std::vector<Value> buttons;
  // 764001 is the tag without a shape label here, so that button falls back to its title.
  for (int64_t tag : {764000, 764001, 764002, 764005, 764007}) {
    Value b = vl::makeView("VLButton", {});
    b.send("setTitle:forState:", "shape " + std::to_string(tag), 0);
    b.send("setTag:", tag);
    vl::addSubview(stack, b);
    buttons.push_back(b);
  }
  picker.send("setStackview:", stack);
  // The stack and its tagged buttons are in place first, since the labels are read right after
  // this call. The array is empty, so they must come from the tags and not from the shapes.
  picker.send("setShapes:", makeArray());
  std::vector<std::string> labels;
  for (const Value& b : buttons) labels.push_back(b.send("accessibilityLabel").stringOr());
  EXPECT_EQ(labels, (std::vector<std::string>{t("square.shape.button"), "shape 764001", t("circle.shape.button"),
                                              t("arrow.shape.button"), t("speech.shape.button")}));
}

}  // namespace
}  // namespace inktest
