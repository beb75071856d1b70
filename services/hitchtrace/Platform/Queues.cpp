#include "services/hitchtrace/Platform/Queues.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

namespace hitchtrace::queues {

namespace {

class MainQueue final : public Queue {
 public:
  void async(Task task) override {
    std::lock_guard<std::mutex> lock(fMutex);
    fTasks.push_back(std::move(task));
    fReady.notify_one();
  }

  [[noreturn]] void run() {
    for (;;) {
      Task task;
      {
        std::unique_lock<std::mutex> lock(fMutex);
        fReady.wait(lock, [this] { return !fTasks.empty(); });
        task = std::move(fTasks.front());
        fTasks.pop_front();
      }
      task();
    }
  }

 private:
  std::mutex fMutex;
  std::condition_variable fReady;
  std::deque<Task> fTasks;
};

class GlobalQueue final : public Queue {
 public:
  void async(Task task) override { std::thread(std::move(task)).detach(); }
};

// Never destroyed: a completion may end the process from another thread
// while the main thread still waits on the queue.
MainQueue& mainQueue() {
  static MainQueue* queue = new MainQueue();
  return *queue;
}

}  // namespace

Queue& main() { return mainQueue(); }

Queue& global() {
  static GlobalQueue* queue = new GlobalQueue();
  return *queue;
}

void parkMainThread() { mainQueue().run(); }

void finish(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::exit(status);
}

}  // namespace hitchtrace::queues
