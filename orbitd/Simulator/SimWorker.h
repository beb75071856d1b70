#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace gnsssim {

// The simulated engine's own thread: runs posted tasks one at a time, each
// at its due time (tasks due at the same time run in posting order). Every
// callback of the engine runs here, as a vendor engine calls back from its
// own threads. A task that throws is caught and dropped.
//
// Threads: post() from any thread; shutdown() and the destructor from any
// thread but the worker itself.
class SimWorker {
 public:
  SimWorker();
  ~SimWorker();
  SimWorker(const SimWorker&) = delete;
  SimWorker& operator=(const SimWorker&) = delete;

  // Runs `task` on the worker `delayMs` from now. Ignored after shutdown().
  void post(std::function<void()> task, uint64_t delayMs = 0);
  // Drops pending tasks, waits for the running one and ends the thread.
  void shutdown();
  bool onWorker() const { return std::this_thread::get_id() == fThread.get_id(); }

 private:
  void run();

  std::mutex fMutex;
  std::condition_variable fWake;
  std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> fTasks;
  bool fStopping = false;
  std::thread fThread;
};

}  // namespace gnsssim
