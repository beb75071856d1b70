#include "accessibility/common/testing/ElementTree.h"
#include "accessibility/common/testing/PluginTest.h"

#include "platform/axruntime/Strings.h"

namespace {

using namespace ax;

// The business-chat app: its classes carry the module prefix.
class BusinessTest : public testkit::PluginTest {
 protected:
  void SetUp() override {
    ClassBuilder("Business.ZXFTimeslotView", "VLView").property("timeLabel", "object");
    ClassBuilder("Business.ZXFTimeslotsContainerView", "VLView").property("timeslotViews", "object");
    ClassBuilder("Business.ZXFDateTableViewCell", "VLTableViewCell")
        .property("dateLabel", "object")
        .property("conflictsLabel", "object")
        .property("showMoreButton", "object")
        .property("viewInCalendarButton", "object")
        .property("timeslotContainerView", "object");
    ClassBuilder("Business.ListPickerTableViewCell", "VLTableViewCell")
        .property("titleLabel", "object")
        .property("subtitleLabel", "object")
        .property("accessibilitySelected", "bool")
        .property("iconImageView", "object");
    ClassBuilder("Business.ZXFBubbleView", "VLView")
        .property("titleLabel", "object")
        .property("subtitleLabel", "object")
        .property("image", "object");
    ClassBuilder("Business.OrvanePayBubbleView", "VLView");
    ClassBuilder("Business.ZXFDefaultSectionHeader", "VLView").property("headerLabel", "object");
    loadBundle("Business");
  }

