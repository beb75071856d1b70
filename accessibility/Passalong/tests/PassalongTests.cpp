#include "accessibility/common/testing/ElementTree.h"
#include "accessibility/common/testing/PluginTest.h"

#include "platform/axruntime/Strings.h"
#include "platform/viewloom/SystemUI.h"

namespace {

using namespace ax;

constexpr const char* kBundle = "com.orvane.Passalong.axbundle";

// The sharing framework's nearby-sharing panel, person cells, audio sheet and
// pointing view; the platter framework's classes for the second pass.
class PassalongTest : public testkit::PluginTest {
 protected:
  void SetUp() override {
    ClassBuilder("QJBeamtossNode")
        .property("realName", "object")
        .property("contactIdentifier", "object")
        .method("displayNameForLocale:", "object(object)", [](Call& c) -> Value {
          EXPECT_TRUE(c.arg(0).isKindOfClass("QNLocale"));
          return c.self().send("realName");
        });
    ClassBuilder("QJCircleProgressView", "VLView").property("progress", "double");
    ClassBuilder("QJPersonCollectionViewCell", "VLCollectionViewCell")
        .variable("_nameLabel", "VLLabel")
        .variable("_secondLabel", "VLLabel")
        .property("person", "object")
        .property("cellState", "int64")
        .property("circleProgressView", "object");
    ClassBuilder("QJBeamtossIconView", "VLView");
    ClassBuilder("QJBeamtossActiveIconView", "VLView");
    ClassBuilder("QJBeamtossActivityViewController", "VLViewController")
        .variable("_titleLabel", "VLLabel")
        .variable("_collectionView", "VLCollectionView")
        .variable("_beamtossIconView", "QJBeamtossIconView")
        .variable("_beamtossActiveIconView", "QJBeamtossActiveIconView")
        .variable("_noWifiTextView", "VLTextView")
        .variable("_instructionsTextView", "VLTextView")
        .method("updateContentAreaAnimated:", "void(bool)", [](Call&) -> Value { return {}; })
        .method("setSharedItemsAvailable:", "void(bool)", [](Call&) -> Value { return {}; });
    ClassBuilder("QJShareAudioViewController", "VLViewController");
    ClassBuilder("QJMagicHead").property("node", "object");
    ClassBuilder("QJMagicHeadWheelView", "VLView")
        .property("selectedHead", "object")
        .property("radius", "double")
        .property("inGuidanceStates", "bool")
        .method("centerOfContentBounds", "struct ZRPoint()", [](Call&) -> Value { return ZRPoint{}; })
        .method("updateSelectedHead:", "bool(object)", [](Call& c) -> Value {
          const bool changed = !c.arg(0).isEqual(c.self().send("selectedHead"));
          c.self().send("setSelectedHead:", c.arg(0));
          return changed;
        })
        .method("pulseSelectedHead", "void()", [](Call&) -> Value { return {}; });
    ClassBuilder("QJBeamtossMagicHeadViewController", "VLViewController")
        .property("nameLabel", "object")
        .property("nameLabel2", "object")
        .property("secondLabel", "object")
        .property("wheelView", "object")
        .property("pendingCompletion", "object")
        .method("resetSecondLabel", "void()", [](Call& c) -> Value {
          c.self().send("secondLabel").send("setText:", Value());
          return {};
        })
        .method("setSecondLabelText:withTextColor:animated:completion:", "void(object, object, bool, block)", [](Call& c) -> Value {
          c.self().send("secondLabel").send("setText:", c.arg(0));
          c.self().send("setPendingCompletion:", c.arg(3));  // called when the animation ends
          return {};
        });
    ClassBuilder("QJMagicHeadPlaceholderView", "VLView")
        .variable("_useRaiseLabel", "bool")
        .variable("_useNoUWBCapableLabel", "bool")
        .variable("_label", "VLLabel")
        .method("setTiltedTooFarColor:useRaiseLabel:useNoUWBCapableLabel:", "void(bool, bool, bool)", [](Call& c) -> Value {
          c.selfObject()->setVariable("_useRaiseLabel", c.arg(1).boolValue());
          c.selfObject()->setVariable("_useNoUWBCapableLabel", c.arg(2).boolValue());
          return {};
        });
    ClassBuilder("XWTitledPlatterView", "VLView").property("title", "object");
    ClassBuilder("XWTitledSummaryPlatterView", "XWTitledPlatterView").property("secondaryText", "object");
    loadBundle("Passalong");
  }

