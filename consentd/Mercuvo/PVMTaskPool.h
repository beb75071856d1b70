#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace consentd {

// The media-services task threads: runs task bodies and promise finish
// blocks, several at a time. Bodies block on promises (of other tasks, of
// server calls, of the user), so the pool never lets a job wait for a busy
// thread: when no thread is idle it starts one more, up to kMaxThreads.
// Threads that stay idle for kIdleSeconds end. Any thread.
class PVMTaskPool {
 public:
  static constexpr size_t kMaxThreads = 512;
  static constexpr int kIdleSeconds = 10;

  // The process-wide pool, made on first use and kept for the process.
  static PVMTaskPool& shared();

  // Queues the job; it starts at once on an idle or a new thread.
  void async(std::function<void()> job);

  // Threads alive now (for tests and diagnostics).
  size_t threadCount() const;

  PVMTaskPool(const PVMTaskPool&) = delete;
  PVMTaskPool& operator=(const PVMTaskPool&) = delete;

 private:
  PVMTaskPool() = default;
  void run();

  mutable std::mutex fMutex;
  std::condition_variable fWork;
  std::deque<std::function<void()>> fJobs;
  size_t fThreads = 0;
  size_t fIdle = 0;
};

}  // namespace consentd
