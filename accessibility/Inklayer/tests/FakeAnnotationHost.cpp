#include "accessibility/Inklayer/tests/FakeAnnotationHost.h"

#include "platform/axruntime/Strings.h"

namespace inktest {

void InklayerTest::defineAnnotationHost() {
  ClassBuilder("ZQLayer").property("sublayers", "@");
  ClassBuilder("RYAnnotation").property("displayName", "@");
  ClassBuilder("RYStrokedAnnotation", "RYAnnotation")
      .property("strokeColor", "@")
      .property("dashed", "B", "isDashed")
      .property("strokeWidth", "d")
      .property("rectangle", "{ZRRect}");
  ClassBuilder("RYTextBoxAnnotation", "RYStrokedAnnotation")
      .property("annotationText", "@")
      .property("typingAttributes", "@")
      .property("editingText", "B", "isEditingText");
  ClassBuilder("RYLoupeAnnotation", "RYStrokedAnnotation").property("magnification", "d");
  ClassBuilder("RYHighlightAnnotation", "RYAnnotation").property("style", "Q").property("color", "@");
  ClassBuilder("RYAnnotationLayer", "ZQLayer").property("annotation", "@").method("updateContents", "v", [this](Call&) -> Value {
    fHost.push_back("updateContents");
    return {};
  });
  ClassBuilder("RYLayerPresentationManager").property("rootLayer", "@");
  ClassBuilder("JXCanvasView", "VLView");
  ClassBuilder("RYInkOverlayView", "VLView").property("canvasView", "@");
  ClassBuilder("RYInkOverlayView_Lumaro", "RYInkOverlayView");
  ClassBuilder("RYInkPageOverlayController").property("inkOverlayView", "@");
  ClassBuilder("RYToolController").property("toolMode", "Q");
  ClassBuilder("RYController")
      .property("toolController", "@")
      .property("annotationEditingEnabled", "B")
      .property("currentPageIndex", "Q")
      .property("pageControllers", "@");
  ClassBuilder("RYOverlayView", "VLView").weakProperty("pageController");
  ClassBuilder("RYAnnotationTheme").property("pageTheme", "i");
  ClassBuilder("RYAnnotationPopoverViewController", "VLViewController")
      .ivar("mAnnotation", "RYAnnotation")
      .property("annotationTheme", "@")
      .method("annotation", "@", [](Call& c) -> Value { return c.selfObject()->ivar("mAnnotation"); })
      .method("didHide", "v", [this](Call&) -> Value {
        fHost.push_back("didHide");
        return {};
      });
  // Colour tags 1 to 6 of the editor: grays of 0.1 to 0.6 in page theme 0,
  // their inverse in any other.
  ClassBuilder("RYHighlightColorEditorController", "RYAnnotationPopoverViewController")
      .property("calloutBar", "@")
      .method("presentFromRect:view:", "v{ZRRect}@", [this](Call&) -> Value {
        fHost.push_back("present");
        return {};
      })
      .method("p_colorForTag:pageTheme:", "@qi", [this](Call& c) -> Value {
        fHost.push_back("colorForTag " + std::to_string(c.arg(0).integerValue()));
        const double v = c.arg(0).integerValue() / 10.0;
        return c.arg(1).integerValue() == 0 ? rgb(v, v, v) : rgb(1 - v, 1 - v, 1 - v);
      })
      .method("p_setStyle:forAnnotation:", "vq@", [this](Call& c) -> Value {
        fHost.push_back("setStyle " + std::to_string(c.arg(0).integerValue()));
        return {};
      })
      .method("p_updateAppearance", "v", [this](Call&) -> Value {
        fHost.push_back("updateAppearance");
        return {};
      });
  ClassBuilder("RYPageController")
      .property("pageIndex", "Q")
      .property("inkPageOverlayController", "@")
      .weakProperty("controller")
      .property("layerPresentationManager", "@")
      .property("overlayView", "@")
      .property("highlightColorEditorController", "@")
      .weakProperty("_popoverPresentingViewController")
      .method("openPopoverForHighlightAnnotation:", "v@", [this](Call& c) -> Value {
        fHost.push_back("openPopover");
        c.self().send("highlightColorEditorController").object()->setIvar("mAnnotation", c.arg(0));
        return {};
      });
}

void InklayerTest::defineMarkupHost() {
  ClassBuilder("XKContentViewController", "VLViewController").property("annotationController", "@");
  ClassBuilder("XKPDFContentViewController", "XKContentViewController")
      .property("pdfView", "@")
      .method("loadContentWithCompletionBlock:", "v@?", [](Call& c) -> Value {
        invokeBlock(c.arg(0));
        return {};
      });
}

std::vector<std::string> InklayerTest::announcements() const {
  std::vector<std::string> out;
  for (const auto& n : vl::AccessibilityEvents::shared().notifications)
    if (n.notification == vl::VLAccessibilityAnnouncementNotification) out.push_back(plainText(n.argument));
  return out;
}

}  // namespace inktest