  std::string text(std::string_view key) { return PluginTest::text(kBundle, key); }
  Value label(const char* text, const ZRRect& frame = {}) {
    Value l = vl::makeView("VLLabel", frame);
    l.send("setText:", text);
    return l;
  }
  std::vector<std::string> announcements() {
    std::vector<std::string> out;
    for (const auto& n : events().notifications)
      if (n.notification == vl::VLAccessibilityAnnouncementNotification) out.push_back(plainText(n.argument));
    events().clear();
    return out;
  }
  Value head(const char* name, const char* contact) {
    Value node = make("QJBeamtossNode");
    node.send("setRealName:", name);
    node.send("setContactIdentifier:", contact ? Value(contact) : Value());
    Value h = make("QJMagicHead");
    h.send("setNode:", node);
    return h;
  }
};

TEST_F(PassalongTest, GlueChecksTheHostAndThePlatterFrameworkWhenItLoads) {
  EXPECT_TRUE(manager().failures().empty()) << manager().failures()[0].check;
  ASSERT_EQ(manager().passes().size(), 1u);
  EXPECT_EQ(manager().passes()[0].target, "Passalong Framework");
  EXPECT_EQ(manager().passes()[0].installed.size(), 9u);
  AXSafeClassFromString("AXPassalongGlue").send("accessibilityInitializeBundle");
  EXPECT_EQ(manager().performValidationsCount(), 1u);

  AXBinaryMonitor::shared().noteBinaryLoaded("Slabworks");
  ASSERT_EQ(manager().passes().size(), 2u);
  EXPECT_EQ(manager().passes()[1].target, "Passalong/Slabworks Framework");
  EXPECT_TRUE(manager().passes()[1].installed.empty());
  EXPECT_TRUE(manager().failures().empty());
}

TEST_F(PassalongTest, PersonCellReadsItsNamesAndItsDownloadWhileSending) {
  Value cell = vl::makeView("QJPersonCollectionViewCell", makeRect(0, 0, 100, 120));
  Value ring = vl::makeView("QJCircleProgressView", makeRect(20, 10, 60, 60));
  ring.send("setProgress:", 0.42);
  vl::addSubview(cell, ring);
  Value second = label("Phone");
  cell.object()->setVariable("_nameLabel", label("Ines"));
  cell.object()->setVariable("_secondLabel", second);
  cell.send("setCircleProgressView:", ring);
  cell.send("setAccessibilityValue:", "Host value");

  EXPECT_EQ(ring.send("accessibilityValue").stringOr(), AXFormatFloatWithPercentage(0.42f, 0));
  EXPECT_EQ(ring.send("accessibilityTraits").unsignedValue(), vl::VLAccessibilityTraitUpdatesFrequently);
  const Value path = ring.send("accessibilityPath");
  EXPECT_EQ(path.send("bounds").rectValue(), makeRect(20, 10, 60, 60));
  EXPECT_EQ(path.send("kind").stringOr(), "arc");

  EXPECT_EQ(cell.send("accessibilityLabel").stringOr(), "Ines, Phone");
  EXPECT_EQ(cell.send("accessibilityValue").stringOr(), "Host value");
  EXPECT_EQ(cell.send("_accessibilityRoleDescription").stringOr(), text("person.beamtoss.label"));
  cell.send("setCellState:", int64_t{3});
  second.send("setHidden:", true);
  EXPECT_EQ(cell.send("accessibilityLabel").stringOr(), "Ines");
  EXPECT_EQ(cell.send("accessibilityValue").stringOr(), AXFormatFloatWithPercentage(0.42f, 0));
}

TEST_F(PassalongTest, PanelExposesItsVisiblePartsInOrderAndMovesFocusOncePerAppearance) {
  Value cell = vl::makeView("VLCollectionViewCell", makeRect(0, 0, 390, 300));
  Value controller = make("QJBeamtossActivityViewController");
  vl::addSubview(cell.send("contentView"), controller.send("view"));
  Value title = label("Beamtoss");
  Value collection = vl::makeView("VLCollectionView", {});
  Value icon = vl::makeView("QJBeamtossIconView", {});
  Value noWifi = vl::makeView("VLTextView", {});
  Value active = vl::makeView("QJBeamtossActiveIconView", {});
  Value instructions = vl::makeView("VLTextView", {});
  noWifi.send("setHidden:", true);
  active.send("setHidden:", true);
  for (auto [variable, view] : std::vector<std::pair<const char*, Value>>{{"_titleLabel", title},
                                                                       {"_collectionView", collection},
                                                                       {"_beamtossIconView", icon},
                                                                       {"_noWifiTextView", noWifi},
                                                                       {"_beamtossActiveIconView", active},
                                                                       {"_instructionsTextView", instructions}})
    controller.object()->setVariable(variable, view);

  auto kinds = [&] {
    std::vector<vl::VLAccessibilityNotifications> out;
    for (const auto& n : events().notifications) out.push_back(n.notification);
    events().clear();
    return out;
  };
  events().clear();
  controller.send("viewWillAppear:", true);
  EXPECT_TRUE(cell.send("accessibilityElements").isEqual(makeArray({title, collection, icon, instructions})));
  controller.send("setSharedItemsAvailable:", true);
  EXPECT_EQ(kinds(), (std::vector<vl::VLAccessibilityNotifications>{vl::VLAccessibilityScreenChangedNotification,
                                                                     vl::VLAccessibilityLayoutChangedNotification}));
  // Not animated: twice at once; animated: once now and once 0.5 s later.
  controller.send("updateContentAreaAnimated:", false);
  EXPECT_EQ(kinds().size(), 2u);
  active.send("setHidden:", false);
  controller.send("updateContentAreaAnimated:", true);
  EXPECT_EQ(kinds().size(), 1u);
  advance(0.5);
  EXPECT_EQ(kinds(), std::vector<vl::VLAccessibilityNotifications>{vl::VLAccessibilityLayoutChangedNotification});
  EXPECT_EQ(arrayItems(cell.send("accessibilityElements")).size(), 5u);
  // A new appearance moves focus again.
  controller.send("viewWillAppear:", true);
  EXPECT_EQ(kinds(), std::vector<vl::VLAccessibilityNotifications>{vl::VLAccessibilityScreenChangedNotification});

  // A panel outside any collection-view cell changes nothing.
  Value loose = make("QJBeamtossActivityViewController");
  loose.send("viewWillAppear:", true);
  EXPECT_TRUE(kinds().empty());

  Value audio = make("QJShareAudioViewController");
  audio.send("viewWillAppear:", true);
  EXPECT_TRUE(audio.send("accessibilityViewIsModal").boolValue());
  ASSERT_EQ(events().notifications.size(), 1u);
  EXPECT_TRUE(events().notifications[0].argument.isEqual(audio));
}

TEST_F(PassalongTest, WheelReadsTheHeadAndAnnouncesItAtMostEveryFourSeconds) {
  Value wheel = vl::makeView("QJMagicHeadWheelView", makeRect(45, 300, 300, 300));
  wheel.send("setRadius:", 150.0);
  Value pointing = make("QJBeamtossMagicHeadViewController");
  pointing.send("setNameLabel:", label("Ines"));
  pointing.send("setNameLabel2:", label("Ines"));
  pointing.send("setSecondLabel:", label(""));
  pointing.send("setWheelView:", wheel);
  pointing.send("loadView");
  EXPECT_FALSE(pointing.send("nameLabel").send("isAccessibilityElement").boolValue());

  for (bool pad : {false, true}) {
    vl::AssistiveState::shared().devicePad = pad;
    EXPECT_EQ(wheel.send("accessibilityHint").stringOr(),
              text(pad ? "magic.head.find.hint.tavlo" : "magic.head.find.hint.halvin"));
  }
  EXPECT_TRUE(wheel.send("accessibilityValue").isNil());
  const Value path = wheel.send("accessibilityPath");
  EXPECT_EQ(path.send("bounds").rectValue(), makeRect(75, 330, 240, 240));

  Value ines = head("Ines", "contact-1");
  EXPECT_TRUE(wheel.send("updateSelectedHead:", ines).boolValue());
  EXPECT_EQ(announcements(), std::vector<std::string>{"Ines"});
  EXPECT_EQ(wheel.send("accessibilityHint").stringOr(),
            localizedStringWithFormat(text("magic.head.share.person.hint"), {Value("Ines")}));
  wheel.send("setInGuidanceStates:", true);
  EXPECT_TRUE(wheel.send("accessibilityValue").isNil());
  wheel.send("setInGuidanceStates:", false);

  // Pulses one second apart: announced at 5 s and 10 s after the last one.
  std::vector<std::string> pulses;
  for (int second = 1; second <= 10; ++second) {
    advance(1.0);
    wheel.send("pulseSelectedHead");
    for (const std::string& a : announcements()) pulses.push_back(std::to_string(second) + " " + a);
  }
  EXPECT_EQ(pulses, (std::vector<std::string>{"5 Ines", "10 Ines"}));
  // A new head is announced at once.
  advance(0.1);
  Value tv = head("Living room", nullptr);
  wheel.send("updateSelectedHead:", tv);
  EXPECT_EQ(announcements(), std::vector<std::string>{"Living room"});
  EXPECT_EQ(wheel.send("accessibilityHint").stringOr(),
            localizedStringWithFormat(text("magic.head.share.device.hint"), {Value("Living room")}));

  // The second label's text is the wheel's status, announced when shown.
  int completed = 0;
  pointing.send("setSecondLabelText:withTextColor:animated:completion:", "Waiting", Value(), true,
                makeBlock([&](const Args& args) -> Value {
                  EXPECT_TRUE(args.at(0).boolValue());
                  ++completed;
                  return {};
                }));
  EXPECT_EQ(wheel.send("accessibilityValue").stringOr(), "Living room, Waiting");
  EXPECT_TRUE(announcements().empty());
  invokeBlock(pointing.send("pendingCompletion"), {true});
  EXPECT_EQ(announcements(), std::vector<std::string>{"Waiting"});
  EXPECT_EQ(completed, 1);
  pointing.send("resetSecondLabel");
  EXPECT_EQ(wheel.send("accessibilityValue").stringOr(), "Living room");
}

// The wall clock set back an hour changes nothing: the throttle counts
// monotonic time, which the clock change leaves alone.
TEST_F(PassalongTest, AnnouncementsAreThrottledOnTheMonotonicClockNotTheWallClock) {
  Value wheel = vl::makeView("QJMagicHeadWheelView", makeRect(45, 300, 300, 300));
  Value placeholder = vl::makeView("QJMagicHeadPlaceholderView", {});
  Value shown = label("Raise your phone");
  placeholder.object()->setVariable("_label", shown);
  advance(10.0);
  wheel.send("updateSelectedHead:", head("Ines", "contact-1"));
  placeholder.send("setTiltedTooFarColor:useRaiseLabel:useNoUWBCapableLabel:", false, true, false);
  EXPECT_EQ(announcements(), (std::vector<std::string>{"Ines", "Raise your phone"}));

  fClock->setCalendarSeconds(fClock->calendarSeconds() - 3600);
  size_t pulses = 0;
  for (int second = 1; second <= 30; ++second) {
    advance(1.0);
    wheel.send("pulseSelectedHead");
    pulses += announcements().size();
  }
  EXPECT_EQ(pulses, 6u) << "one every 5 s of the 30";
  shown.send("setText:", "Raise your phone higher");
  placeholder.send("setTiltedTooFarColor:useRaiseLabel:useNoUWBCapableLabel:", false, true, false);
  EXPECT_EQ(announcements(), std::vector<std::string>{"Raise your phone higher"});
}

TEST_F(PassalongTest, PlaceholderAnnouncesLabelsAsTheySwitchOnAndNewRaiseTextsAfterFourSeconds) {
  Value placeholder = vl::makeView("QJMagicHeadPlaceholderView", {});
  Value shown = label("Raise your phone");
  placeholder.object()->setVariable("_label", shown);
  auto set = [&](bool raise, bool noUWB) {
    placeholder.send("setTiltedTooFarColor:useRaiseLabel:useNoUWBCapableLabel:", false, raise, noUWB);
  };
  set(true, false);
  EXPECT_EQ(announcements(), std::vector<std::string>{"Raise your phone"});
  advance(2.0);
  shown.send("setText:", "Raise your phone higher");
  set(true, false);  // a new text only 2 s after the last announcement
  EXPECT_TRUE(announcements().empty());
  advance(3.0);
  set(true, false);
  EXPECT_EQ(announcements(), std::vector<std::string>{"Raise your phone higher"});
  advance(5.0);
  set(true, false);  // the same text is not announced again
  EXPECT_TRUE(announcements().empty());
  shown.send("setText:", "This device cannot point");
  set(false, true);  // the other label switches on: at once
  EXPECT_EQ(announcements(), std::vector<std::string>{"This device cannot point"});
}

}  // namespace
