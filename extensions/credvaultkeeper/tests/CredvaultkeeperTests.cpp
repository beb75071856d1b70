/*
 * Tests the cloud service owner against the recorded flows, first directly and then loaded as a
 * plug-in. The fixture builds a store with two primary accounts of different types and a context
 * with delegates for two services, so picking the wrong entry shows up as a failure. A test starts
 * a flow through the owner, fetches the controller from RVFlowRecorder, finishes it by hand and
 * checks what Result received. The recorder is shared by the whole process, so it must be reset
 * before a test reads index 0 or the counts.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "extensions/credvaultkeeper/Credvaultkeeper.h"
#include "extensions/credvaultkeeper/Platform/Flows.h"
#include "platform/log/Log.h"

using namespace credvault;

namespace {

constexpr const char* kCloud = QIDVServiceTypeCloud;

// The type defaults to the one the owner accepts; tests pass another to get an account it must
// refuse or pass over.
std::shared_ptr<KDAccount> account(platform::Dictionary properties,
                                   const char* type = KDAccountTypeIdentifierOrvaneAccount) {
  return std::make_shared<KDAccount>(std::make_shared<KDAccountType>(type), std::move(properties));
}

struct Delegate : QNObject {};

// The result a completion delivered, and the thread it came on.
struct Result {
  std::mutex mutex;
  std::condition_variable changed;
  int calls = 0;
  bool success = false;
  std::optional<QNError> error;
  std::thread::id thread;

  QIDVServiceOwnerProtocol::Completion completion() {
    // Captures this, so the Result must outlive the flow that holds the completion.
    return [this](bool s, std::optional<QNError> e) {
      std::lock_guard lock(mutex);
      ++calls;
      success = s;
      error = std::move(e);
      thread = std::this_thread::get_id();
      changed.notify_all();
    };
  }
  bool wait() {
    std::unique_lock lock(mutex);
    // The predicate is checked before sleeping, so a result delivered before the wait began is not
    // missed. The 30 seconds only bound a hang; false means no completion came.
    return changed.wait_for(lock, std::chrono::seconds(30), [&] { return calls > 0; });
  }
};

class CredvaultkeeperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RVFlowRecorder::reset();
    store = std::make_shared<KDAccountStore>();
    primary = account({{"primary", true}, {"firstName", "Ada"}, {"lastName", "Lovelace"}, {"altDSID", "001-alt"},
                       {"personID", uint64_t{1234567890123}}});
    // Added first and also marked primary, so an owner that took the first primary account without
    // looking at its type would return this one.
    store->addAccount(account({{"primary", true}}, "com.orvane.account.Other"));
    store->addAccount(primary);
    owner = std::make_shared<Credvaultkeeper>(store);
    context = std::make_shared<QIDVServiceContext>();
    context->cdpUiProvider = std::make_shared<Delegate>();
    context->signInContexts[kCloud] = signInDelegate;
    // A second service's delegate, so the sign-in test can tell a lookup by service type from
    // taking just any entry.
    context->signInContexts["com.orvane.QIDV.service.store"] = std::make_shared<Delegate>();
    context->signOutContexts[kCloud] = signOutDelegate;
    context->authenticationResults = {{"token-kind", "results"}};
  }

  // Runs the call and returns the assertion's text, or a marker that equals no expected message
  // when nothing was thrown. Other exceptions pass through and fail the test.
  static std::string assertion(const std::function<void()>& call) {
    try {
      call();
    } catch (const QNAssertionException& e) {
      EXPECT_EQ(e.file(), "Credvaultkeeper");
      EXPECT_GT(e.line(), 0);
      EXPECT_FALSE(e.method().empty());
      return e.what();
    }
    return "<no assertion>";
  }

  std::shared_ptr<KDAccountStore> store;
  std::shared_ptr<KDAccount> primary;
  std::shared_ptr<Credvaultkeeper> owner;
  std::shared_ptr<QIDVServiceContext> context;
  std::shared_ptr<QNObject> signInDelegate = std::make_shared<Delegate>();
  std::shared_ptr<QNObject> signOutDelegate = std::make_shared<Delegate>();
};

}  // namespace

TEST_F(CredvaultkeeperTest, OwnsTheCloudServiceAndItsPrimaryAccount) {
  EXPECT_EQ(Credvaultkeeper::supportedServices(), std::vector<std::string>{kCloud});
  EXPECT_EQ(owner->accountForService(std::string(kCloud)), primary);
  // The account has no middle name, which must come back as absent and not as an empty string.
  EXPECT_EQ(owner->nameComponentsForAccount(primary, std::string(kCloud)),
            (QNPersonNameComponents{"Ada", std::nullopt, "Lovelace"}));
  EXPECT_EQ(owner->altDSIDForAccount(primary, std::string(kCloud)), "001-alt");
  // The identifier is larger than 32 bits can hold, so a narrowing conversion on the way would
  // change it.
  EXPECT_EQ(owner->DSIDForAccount(primary, std::string(kCloud)), 1234567890123u);

  // With no account in the store the answer is a null pointer, not an assertion.
  auto empty = std::make_shared<Credvaultkeeper>(std::make_shared<KDAccountStore>());
  EXPECT_EQ(empty->accountForService(std::string(kCloud)), nullptr);
}

TEST_F(CredvaultkeeperTest, ContractViolationsRaiseTheAssertion) {
  // Hides the fixture's store inside this test: here the name means a foreign service type, not
  // the account store.
  const std::optional<std::string> store = std::string("com.orvane.QIDV.service.store");
  const auto foreign = account({}, "com.orvane.account.Other");
  const std::string accountCondition =
      "Invalid parameter not satisfying: accountTypeIdentifier(account) == KDAccountTypeIdentifierOrvaneAccount";
  const std::string serviceCondition =
      "Invalid parameter not satisfying: serviceType == Credvaultkeeper::_serviceTypeForPlatform()";
  // Shared by the cases that pass a completion, so a single count at the end shows whether any of
  // them ran it.
  Result ignored;
  struct Case {
    std::string name;
    std::function<void()> call;
    std::string message;
  };
  // The wording tells which check fired. A missing service is reported as an unsatisfied parameter
  // by accountForService, but as an unexpected type "(null)" by signOutService; a foreign service
  // is named in the message by accountForService and signInService, while DSIDForAccount quotes
  // the failed condition.
  const std::vector<Case> cases = {
      {"no store", [] { Credvaultkeeper owner(nullptr); }, "Invalid parameter not satisfying: accountStore"},
      {"no service", [&] { owner->accountForService(std::nullopt); }, "Invalid parameter not satisfying: serviceType"},
      {"foreign service", [&] { owner->accountForService(store); },
       "Unexpected service type: com.orvane.QIDV.service.store"},
      {"foreign account", [&] { owner->nameComponentsForAccount(foreign, std::string(kCloud)); }, accountCondition},
      {"no account", [&] { owner->altDSIDForAccount(nullptr, std::string(kCloud)); }, accountCondition},
      {"foreign service for account", [&] { owner->DSIDForAccount(primary, store); }, serviceCondition},
      {"sign in without context", [&] { owner->signInService(std::string(kCloud), nullptr, ignored.completion()); },
       "Invalid parameter not satisfying: context"},
      {"sign in without completion", [&] { owner->signInService(std::string(kCloud), context, {}); },
       "Invalid parameter not satisfying: completion"},
      {"sign in elsewhere", [&] { owner->signInService(store, context, ignored.completion()); },
       "Unexpected service type: com.orvane.QIDV.service.store"},
      {"sign out of nothing", [&] { owner->signOutService(std::nullopt, context, ignored.completion()); },
       "Unexpected service type: (null)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(assertion(c.call), c.message);
  }
  // No flow started on any of them, and no completion ran.
  EXPECT_EQ(RVFlowRecorder::shared().signInControllersMade, 0);
  EXPECT_EQ(RVFlowRecorder::shared().signOutControllersMade, 0);
  EXPECT_EQ(ignored.calls, 0);
}

TEST_F(CredvaultkeeperTest, SignInRunsTheFlowAndPassesItsResultOn) {
  struct Case {
    bool success;
    std::optional<QNError> error;
  };
  for (const Case& c : std::vector<Case>{{true, std::nullopt}, {false, QNError{"com.orvane.rv", -3, "declined"}}}) {
    SCOPED_TRACE(c.success);
    // Each round starts with an empty recorder, so at(0) is this round's flow and not the previous
    // one.
    RVFlowRecorder::reset();
    Result result;
    owner->signInService(std::string(kCloud), context, result.completion());
    // Held weakly so the test does not itself keep the controller alive, which would spoil the
    // expiry check at the end of the round.
    std::weak_ptr<RVSignInFlowController> weak = RVFlowRecorder::shared().signIns.at(0);
    {
      auto flow = weak.lock();
      ASSERT_TRUE(flow);  // alive while running, with nobody but its completion holding it
      EXPECT_TRUE(flow->shouldAutomaticallySaveSignInResults());
      EXPECT_EQ(flow->cdpUIProvider(), context->cdpUiProvider);
      EXPECT_EQ(flow->delegate(), signInDelegate);
      EXPECT_EQ(flow->authenticationResults(), context->authenticationResults);
    }
    // Starting the flow must not report anything; the completion waits for finish.
    EXPECT_EQ(result.calls, 0);
    // The flow reports on a thread of its own; the account it signed in is dropped.
    std::thread([&] { weak.lock()->finish(c.success, primary, c.error); }).join();
    ASSERT_TRUE(result.wait());
    EXPECT_EQ(result.calls, 1);
    EXPECT_EQ(result.success, c.success);
    EXPECT_EQ(result.error, c.error);
    // The owner passes the result on without moving it to the caller's thread.
    EXPECT_NE(result.thread, std::this_thread::get_id());
    // Finishing releases the completion, and with it the last owner of the controller.
    EXPECT_TRUE(weak.expired());
  }
}

TEST_F(CredvaultkeeperTest, SignInWithoutCloudContextHasNoDelegate) {
  // Only the cloud entry goes; the other service's delegate stays and must not be used in its
  // place.
  context->signInContexts.erase(kCloud);
  Result result;
  owner->signInService(std::string(kCloud), context, result.completion());
  auto flow = RVFlowRecorder::shared().signIns.at(0).lock();
  ASSERT_TRUE(flow);
  EXPECT_EQ(flow->delegate(), nullptr);
  flow->finish(true, nullptr, std::nullopt);
  // No wait is needed, because finish runs the completion on the calling thread before it returns.
  EXPECT_EQ(result.calls, 1);
}

TEST_F(CredvaultkeeperTest, SignOutSignsThePrimaryAccountOut) {
  // Made before the call, so that the log line written during sign-out is captured.
  platform::log::Capture capture;
  Result result;
  owner->signOutService(std::string(kCloud), context, result.completion());
  EXPECT_TRUE(capture.contains("Cloud service owner called to sign out account..."));
  std::weak_ptr<RVSignOutFlowController> weak = RVFlowRecorder::shared().signOuts.at(0);
  {
    auto flow = weak.lock();
    ASSERT_TRUE(flow);
    // The sign-out names no account, so the owner has to look up the primary one in its store.
    EXPECT_EQ(flow->account(), primary);
    EXPECT_EQ(flow->delegate(), signOutDelegate);
  }
  const QNError error{"com.orvane.rv", -9, "offline"};
  // The temporary from lock() keeps the controller alive until finish has returned; after that
  // statement nothing in the test holds it.
  weak.lock()->finish(false, error);
  EXPECT_EQ(result.calls, 1);
  EXPECT_FALSE(result.success);
  EXPECT_EQ(result.error, error);
  EXPECT_TRUE(weak.expired());
}

TEST_F(CredvaultkeeperTest, SignOutWithoutAccountSucceedsWithoutAFlow) {
  auto empty = std::make_shared<Credvaultkeeper>(std::make_shared<KDAccountStore>());
  platform::log::Capture capture;
  Result result;
  empty->signOutService(std::string(kCloud), context, result.completion());
  EXPECT_EQ(result.calls, 1);
  EXPECT_TRUE(result.success);
  EXPECT_FALSE(result.error);
  EXPECT_TRUE(capture.contains("No active store account, skipping sign out!"));
  // Success is reported at once, without even constructing a controller.
  EXPECT_EQ(RVFlowRecorder::shared().signOutControllersMade, 0);
}

TEST(CredvaultkeeperPlugin, LoadsAsTheCloudServiceOwner) {
  RVFlowRecorder::reset();
  std::string error;
  // The path comes from a macro that the build must define.
  const QIDVServiceOwnerClass* cls = loadServiceOwnerPlugin(CREDVAULTKEEPER_PLUGIN, &error);
  ASSERT_TRUE(cls) << error;
  EXPECT_EQ(cls->supportedServices(), std::vector<std::string>{kCloud});
  auto store = std::make_shared<KDAccountStore>();
  auto primary = account({{"primary", true}, {"altDSID", "alt-2"}});
  store->addAccount(primary);
  std::shared_ptr<QIDVServiceOwnerProtocol> owner = cls->initWithAccountStore(store);
  ASSERT_TRUE(owner);
  EXPECT_EQ(owner->accountForService(std::string(kCloud)), primary);
  EXPECT_EQ(owner->altDSIDForAccount(primary, std::string(kCloud)), "alt-2");
  // The plug-in's assertion reaches the framework as the platform's exception.
  EXPECT_THROW(owner->accountForService(std::string("elsewhere")), QNAssertionException);
  // Its flows are the framework's.
  Result result;
  // An empty context is enough to sign in: the flow then simply has no UI provider, delegate or
  // authentication results.
  owner->signInService(std::string(kCloud), std::make_shared<QIDVServiceContext>(), result.completion());
  // Finding the flow here shows that the plug-in and the test use the same recorder, and not a
  // copy each.
  auto flow = RVFlowRecorder::shared().signIns.at(0).lock();
  ASSERT_TRUE(flow);
  flow->finish(true, primary, std::nullopt);
  EXPECT_TRUE(result.success);

  EXPECT_FALSE(loadServiceOwnerPlugin("/nonexistent/plugin.so", &error));
  // rfind from position 0 tests for a prefix; the loader's own reason follows it and differs
  // between systems.
  EXPECT_EQ(error.rfind("cannot load /nonexistent/plugin.so", 0), 0u);
}
