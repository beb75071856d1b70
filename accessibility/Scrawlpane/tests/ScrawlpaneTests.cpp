#include "accessibility/common/testing/PluginTest.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Storage.h"

namespace {

using namespace ax;

// The mark-up views over the annotation framework: a content view
// controller whose annotation controller holds one page controller per
// page; each page has an overlay view whose host list of elements is what
// the annotation plug-in would answer (a list set on the overlay wins).
class ScrawlpaneTest : public testkit::PluginTest {
 protected:
  void SetUp() override {
    ClassBuilder("ZQLayer");
    ClassBuilder("RYAnnotation");
    ClassBuilder("RYAnnotationLayer", "ZQLayer").property("annotation", "object");
    ClassBuilder("RYOverlayView", "VLView")
        .weakProperty("pageController")
        .property("hostElements", "object")
        .method("accessibilityElements", "object()", [](Call& c) -> Value {
          Value set;
          if (explicitAccessibilityAttribute(c.self(), Attribute::Elements, &set)) return set;
          return c.self().send("hostElements");
        });
    ClassBuilder("RYAnnotationPopoverViewController", "VLViewController").variable("mAnnotation", "RYAnnotation");
    ClassBuilder("RYHighlightColorEditorController", "RYAnnotationPopoverViewController").property("calloutBar", "object");
    ClassBuilder("RYPageController").property("overlayView", "object").property("highlightColorEditorController", "object");
    ClassBuilder("RYController").property("pageControllers", "object").property("currentPageIndex", "uint64");
    ClassBuilder("XKContentViewController", "VLViewController").property("annotationController", "object");
    ClassBuilder("XKPDFContentViewController", "XKContentViewController")
        .property("pdfView", "object")
        .method("loadContentWithCompletionBlock:", "void(block)", [this](Call& c) -> Value {
          fHost.push_back("load");
          invokeBlock(c.arg(0));
          return {};
        });
    loadBundle("Scrawlpane");
    arrangeHost();
  }

  // Two pages, the second current; its overlay answers
  // [drawing element, layer A, layer B, canvas]; the editor is B's.
  void arrangeHost() {
    fPage = make("RYPageController");
    fOverlay = vl::makeView("RYOverlayView", makeRect(0, 0, 320, 480));
    fOverlay.send("setPageController:", fPage);
    fPage.send("setOverlayView:", fOverlay);
    Value other = make("RYPageController");
    other.send("setOverlayView:", vl::makeView("RYOverlayView", {}));
    fController = make("RYController");
    fController.send("setPageControllers:", makeArray({other, fPage}));
    fController.send("setCurrentPageIndex:", uint64_t{1});
    fContent = make("XKPDFContentViewController");
    fContent.send("setAnnotationController:", fController);

    fA = make("RYAnnotation");
    fB = make("RYAnnotation");
    fLayerA = layer(fA);
    fLayerB = layer(fB);
    fDrawing = make("VLAccessibilityElement", "initWithAccessibilityContainer:", {fOverlay});
    fCanvas = vl::makeView("VLView", {});
    fOverlay.send("setHostElements:", makeArray({fDrawing, fLayerA, fLayerB, fCanvas}));

    fBar = vl::makeView("VLView", makeRect(10, 10, 200, 40));
    fEditor = editorFor(fB);
  }

  static Value layer(const Value& annotation) {
    Value layer = make("RYAnnotationLayer");
    layer.send("setAnnotation:", annotation);
    return layer;
  }

  Value editorFor(const Value& annotation) {
    Value editor = hostObject("RYHighlightColorEditorController", {{"mAnnotation", annotation}});
    editor.send("setCalloutBar:", fBar);
    return editor;
  }

  void present(const Value& annotation, const Value& editor, bool pullFocus) {
    fContent.send("_axHighlightPopoverPresentedForAnnotation:withHighlightController:pullFocus:", annotation, editor,
                  pullFocus);
  }

  std::vector<Value> overlayElements() { return arrayItems(fOverlay.send("accessibilityElements")); }
  bool overlayHasSetList() {
    Value set;
    return explicitAccessibilityAttribute(fOverlay, Attribute::Elements, &set);
  }

  std::vector<std::string> fHost;

