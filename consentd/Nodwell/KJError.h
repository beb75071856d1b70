#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "platform/core/Value.h"

namespace consentd {

// The error domains of the daemon's errors.
inline constexpr const char* kNodwellErrorDomain = "com.orvane.Nodwell";
inline constexpr const char* kMercuvoErrorDomain = "com.orvane.Mercuvo";

// consentd's error value: an integer code, a title, a message and an optional
// underlying error, in a domain (the Nodwell framework's by default; the
// media-services framework raises its own). Plain copyable data; any thread.
class KJError {
 public:
  KJError(int64_t code, std::string title, std::string message,
          std::optional<KJError> underlying = std::nullopt, std::string domain = kNodwellErrorDomain);

  int64_t code() const { return fCode; }
  const std::string& title() const { return fTitle; }
  const std::string& message() const { return fMessage; }
  const std::string& domain() const { return fDomain; }
  // The underlying error, or nullptr.
  const KJError* underlying() const { return fUnderlying.get(); }

  // "<domain> <code>: <title>: <message>", with the underlying error after
  // " (underlying: ...)". For logs.
  std::string description() const;

  // The dictionary {"domain", "code", "title", "message"[, "underlying"]}.
  platform::Value toValue() const;
  // The error of a dictionary made by toValue(), or nullopt when it lacks
  // "code" or "domain".
  static std::optional<KJError> fromValue(const platform::Value& value);

  bool operator==(const KJError& other) const;

 private:
  int64_t fCode;
  std::string fTitle;
  std::string fMessage;
  std::string fDomain;
  std::shared_ptr<const KJError> fUnderlying;
};

// The outcome of an operation that gives a value or fails with one error.
template <typename T>
class KJExpected {
 public:
  KJExpected(T value) : fStorage(std::move(value)) {}
  KJExpected(KJError error) : fStorage(std::move(error)) {}

  bool ok() const { return fStorage.index() == 0; }
  explicit operator bool() const { return ok(); }
  // Only when ok().
  const T& value() const { return std::get<0>(fStorage); }
  T& value() { return std::get<0>(fStorage); }
  const T* operator->() const { return &value(); }
  // Only when !ok().
  const KJError& error() const { return std::get<1>(fStorage); }

 private:
  std::variant<T, KJError> fStorage;
};

}  // namespace consentd
