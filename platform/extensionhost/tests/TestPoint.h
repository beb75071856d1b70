#pragma once

#include <functional>
#include <string>

#include "platform/extensionhost/ExtensionContext.h"

// The protocol of the tests' extension point.
namespace testpoint {
class Greeter {
 public:
  virtual ~Greeter() = default;
  virtual std::string greet() = 0;
  virtual void greetOnMain(std::function<void(std::string)> reply) = 0;
};
}  // namespace testpoint
