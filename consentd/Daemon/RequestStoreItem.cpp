#include "consentd/Daemon/RequestStoreItem.h"

#include <cmath>

#include "consentd/Nodwell/KJDescription.h"
#include "platform/clock/Clock.h"

namespace consentd {
namespace {
constexpr double kUnixOffset = static_cast<double>(platform::clock::kUnixToReferenceSeconds);
}

RequestStoreItem::RequestStoreItem(std::string itemIdentifier, std::string requestIdentifier,
                                   std::optional<double> date)
    : fItemIdentifier(std::move(itemIdentifier)), fRequestIdentifier(std::move(requestIdentifier)), fDate(date) {}

std::optional<RequestStoreItem> RequestStoreItem::initWithDictionary(const platform::Value& dictionary) {
  const platform::Value& item = dictionary["itemIdentifier"];
  const platform::Value& request = dictionary["requestIdentifier"];
  if (!item.isString() || !request.isString()) return std::nullopt;
  const platform::Value& interval = dictionary["timeInterval"];
  double unixSeconds = interval.isNumber() ? interval.doubleValue() : 0.0;
  if (!std::isfinite(unixSeconds)) unixSeconds = 0.0;
  return RequestStoreItem(item.stringValue(), request.stringValue(), unixSeconds - kUnixOffset);
}

platform::Value RequestStoreItem::compile() const {
  return platform::Value(platform::Dictionary{{"itemIdentifier", fItemIdentifier},
                                              {"requestIdentifier", fRequestIdentifier},
                                              {"timeInterval", fDate ? *fDate + kUnixOffset : 0.0}});
}

std::string RequestStoreItem::description() const { return kjGenerateDescription("RequestStoreItem", compile()); }

}  // namespace consentd
