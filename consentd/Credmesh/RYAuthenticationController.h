#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include "consentd/Credmesh/RYAuthenticationContext.h"
#include "consentd/Nodwell/KJError.h"
#include "platform/core/Value.h"

namespace consentd {

// The authentication framework's sign-in: a "passwordPrompt" to the UI
// agent with the context's title, reason and user name, then the typed
// credentials checked by the account server's sign-in endpoint, named in the
// trusted configuration file
//   <root>/var/db/credmesh/Credmesh.json   {"signInURL": "https://..."}
// The endpoint gets a POST with the headers "X-Credmesh-Username" and
// "X-Credmesh-Password" (https to that host only, never redirected) and
// answers {"DSID": <number>, "username": <string>}. Success gives the
// results {RYAuthenticationDSIDKey, RYAuthenticationUsernameKey,
// RYAuthenticationPasswordKey}.
//
// Threads: authenticateWithContext may be called from any thread and
// returns at once; sign-ins run one at a time on the serial queue
// "com.orvane.Credmesh.authentication", where the completion runs.
class RYAuthenticationController {
 public:
  using Completion = std::function<void(std::optional<platform::Dictionary> results, std::optional<KJError> error)>;

  void authenticateWithContext(const RYAuthenticationContext& context, Completion completion);

  static std::filesystem::path configurationFilePath();
  // Trust anchors of the sign-in connection in place of the system's
  // (tests); empty: the system's.
  static void setCAFile(std::filesystem::path caFile);
};

// Error codes of the authentication framework (domain "com.orvane.Credmesh").
inline constexpr int64_t kRYErrorUserCancelled = -7101;
inline constexpr int64_t kRYErrorAuthenticationFailed = -7103;
inline constexpr int64_t kRYErrorUnavailable = -7104;

}  // namespace consentd