  static Value label(const char* text, ZRRect frame = makeRect(0, 0, 100, 20)) {
    Value l = vl::makeView("VLLabel", frame);
    l.send("setText:", text);
    return l;
  }
  static Value button(const char* title, ZRRect frame) {
    Value b = vl::makeView("VLButton", frame);
    b.send("setEnabled:", true);
    b.send("setTitle:forState:", title, uint64_t{0});
    return b;
  }
};

TEST_F(BusinessTest, TheHostPassesEveryCheck) {
  for (const auto& failure : manager().failures()) ADD_FAILURE() << failure.check;
  ASSERT_EQ(manager().passes().size(), 1u);
  EXPECT_EQ(manager().passes()[0].target, "Business AX");
  EXPECT_EQ(manager().passes()[0].installed.size(), 7u);
  EXPECT_FALSE(AXSafeClassFromString("AXBusinessGlue").respondsToSelector("accessibilityBundles"));
}

TEST_F(BusinessTest, TheDateCellReadsDateShowMoreSlotsConflictsAndCalendarInOrder) {
  Value cell = vl::makeView("Business.ZXFDateTableViewCell", makeRect(0, 0, 390, 200));
  cell.send("setIsAccessibilityElement:", false);  // as the host's date cell is
  Value container = vl::makeView("Business.ZXFTimeslotsContainerView", makeRect(0, 60, 390, 50));
  std::vector<Value> slots;
  for (int i = 0; i < 3; ++i) {
    Value slot = vl::makeView("Business.ZXFTimeslotView", makeRect(10 + 120 * i, 60, 110, 40));
    slot.send("setTimeLabel:", label(i == 0 ? "9:00 AM" : i == 1 ? "10:30 AM" : "1:00 PM"));
    slots.push_back(slot);
  }
  container.send("setTimeslotViews:", makeArray(slots));
  cell.send("setTimeslotContainerView:", container);
  cell.send("setDateLabel:", label("Tuesday, March 3", makeRect(10, 10, 200, 20)));
  cell.send("setConflictsLabel:", label("No conflicts", makeRect(10, 120, 200, 20)));
  cell.send("setShowMoreButton:", button("Show More", makeRect(300, 10, 80, 20)));
  cell.send("setViewInCalendarButton:", button("View in Calendar", makeRect(10, 160, 200, 30)));
  EXPECT_EQ(testkit::dumpElementTree(cell),
            "Business.ZXFDateTableViewCell container\n"
            "  VLLabel \"Tuesday, March 3\" traits=staticText frame={10, 10, 200, 20}\n"
            "  VLButton \"Show More\" traits=button frame={300, 10, 80, 20}\n"
            "  Business.ZXFTimeslotView \"9:00 AM\" traits=button frame={10, 60, 110, 40}\n"
            "  Business.ZXFTimeslotView \"10:30 AM\" traits=button frame={130, 60, 110, 40}\n"
            "  Business.ZXFTimeslotView \"1:00 PM\" traits=button frame={250, 60, 110, 40}\n"
            "  VLLabel \"No conflicts\" traits=staticText frame={10, 120, 200, 20}\n"
            "  VLButton \"View in Calendar\" traits=button frame={10, 160, 200, 30}\n");

  // Missing parts drop out; a container whose slots are no array has none.
  cell.send("setShowMoreButton:", Value());
  cell.send("setConflictsLabel:", Value());
  container.send("setTimeslotViews:", slots[0]);
  EXPECT_TRUE(container.send("accessibilityElements").isNil());
  EXPECT_EQ(arrayItems(cell.send("accessibilityElements")).size(), 2u);
}

TEST_F(BusinessTest, ListPickerRowsReadSelectedDimmedOrAsButtons) {
  struct Case {
    const char* name;
    bool selected;
    bool icon;
    double alpha;
    uint64_t inherited;
    const char* traits;
  };
  const uint64_t selectedTrait = vl::VLAccessibilityTraitSelected;
  for (const Case& k : std::vector<Case>{
           {"selected with icon", true, true, 1.0, 0, "button,selected"},
           {"selected without icon keeps its traits, even dimmed", true, false, 0.5, 0, "none"},
           {"unselected and dimmed", false, true, 0.5, 0, "notEnabled"},
           {"unselected with icon: a button, not selected", false, true, 1.0, selectedTrait, "button"},
           {"unselected without icon", false, false, 1.0, selectedTrait, "selected"},
       }) {
    SCOPED_TRACE(k.name);
    Value row = vl::makeView("Business.ListPickerTableViewCell", makeRect(0, 0, 390, 60));
    row.send("setTitleLabel:", label("Small"));
    row.send("setSubtitleLabel:", label("12 oz"));
    row.send("setAccessibilitySelected:", k.selected);
    row.send("contentView").send("setAlpha:", k.alpha);
    Value icon = vl::makeView("VLImageView", makeRect(340, 20, 20, 20));
    if (k.icon) icon.send("setImage:", make("VLImage"));
    row.send("setIconImageView:", icon);
    if (k.inherited) row.send("setAccessibilityTraits:", k.inherited);
    EXPECT_EQ(testkit::dumpElementTree(row), std::string("Business.ListPickerTableViewCell \"Small, 12 oz\" traits=") +
                                                 k.traits + " frame={0, 0, 390, 60}\n");
  }
  // An icon view of another class counts as no icon.
  Value row = vl::makeView("Business.ListPickerTableViewCell", makeRect(0, 0, 390, 60));
  row.send("setAccessibilitySelected:", true);
  Value notAnImageView = vl::makeView("VLView", makeRect(0, 0, 1, 1));
  notAnImageView.send("setAccessibilityTraits:", selectedTrait);
  row.send("setIconImageView:", notAnImageView);
  EXPECT_EQ(row.send("accessibilityTraits").unsignedValue(), 0u);
}

TEST_F(BusinessTest, BubblesAreButtonsAndThePaymentBubbleAppendsThePaymentWord) {
  Value bubble = vl::makeView("Business.ZXFBubbleView", makeRect(20, 100, 250, 120));
  bubble.send("setTitleLabel:", label("Order #1042"));
  bubble.send("setSubtitleLabel:", label("Ready for pickup"));
  Value image = make("VLImage");
  image.send("setAccessibilityLabel:", "Coffee cup");
  bubble.send("setImage:", image);
  EXPECT_EQ(testkit::dumpElementTree(bubble), "Business.ZXFBubbleView \"Order #1042, Ready for pickup, Coffee cup\" "
                                              "traits=button frame={20, 100, 250, 120}\n");

  Value pay = vl::makeView("Business.OrvanePayBubbleView", makeRect(20, 240, 250, 80));
  EXPECT_TRUE(pay.send("accessibilityLabel").isNil()) << "no inherited label, no label";
  pay.send("setAccessibilityLabel:", "$4.50");
  EXPECT_EQ(testkit::dumpElementTree(pay),
            "Business.OrvanePayBubbleView \"$4.50 Orvane Pay\" traits=button frame={20, 240, 250, 80}\n");
  auto attributed = AXAttributedString::make("$4.50");
  attributed->setAttribute(kAXSpeechTokenNumber, true);
  pay.send("setAccessibilityLabel:", Value(attributed));
  auto joined = pay.send("accessibilityLabel").as<AXAttributedString>();
  ASSERT_TRUE(joined);
  EXPECT_EQ(joined->string(), "$4.50 Orvane Pay");
  EXPECT_EQ(joined->runs().at(0).range, (QNRange{0, 5})) << "the inherited label keeps its speech attributes";
  pay.send("setAccessibilityLabel:", "");
  EXPECT_EQ(plainText(pay.send("accessibilityLabel")), " Orvane Pay") << "an empty inherited label: the word alone";
}

TEST_F(BusinessTest, SectionHeadersReadTheirLabelAsHeader) {
  Value header = vl::makeView("Business.ZXFDefaultSectionHeader", makeRect(0, 0, 390, 30));
  header.send("setHeaderLabel:", label("Choose a size"));
  EXPECT_EQ(testkit::dumpElementTree(header),
            "Business.ZXFDefaultSectionHeader \"Choose a size\" traits=header frame={0, 0, 390, 30}\n");
  header.send("setHeaderLabel:", Value());
  EXPECT_TRUE(header.send("accessibilityLabel").isNil());
}

}  // namespace
