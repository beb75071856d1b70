#include "accessibility/common/testing/ElementTree.h"
#include "accessibility/common/testing/PluginTest.h"

#include "platform/axruntime/Storage.h"
#include "platform/axruntime/Strings.h"

namespace {

using namespace ax;

constexpr const char* kBundle = "com.orvane.Cardread.axbundle";
constexpr vl::VLAccessibilityNotifications kCardAligned = 1035;

// The card-recognition framework: a reader whose view holds the camera
// view (its layer is the preview layer's superlayer) and a guide label; the
// session manager maps camera points to the preview layer at twice the scale.
class CardreadTest : public testkit::PluginTest {
 protected:
  void SetUp() override {
    ClassBuilder("VLView").property("layer", "object");
    ClassBuilder("ZQLayer").property("superlayer", "object").property("bounds", types::kRect);
    ClassBuilder("XJAlignmentLayer", "ZQLayer").property("outlineLayer", "object");
    ClassBuilder("XJDefaultCaptureSessionManager")
        .property("previewLayer", "object")
        .method("convertCameraPoint:toLayer:", "struct ZRPoint(struct ZRPoint, object)", [](Call& c) -> Value {
          const ZRPoint p = c.arg(0).pointValue();
          return ZRPoint{p.x * 2, p.y * 2};
        });
    ClassBuilder("XJCameraReader", "VLViewController")
        .property("sessionManager", "object")
        .property("alignmentLayer", "object")
        .variable("_calls", "QNMutableArray")
        .method("loadView", "void()", [](Call& c) -> Value {
          Value root = vl::makeView("VLView", makeRect(0, 0, 320, 480));
          Value guide = vl::makeView("VLLabel", makeRect(0, 400, 320, 40));
          guide.send("setText:", "Position your card in the frame");
          Value camera = vl::makeView("VLView", makeRect(0, 0, 320, 400));
          camera.send("setLayer:", c.self().send("sessionManager").send("previewLayer").send("superlayer"));
          vl::addSubview(root, guide);
          vl::addSubview(root, camera);
          c.self().send("setView:", root);
          return {};
        })
        .method("startSession", "void()", [](Call& c) -> Value { return record(c, "startSession"); })
        .method("sendDidRecognizeNewObjects:", "void(object)", [](Call& c) -> Value { return record(c, "recognize"); })
        .method("sendDidFindTarget:frameTime:", "void(object, struct(int64, int32, uint32, int64))", [](Call& c) -> Value {
          return record(c, "target " + std::to_string(c.arg(1).integerValue()));
        });
    loadBundle("Cardread");
  }
  static Value record(Call& c, const std::string& what) {
    Value calls = c.selfObject()->variable("_calls");
    if (calls.isNil()) {
      calls = makeMutableArray();
      c.selfObject()->setVariable("_calls", calls);
    }
    calls.send("addObject:", what);
    return {};
  }

