// Glue (failover form) and the bundle's localizer (bundle by identifier,
// kept once found).
#include "accessibility/common/Glue.h"

#include "accessibility/Appmarket/Appmarket.h"
#include "accessibility/common/Localizer.h"
#include "accessibility/common/Registration.h"
#include "platform/axruntime/Strings.h"

namespace {

using namespace ax;

constexpr const char* kGlue = "AXAppmarketGlue";

const ProcessValue sFailover;
const plugin::CachedBundle sBundle;

void checkHost(ValidationManager& m) {
  for (const char* cls : {"XQTrackListCellConfiguration", "XQTrackListCopyrightFooterView", "XQTrackListHeaderView",
                          "VYMoviePlayerViewController"})
    m.validateClass(cls);
  m.validateClassIsKindOfClass("VKTableCell", "VLTableViewCell");
  m.validateClassHasInstanceMethod("VKTableCell", "configuration", {"object", nullptr});
  m.validateClassHasInstanceMethod("XQTrackListCopyrightFooterView", "text", {"object", nullptr});
  m.validateClassHasInstanceMethod("VYMoviePlayerViewController", "moviePlayer", {"object", nullptr});
  m.validateClassHasInstanceMethod("VKItem", "artistName", {"object", nullptr});
  m.validateClassHasInstanceMethod("VKItem", "reviewStatistics", {"object", nullptr});
  m.validateClassHasInstanceMethod("VKItemReviewStatistics", "numberOfUserRatings", {"int64", nullptr});
  m.validateClassHasInstanceMethod("VKItemReviewStatistics", "averageUserRating", {"float", nullptr});
  m.validateClassHasInstanceMethod("VKItem", "contentRating", {"object", nullptr});
  m.validateClassHasInstanceMethod("VKItemContentRating", "isExplicitContent", {"bool", nullptr});
  m.validateClassHasInstanceMethod("VYMoviePlayerViewController", "moviePlayer", {"object", nullptr});
  m.validateClassHasInstanceMethod("VLTableViewCellAccessibility", "_accessibilityClearChildren", {"void", nullptr});
  m.validateClassHasInstanceMethod("RWDownloadStatus", "isPaused", {"bool", nullptr});
  m.validateClassHasInstanceMethod("RWDownloadStatus", "isFailed", {"bool", nullptr});
  m.validateClassHasInstanceVariable("XQTrackListHeaderView", "_offerButton", "VKItemOfferButton");
  m.validateClassHasInstanceVariable("XQTrackListHeaderView", "_albumLabel", "VLLabel");
  m.validateClassHasInstanceVariable("XQTrackListHeaderView", "_artistLabel", "VLLabel");
  m.validateClassHasInstanceVariable("XQTrackListHeaderView", "_releaseDateLabel", "VLLabel");
}

AX_PLUGIN_CLASSES(registerGlue) {
  plugin::defineGlueClass(
      {kGlue, [] {
         plugin::initializeFailover(sFailover, kGlue, [] {
           plugin::performValidations(
               {plugin::validationHandler(checkHost),
                plugin::preValidationHandler("Appmarket AX Bundle", "Appmarket", false),
                {},
                plugin::installationHandler(
                    {"VLAppmarketApplicationAccessibility", "XQTrackListCellConfigurationAccessibility",
                     "XQTrackListHeaderViewAccessibility", "XQTrackListCopyrightFooterViewAccessibility",
                     "XQTrackListLinkCellConfigurationAccessibility", "XQTableCellAccessibility"})});
         });
       }});
}

}  // namespace

extern "C" AX_EXPORT ax::Value accessibilityLocalizedString(const ax::Value& key) {
  return ax::plugin::localizedString(
      sBundle.get([] { return ax::plugin::bundleWithIdentifier("com.orvane.Appmarket.axbundle"); }), key);
}

ax::Value appmarket::localized(std::string_view key) { return accessibilityLocalizedString(ax::Value(key)); }

ax::Value appmarket::localizedFormat(std::string_view key, const std::vector<ax::Value>& arguments) {
  const ax::Value format = localized(key);
  if (!format.isString()) return {};
  return ax::localizedStringWithFormat(*format.string(), arguments);
}
