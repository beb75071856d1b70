#include "accessibility/common/testing/ElementTree.h"
#include "accessibility/common/testing/PluginTest.h"

#include "platform/axruntime/Strings.h"
#include "platform/viewloom/Apps.h"

#include <string>
#include <vector>

namespace {

using namespace ax;

constexpr uint64_t kDecimal = 10;
constexpr uint64_t kDelete = 12;

// The payment extension: an amount stepper whose number pad types the
// amount (at most two decimals; a third is rejected with a shake), and the
// content view with the service's logo.
class PaychatTest : public testkit::PluginTest {
 protected:
  void SetUp() override {
    declareHost(true);
    loadBundle("Paychat");
  }

  void declareHost(bool withKeypadVisible) {
    ClassBuilder stepper("JXPeerPaymentMessagesAmountStepperView", "VLView");
    stepper.variable("_amountLabel", "VLLabel")
        .variable("_typed", "object")
        .method("_incrementAmount", "void()", [](Call& c) -> Value { return setAmount(c.self(), amount(c.self()) + 1); })
        .method("_decrementAmount", "void()", [](Call& c) -> Value { return setAmount(c.self(), amount(c.self()) - 1); })
        .method("handleNumberPadAction:", "void(uint64)", [](Call& c) -> Value {
          std::string typed = c.selfObject()->variable("_typed").stringOr();
          const uint64_t action = c.arg(0).unsignedValue();
          if (action == kDelete) {
            if (!typed.empty()) typed.pop_back();
          } else {
            typed += action == kDecimal ? '.' : static_cast<char>('0' + action);
            const size_t dot = typed.find('.');
            if (dot != std::string::npos && typed.size() - dot > 3) {
              c.self().send("_shakeAmountLabel");
              return {};
            }
          }
          c.selfObject()->setVariable("_typed", typed);
          c.selfObject()->variable("_amountLabel").send("setText:", "$" + (typed.empty() ? std::string("0") : typed));
          return {};
        })
        .method("_shakeAmountLabel", "void()", [](Call& c) -> Value {
          c.self().send("setTag:", c.self().send("tag").integerValue() + 1);  // counts the shakes
          return {};
        })
        .method("dealloc", "void()", [](Call&) -> Value { return {}; });
    if (withKeypadVisible) stepper.property("keypadVisible", "bool");

    ClassBuilder("JXPeerPaymentNumberPadActionButton", "VLButton").property("action", "uint64");
    ClassBuilder("JXPeerPaymentMessagesNumberPadView", "VLView")
        .property("actionHandler", "object")
        .property("enabled", "bool")
        .method("_handleActionButton:", "void(object)", [](Call& c) -> Value {
          invokeBlock(c.self().send("actionHandler"), {c.arg(0).send("action")});
          return {};
        });
    ClassBuilder("JXPeerPaymentMessagesContentView", "VLView").variable("_imageView", "VLImageView");
  }

  static double amount(const Value& stepper) {
    return std::stod(stepper.object()->variable("_amountLabel").send("text").stringOr("$0").substr(1));
  }
  static Value setAmount(const Value& stepper, double value) {
    stepper.object()->variable("_amountLabel").send("setText:", "$" + AXFormatFloat(value));
    return {};
  }

  // A stepper showing $0 and a pad whose keys type into it.
  void makePad() {
    fStepper = vl::makeView("JXPeerPaymentMessagesAmountStepperView", makeRect(0, 100, 390, 80));
    Value label = vl::makeView("VLLabel", makeRect(100, 10, 190, 60));
    label.send("setText:", "$0");
    fStepper.object()->setVariable("_amountLabel", label);
    vl::addSubview(fStepper, label);
    fPad = vl::makeView("JXPeerPaymentMessagesNumberPadView", makeRect(0, 400, 390, 300));
    fPad.send("setEnabled:", true);
    WeakRef weak = fStepper.object();
    fPad.send("setActionHandler:", makeBlock([weak](const Args& args) -> Value {
                Value(weak.lock()).send("handleNumberPadAction:", args.at(0));
                return {};
              }));
  }
  Value key(uint64_t action, const char* title = nullptr) {
    Value button = vl::makeView("JXPeerPaymentNumberPadActionButton", makeRect(0, 0, 130, 75));
    button.send("setAction:", action);
    button.send("setEnabled:", true);
    button.send("setTitle:forState:", title ? Value(title) : Value(std::to_string(action)), uint64_t{0});
    return button;
  }
  void press(uint64_t action) { fPad.send("_handleActionButton:", key(action)); }

