#include "extensions/signonplug/RYWebAuthorizationController.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <string_view>

#include "platform/core/Host.h"
#include "platform/core/Text.h"
#include "platform/dispatch/Group.h"
#include "platform/dispatch/Queue.h"
#if SIGNONPLUG_TEST_MODE
#include "extensions/signonplug/RYTestData.h"
#endif

using namespace signonplug;
using platform::Dictionary;
using platform::Value;

namespace {
const std::string* param(const Dictionary& parameters, std::string_view name) {
  const Value* value = parameters.find(name);
  return value && value->isString() ? &value->stringValue() : nullptr;
}

// http to the loopback host only, judged on the address as written: the
// authority must be the bare host (and port), so that no reading of the
// address (a backslash, user information, a name that merely starts like an
// address) can put another host there.
bool isLoopbackHttp(const std::string& redirect) {
  constexpr std::string_view kScheme = "http://";
  if (redirect.size() < kScheme.size()) return false;
  for (size_t i = 0; i < kScheme.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(redirect[i])) != kScheme[i]) return false;
  const std::string_view rest = std::string_view(redirect).substr(kScheme.size());
  std::string_view authority = rest.substr(0, std::min(rest.find_first_of("/?#"), rest.size()));
  if (authority.find_first_of("@ ") != std::string_view::npos) return false;
  std::string_view host = authority;
  if (size_t colon = authority.rfind(':'); colon != std::string_view::npos && authority.back() != ']') {
    std::string_view port = authority.substr(colon + 1);
    if (port.empty() || port.find_first_not_of("0123456789") != std::string_view::npos) return false;
    host = authority.substr(0, colon);
  }
  return platform::isLoopbackHost(host);
}

// Whether the page may post the tokens to this address: https, or http to
// the loopback host (a local test server). Any other scheme (javascript:,
// data:, a custom one), an address without a host, or one with a backslash
// or a control character is refused.
bool isAllowedRedirect(const std::string& redirect) {
  for (unsigned char c : redirect)
    if (c < 0x20 || c == 0x7f || c == '\\') return false;
  auto parts = QNURLComponents::parse(redirect);
  if (!parts || parts->host.empty()) return false;
  if (parts->scheme == "https") return true;
  return parts->scheme == "http" && isLoopbackHttp(redirect);
}

// The template of one request, written by the fetch and read after the join.
struct TemplateHolder {
  std::mutex mutex;
  std::optional<std::string> responseTemplate;
};
}  // namespace

