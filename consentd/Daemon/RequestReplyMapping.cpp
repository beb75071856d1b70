/*
 * Turns a server reply into a Request, with one path for the approver and one for the requester.
 * Both refuse a reply that is no dictionary, read their texts from "requestInfo", and fail with
 * error 101 when the body or the item identifier can't be had. Other absent texts don't fail the
 * reply.
 */
#include "consentd/Daemon/RequestReplyMapping.h"

#include "consentd/Daemon/FamilyPermissionService.h"
#include "consentd/Daemon/Localizations.h"
#include "consentd/Nodwell/KJFormat.h"
#include "platform/clock/Clock.h"

namespace consentd {
namespace {

KJError invalid101(const char* message) { return KJError(101, "Invalid Response", message); }

std::optional<std::string> string(const platform::Value& object, const char* key) {
  return kjStringForKey(object, key);
}

std::optional<URL> url(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return URL::parse(*text);
}

// The first name may be absent; it is handed to kjFillFormat as it is.
std::optional<std::string> title(const char* formatKey, const std::optional<std::string>& firstName) {
  return kjFillFormat(Localizations::stringWithKey(formatKey), {firstName});
}

}  // namespace

KJExpected<Request> RequestReplyMapping::approverRequestFromResult(const platform::Value& object,
                                                                   const std::string& requestIdentifier) {
  // Refuses every value that is not a dictionary, not just a null one.
  if (!object.isDictionary()) return invalid101("Server response object is nil");
  const platform::Value& info = object["requestInfo"];
  const platform::Value& salables = info["salables"];
  const platform::Value& parentSalables = salables["parentSalables"];
  // The conditional yields a temporary, which the const reference keeps alive until the function
  // returns.
  const platform::Value& firstParent = parentSalables.isArray() ? parentSalables[size_t{0}] : platform::Value();

  // A label of the wrong type reads as absent too, so it also falls back to the localized one.
  std::optional<std::string> approve = string(info, "approveButton");
  if (!approve) approve = Localizations::stringWithKey("ACTION_APPROVE");
  std::optional<std::string> decline = string(info, "declineButton");
  if (!decline) decline = Localizations::stringWithKey("ACTION_DECLINE");
  std::optional<std::string> body = string(info, "requestString");
  std::optional<std::string> titleText = title("NOTIFICATION_TITLE_APPROVER", string(info, "requesterFirstName"));

  std::optional<std::string> productURLText = string(salables, "url");
  std::optional<std::string> parentURL = string(firstParent, "url");
  // The parent's URL wins only for product type "A" and only if it is there: with "url" u1 and
  // parent u2, type "A" gives u2, while another type, or no parent URL, keeps u1.
  if (string(info, "productType") == std::optional<std::string>("A") && parentURL) productURLText = parentURL;

  const platform::Value* velmId = info.find("velmId");
  // find gives a pointer that may be null, so it is tested before it is dereferenced; a missing
  // "velmId" ends in the error below.
  std::optional<std::string> itemIdentifier =
      velmId ? FamilyPermissionService::decimalString(*velmId) : std::nullopt;
  if (!body || !itemIdentifier) return invalid101("Server response missing values");
  // The date is the time of this mapping, not one read from the reply.
  return Request(platform::clock::calendarSeconds(), requestIdentifier, *itemIdentifier,
                 RequestLocalizations(approve, body, decline, titleText), false,
                 string(salables["lockupData"], "offerName"), url(string(info, "previewURL")), url(productURLText),
                 kRequestStatusPending);
}

KJExpected<Request> RequestReplyMapping::requesterRequestFromResult(const platform::Value& object,
                                                                    const std::string& requestIdentifier,
                                                                    int64_t status) {
  if (!object.isDictionary()) return invalid101("Server response object is nil");
  const platform::Value& info = object["requestInfo"];
  // Every status but kRequestStatusApproved takes the declined texts: 1 reads "approvalString",
  // while 0, -1 and -2 read "declinedString". The Request still carries the status as passed in.
  bool approved = status == kRequestStatusApproved;
  std::optional<std::string> body = string(info, approved ? "approvalString" : "declinedString");
  std::optional<std::string> titleText =
      title(approved ? "NOTIFICATION_TITLE_REQUESTER_APPROVED" : "NOTIFICATION_TITLE_REQUESTER_DECLINED",
            string(info, "approverFirstName"));
  const platform::Value* velmId = info.find("velmId");
  std::optional<std::string> itemIdentifier =
      velmId ? FamilyPermissionService::decimalString(*velmId) : std::nullopt;
  // The body has no localized fallback, so a reply lacking the string for the chosen outcome is
  // refused.
  if (!itemIdentifier || !body) return invalid101("Server response missing values");
  return Request(platform::clock::calendarSeconds(), requestIdentifier, *itemIdentifier,
                 RequestLocalizations(Localizations::stringWithKey("ACTION_APPROVE"), body,
                                      Localizations::stringWithKey("ACTION_DECLINE"), titleText),
                 false, std::nullopt, std::nullopt, std::nullopt, status);
}

}  // namespace consentd
