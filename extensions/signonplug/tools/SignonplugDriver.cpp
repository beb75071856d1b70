// signonplug-driver: loads the sign-in extension through the extension host,
// scripts the authentication framework, feeds it requests and prints how
// each request ended, one JSON line per request.
//
//   signonplug-driver MODULE SCENARIO.json
//
// The scenario: {"script": {...}, "requests": [{"url": ..., "initiatorOrigin":
// ..., "caller": ...}, ...]}. The script may set "template" (a string, or null
// for none), "credential" {"identityToken", "authorizationCode", "email",
// "givenName", "familyName"}, "authorizationError" and "validatorError"
// ({"code": N}), "primaryApplications" and "autocycleApps".
// Exit status: 0 when every request ended, 1 on a bad scenario or load
// failure, 2 when a request did not end in time, 64 on bad arguments
// (--help prints the usage).
#include <cstdio>
#include <fstream>
#include <sstream>

#include "extensions/signonplug/Platform/Credmesh.h"
#include "extensions/signonplug/Platform/Signway.h"
#include "platform/core/ValueCodec.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/extensionhost/ExtensionHost.h"
#include "platform/system/Usage.h"

using namespace signonplug;
using platform::Dictionary;
using platform::Value;

namespace {

std::optional<platform::Bytes> bytes(const Value& value) {
  if (!value.isString()) return std::nullopt;
  return platform::Bytes(value.stringValue().begin(), value.stringValue().end());
}
std::optional<std::string> text(const Value& value) {
  return value.isString() ? std::optional<std::string>(value.stringValue()) : std::nullopt;
}
std::optional<QNError> error(const Value& value) {
  if (!value.isDictionary()) return std::nullopt;
  return QNError{value["domain"].isString() ? value["domain"].stringValue() : RYErrorDomain, value["code"].int64Value(),
                 value["description"].stringValue()};
}

void applyScript(const Value& script) {
  std::lock_guard lock(CredmeshScript::scriptMutex());
  auto& s = CredmeshScript::shared();
  if (const Value* page = script.find("template")) s.responseTemplate = text(*page);
  if (const Value* credential = script.find("credential")) {
    RYCredential c;
    c.identityToken = bytes((*credential)["identityToken"]);
    c.authorizationCode = bytes((*credential)["authorizationCode"]);
    c.userInformation = {text((*credential)["email"]), text((*credential)["givenName"]),
                         text((*credential)["familyName"])};
    s.credential = c;
  }
  s.authorizationError = error(script["authorizationError"]);
  s.validatorError = error(script["validatorError"]);
  s.primaryApplications = script["primaryApplications"].dictionaryValue();
  s.autocycleApps = script["autocycleApps"].int64Value();
}

Value describe(const UQExtensionAuthorizationRequest::Ending& ending, size_t count) {
  Dictionary line{{"ending", endingName(ending.kind)}, {"endings", static_cast<uint64_t>(count)}};
  if (ending.error) {
    line.set("errorDomain", ending.error->domain);
    line.set("errorCode", ending.error->code);
  }
  if (ending.response) {
    line.set("status", ending.response->statusCode);
    line.set("url", ending.response->url);
    line.set("contentType", ending.response->header("Content-Type").value_or(""));
    line.set("body", ending.body);
  }
  return line;
}

}  // namespace

// The leak checker of sanitizer builds cannot read the dynamic thread-local
// storage of a loaded module's threads; it leaves thread-local storage out.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_options() { return "use_tls=0"; }

int main(int argc, char** argv) {
  constexpr const char* kUsage = "usage: signonplug-driver MODULE SCENARIO.json\n";
  if (platform::system::helpRequested(argc, argv)) return platform::system::printUsage(kUsage);
  if (argc != 3) return platform::system::usageError(kUsage);
  std::ifstream file(argv[2], std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  auto scenario = platform::decodeJson(content.str());
  if (!file || !scenario || !scenario.value.isDictionary()) {
    std::fprintf(stderr, "signonplug-driver: cannot read the scenario %s: %s\n", argv[2], scenario.error.c_str());
    return 1;
  }
  applyScript(scenario.value["script"]);

  std::string loadError;
  auto extension = platform::extensionhost::Extension::load(
      {argv[1], "com.orvane.credmesh.signonplug", kSignwayExtensionPoint}, platform::dispatch::Queue::main(),
      &loadError);
  if (!extension) {
    std::fprintf(stderr, "signonplug-driver: %s\n", loadError.c_str());
    return 1;
  }
  auto handler = extension->makePrincipalAs<UQAuthorizationProviderExtensionRequestHandler>();
  if (!handler) {
    std::fprintf(stderr, "signonplug-driver: the principal is no single-sign-on request handler\n");
    return 1;
  }

  for (const Value& entry : scenario.value["requests"].arrayValue()) {
    size_t performedBefore;
    {
      std::lock_guard lock(CredmeshScript::scriptMutex());
      performedBefore = CredmeshScript::shared().performedContexts.size();
    }
    Dictionary options;
    if (const Value* origin = entry.find("initiatorOrigin")) options.set(UQAuthorizationOptionInitiatorOrigin, *origin);
    auto request = std::make_shared<UQExtensionAuthorizationRequest>(
        entry["url"].stringValue(), options, entry["caller"].stringValue(),
        [](const UQExtensionAuthorizationRequest::Ending&) { platform::dispatch::runloop::stop(); });
    platform::dispatch::Queue::main().async([handler, request] { handler->beginAuthorizationWithRequest(request); });
    for (int slice = 0; slice < 300 && request->endings().empty(); ++slice)
      platform::dispatch::runloop::runFor(100'000'000ull);
    auto endings = request->endings();
    if (endings.empty()) {
      std::fprintf(stderr, "signonplug-driver: request did not end: %s\n", entry["url"].stringValue().c_str());
      return 2;
    }
    // Give a wrongly repeated ending a moment to show up in the count.
    platform::dispatch::runloop::runFor(20'000'000ull);
    Value line = describe(endings.front(), request->endings().size());
    {
      // What the authentication framework was asked, for the caller to check.
      std::lock_guard lock(CredmeshScript::scriptMutex());
      auto& performed = CredmeshScript::shared().performedContexts;
      if (!performed.empty() && performed.size() > performedBefore) {
        platform::Array scopes;
        for (const auto& scope : performed.back().authorizationRequest->requestedScopes) scopes.push_back(scope);
        line.set("requestedScopes", scopes);
        line.set("firstParty", performed.back()._isFirstPartyLogin);
        line.set("proxiedClientBundleID", performed.back()._proxiedClientBundleID.value_or(""));
      }
    }
    auto encoded = platform::encodeJson(line);
    std::printf("%s\n", encoded.bytes.c_str());
    std::fflush(stdout);
  }
  return 0;
}