void RYWebAuthorizationController::beginAuthorizationWithRequest(std::shared_ptr<Request> request) {
  const auto& log = RYLogSystem();
  log.notice("RYWebAuthorizationController beginAuthorizationWithRequest: %@", request->url().c_str());

  Dictionary parameters = _parseURLQueryParams(request->url());
  // First-party handling and the icon follow the origin; only the platform's
  // initiator origin is trusted for it, never a value from the query.
  parameters.remove("originURL");
  log.debug("authorizationOptions %@", platform::describe(Value(request->authorizationOptions())).c_str());
  if (const Value* origin = request->authorizationOptions().find(UQAuthorizationOptionInitiatorOrigin);
      origin && origin->isString())
    parameters.set("originURL", origin->stringValue());

  if (!_canProcessRequestURLParams(parameters)) {
    log.error("Request params do not meet all requirements. Authorization request not handled.");
    request->doNotHandle();
    return;
  }

  if (!isAllowedRedirect(*param(parameters, "redirect_uri"))) {
    log.error("Request parameter 'redirect_uri' is not an https address. Authorization request refused.");
    request->completeWithError(ry_errorWithCode(RYErrorRedirectNotAllowed));
    return;
  }

  std::shared_ptr<RYAuthorizationController> controller = _authorizationController();
  platform::dispatch::Group group;
  auto holder = std::make_shared<TemplateHolder>();
  group.enter();
  controller->fetchOrvaneIDAuthorizeHTMLResponseTemplateWithCompletion(
      [holder, group](std::optional<std::string> responseTemplate, std::optional<QNError>) {
        {
          std::lock_guard lock(holder->mutex);
          holder->responseTemplate = std::move(responseTemplate);
        }
        group.leave();
      });

  RYCredentialRequestContext context;
  const bool testMode = RYConfiguration::sharedConfiguration().shouldAutocycleAppsInWebTakeover() == 1;
#if SIGNONPLUG_TEST_MODE
  if (testMode) {
    context._proxiedClientBundleID = RYTestData::testWebSignInBundleIdentifier();
    context._proxiedClientAppName = RYTestData::testWebSignInApplicationName();
  } else {
    _fetchPrimaryApplicationInformationForContext(context, parameters);
  }
#else
  if (testMode) log.notice("App cycling of the web sign-in is available only in test builds.");
  _fetchPrimaryApplicationInformationForContext(context, parameters);
#endif
  context._shouldForceUI = true;
  context._isWebLogin = true;
  context._callerBundleID = request->callerBundleIdentifier();
  context._proxiedClientServiceID = *param(parameters, "client_id");

  const std::string& originURL = *param(parameters, "originURL");
  const bool firstParty = RYAuthorizationController::isURLFromOrvaneOwnedDomain(originURL);
  if (firstParty) {
    context._isFirstPartyLogin = true;
    auto parts = QNURLComponents::parse(originURL);
    context._iconName = _getIconNameForHostName(parts ? parts->host : std::string());
  } else {
    const double scale = RYIcon::defaultScale();
    context._iconSize = RYIconSize{RYIconDefaultSize.width * scale, RYIconDefaultSize.height * scale};
    context._iconScale = scale;
  }

  auto authorizationRequest = std::make_shared<RYAuthorizationRequest>();
  authorizationRequest->clientID = *param(parameters, "client_id");
  authorizationRequest->appProvidedData = _appProvidedDataFromParams(parameters);
  authorizationRequest->requestedScopes = _requestedScopesFromString(param(parameters, "scope"));
  context.authorizationRequest = authorizationRequest;
  authorizationRequest->credmeshAccount = RYAccountManager::sharedInstance().primaryCredmeshAccount();

  QNError refusal;
  if (!RYAuthorizationValidator::canPerformCredentialRequest(context, &refusal)) {
    log.error("Web authorization controller NOT permitted to perform credential request with error: %@",
              refusal.description.c_str());
    request->completeWithError(refusal);
    return;
  }

  controller->performAuthorizationWithContext(
      context, [self = *this, request, parameters, firstParty, group, holder, controller](
                   std::shared_ptr<RYAuthorization> authorization, std::optional<QNError> error) {
        const auto& log = RYLogSystem();
        if (authorization) {
          // Only a description without tokens or personal data is logged.
          log.notice("Authorization Succeded with credential: %@", describeForLog(authorization->credential).c_str());
          group.notify(platform::dispatch::Queue::global(platform::dispatch::Qos::kUserInitiated),
                       [self, request, parameters, holder, credential = authorization->credential] {
                         std::optional<std::string> responseTemplate;
                         {
                           std::lock_guard lock(holder->mutex);
                           responseTemplate = holder->responseTemplate;
                         }
                         self._sendAuthorizationResponseToRequest(request, responseTemplate, credential, parameters);
                       });
          return;
        }
        const QNError failure = error.value_or(QNError{RYErrorDomain, -7000, "The authorization failed."});
        if (firstParty || !ry_isUserCancelError(failure)) {
          log.error("Authorization failed with error: %@", failure.description.c_str());
          request->completeWithError(failure);
        } else {
          log.notice("Authorization cancelled by user.");
          request->cancel();
        }
      });
}

Dictionary RYWebAuthorizationController::_parseURLQueryParams(const std::string& url) const {
  Dictionary parameters;
  auto components = QNURLComponents::parse(url);
  if (!components) return parameters;
  if (components->percentEncodedQuery) {
    std::string query;
    for (char c : *components->percentEncodedQuery) {
      if (c == '+') query += "%20";
      else query += c;
    }
    components->percentEncodedQuery = std::move(query);
  }
  for (auto& item : components->queryItems()) {
    if (item.value) parameters.set(item.name, std::move(*item.value));
    else parameters.remove(item.name);
  }
  return parameters;
}

