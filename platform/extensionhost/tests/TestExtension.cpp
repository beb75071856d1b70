// A small extension for the host's tests: its principal answers the context's
// bundle identifier and runs work on the host's main queue.
#include <string>

#include "platform/extensionhost/tests/TestPoint.h"

namespace {
platform::extensionhost::ExtensionContext* gContext = nullptr;

class Principal final : public platform::extensionhost::PrincipalObject, public testpoint::Greeter {
 public:
  std::string greet() override { return "hello from " + gContext->bundleIdentifier(); }
  void greetOnMain(std::function<void(std::string)> reply) override {
    gContext->performOnMain([this, reply] { reply(greet()); });
  }
};
}  // namespace

QN_EXTENSION_ENTRY(context) {
  gContext = context;
  if (context->extensionPoint() == "test.refuse") return 7;
  if (context->extensionPoint() == "test.no-principal") return 0;
  return platform::extensionhost::QNExtensionMain(*context, [] { return std::make_shared<Principal>(); });
}
