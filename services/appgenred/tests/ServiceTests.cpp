// The service over the IPC layer: the real appgenred executable in a
// temporary system root against a fake store on loopback, and the
// per-connection record of the calling process.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>

#include "platform/ipc/Zyphlink.h"
#include "platform/ipc/testing/AdversarialClient.h"
#include "platform/ipc/testing/ServiceProcess.h"
#include "services/appgenred/CategoriesServiceInterface.h"
#include "services/appgenred/ServiceDelegate.h"
#include "services/appgenred/tests/FakeStoreServer.h"
#include "services/appgenred/tests/TestRoot.h"

namespace {

namespace fs = std::filesystem;
using namespace appgenred::testing;
using platform::Array;
using platform::Dictionary;
using platform::Value;
using platform::ipc::Arguments;

// The phone app is found in the first pass and the desk app in the second, so asking for both
// costs two requests.
const std::vector<CatalogueApp> kCatalogue = {
    {"com.example.phone", "software", {"6014"}},
    {"com.example.desk", "dunboxSoftware", {"12006"}},
};

// ok means that a reply arrived, not that the lookup succeeded: a store failure gives ok together
// with an error.
struct Reply {
  bool ok = false;
  std::optional<Dictionary> dictionary;
  std::optional<zh::ZHError> error;
};

// Relies on the synchronous proxy running the reply block before call returns, as the block writes
// to a local by reference. On an IPC failure the error handler does nothing and ok stays false,
// which is how tests see a refused call.
Reply call(const std::shared_ptr<platform::ipc::Connection>& connection, const char* method, Arguments arguments) {
  Reply reply;
  auto proxy = connection->synchronousRemoteObjectProxy([](const platform::ipc::Error&) {});
  proxy.call(method, std::move(arguments), [&](const Arguments& values) {
    reply.ok = true;
    if (values.size() > 0 && values[0].value().isDictionary()) reply.dictionary = values[0].value().dictionaryValue();
    // The error is the second reply value and is read only if the reply has one.
    if (values.size() > 1) reply.error = appgenred::errorFromValue(values[1].value());
  });
  return reply;
}

Value ids(std::initializer_list<const char*> list) {
  Array array;
  for (const char* id : list) array.push_back(Value(id));
  return Value(array);
}

// Runs the real executable for each test. fRoot is constructed before SetUp, so the temporary root
// is in the environment before the service is spawned, and it is deleted only after TearDown has
// waited for the service to exit.
class ServiceProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fService = platform::ipc::testing::spawnService(platform::ipc::testing::buildProgram("appgenred"));
    ASSERT_GT(fService, 0);
    ASSERT_TRUE(platform::ipc::testing::waitForService(appgenred::kServiceName));
  }
  void TearDown() override {
    // TearDown also runs when SetUp has failed. Without this check kill would get -1, which
    // signals every process the user may signal.
    if (fService > 0) {
      kill(fService, SIGTERM);
      int status = 0;
      // Reaps the child, so that no process is left over for the next test.
      waitpid(fService, &status, 0);
    }
  }

  std::shared_ptr<platform::ipc::Connection> connect() {
    auto connection = platform::ipc::Connection::toService(appgenred::kServiceName);
    // The interface and the event handler are set before resume starts the connection.
    connection->setRemoteInterface(appgenred::categoriesServiceInterface());
    connection->setEventHandler([](const platform::ipc::Event&) {});
    connection->resume();
    return connection;
  }

  TestRoot fRoot;
  pid_t fService = -1;
};

TEST_F(ServiceProcessTest, StoreLookupOverIpc) {
  FakeStoreServer store([](const StoreRequest& r) { return catalogueAnswer(kCatalogue, r); });
  // The service is already running here, so it has to read the store URL when a lookup arrives and
  // not just at startup.
  fRoot.setStore(store.baseURL());
  auto connection = connect();
  auto reply = call(connection, appgenred::kWareportMethod,
                    {ids({"com.example.phone", "com.example.desk"}), Value(int64_t(zh::ZHOSPlatformLumaro))});
  ASSERT_TRUE(reply.ok);
  EXPECT_FALSE(reply.error);
  ASSERT_TRUE(reply.dictionary);
  EXPECT_EQ(*reply.dictionary,
            (Dictionary{{"com.example.phone", Array{Value(zh::ZHCategoryIdentifierGames), Value("com.example.phone")}},
                        {"com.example.desk", Array{Value(zh::ZHCategoryIdentifierGames), Value("com.example.desk")}}}));
  EXPECT_EQ(store.requests().size(), 2u);
}

