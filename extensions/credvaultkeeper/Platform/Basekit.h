#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

// The Basekit pieces the cloud-service owner and the account frameworks
// share, as this system's stand-in: the root object, errors, person-name
// components and the assertion handler.
namespace credvault {

// The root of the objects the frameworks pass around without knowing their
// class (delegates, interface providers).
class QNObject {
 public:
  virtual ~QNObject();
};

struct QNError {
  std::string domain;
  int64_t code = 0;
  std::string description;
  bool operator==(const QNError&) const = default;
};

struct QNPersonNameComponents {
  std::optional<std::string> givenName;
  std::optional<std::string> middleName;
  std::optional<std::string> familyName;
  bool operator==(const QNPersonNameComponents&) const = default;
};

// The platform's assertion exception; what() is the description.
class QNAssertionException : public std::runtime_error {
 public:
  QNAssertionException(const std::string& description, std::string method, std::string file, int line)
      : std::runtime_error(description), fMethod(std::move(method)), fFile(std::move(file)), fLine(line) {}
  ~QNAssertionException() override;
  const std::string& method() const { return fMethod; }
  const std::string& file() const { return fFile; }
  int line() const { return fLine; }

 private:
  std::string fMethod;
  std::string fFile;
  int fLine;
};

// Receives failed contract checks: logs "assertion failed in <method>
// (<file>:<line>): <description>" at fault level and raises
// QNAssertionException with the description. Safe from any thread.
class QNAssertionHandler {
 public:
  static QNAssertionHandler& currentHandler();
  [[noreturn]] void handleFailureInMethod(const char* method, const void* object, const char* file, int line,
                                          const std::string& description);
};

}  // namespace credvault
