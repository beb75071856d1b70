#include "consentd/Daemon/Request.h"

#include <cmath>

#include "consentd/Nodwell/KJDescription.h"

namespace consentd {
namespace {

std::optional<URL> urlForKey(const platform::Value& dictionary, const char* key) {
  std::optional<std::string> text = kjStringForKey(dictionary, key);
  if (!text) return std::nullopt;
  return URL::parse(*text);
}

}  // namespace

Request::Request(double date, std::string identifier, std::string itemIdentifier, RequestLocalizations localizations,
                 bool mocked, std::optional<std::string> offerName, std::optional<URL> previewURL,
                 std::optional<URL> productURL, int64_t status)
    : fDate(date),
      fIdentifier(std::move(identifier)),
      fItemIdentifier(std::move(itemIdentifier)),
      fLocalizations(std::move(localizations)),
      fMocked(mocked),
      fOfferName(std::move(offerName)),
      fPreviewURL(std::move(previewURL)),
      fProductURL(std::move(productURL)),
      fStatus(status) {}

std::optional<Request> Request::initWithDictionary(const platform::Value& dictionary) {
  const platform::Value* date = dictionary.find("date");
  auto identifier = kjStringForKey(dictionary, "identifier");
  auto itemIdentifier = kjStringForKey(dictionary, "itemIdentifier");
  const platform::Value* localizationsValue = dictionary.find("localizations");
  if (!date || !date->isDate() || !identifier || !itemIdentifier || !localizationsValue ||
      !localizationsValue->isDictionary())
    return std::nullopt;
  std::optional<RequestLocalizations> localizations = RequestLocalizations::initWithDictionary(*localizationsValue);
  if (!localizations) return std::nullopt;
  const platform::Value* mocked = dictionary.find("mocked");
  const platform::Value* status = dictionary.find("status");
  int64_t statusValue = kRequestStatusUnknown;
  if (status && (status->isInt() || (status->isUInt() && status->uint64Value() <= INT64_MAX))) {
    statusValue = status->int64Value();
  }
  return Request(*date->dateValue(), *identifier, *itemIdentifier, *localizations,
                 mocked && mocked->isBool() && mocked->boolValue(), kjStringForKey(dictionary, "offerName"),
                 urlForKey(dictionary, "previewURL"), urlForKey(dictionary, "productURL"), statusValue);
}

platform::Value Request::compile() const {
  platform::Dictionary dictionary;
  dictionary.set("date", platform::Value::ofDate(fDate));
  dictionary.set("identifier", fIdentifier);
  dictionary.set("itemIdentifier", fItemIdentifier);
  dictionary.set("localizations", fLocalizations.compile());
  dictionary.set("mocked", fMocked);
  kjSetNullableObject(dictionary, "offerName", fOfferName);
  if (fPreviewURL) dictionary.set("previewURL", fPreviewURL->absoluteString());
  if (fProductURL) dictionary.set("productURL", fProductURL->absoluteString());
  dictionary.set("status", fStatus);
  return platform::Value(std::move(dictionary));
}

std::string Request::description() const { return kjGenerateDescription("Request", compile()); }

}  // namespace consentd
