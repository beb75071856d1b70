#include "consentd/Credmesh/RYAuthenticationController.h"

#include <mutex>

#include "consentd/Mercuvo/PVMURLSession.h"
#include "consentd/Mercuvo/UIAgentClient.h"
#include "consentd/Mercuvo/UIAgentProtocol.h"
#include "platform/core/PropertyList.h"
#include "platform/dispatch/Queue.h"
#include "platform/root/Root.h"

namespace consentd {
namespace {

constexpr const char* kDomain = "com.orvane.Credmesh";

KJError credmeshError(int64_t code, std::string message, std::optional<KJError> underlying = std::nullopt) {
  return KJError(code, "Authentication error", std::move(message), std::move(underlying), kDomain);
}

const platform::dispatch::Queue& queue() {
  static const platform::dispatch::Queue* q =
      new platform::dispatch::Queue(platform::dispatch::Queue::serial("com.orvane.Credmesh.authentication"));
  return *q;
}

std::mutex gMutex;
std::filesystem::path gCAFile;  // guarded by gMutex

std::optional<URL> signInURL() {
  platform::PropertyListRead read = platform::readPropertyList(RYAuthenticationController::configurationFilePath(),
                                                               platform::FileTrustPolicy::RequireTrusted);
  if (!read.ok() || !read.value.isDictionary()) return std::nullopt;
  const platform::Value* url = read.value.find("signInURL");
  if (!url || !url->isString()) return std::nullopt;
  return URL::parse(url->stringValue());
}

KJExpected<platform::Dictionary> signIn(const RYAuthenticationContext& context) {
  platform::Dictionary prompt{{"usernameEditable", context.isUsernameEditable}};
  if (context.passwordPromptTitle) prompt.set("title", *context.passwordPromptTitle);
  if (context.reason) prompt.set("reason", *context.reason);
  if (context.username) prompt.set("username", *context.username);
  auto answer = UIAgentClient::shared().requestAndWait(kUIAgentKindPasswordPrompt, std::move(prompt));
  if (!answer) return credmeshError(kRYErrorUnavailable, "The sign-in could not be shown", answer.error());
  const platform::Value* outcome = answer->find("outcome");
  if (outcome && outcome->isString() && outcome->stringValue() == "cancel")
    return credmeshError(kRYErrorUserCancelled, "The user cancelled the sign-in");
  const platform::Value* typedName = answer->find("username");
  const platform::Value* password = answer->find("password");
  if (!password || !password->isString()) return credmeshError(kRYErrorAuthenticationFailed, "No password was given");
  // A name the user could not edit stays the one offered.
  std::string username = !context.isUsernameEditable && context.username ? *context.username
                         : typedName && typedName->isString()           ? typedName->stringValue()
                                                                          : std::string();
  if (username.empty()) return credmeshError(kRYErrorAuthenticationFailed, "No user name was given");

  std::optional<URL> url = signInURL();
  if (!url) return credmeshError(kRYErrorUnavailable, "No sign-in service is configured");
  auto request = std::make_shared<PVMMutableURLRequest>(*url);
  request->setMethod("POST");
  request->setValueForHTTPHeaderField(username, "X-Credmesh-Username");
  request->setValueForHTTPHeaderField(password->stringValue(), "X-Credmesh-Password");
  request->setCredentialHostPatterns({url->host()});
  request->markCredentialed();
  PVMURLSessionConfiguration configuration;
  {
    std::lock_guard lock(gMutex);
    configuration.caFile = gCAFile;
  }
  auto session = std::make_shared<PVMURLSession>(configuration);
  KJError error(kRYErrorUnavailable, "", "");
  std::optional<PVMURLResult> reply =
      session->dataTaskPromiseWithRequest(request)->resultWithTimeout(configuration.transferTimeoutNs, &error);
  if (!reply) return credmeshError(kRYErrorAuthenticationFailed, "The account server refused the sign-in", error);
  const platform::Value* dsid = reply->object.find("DSID");
  const platform::Value* name = reply->object.find("username");
  platform::Dictionary results;
  if (dsid) results.set(RYAuthenticationDSIDKey, *dsid);
  results.set(RYAuthenticationUsernameKey, name && name->isString() ? *name : platform::Value(username));
  results.set(RYAuthenticationPasswordKey, password->stringValue());
  return results;
}

}  // namespace

std::filesystem::path RYAuthenticationController::configurationFilePath() {
  return platform::rootPath("/var/db/credmesh/Credmesh.json");
}

void RYAuthenticationController::setCAFile(std::filesystem::path caFile) {
  std::lock_guard lock(gMutex);
  gCAFile = std::move(caFile);
}

void RYAuthenticationController::authenticateWithContext(const RYAuthenticationContext& context,
                                                         Completion completion) {
  queue().async([context, completion = std::move(completion)] {
    auto results = signIn(context);
    if (results) completion(std::move(results.value()), std::nullopt);
    else completion(std::nullopt, results.error());
  });
}

}  // namespace consentd
