#include "accessibility/Inklayer/tests/FakeAnnotationHost.h"

namespace inktest {
namespace {

// The annotation plug-in and the mark-up plug-in in one host: a PDF
// content view controller over two pages, the second current, whose page
// controller opens the highlight colour popover for annotation B.
class PopoverHooksTest : public InklayerTest {
 protected:
  void load(bool withMarkup) {
    loadBundle("Inklayer");
    if (withMarkup) loadBundle("Scrawlpane");

    Value tools = make("RYToolController");
    tools.send("setToolMode:", uint64_t{1});
    fController = make("RYController");
    fController.send("setToolController:", tools);
    fController.send("setCurrentPageIndex:", uint64_t{1});
    fContent = make("XKPDFContentViewController");
    fContent.send("setAnnotationController:", fController);

    Value first = make("RYPageController");
    first.send("setOverlayView:", vl::makeView("RYOverlayView", {}));
    fPage = make("RYPageController");
    fPage.send("setPageIndex:", uint64_t{1});
    fPage.send("setController:", fController);
    fPage.send("set_popoverPresentingViewController:", fContent);
    fController.send("setPageControllers:", makeArray({first, fPage}));

    fOverlay = vl::makeView("RYOverlayView", makeRect(0, 0, 320, 480));
    fOverlay.send("setPageController:", fPage);
    fPage.send("setOverlayView:", fOverlay);
    Value root = make("ZQLayer");
    fA = layerFor(make("RYHighlightAnnotation"));
    fB = layerFor(make("RYHighlightAnnotation"));
    root.send("setSublayers:", makeArray({fA, fB}));
    Value manager = make("RYLayerPresentationManager");
    manager.send("setRootLayer:", root);
    fPage.send("setLayerPresentationManager:", manager);
    fCanvas = vl::makeView("JXCanvasView", {});
    Value ink = vl::makeView("RYInkOverlayView", {});
    ink.send("setCanvasView:", fCanvas);
    Value inkController = make("RYInkPageOverlayController");
    inkController.send("setInkOverlayView:", ink);
    fPage.send("setInkPageOverlayController:", inkController);

    fBar = vl::makeView("VLView", makeRect(20, 100, 200, 44));
    fEditor = make("RYHighlightColorEditorController");
    fEditor.send("setCalloutBar:", fBar);
    fPage.send("setHighlightColorEditorController:", fEditor);
    fDrawing = fOverlay.send("_accessibilityCreateOverlayViewElement");
  }

  static Value layerFor(const Value& annotation) {
    Value layer = make("RYAnnotationLayer");
    layer.send("setAnnotation:", annotation);
    return layer;
  }
  std::vector<Value> elements() { return arrayItems(fOverlay.send("accessibilityElements")); }
  std::vector<std::pair<uint32_t, Value>> posted() {
    std::vector<std::pair<uint32_t, Value>> out;
    for (const auto& n : events().notifications) out.emplace_back(n.notification, n.argument);
    return out;
  }

  Value fController, fContent, fPage, fOverlay, fA, fB, fCanvas, fBar, fEditor, fDrawing;
};

TEST_F(PopoverHooksTest, TheCalloutBarJoinsThePageWhileTheHighlightPopoverIsUpAndLeavesWhenItHides) {
  load(true);
  ASSERT_FALSE(fDrawing.isNil());
  EXPECT_EQ(elements(), (std::vector<Value>{fDrawing, fA, fB, fCanvas}));

  fPage.send("openPopoverForHighlightAnnotation:", fB.send("annotation"));
  EXPECT_EQ(elements(), (std::vector<Value>{fDrawing, fA, fBar, fB, fCanvas}));
  EXPECT_EQ(posted(), (std::vector<std::pair<uint32_t, Value>>{{vl::VLAccessibilityLayoutChangedNotification, fBar}}));
  EXPECT_EQ(_accessibilityValueForKey(fEditor, "AXCalloutBarDelegate"), fContent);

  // Loading content again while the popover is up keeps the focus where it is.
  events().clear();
  fContent.send("loadContentWithCompletionBlock:", Value());
  EXPECT_TRUE(events().notifications.empty());

  fEditor.send("didHide");
  EXPECT_EQ(fHost, (std::vector<std::string>{"openPopover", "didHide"}));
  EXPECT_EQ(posted(), (std::vector<std::pair<uint32_t, Value>>{{vl::VLAccessibilityLayoutChangedNotification, Value()}}));
  EXPECT_EQ(elements(), (std::vector<Value>{fDrawing, fA, fB, fCanvas}));
}

TEST_F(PopoverHooksTest, NoHookReachesAPresenterOfAnotherClassOrAContentControllerThatIsGone) {
  load(true);
  fPage.send("set_popoverPresentingViewController:", vl::makeView("VLView", {}));
  fPage.send("openPopoverForHighlightAnnotation:", fA.send("annotation"));
  EXPECT_TRUE(events().notifications.empty());
  EXPECT_EQ(elements(), (std::vector<Value>{fDrawing, fA, fB, fCanvas}));
  EXPECT_TRUE(_accessibilityValueForKey(fEditor, "AXCalloutBarDelegate").isNil());

  fPage.send("set_popoverPresentingViewController:", fContent);
  fPage.send("openPopoverForHighlightAnnotation:", fA.send("annotation"));
  EXPECT_EQ(elements(), (std::vector<Value>{fDrawing, fBar, fA, fB, fCanvas}));
  events().clear();
  fPage.send("set_popoverPresentingViewController:", Value());
  fContent = Value();
  fEditor.send("didHide");
  EXPECT_TRUE(events().notifications.empty());
}

TEST_F(PopoverHooksTest, WithoutTheMarkupPlugInTheHostsPopoverStillOpensAndHides) {
  load(false);
  fPage.send("openPopoverForHighlightAnnotation:", fB.send("annotation"));
  fEditor.send("didHide");
  EXPECT_EQ(fHost, (std::vector<std::string>{"openPopover", "didHide"}));
  EXPECT_TRUE(events().notifications.empty());
  EXPECT_EQ(elements(), (std::vector<Value>{fDrawing, fA, fB, fCanvas}));
}

}  // namespace
}  // namespace inktest
