#include "platform/axruntime/MainQueue.h"

#include "platform/axruntime/Runtime.h"
#include "platform/clock/Clock.h"

#include <cmath>
#include <vector>

namespace ax {

MainQueue& MainQueue::shared() { return Runtime::current().service<MainQueue>(); }

MainQueue::Token MainQueue::async(std::function<void()> block) { return after(0, std::move(block)); }

MainQueue::Token MainQueue::after(double seconds, std::function<void()> block) {
  const double delay = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
  const uint64_t due = platform::clock::continuousNs() + static_cast<uint64_t>(delay * 1e9);
  std::lock_guard lock(fMutex);
  const Token token = fNext++;
  fBlocks.emplace(std::make_pair(due, token), std::move(block));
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
  for (;;) {
    std::function<void()> block;
    {
      std::lock_guard lock(fMutex);
      if (fBlocks.empty() || fBlocks.begin()->first.first > platform::clock::continuousNs()) break;
      block = std::move(fBlocks.begin()->second);
      fBlocks.erase(fBlocks.begin());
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
  return due > now ? static_cast<int64_t>(due - now) : 0;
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
    self->fToken = 0;
    (*fire)();
  });
  fToken = token;
}

void AXDispatchTimer::cancel() {
  if (fToken) fQueue->cancel(fToken);
  fToken = 0;
}

}  // namespace ax
