/*
 * Runs posted tasks on one thread by due time: post() files them in a time-sorted map, run()
 * sleeps until the first is due or a notification arrives, and shutdown() empties the map and
 * joins.
 */
#include "orbitd/Simulator/SimWorker.h"

#include <utility>

namespace gnsssim {

SimWorker::SimWorker() : fThread([this] { run(); }) {}

SimWorker::~SimWorker() { shutdown(); }

void SimWorker::post(std::function<void()> task, uint64_t delayMs) {
  std::lock_guard<std::mutex> lock(fMutex);
  if (fStopping) return;
  fTasks.emplace(std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs), std::move(task));
  fWake.notify_one();
}

void SimWorker::shutdown() {
  std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> dropped;
  {
    std::lock_guard<std::mutex> lock(fMutex);
    fStopping = true;
    dropped.swap(fTasks);
    fWake.notify_one();
  }
  if (fThread.joinable() && !onWorker()) fThread.join();
  // `dropped` goes out of scope here, outside the lock: destroying a task may
  // destroy completions the daemon waits on.
}

void SimWorker::run() {
  std::unique_lock<std::mutex> lock(fMutex);
  while (!fStopping) {
    if (fTasks.empty()) {
      fWake.wait(lock);
      continue;
    }
    auto due = fTasks.begin()->first;
    if (std::chrono::steady_clock::now() < due) {
      fWake.wait_until(lock, due);
      continue;
    }
    std::function<void()> task = std::move(fTasks.begin()->second);
    fTasks.erase(fTasks.begin());
    // A task may call post(), which takes fMutex, so the lock is released while it runs.
    lock.unlock();
    try {
      task();
    } catch (...) {
    }
    // Destroys the captures before relocking, since a destructor that posts would otherwise
    // deadlock.
    task = nullptr;
    lock.lock();
  }
}

}  // namespace gnsssim
