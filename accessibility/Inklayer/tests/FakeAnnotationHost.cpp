/*
 * Builds, by name at run time, the host classes that the plug-in's tests load into, mostly as bare
 * properties a test fills in. The few methods with a body append a tag to fHost, hand back stored
 * data or compute a fixed answer, so a test can see which of the recorded host calls were made and
 * in what order. The two define functions run from SetUp, and announcements() reads the spoken
 * results from the shared notification list.
 */
#include "accessibility/Inklayer/tests/FakeAnnotationHost.h"

#include "platform/axruntime/Strings.h"

namespace inktest {

// A superclass defined here comes before the classes that name it, an order to keep when adding
// one. The methods that record capture this, so they must not be called once the fixture is gone.
void InklayerTest::defineAnnotationHost() {
  ClassBuilder("ZQLayer").property("sublayers", "object");
  ClassBuilder("RYAnnotation").property("displayName", "object");
  ClassBuilder("RYStrokedAnnotation", "RYAnnotation")
      .property("strokeColor", "object")
      .property("dashed", "bool", "isDashed")
      .property("strokeWidth", "double")
      .property("rectangle", "struct ZRRect");
  ClassBuilder("RYTextBoxAnnotation", "RYStrokedAnnotation")
      .property("annotationText", "object")
      .property("typingAttributes", "object")
      .property("editingText", "bool", "isEditingText");
  ClassBuilder("RYLoupeAnnotation", "RYStrokedAnnotation").property("magnification", "double");
  ClassBuilder("RYHighlightAnnotation", "RYAnnotation").property("style", "uint64").property("color", "object");
  ClassBuilder("RYAnnotationLayer", "ZQLayer").property("annotation", "object").method("updateContents", "void()", [this](Call&) -> Value {
    fHost.push_back("updateContents");
    return {};
  });
  ClassBuilder("RYLayerPresentationManager").property("rootLayer", "object");
  ClassBuilder("JXCanvasView", "VLView");
  ClassBuilder("RYInkOverlayView", "VLView").property("canvasView", "object");
  ClassBuilder("RYInkOverlayView_Lumaro", "RYInkOverlayView");
  ClassBuilder("RYInkPageOverlayController").property("inkOverlayView", "object");
  ClassBuilder("RYToolController").property("toolMode", "uint64");
  ClassBuilder("RYController")
      .property("toolController", "object")
      .property("annotationEditingEnabled", "bool")
      .property("currentPageIndex", "uint64")
      .property("pageControllers", "object");
  // The page controller holds its overlay view, so this link back is weak to avoid a retain cycle.
  // A test must keep the page controller alive itself.
  ClassBuilder("RYOverlayView", "VLView").weakProperty("pageController");
  ClassBuilder("RYAnnotationTheme").property("pageTheme", "int32");
  // mAnnotation has a reader but no setter; openPopoverForHighlightAnnotation: below writes the
  // variable directly.
  ClassBuilder("RYAnnotationPopoverViewController", "VLViewController")
      .variable("mAnnotation", "RYAnnotation")
      .property("annotationTheme", "object")
      .method("annotation", "object()", [](Call& c) -> Value { return c.selfObject()->variable("mAnnotation"); })
      .method("didHide", "void()", [this](Call&) -> Value {
        fHost.push_back("didHide");
        return {};
      });
  // Colour tags 1 to 6 of the editor: grays of 0.1 to 0.6 in page theme 0,
  // their inverse in any other.
  ClassBuilder("RYHighlightColorEditorController", "RYAnnotationPopoverViewController")
      .property("calloutBar", "object")
      .method("presentFromRect:view:", "void(struct ZRRect, object)", [this](Call&) -> Value {
        fHost.push_back("present");
        return {};
      })
      .method("p_colorForTag:pageTheme:", "object(int64, int32)", [this](Call& c) -> Value {
        fHost.push_back("colorForTag " + std::to_string(c.arg(0).integerValue()));
        // Tag 2 gives 0.2 in page theme 0 and 0.8 in another. Tag 5 gives 0.5 in both, so it can't
        // tell the themes apart.
        const double v = c.arg(0).integerValue() / 10.0;
        return c.arg(1).integerValue() == 0 ? rgb(v, v, v) : rgb(1 - v, 1 - v, 1 - v);
      })
      .method("p_setStyle:forAnnotation:", "void(int64, object)", [this](Call& c) -> Value {
        fHost.push_back("setStyle " + std::to_string(c.arg(0).integerValue()));
        return {};
      })
      .method("p_updateAppearance", "void()", [this](Call&) -> Value {
        fHost.push_back("updateAppearance");
        return {};
      });
  ClassBuilder("RYPageController")
      .property("pageIndex", "uint64")
      .property("inkPageOverlayController", "object")
      .weakProperty("controller")
      .property("layerPresentationManager", "object")
      .property("overlayView", "object")
      .property("highlightColorEditorController", "object")
      .weakProperty("_popoverPresentingViewController")
      .method("openPopoverForHighlightAnnotation:", "void(object)", [this](Call& c) -> Value {
        fHost.push_back("openPopover");
        // The editor has to be set on the page controller beforehand, because the annotation is
        // stored straight into that object.
        c.self().send("highlightColorEditorController").object()->setVariable("mAnnotation", c.arg(0));
        return {};
      });
}

void InklayerTest::defineMarkupHost() {
  ClassBuilder("XKContentViewController", "VLViewController").property("annotationController", "object");
  ClassBuilder("XKPDFContentViewController", "XKContentViewController")
      .property("pdfView", "object")
      .method("loadContentWithCompletionBlock:", "void(block)", [](Call& c) -> Value {
        // The block runs before the call returns, so a test needs no waiting to see the loaded
        // state.
        invokeBlock(c.arg(0));
        return {};
      });
}

// Keeps posting order and repeats, and leaves out other kinds such as layout changes. Clearing the
// shared list empties the next result.
std::vector<std::string> InklayerTest::announcements() const {
  std::vector<std::string> out;
  for (const auto& n : vl::AccessibilityEvents::shared().notifications)
    if (n.notification == vl::VLAccessibilityAnnouncementNotification) out.push_back(plainText(n.argument));
  return out;
}

}  // namespace inktest
