#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "extensions/signonplug/Platform/Credmesh.h"
#include "extensions/signonplug/Platform/Signway.h"
#include "platform/core/Value.h"

// Handles the web sign-in requests of the single-sign-on framework: checks the
// request URL's parameters, runs the credential request with its interface
// forced, and answers with the framework's page filled with the result.
//
// Stateless between requests. beginAuthorizationWithRequest runs on the
// platform's queue; the template fetch and the authorization answer on the
// framework's threads, and the page is built on a global user-initiated
// queue once both have arrived. Every request ends exactly once.
class RYWebAuthorizationController {
 public:
  using Request = signonplug::UQExtensionAuthorizationRequest;

  void beginAuthorizationWithRequest(std::shared_ptr<Request> request);

  // The request parameters from the URL's query ("+" reads as a space; a
  // later item replaces an earlier one; an item without value removes it).
  platform::Dictionary _parseURLQueryParams(const std::string& url) const;
  bool _canProcessRequestURLParams(const platform::Dictionary& parameters) const;
  std::unique_ptr<signonplug::RYAuthorizationController> _authorizationController() const;
  void _fetchPrimaryApplicationInformationForContext(signonplug::RYCredentialRequestContext& context,
                                                     const platform::Dictionary& parameters) const;
  platform::Dictionary _appProvidedDataFromParams(const platform::Dictionary& parameters) const;
  platform::Dictionary _signwayProvidedInformationForBundleIDFromParams(const platform::Dictionary& parameters) const;
  std::vector<std::string> _requestedScopesFromString(const std::string* scopes) const;
  std::string _getIconNameForHostName(const std::string& host) const;
  platform::Dictionary _responseDictWithCredential(const signonplug::RYCredential& credential,
                                                   const platform::Dictionary& parameters) const;
  void _sendAuthorizationResponseToRequest(const std::shared_ptr<Request>& request,
                                           const std::optional<std::string>& responseTemplate,
                                           const signonplug::RYCredential& credential,
                                           const platform::Dictionary& parameters) const;
  static const std::set<std::string>& _acceptedResponseModes();

  // The page: the template with every placeholder replaced, in one pass, by
  // the JSON text made safe for a script element.
  static std::string fillTemplate(const std::string& responseTemplate, const std::string& json);
  // JSON text with "<", ">", "&", U+2028 and U+2029 written as \u escapes, so
  // it cannot end the script element or start markup; parses to the same value.
  static std::string escapeJSONForScript(const std::string& json);
  static constexpr const char* kPlaceholder = "{{%-- CREDMESH_DATA --%}}";
};
