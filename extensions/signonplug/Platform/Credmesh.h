#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "extensions/signonplug/Platform/Basekit.h"
#include "platform/core/Value.h"
#include "platform/log/Log.h"

// The authentication framework's classes that the sign-in extension uses, as
// this system's stand-in. Their answers come from CredmeshScript, which a
// test or the driver sets; the calls made are recorded there. Every function
// is safe to call from any thread; completions run on a framework thread.
namespace signonplug {

inline constexpr const char* RYErrorDomain = "com.orvane.RYAuthenticationError";
inline constexpr int64_t RYErrorMissingResponseTemplate = -7029;
inline constexpr int64_t RYErrorUserCanceled = -7101;
// The authorization result could not be written as JSON.
inline constexpr int64_t RYErrorResponseNotEncodable = -7102;
// A token or code of the credential is not UTF-8 text.
inline constexpr int64_t RYErrorCredentialNotText = -7091;
// The request's redirect_uri is not a web address the page may post to.
inline constexpr int64_t RYErrorRedirectNotAllowed = -7092;

// Keys of the framework's request dictionaries.
inline constexpr const char* RYRequestURLKey = "RYRequestURL";
inline constexpr const char* RYRequestBodyKey = "RYRequestBody";

// An error of the framework's domain.
QNError ry_errorWithCode(int64_t code);
bool ry_isUserCancelError(const QNError& error);

// The framework's log handle.
inline const platform::log::Handle& RYLogSystem() {
  return platform::log::handle("com.orvane.credmesh", "System");
}

struct RYAccount {
  std::string identifier;
};

struct RYUserInformation {
  std::optional<std::string> selectedEmail;
  std::optional<std::string> givenName;
  std::optional<std::string> familyName;
};

struct RYCredential {
  std::optional<platform::Bytes> identityToken;
  std::optional<platform::Bytes> authorizationCode;
  RYUserInformation userInformation;
};
// A text of the credential for logs that holds no token or personal data,
// only which parts are present and their sizes.
std::string describeForLog(const RYCredential& credential);

struct RYAuthorization {
  RYCredential credential;
};

struct RYAuthorizationRequest {
  std::string clientID;
  platform::Dictionary appProvidedData;
  std::vector<std::string> requestedScopes;
  std::shared_ptr<RYAccount> credmeshAccount;
};

struct RYIconSize {
  double width = 0;
  double height = 0;
  bool operator==(const RYIconSize&) const = default;
};
inline constexpr RYIconSize RYIconDefaultSize{60, 60};
struct RYIcon {
  static double defaultScale();
};

struct RYCredentialRequestContext {
  std::optional<std::string> _proxiedClientBundleID;
  std::optional<std::string> _proxiedClientAppName;
  std::optional<std::string> _proxiedClientServiceID;
  std::optional<std::string> _callerBundleID;
  bool _shouldForceUI = false;
  bool _isWebLogin = false;
  bool _isFirstPartyLogin = false;
  std::optional<std::string> _iconName;
  std::optional<RYIconSize> _iconSize;
  std::optional<double> _iconScale;
  std::shared_ptr<RYAuthorizationRequest> authorizationRequest;
};

class RYAccountManager {
 public:
  static RYAccountManager& sharedInstance();
  std::shared_ptr<RYAccount> primaryCredmeshAccount() const;
};

struct RYAuthorizationValidator {
  // Whether the context may run a credential request; sets `error` when not.
  static bool canPerformCredentialRequest(const RYCredentialRequestContext& context, QNError* error);
};

class RYConfiguration {
 public:
  static RYConfiguration& sharedConfiguration();
  int64_t shouldAutocycleAppsInWebTakeover() const;
};

class RYAuthorizationController {
 public:
  using TemplateCompletion = std::function<void(std::optional<std::string> responseTemplate,
                                                std::optional<QNError> error)>;
  using AuthorizationCompletion = std::function<void(std::shared_ptr<RYAuthorization> authorization,
                                                     std::optional<QNError> error)>;

  void fetchOrvaneIDAuthorizeHTMLResponseTemplateWithCompletion(TemplateCompletion completion);
  // The primary app of a web service; sets `error` when there is none.
  platform::Dictionary primaryApplicationInformationForWebServiceWithInfo(const platform::Dictionary& info,
                                                                          QNError* error);
  void performAuthorizationWithContext(const RYCredentialRequestContext& context, AuthorizationCompletion completion);

  // Whether the URL is an https URL on one of the maker's domains
  // (orvane.com, pelloc.com, or a subdomain of either).
  static bool isURLFromOrvaneOwnedDomain(std::string_view url);
};

// Compact JSON of a dictionary; nullopt when a value has no JSON form
// (invalid UTF-8, a descriptor, nesting too deep).
std::optional<std::string> ry_toJSONString(const platform::Dictionary& dictionary);

// The template the framework ships: a page that posts the data to the page
// that opened it.
const std::string& defaultAuthorizeHTMLResponseTemplate();

// The scripted answers of the stand-in and the calls it saw.
struct CredmeshScript {
  std::optional<std::string> responseTemplate = defaultAuthorizeHTMLResponseTemplate();
  std::optional<QNError> templateError;
  // Primary app information by "client_id"; absent clients give an error.
  platform::Dictionary primaryApplications;
  // The authorization's answer: a credential, or the error.
  std::optional<RYCredential> credential = RYCredential{};
  std::optional<QNError> authorizationError;
  std::optional<QNError> validatorError;
  int64_t autocycleApps = 0;
  std::shared_ptr<RYAccount> primaryAccount = std::make_shared<RYAccount>(RYAccount{"primary"});
  // When set, the template arrives only after the authorization completed.
  bool templateAfterAuthorization = false;

  // Recorded.
  std::vector<RYCredentialRequestContext> performedContexts;
  std::vector<RYCredentialRequestContext> validatedContexts;
  std::vector<platform::Dictionary> primaryInfoQueries;
  int controllersMade = 0;

  // The process's script; lock scriptMutex() around reads and changes.
  static CredmeshScript& shared();
  static std::mutex& scriptMutex();
  static void reset();
};

}  // namespace signonplug
