#include "consentd/Daemon/URLSession.h"

#include "consentd/Daemon/URLSessionHandler.h"
#include "consentd/Mercuvo/PVMEphemeralDefaults.h"
#include "platform/dispatch/Once.h"

namespace consentd {

PVMURLSessionConfiguration URLSession::prepared(PVMURLSessionConfiguration configuration) {
  PVMEphemeralDefaults::setHARLoggingItemLimit(200);
  return configuration;
}

URLSession::URLSession(PVMURLSessionConfiguration configuration) : PVMURLSession(prepared(std::move(configuration))) {}

std::shared_ptr<URLSession> URLSession::sharedSession() {
  static platform::dispatch::Once once;
  static std::shared_ptr<URLSession>* session = nullptr;
  once.run([] {
    session = new std::shared_ptr<URLSession>(
        std::make_shared<URLSession>(PVMURLSessionConfiguration::defaultSessionConfiguration()));
  });
  return *session;
}

PVMURLProtocolDelegate* URLSession::delegate() const { return &URLSessionHandler::sharedHandler(); }

}  // namespace consentd
