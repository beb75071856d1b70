#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "extensions/signonplug/Platform/Basekit.h"
#include "platform/core/Value.h"

// The single-sign-on framework's side of an authorization-provider extension,
// as this system's stand-in: the request object with its four endings and the
// request-handler protocol that the extension's principal adopts.
namespace signonplug {

// Key of the authorization options under which the platform passes the origin
// of the page that started the sign-in.
inline constexpr const char* UQAuthorizationOptionInitiatorOrigin = "UQAuthorizationOptionInitiatorOrigin";

// One authorization request handed to the extension. The platform makes it;
// the extension reads it and ends it with exactly one of the four endings.
// Every ending is recorded (a second one too, so it can be seen and is logged
// as a fault). Thread-safe.
class UQExtensionAuthorizationRequest {
 public:
  struct Ending {
    enum class Kind { DoNotHandle, Cancel, Error, HTTPResponse };
    Kind kind = Kind::DoNotHandle;
    std::optional<QNError> error;
    std::optional<QNHTTPURLResponse> response;
    std::string body;
  };
  using EndHandler = std::function<void(const Ending&)>;

  UQExtensionAuthorizationRequest(std::string url, platform::Dictionary authorizationOptions,
                                  std::string callerBundleIdentifier, EndHandler onEnd = {});

  const std::string& url() const { return fURL; }
  const platform::Dictionary& authorizationOptions() const { return fOptions; }
  const std::string& callerBundleIdentifier() const { return fCaller; }

  void doNotHandle();
  void cancel();
  void completeWithError(const QNError& error);
  void completeWithHTTPResponse(const QNHTTPURLResponse& response, std::string body);

  std::vector<Ending> endings() const;
  // Waits at most timeoutMs for the first ending; false on timeout.
  bool waitForEnding(int timeoutMs) const;

 private:
  void end(Ending ending);

  const std::string fURL;
  const platform::Dictionary fOptions;
  const std::string fCaller;
  const EndHandler fOnEnd;
  mutable std::mutex fMutex;
  mutable std::condition_variable fEnded;
  std::vector<Ending> fEndings;
};

const char* endingName(UQExtensionAuthorizationRequest::Ending::Kind kind);

// The request-handler protocol of authorization-provider extensions. The
// platform calls it on its queue (the host's main queue).
class UQAuthorizationProviderExtensionRequestHandler {
 public:
  virtual ~UQAuthorizationProviderExtensionRequestHandler();
  virtual void beginAuthorizationWithRequest(std::shared_ptr<UQExtensionAuthorizationRequest> request) = 0;
  virtual void cancelAuthorizationWithRequest(std::shared_ptr<UQExtensionAuthorizationRequest> request) = 0;
};

// The extension point of single-sign-on request handlers.
inline constexpr const char* kSignwayExtensionPoint = "com.orvane.Signway.authorization-provider";

}  // namespace signonplug
