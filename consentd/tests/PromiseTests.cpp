// Promises, tasks and the task pool of the media-services stand-in.

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "consentd/Mercuvo/PVMErrors.h"
#include "consentd/Mercuvo/PVMPromise.h"
#include "consentd/Mercuvo/PVMTask.h"
#include "consentd/tests/TestSupport.h"
#include "platform/log/Log.h"

namespace consentd {
namespace {

using testing::Inbox;

constexpr uint64_t kLongWaitNs = 20'000'000'000;

KJError someError(int64_t code = 7) { return KJError(code, "Title", "Message"); }

TEST(PromiseTest, SettlesOnceAndLogsASecondSettle) {
  platform::log::Capture capture;
  auto promise = PVMPromise<int>::make();
  EXPECT_FALSE(promise->isFinished());
  EXPECT_TRUE(promise->finishWithResult(1));
  EXPECT_FALSE(promise->finishWithResult(2));
  EXPECT_FALSE(promise->finishWithError(someError()));
  KJError error(0, "", "");
  EXPECT_EQ(promise->resultWithError(&error), 1);
  EXPECT_EQ(capture.count("Promise already finished; ignoring a second result"), 1u);
  EXPECT_EQ(capture.count("Promise already finished; ignoring a second error"), 1u);
}

TEST(PromiseTest, ErrorOutcomeGivesNoResult) {
  auto promise = PVMPromise<int>::promiseWithError(someError(42));
  KJError error(0, "", "");
  EXPECT_EQ(promise->resultWithError(&error), std::nullopt);
  EXPECT_EQ(error.code(), 42);
}

TEST(PromiseTest, FinishBlocksRunOnceEachOnTaskThreadsAlsoWhenAddedLate) {
  auto promise = PVMPromise<std::string>::make();
  Inbox<std::string> calls;
  for (int i = 0; i < 3; ++i)
    promise->addFinishBlock([&calls, i](const std::optional<std::string>& result, const std::optional<KJError>& error) {
      calls.push(std::to_string(i) + ":" + result.value_or("") + (error ? "!" : ""));
    });
  promise->finishWithResult("done");
  promise->finishWithResult("again");
  promise->addFinishBlock([&calls](const std::optional<std::string>& result, const std::optional<KJError>&) {
    calls.push("late:" + result.value_or(""));
  });
  ASSERT_TRUE(calls.waitFor(4));
  auto items = calls.items();
  std::sort(items.begin(), items.end());
  EXPECT_EQ(items, (std::vector<std::string>{"0:done", "1:done", "2:done", "late:done"}));
}

TEST(PromiseTest, TimeoutIsAFailureWithATimeoutErrorAndLeavesThePromiseOpen) {
  auto promise = PVMPromise<int>::make();
  KJError error(0, "", "");
  EXPECT_EQ(promise->resultWithTimeout(20'000'000, &error), std::nullopt);
  EXPECT_EQ(error.domain(), kMercuvoErrorDomain);
  EXPECT_EQ(error.code(), kPVMErrorTimedOut);
  EXPECT_FALSE(promise->isFinished());
  promise->finishWithResult(5);
  EXPECT_EQ(promise->resultWithTimeout(kLongWaitNs, &error), 5);
}

TEST(PromiseTest, CompletionAdapterSettlesWithErrorResultOrComplainsAboutNeither) {
  struct Case {
    const char* name;
    std::optional<int> result;
    std::optional<KJError> error;
    std::optional<int> expected;
    int64_t expectedCode;
  };
  std::vector<Case> cases = {
      {"result", 3, std::nullopt, 3, 0},
      {"error wins over result", 3, someError(9), std::nullopt, 9},
      {"neither", std::nullopt, std::nullopt, std::nullopt, kPVMErrorUnknown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto promise = PVMPromise<int>::make();
    promise->completionHandlerAdapter()(c.result, c.error);
    KJError error(0, "", "");
    EXPECT_EQ(promise->resultWithError(&error), c.expected);
    if (!c.expected) {
      EXPECT_EQ(error.code(), c.expectedCode);
    }
  }
}

TEST(PromiseTest, ThenChainsResultsAndPassesErrorsOn) {
  auto first = PVMPromise<int>::make();
  auto chained = first->thenWithBlock([](const int& value) { return PVMPromise<std::string>::promiseWithResult(std::to_string(value * 2)); });
  first->finishWithResult(21);
  EXPECT_EQ(chained->resultWithTimeout(kLongWaitNs), "42");

  auto failing = PVMPromise<int>::promiseWithError(someError(5));
  bool ran = false;
  auto next = failing->thenWithBlock([&ran](const int&) {
    ran = true;
    return PVMPromise<int>::promiseWithResult(0);
  });
  KJError error(0, "", "");
  EXPECT_EQ(next->resultWithTimeout(kLongWaitNs, &error), std::nullopt);
  EXPECT_EQ(error.code(), 5);
  EXPECT_FALSE(ran);
}

class BodyTask : public PVMTask {
 public:
  explicit BodyTask(Body body) : fBody(std::move(body)) {}
  PVMBinaryPromise::Ptr perform() override { return performBinaryTaskWithBlock(fBody); }

 private:
  Body fBody;
};

TEST(TaskTest, BodyOutcomeBecomesTheBinaryPromise) {
  auto ok = std::make_shared<BodyTask>([] { return std::optional<KJError>(); })->perform();
  KJError error(0, "", "");
  EXPECT_EQ(ok->resultWithTimeout(kLongWaitNs, &error), true);
  auto failed = std::make_shared<BodyTask>([] { return std::optional<KJError>(KJError(3, "T", "M")); })->perform();
  EXPECT_EQ(failed->resultWithTimeout(kLongWaitNs, &error), std::nullopt);
  EXPECT_EQ(error.code(), 3);
}

TEST(TaskTest, BodiesWaitingOnEachOtherDoNotDeadlock) {
  // A chain far longer than any fixed pool: each body waits for the task it
  // starts, so all of them block at once until the last one finishes.
  constexpr int kDepth = 64;
  std::atomic<int> ran{0};
  std::function<std::optional<KJError>(int)> body = [&](int depth) -> std::optional<KJError> {
    ran++;
    if (depth == 0) return std::nullopt;
    auto inner = std::make_shared<BodyTask>([&, depth] { return body(depth - 1); })->perform();
    KJError error(0, "", "");
    if (!inner->resultWithError(&error)) return error;
    return std::nullopt;
  };
  auto outer = std::make_shared<BodyTask>([&] { return body(kDepth); })->perform();
  EXPECT_EQ(outer->resultWithTimeout(kLongWaitNs), true);
  EXPECT_EQ(ran.load(), kDepth + 1);
}

TEST(TaskTest, FinishBlockOfATaskMayWaitOnAnotherTask) {
  auto gate = PVMBinaryPromise::make();
  auto waiting = std::make_shared<BodyTask>([gate] {
    gate->resultWithError();
    return std::optional<KJError>();
  })->perform();
  Inbox<bool> finished;
  waiting->addFinishBlock([&finished](const std::optional<bool>& result, const std::optional<KJError>&) {
    finished.push(result.value_or(false));
  });
  std::make_shared<BodyTask>([gate] {
    gate->finishWithResult(true);
    return std::optional<KJError>();
  })->perform();
  ASSERT_TRUE(finished.waitFor(1));
  EXPECT_TRUE(finished.items()[0]);
}

}  // namespace
}  // namespace consentd
