/*
 * Holds blocks in a map ordered by due time and token, and runs the due ones when the host drains
 * it. async and after both end in afterNanoseconds, which stamps a block with its due time and a
 * rising token; runDue takes blocks out one by one and runs them with the mutex released. The
 * thread-local tDraining tells afterNanoseconds that a block was enqueued from inside a drain.
 * AXDispatchTimer builds on this by keeping the token of its one pending block.
 */
#include "platform/axruntime/MainQueue.h"

#include "platform/axruntime/Runtime.h"
#include "platform/clock/Clock.h"

#include <cmath>
#include <limits>
#include <vector>

namespace ax {

namespace {

// The queue whose runDue is running on this thread (nullptr when none), so
// that what its blocks enqueue can be told from what other threads do.
thread_local const MainQueue* tDraining = nullptr;

// Clamps instead of wrapping: a wrapped sum would make a block with a huge delay due at once.
uint64_t addSaturating(uint64_t a, uint64_t b) {
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  return a > kMax - b ? kMax : a + b;
}

}  // namespace

MainQueue& MainQueue::shared() { return Runtime::current().service<MainQueue>(); }

// 1.5 gives 1500000000. The range is checked before the cast, as converting a double that does not
// fit is undefined.
uint64_t MainQueue::nanoseconds(double seconds) {
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  if (std::isnan(seconds) || seconds <= 0) return 0;
  // 2^64 as a double: a delay at or beyond it has no 64-bit value.
  const double ns = seconds * 1e9;
  if (ns >= 18446744073709551616.0) return kMax;
  return static_cast<uint64_t>(ns);
}

MainQueue::Token MainQueue::async(std::function<void()> block) { return afterNanoseconds(0, std::move(block)); }

MainQueue::Token MainQueue::after(double seconds, std::function<void()> block) {
  return afterNanoseconds(nanoseconds(seconds), std::move(block));
}

MainQueue::Token MainQueue::afterNanoseconds(uint64_t delayNs, std::function<void()> block) {
  const uint64_t due = addSaturating(platform::clock::continuousNs(), delayNs);
  std::lock_guard lock(fMutex);
  const Token token = fNext++;
  const bool immediate = delayNs == 0;
  fBlocks.emplace(std::make_pair(due, token), Block{std::move(block), immediate, immediate && tDraining == this});
  return token;
}

bool MainQueue::cancel(Token token) {
  std::lock_guard lock(fMutex);
  for (auto it = fBlocks.begin(); it != fBlocks.end(); ++it)
    if (it->first.second == token) {
      fBlocks.erase(it);
      return true;
    }
  return false;
}

size_t MainQueue::runDue() {
  size_t ran = 0;
  size_t chained = 0;
  Token firstLater;
  {
    std::lock_guard lock(fMutex);
    // Tokens rise by one, so a token at or above this value marks a block enqueued after the call
    // began.
    firstLater = fNext;
  }
  const MainQueue* outer = tDraining;
  tDraining = this;
  struct Restore {
    const MainQueue* outer;
    // A destructor restores the outer queue, so this also happens when a block throws, and nested
    // drains unwind correctly.
    ~Restore() { tDraining = outer; }
  } restore{outer};
  for (;;) {
    std::function<void()> block;
    {
      std::lock_guard lock(fMutex);
      const uint64_t now = platform::clock::continuousNs();
      auto it = fBlocks.begin();
      // What was enqueued while this call runs waits for the next call,
      // except the bounded chain of undelayed blocks that this call's own
      // blocks enqueue (MainQueue.h).
      auto waits = [&](const Block& b, Token token) {
        // A block that re-posts itself without delay runs 4097 times in one call: once as queued,
        // then 4096 chained. The next one waits, and in the next call its token lies below
        // firstLater, so it counts as ordinary.
        return token >= firstLater && !(b.chained && chained < kChainLimit);
      };
      while (it != fBlocks.end() && it->first.first <= now && waits(it->second, it->first.second)) ++it;
      if (it == fBlocks.end() || it->first.first > now) break;
      if (it->first.second >= firstLater) ++chained;
      // Taken out before it runs, so the block can enqueue or cancel without meeting the lock or
      // its own entry.
      block = std::move(it->second.run);
      fBlocks.erase(it);
    }
    block();
    ++ran;
  }
  return ran;
}

size_t MainQueue::pending() const {
  std::lock_guard lock(fMutex);
  return fBlocks.size();
}

int64_t MainQueue::nanosecondsToNext() const {
  std::lock_guard lock(fMutex);
  if (fBlocks.empty()) return -1;
  const uint64_t now = platform::clock::continuousNs();
  const uint64_t due = fBlocks.begin()->first.first;
  if (due <= now) return 0;
  const uint64_t wait = due - now;
  return wait > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                                           : static_cast<int64_t>(wait);
}

void AXPerformBlockAsynchronouslyOnMainThread(std::function<void()> block) {
  MainQueue::shared().async(std::move(block));
}

void AXPerformBlockOnMainThreadAfterDelay(double seconds, std::function<void()> block) {
  MainQueue::shared().after(seconds, std::move(block));
}

AXDispatchTimer::~AXDispatchTimer() = default;

std::shared_ptr<AXDispatchTimer> AXDispatchTimer::initWithTargetSerialQueue(MainQueue& queue) {
  Class* cls = Runtime::current().findClass("AXDispatchTimer");
  auto timer = std::dynamic_pointer_cast<AXDispatchTimer>(cls->allocate());
  timer->fQueue = &queue;
  return timer;
}

void AXDispatchTimer::afterDelay(double seconds, std::function<void()> processBlock) {
  cancel();
  // The queue holds the timer weakly: a timer dropped from its host's
  // storage runs nothing.
  std::weak_ptr<Object> weak = weak_from_this();
  auto fire = std::make_shared<std::function<void()>>(std::move(processBlock));
  const MainQueue::Token token = fQueue->after(seconds, [weak, fire] {
    auto self = std::dynamic_pointer_cast<AXDispatchTimer>(weak.lock());
    if (!self) return;
    // Cleared before the block runs: the block may call afterDelay again, and clearing later would
    // wipe the new token.
    self->fToken = 0;
    (*fire)();
  });
  fToken = token;
}

void AXDispatchTimer::cancel() {
  // Tokens start at 1, so 0 can stand for no pending block.
  if (fToken) fQueue->cancel(fToken);
  fToken = 0;
}

}  // namespace ax
