/*
 * Converts a request's texts to and from a platform dictionary. Reading is stricter than writing:
 * initWithDictionary needs all of the texts, while compile leaves out absent ones, so an object
 * without a title compiles to a dictionary that initWithDictionary refuses.
 */
#include "consentd/Daemon/RequestLocalizations.h"

#include "consentd/Nodwell/KJDescription.h"

namespace consentd {

void kjSetNullableObject(platform::Dictionary& dictionary, const char* key, const std::optional<std::string>& value) {
  if (value) dictionary.set(key, *value);
}

std::optional<std::string> kjStringForKey(const platform::Value& dictionary, const char* key) {
  const platform::Value* value = dictionary.find(key);
  // A value of another type counts as absent, so a number under "title" makes initWithDictionary
  // give nullopt.
  if (!value || !value->isString()) return std::nullopt;
  return value->stringValue();
}

RequestLocalizations::RequestLocalizations(std::optional<std::string> approve, std::optional<std::string> body,
                                           std::optional<std::string> decline, std::optional<std::string> title)
    : fApprove(std::move(approve)), fBody(std::move(body)), fDecline(std::move(decline)), fTitle(std::move(title)) {}

std::optional<RequestLocalizations> RequestLocalizations::initWithDictionary(const platform::Value& dictionary) {
  auto approve = kjStringForKey(dictionary, "approve");
  auto body = kjStringForKey(dictionary, "body");
  auto decline = kjStringForKey(dictionary, "decline");
  auto title = kjStringForKey(dictionary, "title");
  // Tests presence, not content: an empty string passes, and one absent text refuses the whole
  // dictionary.
  if (!approve || !body || !decline || !title) return std::nullopt;
  return RequestLocalizations(approve, body, decline, title);
}

platform::Value RequestLocalizations::compile() const {
  platform::Dictionary dictionary;
  kjSetNullableObject(dictionary, "approve", fApprove);
  kjSetNullableObject(dictionary, "body", fBody);
  kjSetNullableObject(dictionary, "decline", fDecline);
  kjSetNullableObject(dictionary, "title", fTitle);
  return platform::Value(std::move(dictionary));
}

std::string RequestLocalizations::description() const {
  // Built from the dictionary form, so an absent text has no entry here either.
  return kjGenerateDescription("RequestLocalizations", compile());
}

}  // namespace consentd
