// The handwriting browser: a modal view on phones, the screen reader's focus
// on the canvas after drawing, clearing or switching items, and the
// direction of each page movement of the saved items spoken once an animated
// scroll has ended. Main thread.
#include "accessibility/Penstroke/Penstroke.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Storage.h"
#include "platform/viewloom/Apps.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

constexpr const char* kBrowser = "QKBrowserViewController";

const char kLastContentOffsetXKey = 0;
const char kShouldAnnounceScrollKey = 0;

// The horizontal content offset of the saved items' scroll view; 0 without one.
ZRFloat handwritingOffsetX(const Value& browser) {
  return __VLAccessibilityCastAsClass("VLScrollView", browser.safeValueForKey("handwritingScrollView"))
      .send("contentOffset")
      .pointValue()
      .x;
}

// An override that runs the host's method, then the category's work.
Implementation after(void (*work)(const Value& self)) {
  return [work](Call& c) -> Value {
    c.super();
    work(c.self());
    return {};
  };
}

void focusCanvas(const Value& self) { self.send("_axUpdateAndFocusCanvas"); }
void stopAnnouncingScroll(const Value& self) { self.send("_axSetShouldAnnounceScroll:", false); }
void storePageScrollOffset(const Value& self) { self.send("_axSetLastContentOffsetX:", handwritingOffsetX(self)); }

AX_PLUGIN_CLASSES(registerBrowserViewController) {
  SafeCategoryBuilder("QKBrowserViewControllerAccessibility", kBrowser)
      .validations([](ValidationManager& m) {
        m.validateClassIsKindOfClass(kBrowser, "VLViewController");
        for (const char* member : {"canvasView", "currentHandwritingItem", "handwritingScrollView"})
          m.validateClassHasInstanceMethod(kBrowser, member, {"object", nullptr});
        for (const char* member : {"_clear:", "_undo:", "_scrollPageToLeft:", "_scrollPageToRight:",
                                   "_inkViewTouchesEndedNotification:", "scrollViewDidScroll:",
                                   "scrollViewDidEndScrollingAnimation:"})
          m.validateClassHasInstanceMethod(kBrowser, member, {"void", "object", nullptr});
      })
      .method("_axLastContentOffsetX", "double()", [](Call& c) -> Value {
        return __VLAccessibilityGetAssociatedZRFloat(c.self(), &kLastContentOffsetXKey);
      })
      .method("_axSetLastContentOffsetX:", "void(double)", [](Call& c) -> Value {
        __VLAccessibilitySetAssociatedZRFloat(c.self(), &kLastContentOffsetXKey, c.arg(0).doubleValue());
        return {};
      })
      .method("_axShouldAnnounceScroll", "bool()", [](Call& c) -> Value {
        return __VLAccessibilityGetAssociatedBool(c.self(), &kShouldAnnounceScrollKey);
      })
      .method("_axSetShouldAnnounceScroll:", "void(bool)", [](Call& c) -> Value {
        __VLAccessibilitySetAssociatedBool(c.self(), &kShouldAnnounceScrollKey, c.arg(0).boolValue());
        return {};
      })
      .method("viewDidLoad", "void()", after([](const Value& self) { self.send("_accessibilityLoadAccessibilityInformation"); }))
      .method("_accessibilityLoadAccessibilityInformation", "void()", after([](const Value& self) {
                self.safeValueForKey("view").send("setAccessibilityViewIsModal:", vl::AXDeviceIsPhoneIdiom());
                __VLAccessibilityCastAsClass("VLScrollView", self.safeValueForKey("handwritingScrollView"))
                    .send("_accessibilitySetVisibleContentInset:", VLEdgeInsets{});
              }))
      .method("setCurrentHandwritingItem:", "void(object)", after([](const Value& self) {
                focusCanvas(self);
                stopAnnouncingScroll(self);
              }))
      .method("_clear:", "void(object)", after(focusCanvas))
      .method("_undo:", "void(object)", after(stopAnnouncingScroll))
      .method("_inkViewTouchesEndedNotification:", "void(object)", after(focusCanvas))
      // The offset is taken before the host starts the page scroll.
      .method("_scrollPageToLeft:", "void(object)", [](Call& c) -> Value {
        storePageScrollOffset(c.self());
        return c.super();
      })
      .method("_scrollPageToRight:", "void(object)", [](Call& c) -> Value {
        storePageScrollOffset(c.self());
        return c.super();
      })
      .method("scrollViewDidScroll:", "void(object)",
              after([](const Value& self) { self.send("_axAnnounceHandwritingViewScroll"); }))
      .method("scrollViewDidEndScrollingAnimation:", "void(object)",
              after([](const Value& self) { self.send("_axSetShouldAnnounceScroll:", true); }))
      .method("_axUpdateAndFocusCanvas", "void()", [](Call& c) -> Value {
        vl::VLAccessibilityPostNotification(vl::VLAccessibilityLayoutChangedNotification,
                                            c.self().safeValueForKey("canvasView"));
        return {};
      })
      .method("_axAnnounceHandwritingViewScroll", "void()", [](Call& c) -> Value {
        const ZRFloat x = handwritingOffsetX(c.self());
        const ZRFloat last = c.self().send("_axLastContentOffsetX").doubleValue();
        if (x == last || !c.self().send("_axShouldAnnounceScroll").boolValue()) return {};
        vl::VLAccessibilitySpeak(penstroke::localized(x < last ? "scrolled.left" : "scrolled.right"));
        vl::VLAccessibilityPostNotification(vl::VLAccessibilityLayoutChangedNotification, Value());
        return {};
      });
}

}  // namespace
