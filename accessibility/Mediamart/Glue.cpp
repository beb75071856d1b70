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

// One constant serves the class definition, the failover call, the lookup before sending and the
// builder that adds the class method. They have to agree, or the message would go to a class
// without _netloomInitialized.
constexpr const char* kGlue = "AXMediamartGlue";

const ProcessValue sFailover;
// Unset until the observer is added, and nothing here clears it again. The handle is const while
// its value changes, because set works on a const ProcessValue.
const ProcessValue sObservingNetloom;
const plugin::CachedBundle sBundle;

// The host members the categories rely on, in order.
void checkHost(ValidationManager& m) {
  // These are checked by name alone. Some return below with members, as VKTableCell does with
  // showHighlight; others, such as VKTouchCaptureView, are checked solely through their members.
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
  // A type list gives the return type first, then one type per colon in the selector, and ends
  // with nullptr. So sharedInstance has just "object", while
  // _setActiveChildViewController:shouldTearDown: has "void", "object" and "bool".
  m.validateClassHasClassMethod("VKStoreController", "sharedInstance", {"object", nullptr});
  m.validateClassHasClassMethod("VKClientController", "sharedController", {"object", nullptr});
  m.validateClassHasInstanceMethod("ZWNDownload", "title", {"object", nullptr});
  m.validateClassHasInstanceMethod("ZWNDownload", "artistName", {"object", nullptr});
  m.validateClassHasInstanceMethod("VKTouchCaptureView", "passThroughViews", {"object", nullptr});
  m.validateClassHasInstanceMethod("VKTableHeaderView", "subtitle", {"object", nullptr});
  m.validateClassHasInstanceMethod("VKTableHeaderView", "title", {"object", nullptr});
  // Together with sharedInstance above, this is the path VKApplicationAccessibility follows to the
  // store language, so storeLanguage depends on both.
  m.validateClassHasInstanceMethod("VKStoreController", "storeContentLanguage", {"object", nullptr});
  m.validateClassHasInstanceMethod("VKStorePageViewController", "reloadForSectionsWithGroup:", {"bool", "object", nullptr});
  m.validateClassHasInstanceMethod("VKItemOfferButton", "_reloadButton", {"void", nullptr});
  // configurationStrings reads the text lines through this hook, so labels built from those lines
  // depend on it.
  m.validateClassHasInstanceMethod("VKArrayCellConfiguration", "_accessibilityStringsArrayPointer", {"object", nullptr});
  // The cache category replaces this method and reads its row as unsigned, which matches the
  // uint64 here.
  m.validateClassHasInstanceMethod("VKCellConfigurationCache", "configurationForRow:", {"object", "uint64", nullptr});
  m.validateClassHasInstanceMethod("VKTermsAndConditionsView", "_termsAndConditionsControl", {"object", nullptr});
  m.validateClassHasInstanceMethod("VKItemOfferButton", "itemOfferButtonStyle", {"object", nullptr});
  m.validateClassHasInstanceMethod("VKTextContentView", "placeholder", {"object", nullptr});
  m.validateClassHasInstanceMethod("VKDeferredVLSegmentedControl", "_commitDeferredInterfaceUpdates", {"void", nullptr});
  m.validateClassHasInstanceMethod("VKStorePageViewController",
                                   "_handleViewControllerBecameReady:", {"void", "object", nullptr});
  m.validateClassHasInstanceMethod("VLScrollView", "setTopExtensionViewColor:", {"void", "object", nullptr});
  m.validateClassHasInstanceMethod("VKComposeTextFieldConfiguration", "label", {"object", nullptr});
  // ratingStars walks these members: the item's reviewStatistics, then averageUserRating and, when
  // called with rated, numberOfUserRatings.
  m.validateClassHasInstanceMethod("VKItem", "reviewStatistics", {"object", nullptr});
  m.validateClassHasInstanceMethod("VKItemReviewStatistics", "numberOfUserRatings", {"int64", nullptr});
  m.validateClassHasInstanceMethod("VKItemReviewStatistics", "averageUserRating", {"float", nullptr});
  m.validateClassHasInstanceMethod("VKItem", "contentRating", {"object", nullptr});
  m.validateClassHasInstanceMethod("VKItemContentRating", "isExplicitContent", {"bool", nullptr});
  m.validateClassHasInstanceMethod("VLTableView", "_accessibilityVLScrollViewScrollStatus", {"object", nullptr});
  m.validateClassHasInstanceMethod("VLTableView", "_accessibilityHeaderElement", {"object", nullptr});
  m.validateClassHasInstanceMethod("VKClientController", "rootViewController", {"object", nullptr});
  m.validateClassHasInstanceMethod("VKTabBarController", "overlayBackgroundViewController", {"object", nullptr});
  m.validateClassHasInstanceMethod("VKSubtitledButton", "currentSubtitle", {"object", nullptr});
  m.validateClassHasInstanceMethod("RWDownload", "status", {"object", nullptr});
  m.validateClassHasInstanceMethod("RWDownloadStatus", "isFailed", {"bool", nullptr});
  m.validateClassHasInstanceMethod("RWDownloadStatus", "isPaused", {"bool", nullptr});
  m.validateClassHasInstanceMethod("VKTableCell", "showHighlight", {"bool", nullptr});
  m.validateClassHasInstanceMethod("VKStorePageViewController",
                                   "_setActiveChildViewController:shouldTearDown:", {"void", "object", "bool", nullptr});
  m.validateClassHasInstanceMethod("VKScriptNotificationObserver", "init", {"object", nullptr});
  for (const char* action :
       {"_accessibilityPerformScrollUp", "_accessibilityPerformScrollDown", "_accessibilityPerformScrollLeft",
        "_accessibilityPerformScrollRight", "_accessibilityPerformEscape"})
    m.validateClassHasInstanceMethod("VKScriptNotificationObserver", action, {"void", nullptr});
  m.validateClassHasInstanceVariable("VKStorePageViewController", "_segmentedControl", "VKSegmentedControl");
  m.validateClassHasInstanceVariable("VKItemCellConfiguration", "_representedObject", "object");
  // ratingStars reads this variable from whatever configuration it is given, so it matters on the
  // base class as well as on VKItemCellConfiguration.
  m.validateClassHasInstanceVariable("VKCellConfiguration", "_representedObject", "object");
  // This variable and the next form the key path _configurationView._configuration, by which the
  // banner cell finds the configuration that supplies its buttons' text.
  m.validateClassHasInstanceVariable("VKTableCell", "_configurationView", "VKTableCellContentView");
  m.validateClassHasInstanceVariable("VKTableCellContentView", "_configuration", "VKCellConfiguration");
  // The cache category indexes this array by row and sends it addObject: to grow it, so it has to
  // be a mutable array.
  m.validateClassHasInstanceVariable("VKCellConfigurationCache", "_configurations", "QNMutableArray");
  m.validateClassHasInstanceVariable("VKLinkControl", "_label", "VLLabel");
  m.validateClassHasInstanceVariable("VKReviewsButton", "_userRating", "float");
  m.validateClassHasInstanceVariable("VKStorePageViewController", "_activeChildViewController", "VKViewController");
  m.validateClassHasInstanceVariable("VKOverlayBackgroundViewController", "_viewControllers", "QNMutableArray");
  m.validateClassHasInstanceVariable("VKOverlayBackgroundViewController", "_selectedViewControllerIndex", "int64");
}