 public:  // the failure table arranges the host through a reference
  Value fPage, fOverlay, fController, fContent, fA, fB, fLayerA, fLayerB, fDrawing, fCanvas, fBar, fEditor;
};

TEST_F(ScrawlpaneTest, PresentingPutsTheCalloutBarJustAheadOfTheAnnotationsLayerAndMovesTheFocusToIt) {
  present(fB, fEditor, true);
  EXPECT_EQ(overlayElements(), (std::vector<Value>{fDrawing, fLayerA, fBar, fLayerB, fCanvas}));
  EXPECT_EQ(_accessibilityValueForKey(fEditor, "AXCalloutBarDelegate"), fContent);
  ASSERT_EQ(events().notifications.size(), 1u);
  EXPECT_EQ(events().notifications[0].notification, vl::VLAccessibilityLayoutChangedNotification);
  EXPECT_EQ(events().notifications[0].argument, fBar);

  // The editor does not keep the content view controller alive.
  fContent = Value();
  EXPECT_TRUE(_accessibilityValueForKey(fEditor, "AXCalloutBarDelegate").isNil());
}

TEST_F(ScrawlpaneTest, AnAnnotationThatNoLayerHoldsStillSetsTheUnchangedList) {
  Value stranger = make("RYAnnotation");
  present(stranger, editorFor(stranger), false);
  EXPECT_TRUE(overlayHasSetList());
  EXPECT_EQ(overlayElements(), (std::vector<Value>{fDrawing, fLayerA, fLayerB, fCanvas}));
  EXPECT_TRUE(events().notifications.empty());
}

TEST_F(ScrawlpaneTest, NoOverlayAForeignEditorOrNoCalloutBarChangesNothing) {
  struct Case {
    const char* name;
    std::function<void(ScrawlpaneTest&)> arrange;
  };
  const std::vector<Case> cases = {
      {"page index past the end", [](ScrawlpaneTest& t) { t.fController.send("setCurrentPageIndex:", uint64_t{2}); }},
      {"no annotation controller", [](ScrawlpaneTest& t) { t.fContent.send("setAnnotationController:", Value()); }},
      {"page controllers not an array",
       [](ScrawlpaneTest& t) { t.fController.send("setPageControllers:", t.fPage); }},
      {"editor of another class",
       [](ScrawlpaneTest& t) { t.fEditor = hostObject("RYAnnotationPopoverViewController", {{"mAnnotation", t.fB}}); }},
      {"editor without callout bar", [](ScrawlpaneTest& t) { t.fEditor.send("setCalloutBar:", Value()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    arrangeHost();
    events().clear();
    c.arrange(*this);
    present(fB, fEditor, true);
    EXPECT_FALSE(overlayHasSetList());
    EXPECT_TRUE(_accessibilityValueForKey(fEditor, "AXCalloutBarDelegate").isNil());
    EXPECT_TRUE(events().notifications.empty());
  }
}

TEST_F(ScrawlpaneTest, LoadingContentResendsThePresentationForTheOpenPopoverWithoutMovingTheFocus) {
  bool completed = false;
  // No popover open: the hook stops at once.
  fContent.send("loadContentWithCompletionBlock:", makeBlock([&](const Args&) -> Value {
                  completed = true;
                  return {};
                }));
  EXPECT_EQ(fHost, std::vector<std::string>{"load"});
  EXPECT_TRUE(completed);
  EXPECT_FALSE(overlayHasSetList());

  fPage.send("setHighlightColorEditorController:", fEditor);
  fContent.send("loadContentWithCompletionBlock:", Value());
  EXPECT_EQ(overlayElements(), (std::vector<Value>{fDrawing, fLayerA, fBar, fLayerB, fCanvas}));
  EXPECT_EQ(_accessibilityValueForKey(fEditor, "AXCalloutBarDelegate"), fContent);
  EXPECT_TRUE(events().notifications.empty());
}

TEST_F(ScrawlpaneTest, DismissingClearsTheOverlaysStoredListsAndAlwaysPostsOneLayoutChange) {
  present(fB, fEditor, false);
  _accessibilitySetRetainedValue(fOverlay, makeArray({fLayerA}), "AXRYRetainedElements");
  fContent.send("_axHighlightPopoverDismissed");
  EXPECT_TRUE(_accessibilityValueForKey(fOverlay, "AXRYRetainedElements").isNil());
  EXPECT_FALSE(overlayHasSetList());
  EXPECT_EQ(overlayElements(), (std::vector<Value>{fDrawing, fLayerA, fLayerB, fCanvas}));
  ASSERT_EQ(events().notifications.size(), 1u);
  EXPECT_EQ(events().notifications[0].notification, vl::VLAccessibilityLayoutChangedNotification);
  EXPECT_TRUE(events().notifications[0].argument.isNil());

  // A later presentation starts from the overlay's own list again.
  present(fA, editorFor(fA), false);
  EXPECT_EQ(overlayElements(), (std::vector<Value>{fDrawing, fBar, fLayerA, fLayerB, fCanvas}));

  // Without an overlay the dismissal still tells the screen reader.
  events().clear();
  fController.send("setCurrentPageIndex:", uint64_t{5});
  fContent.send("_axHighlightPopoverDismissed");
  EXPECT_EQ(events().notifications.size(), 1u);
}

TEST_F(ScrawlpaneTest, OnceTokenGlueInstallsTheContentCategoryOnce) {
  ASSERT_EQ(manager().passes().size(), 1u);
  EXPECT_EQ(manager().passes()[0].target, "AX ScrawlpaneGlue");
  EXPECT_EQ(manager().passes()[0].overrideProcessName, "AX ScrawlpaneGlue");
  EXPECT_EQ(manager().passes()[0].installed, std::vector<std::string>{"XKPDFContentViewControllerAccessibility"});
  EXPECT_TRUE(manager().failures().empty());
  Value glue = AXSafeClassFromString("AXScrawlpaneGlue");
  EXPECT_FALSE(glue.respondsToSelector("accessibilityBundles"));
  glue.send("accessibilityInitializeBundle");
  EXPECT_EQ(manager().performValidationsCount(), 1u);
}

}  // namespace