bool RYWebAuthorizationController::_canProcessRequestURLParams(const Dictionary& parameters) const {
  const auto& log = RYLogSystem();
  log.debug("verifying if request can be processed with url parameters: %@",
            platform::describe(Value(parameters)).c_str());
  if (!param(parameters, "originURL")) {
    log.error("Request parameters are missing 'originURL'. Unable to proceed.");
    return false;
  }
  if (!param(parameters, "client_id")) {
    log.error("Request parameters are missing 'client_id'. Unable to proceed.");
    return false;
  }
  if (!param(parameters, "redirect_uri")) {
    log.notice("Request parameters are missing 'redirect_uri'. Unable to proceed.");
    return false;
  }
  if (!param(parameters, "response_type")) {
    log.notice("Request parameters are missing 'response_type'. Unable to proceed.");
    return false;
  }
  const std::string* scope = param(parameters, "scope");
  const std::string* mode = param(parameters, "response_mode");
  if (scope && !scope->empty() && (!mode || !_acceptedResponseModes().contains(*mode))) {
    log.error("Request parameters with scopes have unsupported response_mode '%@'. Unable to proceed.",
              mode ? mode->c_str() : "(null)");
    return false;
  }
  if (!param(parameters, "frame_id"))
    log.notice("Request parameters are missing 'frame_id'. Response data will be insufficient. ");
  return true;
}

std::unique_ptr<RYAuthorizationController> RYWebAuthorizationController::_authorizationController() const {
  return std::make_unique<RYAuthorizationController>();
}

void RYWebAuthorizationController::_fetchPrimaryApplicationInformationForContext(
    RYCredentialRequestContext& context, const Dictionary& parameters) const {
  QNError error;
  const Dictionary info = _authorizationController()->primaryApplicationInformationForWebServiceWithInfo(parameters, &error);
  if (!error.domain.empty()) {
    const std::string* client = param(parameters, "client_id");
    RYLogSystem().error("Unable to fetch Primary Bundle ID for service id: %@, error: %@",
                        client ? client->c_str() : "(null)", error.description.c_str());
  }
  if (const std::string* bundleID = param(info, "client_id")) context._proxiedClientBundleID = *bundleID;
  if (const std::string* name = param(info, "client_name")) {
    context._proxiedClientAppName = *name;
  } else {
    const std::string* origin = param(parameters, "originURL");
    context._proxiedClientAppName = simplifiedDisplayString(origin ? *origin : std::string());
  }
}

Dictionary RYWebAuthorizationController::_appProvidedDataFromParams(const Dictionary& parameters) const {
  Dictionary data;
  for (const char* key : {"originURL", "frame_id", "redirect_uri", "response_mode", "response_type", "state", "nonce"})
    if (const Value* value = parameters.find(key)) data.set(key, *value);
  return data;
}

Dictionary RYWebAuthorizationController::_signwayProvidedInformationForBundleIDFromParams(
    const Dictionary& parameters) const {
  Dictionary information = _appProvidedDataFromParams(parameters);
  if (const Value* client = parameters.find("client_id")) information.set("client_id", *client);
  return information;
}

std::vector<std::string> RYWebAuthorizationController::_requestedScopesFromString(const std::string* scopes) const {
  std::vector<std::string> pieces;
  if (!scopes || scopes->empty()) return pieces;
  size_t start = 0;
  while (true) {
    const size_t space = scopes->find(' ', start);
    pieces.push_back(scopes->substr(start, space == std::string::npos ? std::string::npos : space - start));
    if (space == std::string::npos) break;
    start = space + 1;
  }
  return pieces;
}

std::string RYWebAuthorizationController::_getIconNameForHostName(const std::string& host) const {
  return host.find("pelloc") != std::string::npos ? "PellocLogo" : "OrvaneLogo";
}

