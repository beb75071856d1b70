#include "extensions/signonplug/Platform/Signway.h"

#include <chrono>

#include "platform/log/Log.h"

namespace signonplug {

UQAuthorizationProviderExtensionRequestHandler::~UQAuthorizationProviderExtensionRequestHandler() = default;

UQExtensionAuthorizationRequest::UQExtensionAuthorizationRequest(std::string url,
                                                                 platform::Dictionary authorizationOptions,
                                                                 std::string callerBundleIdentifier, EndHandler onEnd)
    : fURL(std::move(url)),
      fOptions(std::move(authorizationOptions)),
      fCaller(std::move(callerBundleIdentifier)),
      fOnEnd(std::move(onEnd)) {}

const char* endingName(UQExtensionAuthorizationRequest::Ending::Kind kind) {
  using Kind = UQExtensionAuthorizationRequest::Ending::Kind;
  switch (kind) {
    case Kind::DoNotHandle: return "doNotHandle";
    case Kind::Cancel: return "cancel";
    case Kind::Error: return "error";
    case Kind::HTTPResponse: return "httpResponse";
  }
  return "unknown";
}

void UQExtensionAuthorizationRequest::end(Ending ending) {
  size_t count;
  {
    std::lock_guard lock(fMutex);
    fEndings.push_back(ending);
    count = fEndings.size();
  }
  fEnded.notify_all();
  if (count > 1) {
    platform::log::handle("com.orvane.Signway", "request")
        .fault("Authorization request ended again (%{public}s)", endingName(ending.kind));
    return;
  }
  if (fOnEnd) fOnEnd(ending);
}

void UQExtensionAuthorizationRequest::doNotHandle() { end({Ending::Kind::DoNotHandle, {}, {}, {}}); }
void UQExtensionAuthorizationRequest::cancel() { end({Ending::Kind::Cancel, {}, {}, {}}); }
void UQExtensionAuthorizationRequest::completeWithError(const QNError& error) {
  end({Ending::Kind::Error, error, {}, {}});
}
void UQExtensionAuthorizationRequest::completeWithHTTPResponse(const QNHTTPURLResponse& response, std::string body) {
  end({Ending::Kind::HTTPResponse, {}, response, std::move(body)});
}

std::vector<UQExtensionAuthorizationRequest::Ending> UQExtensionAuthorizationRequest::endings() const {
  std::lock_guard lock(fMutex);
  return fEndings;
}

bool UQExtensionAuthorizationRequest::waitForEnding(int timeoutMs) const {
  std::unique_lock lock(fMutex);
  return fEnded.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !fEndings.empty(); });
}

}  // namespace signonplug
