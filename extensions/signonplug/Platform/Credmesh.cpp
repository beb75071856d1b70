#include "extensions/signonplug/Platform/Credmesh.h"

#include <condition_variable>

#include "platform/core/ValueCodec.h"
#include "platform/dispatch/Queue.h"

namespace signonplug {

QNError ry_errorWithCode(int64_t code) {
  std::string text = code == RYErrorMissingResponseTemplate ? "The response template is missing."
                     : code == RYErrorUserCanceled          ? "The user canceled the authorization."
                                                            : "The authorization failed.";
  return {RYErrorDomain, code, std::move(text)};
}

bool ry_isUserCancelError(const QNError& error) {
  return error.domain == RYErrorDomain && error.code == RYErrorUserCanceled;
}

std::string describeForLog(const RYCredential& credential) {
  auto part = [](const std::optional<platform::Bytes>& bytes) {
    return bytes ? std::to_string(bytes->size()) + " bytes" : std::string("none");
  };
  return "<RYCredential identityToken: " + part(credential.identityToken) +
         ", authorizationCode: " + part(credential.authorizationCode) +
         ", email: " + (credential.userInformation.selectedEmail ? "present" : "none") + ">";
}

double RYIcon::defaultScale() { return 3.0; }

CredmeshScript& CredmeshScript::shared() {
  static CredmeshScript* script = new CredmeshScript;
  return *script;
}

std::mutex& CredmeshScript::scriptMutex() {
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}

void CredmeshScript::reset() {
  std::lock_guard lock(scriptMutex());
  shared() = CredmeshScript{};
}

RYAccountManager& RYAccountManager::sharedInstance() {
  static RYAccountManager manager;
  return manager;
}

std::shared_ptr<RYAccount> RYAccountManager::primaryCredmeshAccount() const {
  std::lock_guard lock(CredmeshScript::scriptMutex());
  return CredmeshScript::shared().primaryAccount;
}

bool RYAuthorizationValidator::canPerformCredentialRequest(const RYCredentialRequestContext& context,
                                                           QNError* error) {
  std::lock_guard lock(CredmeshScript::scriptMutex());
  auto& script = CredmeshScript::shared();
  script.validatedContexts.push_back(context);
  if (!script.validatorError) return true;
  if (error) *error = *script.validatorError;
  return false;
}

RYConfiguration& RYConfiguration::sharedConfiguration() {
  static RYConfiguration configuration;
  return configuration;
}

int64_t RYConfiguration::shouldAutocycleAppsInWebTakeover() const {
  std::lock_guard lock(CredmeshScript::scriptMutex());
  return CredmeshScript::shared().autocycleApps;
}

namespace {
// The framework's own queue, where its completions run.
const platform::dispatch::Queue& frameworkQueue() {
  static const auto* queue = new platform::dispatch::Queue(platform::dispatch::Queue::serial("credmesh.answers"));
  return *queue;
}

// Orders a late template after the authorization's answer.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  int authorizationsAnswered = 0;
};
Gate& gate() {
  static Gate* g = new Gate;
  return *g;
}
}  // namespace

void RYAuthorizationController::fetchOrvaneIDAuthorizeHTMLResponseTemplateWithCompletion(
    TemplateCompletion completion) {
  std::optional<std::string> answer;
  std::optional<QNError> error;
  bool late;
  {
    std::lock_guard lock(CredmeshScript::scriptMutex());
    auto& script = CredmeshScript::shared();
    ++script.controllersMade;
    answer = script.responseTemplate;
    error = script.templateError;
    late = script.templateAfterAuthorization;
  }
  int seen;
  {
    std::lock_guard lock(gate().mutex);
    seen = gate().authorizationsAnswered;
  }
  // A late template waits on a thread of its own until an authorization has
  // been answered, so the join of the two is exercised in both orders.
  auto deliver = [completion = std::move(completion), answer, error, late, seen] {
    if (late) {
      std::unique_lock lock(gate().mutex);
      gate().changed.wait_for(lock, std::chrono::seconds(30), [&] { return gate().authorizationsAnswered > seen; });
    }
    completion(answer, error);
  };
  if (late) platform::dispatch::Queue::global().async(std::move(deliver));
  else frameworkQueue().async(std::move(deliver));
}

platform::Dictionary RYAuthorizationController::primaryApplicationInformationForWebServiceWithInfo(
    const platform::Dictionary& info, QNError* error) {
  std::lock_guard lock(CredmeshScript::scriptMutex());
  auto& script = CredmeshScript::shared();
  script.primaryInfoQueries.push_back(info);
  const platform::Value* client = info.find("client_id");
  const platform::Value* found = client ? script.primaryApplications.find(client->stringValue()) : nullptr;
  if (!found) {
    if (error) *error = {RYErrorDomain, -7001, "No primary application for the service."};
    return {};
  }
  return found->dictionaryValue();
}

void RYAuthorizationController::performAuthorizationWithContext(const RYCredentialRequestContext& context,
                                                                AuthorizationCompletion completion) {
  std::shared_ptr<RYAuthorization> authorization;
  std::optional<QNError> error;
  {
    std::lock_guard lock(CredmeshScript::scriptMutex());
    auto& script = CredmeshScript::shared();
    script.performedContexts.push_back(context);
    if (script.authorizationError) error = script.authorizationError;
    else if (script.credential) authorization = std::make_shared<RYAuthorization>(RYAuthorization{*script.credential});
    else error = QNError{RYErrorDomain, -7000, "The authorization failed."};
  }
  frameworkQueue().async([completion = std::move(completion), authorization, error] {
    completion(authorization, error);
    {
      std::lock_guard lock(gate().mutex);
      ++gate().authorizationsAnswered;
    }
    gate().changed.notify_all();
  });
}

bool RYAuthorizationController::isURLFromOrvaneOwnedDomain(std::string_view url) {
  auto parts = QNURLComponents::parse(url);
  if (!parts || parts->scheme != "https") return false;
  for (std::string_view domain : {"orvane.com", "pelloc.com"}) {
    const std::string& host = parts->host;
    if (host == domain) return true;
    if (host.size() > domain.size() && host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
        host[host.size() - domain.size() - 1] == '.')
      return true;
  }
  return false;
}

std::optional<std::string> ry_toJSONString(const platform::Dictionary& dictionary) {
  auto encoded = platform::encodeJson(platform::Value(dictionary));
  if (!encoded) return std::nullopt;
  return std::move(encoded.bytes);
}

const std::string& defaultAuthorizeHTMLResponseTemplate() {
  static const std::string* page = new std::string(
      "<!DOCTYPE html>\n"
      "<html>\n<head>\n<meta charset=\"utf-8\">\n<title>Sign In</title>\n</head>\n<body>\n"
      "<script>\n"
      "const credmeshData = {{%-- CREDMESH_DATA --%}};\n"
      "(window.opener || window.parent).postMessage(credmeshData, new URL(credmeshData.redirect_uri).origin);\n"
      "</script>\n"
      "</body>\n</html>\n");
  return *page;
}

}  // namespace signonplug
