/*
 * Registers a fake host in the object runtime and makes filled instances of its classes. The fake
 * methods record their own name, give a fixed answer or hand back a variable, so a test can tell
 * whether an override still reached the host and what it did with the result. Recorded calls live
 * in the receiving object's accessibility storage, where the call list reads them back. The
 * classes must be declared before the plug-in is loaded and before a helper makes an instance.
 */
#pragma once

// The store UI framework as its plug-in sees it: the host interface's
// classes and members with the signatures the checks name, and a few
// helpers to make configurations and items. Shared by the store app
// plug-in's tests, whose host uses the same framework.

#include <string>
#include <string_view>
#include <vector>

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Object.h"
#include "platform/axruntime/Runtime.h"
#include "platform/axruntime/Storage.h"
#include "platform/viewloom/Viewloom.h"

namespace storetest {

using namespace ax;

// The host calls a fake object received, oldest first (kept in its storage).
inline void record(const Value& self, std::string_view call) {
  // The list is made on the first recorded call, so an object that received none has no entry and
  // reads back as an empty list.
  Value calls = _accessibilityValueForKey(self, "FakeHostCalls");
  if (calls.isNil()) {
    calls = makeMutableArray();
    _accessibilitySetRetainedValue(self, calls, "FakeHostCalls");
  }
  // Appends to the stored array in place; nothing is written back to the storage afterwards.
  calls.send("addObject:", Value(call));
}
// The result is a copy of the names so far. Calls recorded later do not appear in it, so a test
// asks again after each step.
inline std::vector<std::string> calls(const Value& object) {
  std::vector<std::string> out;
  for (const Value& v : arrayItems(_accessibilityValueForKey(object, "FakeHostCalls"))) out.push_back(v.stringOr());
  return out;
}

// One instance per runtime, made on first use.
inline Value singleton(Call& c, const ProcessValue& slot) {
  // The receiver is the class itself, as this runs inside class methods. The first call allocates
  // from that class and fills the slot; later calls get the same object, which is how a language
  // set by a test reaches the plug-in.
  Value object = slot.get();
  if (object.isNil()) {
    object = Value(c.self().classObject()->allocate()).send("init");
    slot.set(object);
  }
  return object;
}

// Run this once per runtime, ahead of loading the plug-in, whose checks and overrides need these
// classes and members to exist.
inline void declareStoreHost() {
  // Makes a method body that records a name and answers nil. When the plug-in overrides such a
  // method, the name turns up in the call list only if the override passes the call on to the
  // host.
  auto recorder = [](const char* name) {
    // The closure keeps the bare pointer, not a copy of the text, so the name must outlive the
    // class. String literals do.
    return [name](Call& c) -> Value {
      record(c.self(), name);
      return {};
    };
  };
  // Static, so the class method bodies below can use the slots without capturing them and after
  // this function has returned.
  static const ProcessValue sStoreController;
  static const ProcessValue sClientController;

  ClassBuilder("VKApplication", "VLApplication");
  ClassBuilder("VKStoreController")
      .property("storeContentLanguage", "object")
      .classMethod("sharedInstance", "object()", [](Call& c) -> Value { return singleton(c, sStoreController); });
  ClassBuilder("VKClientController")
      .property("rootViewController", "object")
      .classMethod("sharedController", "object()", [](Call& c) -> Value { return singleton(c, sClientController); });
  ClassBuilder("ZWNDownload").property("title", "object").property("artistName", "object");
  ClassBuilder("RWDownloadStatus").property("failed", "bool", "isFailed").property("paused", "bool", "isPaused");
  ClassBuilder("RWDownload").property("status", "object");

  // Items and their statistics.
  ClassBuilder("VKItemReviewStatistics").property("numberOfUserRatings", "int64").property("averageUserRating", "float");
  ClassBuilder("VKItemContentRating").property("explicitContent", "bool", "isExplicitContent");
  ClassBuilder("VKItem").property("reviewStatistics", "object").property("contentRating", "object").property("artistName", "object");

  // Cell configurations. The strings-array pointer's bytes are the lines.
  ClassBuilder("VKStringsArrayPointer").property("bytes", "object");
  // Stays nil unless a test supplies an item, and the label then has no ratings to read.
  ClassBuilder("VKCellConfiguration").variable("_representedObject", "object");
  ClassBuilder("VKArrayCellConfiguration", "VKCellConfiguration")
      .variable("_strings", "QNMutableArray")
      .method("_accessibilityStringsArrayPointer", "object()", [](Call& c) -> Value {
        Value pointer = make("VKStringsArrayPointer");
        // Reads the variable on each call, so an array put in place by reloadStrings is seen by
        // the next reader. The pointer object must not be kept across such a reload.
        pointer.send("setBytes:", c.selfObject()->variable("_strings"));
        return pointer;
      });
  // The media icon type is declared at this level, so the plain array configurations below do not
  // have it.
  ClassBuilder("VKItemCellConfiguration", "VKArrayCellConfiguration").property("mediaIconType", "int64");
  // These classes differ in name alone. Any difference in the order of their spoken lines
  // therefore comes from the plug-in.
  for (const char* cls : {"VKButtonCellConfiguration", "VKCompletionCellConfiguration", "VKLoadMoreCellConfiguration",
                          "VKLoadMoreMediaCellConfiguration", "VKReviewsHeaderCellConfiguration",
                          "VKReviewCellConfiguration", "VKShortLinkCellConfiguration", "VKBannerCellConfiguration"})
    ClassBuilder(cls, "VKArrayCellConfiguration");
  // These three inherit the media icon type, which the track labels turn into a closing word such
  // as "Video".
  for (const char* cls :
       {"VKTallLinkCellConfiguration", "VKThreeLineTrackCellConfiguration", "VKTwoLineTrackCellConfiguration"})
    ClassBuilder(cls, "VKItemCellConfiguration");
  // The lookup answers a string that is no configuration, so a test fails plainly if the host's
  // method is reached instead of the plug-in's.
  ClassBuilder("VKCellConfigurationCache")
      .variable("_configurations", "QNMutableArray")
      .method("configurationForRow:", "object(uint64)", [](Call&) -> Value { return "host lookup"; })
      .method("setCellReuseSource:", "void(object)", recorder("setCellReuseSource:"));
  ClassBuilder("VKComposeTextFieldConfiguration").property("label", "object");

  // Cells and views.
  ClassBuilder("VKTableCellContentView", "VLView").variable("_configuration", "VKCellConfiguration");
  // A cell reaches its text in two steps: its configuration view, then that view's configuration.
  // Both are variables and start out nil, so a bare cell has neither.
  ClassBuilder("VKTableCell", "VLTableViewCell")
      .variable("_configurationView", "VKTableCellContentView")
      .property("showHighlight", "bool");
  ClassBuilder("VKBannerCell", "VKTableCell")
      .variable("_leftButton", "VLButton")
      .variable("_rightButton", "VLButton")
      .method("_reloadButtons", "void()", recorder("_reloadButtons"));
  ClassBuilder("VKTableHeaderView", "VLView").property("title", "object").property("subtitle", "object");
  // The two status texts differ so that a test can see which one a table passed on. They sit on
  // the superclass of the store's table view, where an override in the subclass can still reach
  // them.
  ClassBuilder("VLTableView")
      .variable("_headerElement", "object")
      .method("_accessibilityHeaderElement", "object()",
              [](Call& c) -> Value { return c.selfObject()->variable("_headerElement"); })
      .method("_accessibilityVLScrollViewScrollStatus", "object()", [](Call&) -> Value { return "Page 1 of 3"; })
      .method("_accessibilityScrollStatus", "object()", [](Call&) -> Value { return "Row 1 of 20"; });
  ClassBuilder("VKTableView", "VLTableView");
  ClassBuilder("VKWebView", "VLView").weakProperty("delegate");
  ClassBuilder("QZApplicationPageView", "VLView");
  ClassBuilder("VKItemOfferButton", "VLButton")
      .property("itemOfferButtonStyle", "object")
      .method("_reloadButton", "void()", recorder("_reloadButton"));
  // The rating is a fraction of five stars, so 0.9 reads as 4.5 stars, and a count of 0 suppresses
  // the stars. Neither has a setter, so tests write the variables directly.
  ClassBuilder("VKReviewsButton", "VLButton").variable("_userRating", "float").variable("_userRatingCount", "int64");
  ClassBuilder("VKSubtitledButton", "VLButton").property("currentSubtitle", "object");
  ClassBuilder("VKNavigationButton", "VLButton").property("accessibilityIdentification", "object");
  ClassBuilder("VKLinkControl", "VLControl").variable("_label", "VLLabel");
  // The accessor hands out the link control, which in turn holds the label that carries the link
  // text.
  ClassBuilder("VKTermsAndConditionsView", "VLView")
      .variable("_control", "VKLinkControl")
      .method("_termsAndConditionsControl", "object()", [](Call& c) -> Value { return c.selfObject()->variable("_control"); });
  ClassBuilder("VKTextContentView", "VLView")
      .variable("_placeholderLabel", "VLLabel")
      .property("placeholder", "object")
      .method("layoutSubviews", "void()", recorder("layoutSubviews"));
  ClassBuilder("VKSegmentedControl", "VLControl");
  ClassBuilder("VKDeferredVLSegmentedControl", "VLControl")
      .method("_commitDeferredInterfaceUpdates", "void()", recorder("_commitDeferredInterfaceUpdates"));
  ClassBuilder("VLScrollView").method("setTopExtensionViewColor:", "void(object)", recorder("setTopExtensionViewColor:"));
  ClassBuilder("VKMaskedView", "VLView");
  // The host's hit test answers the view in "_hostHit".
  ClassBuilder("VKTouchCaptureView", "VLControl")
      .property("passThroughViews", "object")
      .variable("_hostHit", "object")
      .method("_accessibilityHitTest:withEvent:", "object(struct ZRPoint, object)",
              [](Call& c) -> Value { return c.selfObject()->variable("_hostHit"); });

  // Controllers.
  ClassBuilder("VKViewController", "VLViewController");
  ClassBuilder("VKPlaceholderViewController", "VKViewController");
  ClassBuilder("VKStructuredPageViewController", "VKViewController");
  ClassBuilder("VKStorePageViewController", "VKViewController")
      .variable("_segmentedControl", "VKSegmentedControl")
      .variable("_activeChildViewController", "VKViewController")
      .method("reloadForSectionsWithGroup:", "bool(object)",
              [](Call& c) -> Value {
                record(c.self(), "reloadForSectionsWithGroup:");
                // The answer depends on the group, true for an object and false for nil, so a test
                // can see that an override returns the host's result and not a constant.
                return c.arg(0).isNil() ? false : true;
              })
      .method("_handleViewControllerBecameReady:", "void(object)", recorder("_handleViewControllerBecameReady:"))
      .method("_setActiveChildViewController:shouldTearDown:", "void(object, bool)", [](Call& c) -> Value {
        // Just stores the child and ignores the tear-down flag. An override that wants to know the
        // previous child must read the variable before passing the call on.
        c.selfObject()->setVariable("_activeChildViewController", c.arg(0));
        return {};
      });
  ClassBuilder("VKOverlayBackgroundViewController", "VKViewController")
      .variable("_viewControllers", "QNMutableArray")
      .variable("_selectedViewControllerIndex", "int64")
      .method("dismissOverlay:animated:", "void(object, bool)", [](Call& c) -> Value {
        // Records the title with the selector, so a test can tell which pop-up was closed and not
        // merely that one was.
        record(c.self(), "dismissOverlay:" + c.arg(0).send("title").stringOr());
        // The selected index is left as it was. With two pop-ups and index 1, one pop-up remains
        // after the call while the index still says 1, which is out of range.
        c.selfObject()->variable("_viewControllers").send("removeObject:", c.arg(0));
        return {};
      });
  // Nil until a test sets it, which stands for a tab bar controller without pop-ups above it.
  ClassBuilder("VKTabBarController", "VLViewController").property("overlayBackgroundViewController", "object");
  // The scroll methods record short direction words instead of their selectors, so a test can
  // compare the call list with the directions it sent.
  ClassBuilder("VKScriptNotificationObserver")
      .method("dealloc", "void()", recorder("dealloc"))
      .method("_accessibilityPerformScrollUp", "void()", recorder("up"))
      .method("_accessibilityPerformScrollDown", "void()", recorder("down"))
      .method("_accessibilityPerformScrollLeft", "void()", recorder("left"))
      .method("_accessibilityPerformScrollRight", "void()", recorder("right"))
      .method("_accessibilityPerformEscape", "void()", recorder("escape"));
  ClassBuilder("VKWebViewController", "VKViewController")
      .method("_removePlaceholderBackgroundView", "void()", recorder("_removePlaceholderBackgroundView"));
  ClassBuilder("DQWebViewController", "VLViewController");
  // The web engine's document view and its scroller.
  ClassBuilder("VLWebScroller")
      .property("contentSize", "struct ZRSize")
      .property("visibleBounds", "struct ZRRect")
      .method("_accessibilityContentSize", "struct ZRSize()", [](Call& c) -> Value { return c.self().send("contentSize"); });
  // The document view has no sizes of its own here; they are reached through its scroller
  // variable.
  ClassBuilder("VLWebDocumentView", "VLView").variable("_scroller", "VLWebScroller");
  // The platform's answers that the web categories build on.
  ClassBuilder("VLView")
      .method("accessibilityScrollRightPage", "bool()", [](Call&) -> Value { return false; })
      .method("_accessibilityIsScrollAncestor", "bool()", [](Call&) -> Value { return false; });
}

// A configuration of the class with the text lines (nil entries allowed).
inline Value configuration(std::string_view cls, std::vector<Value> lines, const Value& item = {}) {
  // The class must descend from the array configuration, which declares the variable that receives
  // the lines.
  Value config = make(cls);
  // A mutable array, as the variable's declared type asks. Nil entries keep their place, so the
  // later lines keep their indexes.
  config.object()->setVariable("_strings", makeMutableArray(std::move(lines)));
  if (!item.isNil()) config.object()->setVariable("_representedObject", item);
  return config;
}

// An item with review statistics.
inline Value item(float averageUserRating, int64_t numberOfUserRatings) {
  // The average runs from 0 to 1, not from 0 to 5: pass 0.7 for 3.5 stars. With 0 ratings the
  // labels leave the stars out, whatever the average.
  Value statistics = make("VKItemReviewStatistics");
  statistics.send("setAverageUserRating:", averageUserRating);
  statistics.send("setNumberOfUserRatings:", numberOfUserRatings);
  Value result = make("VKItem");
  result.send("setReviewStatistics:", statistics);
  return result;
}

}  // namespace storetest