  // A reader with a 640 x 800 preview layer and a 400 x 250 outline.
  Value reader(bool withOutline = true) {
    Value layerOfCamera = make("ZQLayer");
    Value preview = make("ZQLayer");
    preview.send("setSuperlayer:", layerOfCamera);
    preview.send("setBounds:", makeRect(0, 0, 640, 800));
    Value session = make("XJDefaultCaptureSessionManager");
    session.send("setPreviewLayer:", preview);
    Value alignment = make("XJAlignmentLayer");
    if (withOutline) {
      Value outline = make("ZQLayer");
      outline.send("setBounds:", makeRect(0, 0, 400, 250));
      alignment.send("setOutlineLayer:", outline);
    }
    Value r = make("XJCameraReader");
    r.send("setSessionManager:", session);
    r.send("setAlignmentLayer:", alignment);
    return r;
  }
  static Value fields(const char* number, const char* holder, const char* expiry) {
    std::map<std::string, Value, std::less<>> items;
    if (number) items["code"] = number;
    if (holder) items["cardholderName"] = holder;
    if (expiry) items["expirationDate"] = expiry;
    return makeDictionary(std::move(items));
  }
  // Camera-space square-ish target whose converted box is w x h at (10, 10).
  static Value target(double w, double h) {
    return makeArray({Value("{5, 5}"), Value(ZRPoint{5 + w / 2, 5}), Value(ZRPoint{5 + w / 2, 5 + h / 2}),
                      Value("{5, " + std::to_string(5 + h / 2) + "}")});
  }
  std::vector<std::string> announcements() {
    std::vector<std::string> out;
    for (const auto& n : events().notifications)
      if (n.notification == vl::VLAccessibilityAnnouncementNotification) out.push_back(plainText(n.argument));
    events().clear();
    return out;
  }
  size_t alignedCues() {
    size_t n = 0;
    for (const auto& e : events().notifications)
      if (e.notification == kCardAligned && e.argument.isNil()) ++n;
    events().clear();
    return n;
  }
  std::string t(std::string_view key) { return text(kBundle, key); }
  std::string fmt(std::string_view key, const char* arg) { return localizedStringWithFormat(t(key), {Value(arg)}); }
};

TEST_F(CardreadTest, CameraViewIsTheFirstLabelledElement) {
  Value r = reader();
  Value view = r.send("view");
  EXPECT_EQ(testkit::dumpElementTree(view),
            "VLLabel \"Position your card in the frame\" traits=staticText frame={0, 400, 320, 40}\n"
            "VLView \"" + t("camera.viewfinder") + "\" hint=\"" + t("camera.scan.card.hint") +
                "\" traits=none frame={0, 0, 320, 400}\n");
  const Value camera = r.send("_accessibilityCameraView");
  EXPECT_EQ(camera.send("accessibilityIdentifier").stringOr(), "CardCaptureViewFinder");
  EXPECT_TRUE(camera.send("_accessibilityServesAsFirstElement").boolValue());

  // The reader's own hint wins when the information is loaded again.
  r.send("setAccessibilityHint:", "Scan the front of your card");
  r.send("_accessibilityLoadAccessibilityInformation");
  EXPECT_EQ(plainText(camera.send("accessibilityHint")), "Scan the front of your card");
}

TEST_F(CardreadTest, NoPreviewLayerMeansNoCameraView) {
  Value r = reader();
  r.send("sessionManager").send("setPreviewLayer:", Value());
  Value view = r.send("view");
  EXPECT_TRUE(r.send("_accessibilityCameraView").isNil());
  EXPECT_EQ(testkit::dumpElementTree(view),
            "VLLabel \"Position your card in the frame\" traits=staticText frame={0, 400, 320, 40}\n");
}

TEST_F(CardreadTest, EachFieldIsAnnouncedOncePerSession) {
  Value r = reader();
  r.send("startSession");
  events().clear();
  r.send("sendDidRecognizeNewObjects:", fields("4111 1111 1111 1111", nullptr, nullptr));
  EXPECT_EQ(announcements(), std::vector<std::string>{t("camera.card.number.found")});
  r.send("sendDidRecognizeNewObjects:", fields("4111 1111 1111 1111", "ADA LOVELACE", nullptr));
  EXPECT_EQ(announcements(), std::vector<std::string>{fmt("camera.card.holder.found", "ADA LOVELACE")});
  r.send("sendDidRecognizeNewObjects:", fields(nullptr, "", "08/29"));
  EXPECT_EQ(announcements(), std::vector<std::string>{fmt("camera.card.expiration.found", "08/29")});
  r.send("sendDidRecognizeNewObjects:", fields("4111", "ADA", nullptr));
  EXPECT_TRUE(announcements().empty());

  // A new session announces everything again, in order.
  r.send("startSession");
  r.send("sendDidRecognizeNewObjects:", fields("4111", "ADA", nullptr));
  r.send("sendDidRecognizeNewObjects:", fields(nullptr, nullptr, "08/29"));
  EXPECT_EQ(announcements(), (std::vector<std::string>{t("camera.card.number.found"), fmt("camera.card.holder.found", "ADA"),
                                                       fmt("camera.card.expiration.found", "08/29")}));
  const auto calls = arrayItems(r.object()->variable("_calls"));
  EXPECT_EQ(calls.size(), 8u) << "the host's methods ran each time";
}

TEST_F(CardreadTest, AllThreeFieldsAtOnceAnnounceTheSummaryAndRecordNothing) {
  Value r = reader();
  r.send("startSession");
  events().clear();
  r.send("sendDidRecognizeNewObjects:", fields("4111", "ADA", ""));
  r.send("sendDidRecognizeNewObjects:", fields("4111", "ADA", ""));
  EXPECT_EQ(announcements(), (std::vector<std::string>{t("camera.creditcard.allinfo.found"), t("camera.creditcard.allinfo.found")}));
  r.send("sendDidRecognizeNewObjects:", fields("4111", nullptr, nullptr));
  EXPECT_EQ(announcements(), std::vector<std::string>{t("camera.card.number.found")});
}

TEST_F(CardreadTest, WithoutASessionEveryFrameAnnouncesAgain) {
  Value r = reader();
  r.send("sendDidRecognizeNewObjects:", fields("4111", nullptr, nullptr));
  r.send("sendDidRecognizeNewObjects:", fields("4111", nullptr, nullptr));
  EXPECT_EQ(announcements(), (std::vector<std::string>{t("camera.card.number.found"), t("camera.card.number.found")}));
}

TEST_F(CardreadTest, CardFillingTheOutlinePostsTheCue) {
  Value r = reader();
  const double outline = 400.0 * 250.0;
  struct Case {
    double area;
    size_t cues;
  };
  // Targets 400 wide; the height sets the share of the outline's area.
  for (const Case& k : {Case{0.5, 0}, Case{0.51, 1}, Case{1.0, 1}, Case{1.19, 1}, Case{1.2, 0}, Case{1.5, 0}}) {
    SCOPED_TRACE(k.area);
    events().clear();
    r.send("sendDidFindTarget:frameTime:", target(400, k.area * outline / 400), 7);
    EXPECT_EQ(alignedCues(), k.cues);
  }
  EXPECT_EQ(arrayItems(r.object()->variable("_calls")).back().stringOr(), "target 7") << "arguments passed on";

  // One corner outside the preview layer suppresses the cue.
  r.send("sendDidFindTarget:frameTime:", makeArray({Value("{5, 5}"), Value("{205, 5}"), Value("{205, 130}"), Value("{400, 130}")}), 0);
  EXPECT_EQ(alignedCues(), 0u);
  // No points, or an outline that cannot be read, post nothing.
  r.send("sendDidFindTarget:frameTime:", makeArray(), 0);
  EXPECT_EQ(alignedCues(), 0u);
  Value noOutline = reader(false);
  noOutline.send("sendDidFindTarget:frameTime:", target(400, 250), 0);
  EXPECT_EQ(alignedCues(), 0u);
}

TEST_F(CardreadTest, OtherEntriesCountAsTheOrigin) {
  Value r = reader();
  // The origin joins the box: 410 x 260 (the other point converted), 1.066 times the outline.
  r.send("sendDidFindTarget:frameTime:", makeArray({Value(make("QNObject")), Value(ZRPoint{205, 130})}), 0);
  EXPECT_EQ(alignedCues(), 1u);
}

TEST_F(CardreadTest, GlueRunsOnceWithItsNames) {
  ASSERT_EQ(manager().passes().size(), 1u);
  EXPECT_EQ(manager().passes()[0].target, "AX Cardread");
  EXPECT_EQ(manager().passes()[0].overrideProcessName, "AX Cardread");
  EXPECT_EQ(manager().passes()[0].installed, std::vector<std::string>{"XJCameraReaderAccessibility"});
  EXPECT_TRUE(manager().failures().empty());
  AXSafeClassFromString("AXCardreadGlue").send("accessibilityInitializeBundle");
  EXPECT_EQ(manager().performValidationsCount(), 1u);
  EXPECT_TRUE(AXSafeClassFromString("AXCardreadGlue").send("accessibilityBundles").isNil());
}

}  // namespace
