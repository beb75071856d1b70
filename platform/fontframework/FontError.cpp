/*
 * Converts FontError to and from the dictionary form in which it travels, and builds errors from
 * an errno. toValue and fromValue must keep using the same four keys, or fields get lost on the
 * way.
 */
#include "platform/fontframework/FontError.h"

#include <cstring>

namespace platform::fonts {

Value FontError::toValue() const {
  Dictionary d;
  d.set("domain", domain);
  d.set("code", code);
  d.set("description", description);
  d.set("userInfo", userInfo);
  return Value(std::move(d));
}

FontError FontError::fromValue(const Value& value) {
  FontError error;
  error.domain = value["domain"].stringValue();
  error.code = value["code"].int64Value();
  error.description = value["description"].stringValue();
  error.userInfo = value["userInfo"].dictionaryValue();
  return error;
}

FontError FontError::posix(int error, std::string description) {
  FontError e;
  e.domain = kErrnoErrorDomain;
  e.code = error;
  // Code 2 with "open" gives "open: No such file or directory"; an empty description leaves the
  // system text alone.
  e.description = description.empty() ? std::string(std::strerror(error))
                                      : std::move(description) + ": " + std::strerror(error);
  return e;
}

}  // namespace platform::fonts