Dictionary RYWebAuthorizationController::_responseDictWithCredential(const RYCredential& credential,
                                                                    const Dictionary& parameters) const {
  auto text = [](const std::optional<platform::Bytes>& bytes) -> std::optional<std::string> {
    if (!bytes) return std::nullopt;
    std::string value(bytes->begin(), bytes->end());
    if (!platform::isValidUtf8(value)) return std::nullopt;
    return value;
  };
  Dictionary response;
  if (const Value* mode = parameters.find("response_mode")) response.set("response_mode", *mode);
  if (const Value* redirect = parameters.find("redirect_uri")) response.set("redirect_uri", *redirect);
  response.set("event", "SignwayTakeoverDidComplete");

  Dictionary authorization;
  if (auto token = text(credential.identityToken)) authorization.set("id_token", *token);
  if (auto code = text(credential.authorizationCode)) authorization.set("grant_code", *code);
  if (const Value* state = parameters.find("state")) authorization.set("state", *state);
  response.set("authorization", authorization);

  Dictionary user;
  const RYUserInformation& info = credential.userInformation;
  if (info.selectedEmail) user.set("email", *info.selectedEmail);
  if (info.givenName || info.familyName)
    user.set("name", Dictionary{{"firstName", info.givenName.value_or("")}, {"lastName", info.familyName.value_or("")}});
  response.set("user", user);
  return response;
}

void RYWebAuthorizationController::_sendAuthorizationResponseToRequest(
    const std::shared_ptr<Request>& request, const std::optional<std::string>& responseTemplate,
    const RYCredential& credential, const Dictionary& parameters) const {
  if (!responseTemplate) {
    RYLogSystem().error("Missing resource template for authorization response body.");
    request->completeWithError(ry_errorWithCode(RYErrorMissingResponseTemplate));
    return;
  }
  // A token that is not text would leave the page without it, a sign-in
  // that reads as complete but carries nothing to sign in with.
  for (const auto* token : {&credential.identityToken, &credential.authorizationCode}) {
    if (*token && !platform::isValidUtf8(std::string((*token)->begin(), (*token)->end()))) {
      RYLogSystem().error("The credential's token or code is not UTF-8 text.");
      request->completeWithError(ry_errorWithCode(RYErrorCredentialNotText));
      return;
    }
  }
  const auto json = ry_toJSONString(_responseDictWithCredential(credential, parameters));
  if (!json) {
    // A page with an empty script value would still read as a completed sign-in.
    RYLogSystem().error("Unable to encode the authorization response as JSON.");
    request->completeWithError(ry_errorWithCode(RYErrorResponseNotEncodable));
    return;
  }
  std::string page = fillTemplate(*responseTemplate, escapeJSONForScript(*json));
  QNHTTPURLResponse response;
  response.url = request->url();
  response.statusCode = 200;
  response.headerFields = {{"Content-Type", "text/html; charset=utf-8"}};
  request->completeWithHTTPResponse(response, std::move(page));
}

const std::set<std::string>& RYWebAuthorizationController::_acceptedResponseModes() {
  static const auto* modes = new std::set<std::string>{"form_post", "web_message"};
  return *modes;
}

std::string RYWebAuthorizationController::fillTemplate(const std::string& responseTemplate, const std::string& json) {
  const std::string_view placeholder = kPlaceholder;
  std::string page;
  page.reserve(responseTemplate.size() + json.size());
  size_t from = 0;
  while (true) {
    const size_t at = responseTemplate.find(placeholder, from);
    if (at == std::string::npos) break;
    page.append(responseTemplate, from, at - from);
    page += json;
    from = at + placeholder.size();
  }
  page.append(responseTemplate, from, std::string::npos);
  return page;
}

std::string RYWebAuthorizationController::escapeJSONForScript(const std::string& json) {
  std::string out;
  out.reserve(json.size());
  for (size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (c == '<') out += "\\u003c";
    else if (c == '>') out += "\\u003e";
    else if (c == '&') out += "\\u0026";
    else if (c == '\xE2' && i + 2 < json.size() && json[i + 1] == '\x80' && (json[i + 2] == '\xA8' || json[i + 2] == '\xA9')) {
      out += json[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}
