/*
 * Queues jobs for detached worker threads that share one mutex, one queue and the two counters.
 * async() either starts a worker or wakes an idle one, and run() is the loop each worker stays in
 * until it has idled too long.
 */
#include "consentd/Mercuvo/PVMTaskPool.h"

#include <pthread.h>

#include <chrono>
#include <thread>

#include "consentd/Nodwell/KJLogConfig.h"

namespace consentd {

PVMTaskPool& PVMTaskPool::shared() {
  // Never destroyed: detached pool threads may still run at exit.
  static PVMTaskPool* pool = new PVMTaskPool();
  return *pool;
}

void PVMTaskPool::async(std::function<void()> job) {
  bool spawn = false;
  {
    std::lock_guard lock(fMutex);
    fJobs.push_back(std::move(job));
    // A woken worker counts as idle until it retakes the lock, and its job is still queued until
    // then, so the comparison holds: two jobs with one idle worker start another thread.
    if (fJobs.size() > fIdle && fThreads < kMaxThreads) {
      ++fThreads;
      spawn = true;
    }
  }
  if (spawn) {
    std::thread(&PVMTaskPool::run, this).detach();
  } else {
    fWork.notify_one();
  }
}

size_t PVMTaskPool::threadCount() const {
  std::lock_guard lock(fMutex);
  return fThreads;
}

void PVMTaskPool::run() {
  pthread_setname_np(pthread_self(), "pvm.task");
  std::unique_lock lock(fMutex);
  for (;;) {
    if (fJobs.empty()) {
      ++fIdle;
      // The result is the predicate's, so a job that arrives just as the time runs out is still
      // taken.
      bool woke = fWork.wait_for(lock, std::chrono::seconds(kIdleSeconds), [&] { return !fJobs.empty(); });
      --fIdle;
      if (!woke) {
        --fThreads;
        return;
      }
    }
    auto job = std::move(fJobs.front());
    fJobs.pop_front();
    lock.unlock();
    job();
    job = nullptr;  // captured state goes before the lock is taken again
    lock.lock();
  }
}

}  // namespace consentd
