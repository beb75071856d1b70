/*
 * Logs a failed assertion, then throws it, so control never returns to the caller; currentHandler
 * builds its one handler on first use.
 */
#include "extensions/credvaultkeeper/Platform/Basekit.h"

#include "platform/log/Log.h"

namespace credvault {

QNObject::~QNObject() = default;
QNAssertionException::~QNAssertionException() = default;

QNAssertionHandler& QNAssertionHandler::currentHandler() {
  static QNAssertionHandler handler;
  return handler;
}

void QNAssertionHandler::handleFailureInMethod(const char* method, const void* /*object*/, const char* file, int line,
                                               const std::string& description) {
  platform::log::handle("com.orvane.Basekit", "assertions")
      .fault("assertion failed in %{public}s (%{public}s:%d): %{public}s", method, file, line, description.c_str());
  // A null method or file becomes an empty string, because a std::string cannot be built from a
  // null pointer.
  throw QNAssertionException(description, method ? method : "", file ? file : "", line);
}

}  // namespace credvault
