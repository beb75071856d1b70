// Sandbox extensions per connection, with the service in this process.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/ipc/Zyphlink.h"
#include "platform/log/Log.h"
#include "services/shaderbuildd/Platform/Cagewell.h"
#include "services/shaderbuildd/SandboxExtensionContainer.h"
#include "services/shaderbuildd/ShaderService.h"
#include "services/shaderbuildd/tests/ShaderTestSupport.h"

namespace {

using platform::Value;
using platform::ipc::Message;
using shaderbuildd::testing::waitFor;

// Each test gets its own temporary root. The assertions on cagewell::heldExtensions() see the
// extensions of the whole process, because container and service run in the test process itself.
class SandboxTest : public ::testing::Test {
 protected:
  // Creates a real file in the root, with its own name as content, and returns its full path, so
  // that a read token can be issued for it.
  std::string file(const std::string& name) {
    auto path = fRoot.path() / name;
    std::ofstream(path) << name;
    return path.string();
  }
  shaderbuildd::testing::TempRoot fRoot;
};

TEST_F(SandboxTest, ContainerStopsNothingAndReleasesAll) {
  std::string a = file("a"), b = file("b");
  {
    SandboxExtensionContainer container;
    EXPECT_TRUE(container.ExtendSandbox(cagewell::issueReadToken(a)));
    // Well formed, but it names a file that does not exist, so consuming it fails just as the
    // malformed string below does. Neither failure keeps the token for b from being consumed
    // afterwards.
    EXPECT_FALSE(container.ExtendSandbox("cagewell-ext;read;" + a + ".missing"));
    EXPECT_FALSE(container.ExtendSandbox("not a token"));
    EXPECT_TRUE(container.ExtendSandbox(cagewell::issueReadToken(b)));
    EXPECT_EQ(container.count(), 2u);
    EXPECT_EQ(cagewell::heldExtensions(), (std::vector<std::string>{a, b}));
  }
  // The container's destructor has run at the end of the block and gave back both extensions.
  EXPECT_TRUE(cagewell::heldExtensions().empty());
}

TEST_F(SandboxTest, TokensAreScopedPerConnection) {
  std::string a = file("a"), b = file("b"), c = file("c"), d = file("d");
  auto service = ShaderService::create();
  auto listener = platform::ipc::Listener::anonymous();
  // The handler captures the local service by reference, so the listener is cancelled at the end
  // of the test while the service still exists.
  listener->setEventHandler([&](const platform::ipc::Event& event) {
    if (event.isConnection()) service->handleNewConnection(event.connection);
  });
  listener->resume();
  auto open = [&] {
    auto connection = platform::ipc::Connection::toEndpoint(listener->endpoint());
    connection->setEventHandler([](const platform::ipc::Event&) {});
    connection->resume();
    return connection;
  };
  auto tokens = [](std::vector<std::string> paths) {
    Message m;
    m.set("requestType", Value(uint64_t(12)));
    platform::Array list;
    // An empty path stands for a token that cannot be consumed: {c, "", d} becomes a token for c,
    // the string "bad" and a token for d.
    for (const auto& p : paths) list.push_back(Value(p.empty() ? "bad" : cagewell::issueReadToken(p)));
    m.set("sandboxTokens", list);
    return m;
  };
  auto first = open(), second = open();
  ASSERT_TRUE(first->sendWithReplySync(tokens({a})).isMessage());
  ASSERT_TRUE(second->sendWithReplySync(tokens({b})).isMessage());
  EXPECT_EQ(cagewell::heldExtensions(), (std::vector<std::string>{a, b}));

  // A second request releases only that client's earlier extensions; the
  // tokens after a failing one are not consumed.
  platform::log::Capture capture;
  ASSERT_TRUE(first->sendWithReplySync(tokens({c, "", d})).isMessage());
  // a was released by the first client's new request, c was consumed, "bad" failed and d was never
  // reached. b belongs to the second connection and stays.
  EXPECT_EQ(cagewell::heldExtensions(), (std::vector<std::string>{b, c}));
  EXPECT_TRUE(capture.contains("Failed to consume sandbox extensions."));

  // A request without tokens only releases.
  Message none;
  none.set("requestType", Value(uint64_t(12)));
  ASSERT_TRUE(second->sendWithReplySync(none).isMessage());
  EXPECT_EQ(cagewell::heldExtensions(), (std::vector<std::string>{c}));

  first->cancel();
  // Cancelling returns before the service has dropped the connection's extensions, so the test
  // polls for the release of c.
  EXPECT_TRUE(waitFor([] { return cagewell::heldExtensions().empty(); }));
  second->cancel();
  listener->cancel();
}

}  // namespace
