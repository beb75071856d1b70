// Glue (failover form) with the web-engine gate: the main pass at the first
// initialization, and the web pass on the main queue once the web engine is
// loaded (at once when the application reports it loaded, else on each
// "VLApplicationLoadedNetloom", observed once). The localizer keeps the
// bundle found by identifier.
#include "accessibility/common/Glue.h"

#include "accessibility/Mediamart/Mediamart.h"
#include "accessibility/common/Localizer.h"
#include "accessibility/common/Registration.h"
#include "platform/axruntime/MainQueue.h"
#include "platform/axruntime/NotificationCenter.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/Storage.h"

namespace {

using namespace ax;

constexpr const char* kGlue = "AXMediamartGlue";

const ProcessValue sFailover;
const ProcessValue sObservingNetloom;
const plugin::CachedBundle sBundle;

// The host members the categories rely on, in order.
void checkHost(ValidationManager& m) {
  for (const char* cls : {"VKBannerCellConfiguration",
                          "VKCompletionCellConfiguration",
                          "VKTableCell",
                          "VKMaskedView",
                          "VKTableCellContentView",
                          "VKItemOfferButton",
                          "VKStorePageViewController",
                          "VKCellConfigurationCache",
                          "VKTermsAndConditionsView",
                          "VKLinkControl",
                          "VKReviewsButton",
                          "VKReviewCellConfiguration",
                          "VKReviewsHeaderCellConfiguration",
                          "VKLoadMoreCellConfiguration",
                          "VKTextContentView",
                          "VKPlaceholderViewController",
                          "VKViewController",
                          "VKItem",
                          "VKItemCellConfiguration",
                          "VKOverlayBackgroundViewController",
                          "VKSubtitledButton",
                          "VKNavigationButton"})
    m.validateClass(cls);
  m.validateClassHasClassMethod("VKStoreController", "sharedInstance", {"@", nullptr});
  m.validateClassHasClassMethod("VKClientController", "sharedController", {"@", nullptr});
  m.validateClassHasInstanceMethod("ZWNDownload", "title", {"@", nullptr});
  m.validateClassHasInstanceMethod("ZWNDownload", "artistName", {"@", nullptr});
  m.validateClassHasInstanceMethod("VKTouchCaptureView", "passThroughViews", {"@", nullptr});
  m.validateClassHasInstanceMethod("VKTableHeaderView", "subtitle", {"@", nullptr});
  m.validateClassHasInstanceMethod("VKTableHeaderView", "title", {"@", nullptr});
  m.validateClassHasInstanceMethod("VKStoreController", "storeContentLanguage", {"@", nullptr});
  m.validateClassHasInstanceMethod("VKStorePageViewController", "reloadForSectionsWithGroup:", {"B", "@", nullptr});
  m.validateClassHasInstanceMethod("VKItemOfferButton", "_reloadButton", {"v", nullptr});
  m.validateClassHasInstanceMethod("VKArrayCellConfiguration", "_accessibilityStringsArrayPointer", {"@", nullptr});
  m.validateClassHasInstanceMethod("VKCellConfigurationCache", "configurationForRow:", {"@", "Q", nullptr});
  m.validateClassHasInstanceMethod("VKTermsAndConditionsView", "_termsAndConditionsControl", {"@", nullptr});
  m.validateClassHasInstanceMethod("VKItemOfferButton", "itemOfferButtonStyle", {"@", nullptr});
  m.validateClassHasInstanceMethod("VKTextContentView", "placeholder", {"@", nullptr});
  m.validateClassHasInstanceMethod("VKDeferredVLSegmentedControl", "_commitDeferredInterfaceUpdates", {"v", nullptr});
  m.validateClassHasInstanceMethod("VKStorePageViewController",
                                   "_handleViewControllerBecameReady:", {"v", "@", nullptr});
  m.validateClassHasInstanceMethod("VLScrollView", "setTopExtensionViewColor:", {"v", "@", nullptr});
  m.validateClassHasInstanceMethod("VKComposeTextFieldConfiguration", "label", {"@", nullptr});
  m.validateClassHasInstanceMethod("VKItem", "reviewStatistics", {"@", nullptr});
  m.validateClassHasInstanceMethod("VKItemReviewStatistics", "numberOfUserRatings", {"q", nullptr});
  m.validateClassHasInstanceMethod("VKItemReviewStatistics", "averageUserRating", {"f", nullptr});
  m.validateClassHasInstanceMethod("VKItem", "contentRating", {"@", nullptr});
  m.validateClassHasInstanceMethod("VKItemContentRating", "isExplicitContent", {"B", nullptr});
  m.validateClassHasInstanceMethod("VLTableView", "_accessibilityVLScrollViewScrollStatus", {"@", nullptr});
  m.validateClassHasInstanceMethod("VLTableView", "_accessibilityHeaderElement", {"@", nullptr});
  m.validateClassHasInstanceMethod("VKClientController", "rootViewController", {"@", nullptr});
  m.validateClassHasInstanceMethod("VKTabBarController", "overlayBackgroundViewController", {"@", nullptr});
  m.validateClassHasInstanceMethod("VKSubtitledButton", "currentSubtitle", {"@", nullptr});
  m.validateClassHasInstanceMethod("RWDownload", "status", {"@", nullptr});
  m.validateClassHasInstanceMethod("RWDownloadStatus", "isFailed", {"B", nullptr});
  m.validateClassHasInstanceMethod("RWDownloadStatus", "isPaused", {"B", nullptr});
  m.validateClassHasInstanceMethod("VKTableCell", "showHighlight", {"B", nullptr});
  m.validateClassHasInstanceMethod("VKStorePageViewController",
                                   "_setActiveChildViewController:shouldTearDown:", {"v", "@", "B", nullptr});
  m.validateClassHasInstanceMethod("VKScriptNotificationObserver", "init", {"@", nullptr});
  for (const char* action :
       {"_accessibilityPerformScrollUp", "_accessibilityPerformScrollDown", "_accessibilityPerformScrollLeft",
        "_accessibilityPerformScrollRight", "_accessibilityPerformEscape"})
    m.validateClassHasInstanceMethod("VKScriptNotificationObserver", action, {"v", nullptr});
  m.validateClassHasInstanceVariable("VKStorePageViewController", "_segmentedControl", "VKSegmentedControl");
  m.validateClassHasInstanceVariable("VKItemCellConfiguration", "_representedObject", "@");
  m.validateClassHasInstanceVariable("VKCellConfiguration", "_representedObject", "@");
  m.validateClassHasInstanceVariable("VKTableCell", "_configurationView", "VKTableCellContentView");
  m.validateClassHasInstanceVariable("VKTableCellContentView", "_configuration", "VKCellConfiguration");
  m.validateClassHasInstanceVariable("VKCellConfigurationCache", "_configurations", "QNMutableArray");
  m.validateClassHasInstanceVariable("VKLinkControl", "_label", "VLLabel");
  m.validateClassHasInstanceVariable("VKReviewsButton", "_userRating", "f");
  m.validateClassHasInstanceVariable("VKStorePageViewController", "_activeChildViewController", "VKViewController");
  m.validateClassHasInstanceVariable("VKOverlayBackgroundViewController", "_viewControllers", "QNMutableArray");
  m.validateClassHasInstanceVariable("VKOverlayBackgroundViewController", "_selectedViewControllerIndex", "q");
}

void mainPass() {
  plugin::performValidations({plugin::validationHandler(checkHost),
                              plugin::preValidationHandler("Mediamart AX Bundle", "Mediamart"),
                              {},
                              plugin::installationHandler({"VKTableCellContentViewAccessibility",
                                                           "VKItemOfferButtonAccessibility",
                                                           "VKTableCellAccessibility",
                                                           "VKCellConfigurationAccessibility",
                                                           "VKCompletionCellConfigurationAccessibility",
                                                           "VKTouchCaptureViewAccessibility",
                                                           "VKCellConfigurationCacheAccessibility",
                                                           "VKBannerCellConfigurationAccessibility",
                                                           "VKBannerCellAccessibility",
                                                           "VKStructuredPageViewControllerAccessibility",
                                                           "VKTermsAndConditionsViewAccessibility",
                                                           "VKReviewsButtonAccessibility",
                                                           "VKApplicationAccessibility",
                                                           "VKStorePageViewControllerAccessibility",
                                                           "VKReviewCellConfigurationAccessibility",
                                                           "VKReviewsHeaderCellConfigurationAccessibility",
                                                           "VKLoadMoreCellConfigurationAccessibility",
                                                           "VKTextContentViewAccessibility",
                                                           "VKTableHeaderViewAccessibility",
                                                           "VKDeferredVLSegmentedControlAccessibility",
                                                           "VKVLScrollViewAccessibility",
                                                           "VKShortLinkCellConfigurationAccessibility",
                                                           "VKTallLinkCellConfigurationAccessibility",
                                                           "VKThreeLineTrackCellConfigurationAccessibility",
                                                           "VKLoadMoreMediaCellConfigurationAccessibility",
                                                           "VKItemCellConfigurationAccessibility",
                                                           "VKMaskedViewAccessibility",
                                                           "VKTwoLineTrackCellConfigurationAccessibility",
                                                           "VKTableViewAccessibility",
                                                           "VKButtonCellConfigurationAccessibility",
                                                           "VKSubtitledButtonAccessibility",
                                                           "VKNavigationButtonAccessibility",
                                                           "VKScriptNotificationObserverAccessibility"})});
}

void webPass() {
  plugin::performValidations(
      {plugin::validationHandler([](ValidationManager& m) {
         m.validateClassHasInstanceMethod("VKWebViewController", "_removePlaceholderBackgroundView", {"v", nullptr});
         m.validateClass("VKWebView");
       }),
       plugin::preValidationHandler("Mediamart Web Framework AX Bundle", "Mediamart - Web"),
       {},
       plugin::installationHandler({"VKWebViewControllerAccessibility", "VKWebViewAccessibility",
                                    "VKVLWebDocumentViewAccessibility", "VKLeafstackOverrideWebViewAccessibility"})});
}

AX_PLUGIN_CLASSES(registerGlue) {
  plugin::defineGlueClass({kGlue, [] {
                             plugin::initializeFailover(sFailover, kGlue, mainPass);
                             // The gate acts on every call, guarded or not.
                             const Value glue = AXSafeClassFromString(kGlue);
                             const Value app = AXSafeClassFromString("VLApplication").send("sharedApplication");
                             if (_accessibilityBoolValueForKey(app, "_accessibilityNetloomLoaded")) {
                               glue.send("_netloomInitialized");
                             } else if (!sObservingNetloom.get().boolValue()) {
                               // One observer, however often the bundle is initialized: each
                               // notification runs the web pass once.
                               sObservingNetloom.set(true);
                               QNNotificationCenter::defaultCenter().addObserver(glue, "_netloomInitialized",
                                                                                 "VLApplicationLoadedNetloom", Value());
                             }
                           }});
  // Hands the web pass to the main queue, also when the notification
  // arrives on another thread.
  ClassBuilder(kGlue).classMethod("_netloomInitialized", "v", [](Call&) -> Value {
    AXPerformBlockAsynchronouslyOnMainThread(webPass);
    return {};
  });
}

}  // namespace

extern "C" AX_EXPORT ax::Value accessibilityLocalizedString(const ax::Value& key) {
  return ax::plugin::localizedString(
      sBundle.get([] { return ax::plugin::bundleWithIdentifier("com.orvane.Mediamart.axbundle"); }), key);
}

ax::Value mediamart::localized(std::string_view key) { return accessibilityLocalizedString(ax::Value(key)); }
