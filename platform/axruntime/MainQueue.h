#pragma once

#include "platform/axruntime/Object.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

// The host's main queue as the plug-ins see it: blocks run in order on the
// main thread, delayed blocks when their time on the system's continuous
// clock (platform/clock, so a test's ManualClock drives it) has come.
//
// The host's main thread drains the queue (runDue). Enqueuing and
// cancelling are safe from any thread (also the first MainQueue::shared());
// running happens on the draining thread only.
namespace ax {

class Runtime;

class AX_EXPORT MainQueue {
 public:
  explicit MainQueue(Runtime&) {}
  using Token = uint64_t;

  static MainQueue& shared();

  Token async(std::function<void()> block);
  // A NaN or non-positive delay is none; one beyond the 64-bit nanosecond
  // range waits for ever.
  Token after(double seconds, std::function<void()> block);
  Token afterNanoseconds(uint64_t delayNs, std::function<void()> block);
  // A delay in seconds as nanoseconds: 0 for NaN or non-positive, the
  // 64-bit maximum for what lies beyond.
  static uint64_t nanoseconds(double seconds);
  // Cancels a block that has not run; false when it ran or was cancelled.
  bool cancel(Token token);

  // Runs the blocks that are due, and ends in bounded time however fast
  // blocks keep arriving:
  // - a block that was queued when the call began runs once it is due;
  // - a block that another thread enqueues while the call runs waits for
  //   the next call;
  // - a block without delay that a block of this call enqueues (on the
  //   draining thread) runs in the same call, up to kChainLimit of them per
  //   call; what lies beyond waits for the next call, so a block that
  //   re-posts itself cannot hold the call for ever;
  // - a block that the call's blocks enqueue with a delay waits for the next
  //   call even when it is due before this one ends (so a repeating timer
  //   fires at most once per call).
  // Nothing is dropped or run twice: what waits stays queued, in order. A
  // caller that wants everything drained calls again while pending() shows
  // due work. Answers how many ran.
  static constexpr size_t kChainLimit = 4096;
  size_t runDue();
  size_t pending() const;
  // Nanoseconds on the continuous clock until the next delayed block, or -1.
  int64_t nanosecondsToNext() const;

 private:
  mutable std::mutex fMutex;
  struct Block {
    std::function<void()> run;
    bool immediate;  // enqueued without delay
    // Enqueued without delay by a block of a running drain, on its thread.
    bool chained;
  };
  // Ordered by due time, then by order of enqueueing.
  std::map<std::pair<uint64_t, Token>, Block> fBlocks;
  Token fNext = 1;
};

AX_EXPORT void AXPerformBlockAsynchronouslyOnMainThread(std::function<void()> block);
AX_EXPORT void AXPerformBlockOnMainThreadAfterDelay(double seconds, std::function<void()> block);

// A timer with at most one pending block, kept as an object so it can live
// in a host object's storage ("AXDispatchTimer"). afterDelay replaces a
// pending block; cancel drops it. Main thread.
class AX_EXPORT AXDispatchTimer : public Object {
 public:
  explicit AXDispatchTimer(Class* cls) : Object(cls) {}
  ~AXDispatchTimer() override;

  static std::shared_ptr<AXDispatchTimer> initWithTargetSerialQueue(MainQueue& queue);
  void afterDelay(double seconds, std::function<void()> processBlock);
  void cancel();
  bool isPending() const { return fToken != 0; }

 private:
  MainQueue* fQueue = nullptr;
  MainQueue::Token fToken = 0;
};

}  // namespace ax