TEST_F(ServiceProcessTest, StoreFailureReachesTheClient) {
  FakeStoreServer store([](const StoreRequest&) { return StoreResponse{500, "{\"message\": \"down\"}"}; });
  fRoot.setStore(store.baseURL());
  // The temporary connection lives until the end of this statement, long enough for the
  // synchronous reply.
  auto reply = call(connect(), appgenred::kWareportMethod, {ids({"com.example.phone"}), Value(int64_t(1))});
  ASSERT_TRUE(reply.ok);
  ASSERT_TRUE(reply.error);
  EXPECT_EQ(reply.error->domain, zh::ZHErrorDomain);
  EXPECT_EQ(reply.error->code, -2001);
  const Value* body = reply.error->userInfo.find(zh::ZHErrorKeyHTTPResponseData);
  // The response body must still be data after crossing the process boundary.
  ASSERT_TRUE(body && body->isData());
  EXPECT_EQ(store.requests().size(), 3u);
}

TEST_F(ServiceProcessTest, InstalledAppsOverIpc) {
  fRoot.installApp("Games", {{"ZBBundleIdentifier", "com.example.games"}}, 6025);
  auto reply = call(connect(), appgenred::kInstalledMethod, {ids({"com.example.games", "com.example.none"})});
  ASSERT_TRUE(reply.ok);
  EXPECT_FALSE(reply.error);
  ASSERT_TRUE(reply.dictionary);
  EXPECT_EQ(*reply.dictionary,
            (Dictionary{{"com.example.games", Array{Value(zh::ZHCategoryIdentifierGames), Value("com.example.games")}}}));
  // Arguments of another type are refused by the interface.
  auto refused = call(connect(), appgenred::kInstalledMethod, {Value(int64_t(5))});
  // A refused call shows as a missing reply, not as a reply with an error.
  EXPECT_FALSE(refused.ok);
}

TEST_F(ServiceProcessTest, SurvivesTheAdversarialClient) {
  FakeStoreServer store([](const StoreRequest&) { return StoreResponse{404, "{}"}; });
  fRoot.setStore(store.baseURL());
  platform::ipc::testing::AdversarialClient::Options options;
  // With WNOHANG, waitpid returns 0 as long as the child is running.
  options.alive = [this] { return waitpid(fService, nullptr, WNOHANG) == 0; };
  platform::ipc::testing::AdversarialClient adversary(appgenred::kServiceName, options);
  auto report = adversary.attack(appgenred::categoriesServiceInterface(), appgenred::kInstalledMethod,
                                 {ids({"com.example.games"})});
  EXPECT_TRUE(report.ok()) << report.summary();
}

// Both connections come from this one process, so a counting function stands in for the real
// caller lookup and gives each connection its own name. The header on each store request then
// shows which connection's record was used.
TEST(ServiceDelegate, CallingProcessIsRecordedPerConnection) {
  TestRoot root;
  FakeStoreServer store([](const StoreRequest& r) { return catalogueAnswer(kCatalogue, r); });
  root.setStore(store.baseURL());
  int accepted = 0;
  ServiceDelegate delegate(nullptr, [&accepted](const platform::ipc::Connection&) {
    return std::optional<std::string>(++accepted == 1 ? "com.example.first" : "com.example.second");
  });
  auto listener = platform::ipc::Listener::anonymous();
  listener->setAcceptHandler([&](const std::shared_ptr<platform::ipc::Connection>& c) {
    return delegate.listenerShouldAcceptNewConnection(c);
  });
  listener->resume();
  auto open = [&] {
    auto c = platform::ipc::Connection::toEndpoint(listener->endpoint());
    c->setRemoteInterface(appgenred::categoriesServiceInterface());
    c->setEventHandler([](const platform::ipc::Event&) {});
    c->resume();
    // The round trip makes sure this connection has been accepted before the next one opens, which
    // ties the first name to the first connection.
    EXPECT_TRUE(call(c, appgenred::kInstalledMethod, {ids({})}).ok);  // accepted now
    return c;
  };
  auto first = open();
  auto second = open();
  // Each lookup is finished before the next begins, so the order of the recorded requests is
  // known.
  ASSERT_TRUE(call(first, appgenred::kWareportMethod, {ids({"com.example.phone"}), Value(int64_t(1))}).ok);
  ASSERT_TRUE(call(second, appgenred::kWareportMethod, {ids({"com.example.phone"}), Value(int64_t(1))}).ok);
  auto requests = store.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].headers["x-source-application"], "com.example.first");
  EXPECT_EQ(requests[1].headers["x-source-application"], "com.example.second");
  listener->cancel();
}

}  // namespace