// A category name in the list must be spelled as its registration spells it, for example
// VKBannerCellAccessibility. A new category therefore needs both a registration and an entry here
// or in webPass.
void mainPass() {
  // The slots are, in order, the host check, the names for the pre-validation, an empty slot and
  // the categories to install. The empty one must keep its place, because the slots are told apart
  // by position.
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

// Keeps no guard of its own: a further call performs the validations and hands over the categories
// again. How often it runs is decided by the gate in registerGlue.
void webPass() {
  // The host check is separate from checkHost, so the web classes are not looked for during the
  // main pass, when the web engine may not be loaded yet.
  plugin::performValidations(
      {plugin::validationHandler([](ValidationManager& m) {
         m.validateClassHasInstanceMethod("VKWebViewController", "_removePlaceholderBackgroundView", {"void", nullptr});
         m.validateClass("VKWebView");
       }),
       plugin::preValidationHandler("Mediamart Web Framework AX Bundle", "Mediamart - Web"),
       {},
       plugin::installationHandler({"VKWebViewControllerAccessibility", "VKWebViewAccessibility",
                                    "VKVLWebDocumentViewAccessibility", "VKLeafstackOverrideWebViewAccessibility"})});
}

AX_PLUGIN_CLASSES(registerGlue) {
  // The initializer runs the failover first and then the gate. It may send _netloomInitialized to
  // the class, so the class method added after this definition has to exist by the time the
  // initializer runs.
  plugin::defineGlueClass({kGlue, [] {
                             plugin::initializeFailover(sFailover, kGlue, mainPass);
                             // The gate acts on every call, guarded or not.
                             const Value glue = AXSafeClassFromString(kGlue);
                             const Value app = AXSafeClassFromString("VLApplication").send("sharedApplication");
                             // Example: an initialization before the engine is loaded finds the
                             // flag unset, sets it and adds the observer. A second one before
                             // loading does nothing here. One after loading sends the message
                             // directly, with the observer still in place.
                             if (_accessibilityBoolValueForKey(app, "_accessibilityNetloomLoaded")) {
                               // Sent as a message instead of calling webPass, so both ways into
                               // the web pass share the hand-over to the main queue, and the pass
                               // does not run inside the initializer.
                               glue.send("_netloomInitialized");
                             } else if (!sObservingNetloom.get().boolValue()) {
                               // One observer, however often the bundle is initialized: each
                               // notification runs the web pass once.
                               sObservingNetloom.set(true);
                               // The class object is the observer, which is why the selector names
                               // a class method. Nothing here removes it, so later notifications
                               // run the web pass as well.
                               QNNotificationCenter::defaultCenter().addObserver(glue, "_netloomInitialized",
                                                                                 "VLApplicationLoadedNetloom", Value());
                             }
                           }});
  // Hands the web pass to the main queue, also when the notification
  // arrives on another thread.
  ClassBuilder(kGlue).classMethod("_netloomInitialized", "void()", [](Call&) -> Value {
    // webPass is passed as a plain function and uses nothing from the Call, so nothing has to
    // outlive this method. The hand-over is asynchronous: the sender cannot count on the web
    // categories being installed when it goes on.
    AXPerformBlockAsynchronouslyOnMainThread(webPass);
    return {};
  });
}

}  // namespace

// Stands outside the unnamed namespace with C linkage, so its exported symbol is the bare name. It
// can still reach sBundle, which is visible in the rest of this source.
extern "C" AX_EXPORT ax::Value accessibilityLocalizedString(const ax::Value& key) {
  // The lookup is handed over as a function, so the bundle is sought when a string is wanted and
  // not while statics are being set up.
  return ax::plugin::localizedString(
      sBundle.get([] { return ax::plugin::bundleWithIdentifier("com.orvane.Mediamart.axbundle"); }), key);
}

// Goes through the exported function, so the categories and outside callers get their strings from
// the same cached bundle.
ax::Value mediamart::localized(std::string_view key) { return accessibilityLocalizedString(ax::Value(key)); }