  // Announcements and speech in order, as "announce <text> <attributes>" and
  // "speak <text>".
  std::vector<std::string> heard() {
    std::vector<std::string> out;
    for (const auto& n : events().notifications) {
      if (n.notification != vl::VLAccessibilityAnnouncementNotification) continue;
      std::string line = "announce " + plainText(n.argument);
      if (auto s = n.argument.as<AXAttributedString>()) {
        if (s->attributeForWholeString(vl::VLAccessibilityTokenHighPitch).boolValue()) line += " high";
        if (s->attributeForWholeString(vl::VLAccessibilityTokenTextInsertion).boolValue()) line += " typed";
      }
      out.push_back(line);
    }
    for (const std::string& s : events().speech) out.push_back("speak " + s);
    return out;
  }

  Value fStepper;
  Value fPad;
};

using Lines = std::vector<std::string>;

TEST_F(PaychatTest, TheHostPassesEveryCheck) {
  for (const auto& failure : manager().failures()) ADD_FAILURE() << failure.check;
  for (const char* category :
       {"JXPeerPaymentMessagesAmountStepperViewAccessibility", "JXPeerPaymentNumberPadActionButtonAccessibility",
        "JXPeerPaymentMessagesNumberPadViewAccessibility", "JXPeerPaymentMessagesContentViewAccessibility"})
    EXPECT_TRUE(manager().isInstalled(category)) << category;
  ASSERT_EQ(manager().passes().size(), 1u);
  EXPECT_EQ(manager().passes()[0].target, "Paychat AX");
  EXPECT_EQ(manager().passes()[0].overrideProcessName, "Paychat");
}

TEST_F(PaychatTest, TheStepperIsAnAdjustableAmountWithAKeypadHint) {
  makePad();
  fStepper.send("setKeypadVisible:", false);
  EXPECT_EQ(testkit::dumpElementTree(fStepper),
            "JXPeerPaymentMessagesAmountStepperView \"Amount\" value=\"$0\" hint=\"Double-tap to enter an amount "
            "with the keypad.\" traits=adjustable frame={0, 100, 390, 80}\n");
  fStepper.send("setKeypadVisible:", true);
  EXPECT_EQ(plainText(fStepper.send("accessibilityHint")), "Double-tap to hide the keypad.");

  fStepper.send("accessibilityIncrement");
  fStepper.send("accessibilityIncrement");
  EXPECT_EQ(plainText(fStepper.send("accessibilityValue")), "$2");
  fStepper.send("accessibilityDecrement");
  EXPECT_EQ(plainText(fStepper.send("accessibilityValue")), "$1");
  advance(5);
  EXPECT_TRUE(heard().empty()) << "adjusting schedules no read-out";
}

TEST_F(PaychatTest, KeysAreEchoedAtOnceAndTheAmountIsReadOnceTypingPauses) {
  makePad();
  press(1);
  advance(0.5);
  press(2);
  advance(0.9);
  press(kDecimal);
  EXPECT_EQ(heard(), (Lines{"announce 1 high typed", "announce 2 high typed", "announce Decimal point high typed"}));
  advance(0.99);
  EXPECT_EQ(heard().size(), 3u) << "read out only a full second after the last key";
  press(5);
  advance(1.0);
  EXPECT_EQ(heard(), (Lines{"announce 1 high typed", "announce 2 high typed", "announce Decimal point high typed",
                            "announce 5 high typed", "speak Amount, $12.5"}));
  advance(10);
  EXPECT_EQ(heard().size(), 5u) << "one read-out per pause";
  EXPECT_FALSE(fStepper.send("_axSpeakAmountTimer").isNil()) << "the timer is kept for the next entry";

  events().clear();
  press(kDelete);
  advance(1.0);
  EXPECT_EQ(heard(), (Lines{"announce Delete high typed", "speak Amount, $12."}));
}

TEST_F(PaychatTest, AnEntryTheHostRejectsReadsAsInvalidWithTheAmountShown) {
  makePad();
  for (uint64_t a : {uint64_t{4}, kDecimal, uint64_t{2}, uint64_t{5}}) press(a);
  press(9);  // a third decimal: shaken
  EXPECT_EQ(fStepper.send("tag").integerValue(), 1);
  advance(1.0);
  EXPECT_EQ(events().speech, std::vector<std::string>{"Invalid amount, $4.25"});

  // The next accepted key clears the flag.
  events().clear();
  press(kDelete);
  advance(1.0);
  EXPECT_EQ(events().speech, std::vector<std::string>{"Amount, $4.2"});
}

TEST_F(PaychatTest, APadThatIsDisabledOrHasNoHandlerEchoesNothing) {
  makePad();
  fPad.send("setEnabled:", false);
  press(3);
  fPad.send("setEnabled:", true);
  fPad.send("_handleActionButton:", Value());
  fPad.send("setActionHandler:", Value());
  press(3);
  EXPECT_TRUE(events().notifications.empty());
  advance(1.0);
  // The host still handled the disabled pad's key and the nil button (action 0).
  EXPECT_EQ(events().speech, std::vector<std::string>{"Amount, $30"});
}

TEST_F(PaychatTest, KeysAreKeyboardKeysAndTheDecimalAndDeleteKeysReadTheirOwnWords) {
  struct Case {
    uint64_t action;
    const char* title;
    const char* label;
  };
  for (const Case& k : std::vector<Case>{{7, "7", "7"}, {0, "0", "0"}, {kDecimal, ".", "Decimal point"},
                                         {kDelete, "⌫", "Delete"}, {11, "00", "00"}}) {
    SCOPED_TRACE(k.action);
    const Value button = key(k.action, k.title);
    EXPECT_EQ(plainText(button.send("accessibilityLabel")), k.label);
    EXPECT_EQ(vl::traitNames(button.send("accessibilityTraits").unsignedValue()), "button,playsSound,keyboardKey");
    EXPECT_TRUE(button.send("_accessibilityKeyboardKeyAllowsTouchTyping").boolValue());
  }
}

TEST_F(PaychatTest, TheLogoIsReadByItsNameAndNotAsAnImage) {
  Value content = vl::makeView("JXPeerPaymentMessagesContentView", makeRect(0, 0, 390, 200));
  Value logo = vl::makeView("VLImageView", makeRect(150, 20, 90, 40));
  logo.send("setAccessibilityTraits:", vl::VLAccessibilityTraitImage | vl::VLAccessibilityTraitHeader);
  content.object()->setVariable("_imageView", logo);
  vl::addSubview(content, logo);
  content.send("_accessibilityLoadAccessibilityInformation");
  EXPECT_EQ(testkit::dumpElementTree(content), "VLImageView \"Orvane Pay\" traits=header frame={150, 20, 90, 40}\n");
}

TEST_F(PaychatTest, DeallocDropsAPendingReadOut) {
  makePad();
  press(8);
  fStepper.send("dealloc");
  EXPECT_TRUE(fStepper.send("_axSpeakAmountTimer").isNil());
  advance(2);
  EXPECT_TRUE(events().speech.empty());
}

// A host without the keypad-visibility member: that check fails, the hint
// falls back to none, and every other answer stays.
class PaychatWithoutKeypadStateTest : public PaychatTest {
 protected:
  void SetUp() override {
    declareHost(false);
    loadBundle("Paychat");
  }
};

TEST_F(PaychatWithoutKeypadStateTest, TheHintFallsBackAndTheRestStays) {
  ASSERT_EQ(manager().failures().size(), 1u);
  EXPECT_NE(manager().failures()[0].check.find("keypadVisible"), std::string::npos);
  makePad();
  EXPECT_TRUE(fStepper.send("accessibilityHint").isNil());
  EXPECT_EQ(plainText(fStepper.send("accessibilityLabel")), "Amount");
  press(6);
  advance(1);
  EXPECT_EQ(events().speech, std::vector<std::string>{"Amount, $6"});
}

}  // namespace
