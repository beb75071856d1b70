#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include "platform/dispatch/RunLoop.h"
#include "platform/extensionhost/ExtensionHost.h"
#include "platform/extensionhost/tests/TestPoint.h"

using platform::extensionhost::Extension;
using platform::extensionhost::ExtensionDescription;
namespace dispatch = platform::dispatch;

namespace {
ExtensionDescription testExtension(std::string point) {
  return {EXTENSIONHOST_TEST_MODULE, "com.orvane.test.extension", std::move(point)};
}
}  // namespace

TEST(ExtensionHost, LoadsModuleAndMakesPrincipalsOfTheExtensionPoint) {
  std::string error;
  auto extension = Extension::load(testExtension("test.greeter"), dispatch::Queue::main(), &error);
  ASSERT_TRUE(extension) << error;
  auto first = extension->makePrincipalAs<testpoint::Greeter>();
  auto second = extension->makePrincipalAs<testpoint::Greeter>();
  ASSERT_TRUE(first);
  EXPECT_NE(first, second);
  EXPECT_EQ(first->greet(), "hello from com.orvane.test.extension");
}

TEST(ExtensionHost, ContextRunsTasksOnTheHostsMainQueue) {
  std::string error;
  auto extension = Extension::load(testExtension("test.greeter"), dispatch::Queue::main(), &error);
  ASSERT_TRUE(extension) << error;
  auto principal = extension->makePrincipalAs<testpoint::Greeter>();
  std::string reply;
  std::atomic<bool> onMain{false};
  principal->greetOnMain([&](std::string text) {
    onMain = dispatch::Queue::main().isCurrent();
    reply = std::move(text);
    dispatch::runloop::stop();
  });
  EXPECT_EQ(dispatch::runloop::runFor(30'000'000'000ull), dispatch::runloop::Result::kStopped);
  EXPECT_TRUE(onMain);
  EXPECT_EQ(reply, "hello from com.orvane.test.extension");
}

TEST(ExtensionHost, LoadFailuresAreReported) {
  struct Case {
    ExtensionDescription description;
    std::string errorStart;
  };
  const std::vector<Case> cases = {
      {{"/nonexistent/module.so", "b", "p"}, "cannot load /nonexistent/module.so"},
      {{EXTENSIONHOST_NO_ENTRY_MODULE, "b", "p"}, "no entry point QNExtensionEntry"},
      {testExtension("test.refuse"), "entry point failed with status 7"},
      {testExtension("test.no-principal"), "no principal class"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.errorStart);
    std::string error;
    EXPECT_FALSE(Extension::load(c.description, dispatch::Queue::main(), &error));
    EXPECT_EQ(error.rfind(c.errorStart, 0), 0u) << error;
  }
}
