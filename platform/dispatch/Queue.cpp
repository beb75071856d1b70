#include "platform/dispatch/Queue.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <thread>
#include <utility>

#include "platform/dispatch/QueueCore.h"

namespace platform::dispatch {
namespace {

// The queue whose task the calling thread runs, or none.
thread_local const Queue::Core* tCurrent = nullptr;
// The serial queues whose tasks the calling thread runs now, innermost
// first: the queue whose thread this is, and those whose task runIfIdle runs
// here (nested). A sync onto any of them could never finish.
struct OwnerFrame {
  const Queue::Core* core;
  const OwnerFrame* outer;
};
thread_local const OwnerFrame* tOwners = nullptr;

bool ownedHere(const Queue::Core* core) {
  for (const OwnerFrame* frame = tOwners; frame; frame = frame->outer)
    if (frame->core == core) return true;
  return false;
}

// Lowers (or, with the privilege, raises) the calling thread's priority.
// Linux keeps a niceness per thread; a refusal leaves it as it is.
void applyNice(int nice) {
  if (getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())) == nice) return;
  if (setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice) != 0) {
    dispatchLog().debug("Queue,renice refused,nice,%d,errno,%d", nice, errno);
  }
}

void nameThread(const std::string& label) {
  // The kernel keeps 15 characters; the end of a reverse-DNS label says more.
  std::string name = label.size() > 15 ? label.substr(label.size() - 15) : label;
  pthread_setname_np(pthread_self(), name.c_str());
}

// A serial queue with a thread of its own, so that its niceness is its own.
class SerialCore final : public Queue::Core {
 public:
  SerialCore(std::string label, int nice) : Core(std::move(label), true), fWorker(std::make_shared<Worker>()) {
    fThread = std::thread(&SerialCore::run, fWorker, this, this->label, nice);
  }

  ~SerialCore() override {
    {
      std::lock_guard lock(fWorker->mutex);
      fWorker->closed = true;
    }
    fWorker->condition.notify_one();
    // The last reference can go inside a task of this queue; the thread then
    // finishes on its own (it holds the worker state, not this object).
    if (fThread.get_id() == std::this_thread::get_id()) {
      fThread.detach();
    } else {
      fThread.join();
    }
  }

  bool ownsCallingThread() const override { return ownedHere(this); }

  bool runIfIdle(const Task& task) override {
    {
      std::lock_guard lock(fWorker->mutex);
      if (fWorker->busy || fWorker->closed || !fWorker->items.empty()) return false;
      fWorker->busy = true;
    }
    // Like a queued task, the task keeps the queue alive while it runs: it
    // may drop the last handle, and the destructor must then find the worker
    // free to end.
    std::shared_ptr<Queue::Core> keep = shared_from_this();
    // A task that throws leaves the queue free and the thread's stack of
    // queues as it was: the caller that catches it goes on with both intact.
    struct Release {
      SerialCore* core;
      OwnerFrame frame;
      ~Release() {
        tOwners = frame.outer;
        std::lock_guard lock(core->fWorker->mutex);
        core->fWorker->busy = false;
        if (core->fWorker->closed || !core->fWorker->items.empty()) core->fWorker->condition.notify_one();
      }
    } release{this, {this, tOwners}};
    tOwners = &release.frame;
    runAsCurrent(this, task);
    return true;
  }

  bool hasWaitingTasks() const override {
    std::lock_guard lock(fWorker->mutex);
    return !fWorker->items.empty();
  }

  void enqueue(Task task) override {
    // Signalled under the lock: once it is released, the worker may run the
    // task, and the task may drop the last handle and free this queue.
    std::lock_guard lock(fWorker->mutex);
    fWorker->items.push_back(Item{shared_from_this(), std::move(task)});
    fWorker->condition.notify_one();
  }

 private:
  struct Item {
    std::shared_ptr<Queue::Core> keep;  // destroyed after the task
    Task task;
  };
  struct Worker {
    std::mutex mutex;
    std::condition_variable condition;
    std::deque<Item> items;
    bool closed = false;
    bool busy = false;  // a task runs (here or, through runIfIdle, on another thread)
  };

  // Every task holds the queue, so the queue is closed only once nothing is
  // queued; the loop still drains before it ends.
  static void run(std::shared_ptr<Worker> worker, const Queue::Core* identity, std::string label, int nice) {
    nameThread(label);
    applyNice(nice);
    const OwnerFrame base{identity, nullptr};
    tOwners = &base;
    tCurrent = identity;
    for (;;) {
      Item item;
      {
        std::unique_lock lock(worker->mutex);
        worker->condition.wait(lock, [&] {
          return !worker->busy && (worker->closed || !worker->items.empty());
        });
        if (worker->items.empty()) return;
        item = std::move(worker->items.front());
        worker->items.pop_front();
        worker->busy = true;
      }
      item.task();
      item.task = nullptr;
      {
        std::lock_guard lock(worker->mutex);
        worker->busy = false;
      }
      item.keep.reset();  // may destroy the queue object (see ~SerialCore)
    }
  }

  std::shared_ptr<Worker> fWorker;
  std::thread fThread;
};

// A process-wide concurrent queue: a pool that grows up to a limit while
// tasks wait and no worker is idle. Never destroyed.
class GlobalCore final : public Queue::Core {
 public:
  GlobalCore(Qos qos, int nice)
      : Core(std::string("com.lumaro.global.") + qosName(qos), false),
        fNice(nice),
        fMaxThreads(std::max(4u, std::thread::hardware_concurrency())) {}

  void enqueue(Task task) override {
    bool spawn = false;
    {
      std::lock_guard lock(fMutex);
      fTasks.push_back(std::move(task));
      if (fTasks.size() > fIdle && fThreads < fMaxThreads) {
        ++fThreads;
        spawn = true;
      }
    }
    fCondition.notify_one();
    if (spawn) std::thread(&GlobalCore::run, this).detach();
  }

  // Runs on the caller's thread: no pool thread is needed, so a sync from
  // a pool thread cannot starve.
  void sync(Task task) override { runAsCurrent(this, task); }

 private:
  void run() {
    nameThread(label);
    applyNice(fNice);
    tCurrent = this;
    for (;;) {
      Task task;
      {
        std::unique_lock lock(fMutex);
        ++fIdle;
        fCondition.wait(lock, [&] { return !fTasks.empty(); });
        --fIdle;
        task = std::move(fTasks.front());
        fTasks.pop_front();
      }
      task();
    }
  }

  const int fNice;
  const unsigned fMaxThreads;
  std::mutex fMutex;
  std::condition_variable fCondition;
  std::deque<Task> fTasks;
  unsigned fThreads = 0;
  size_t fIdle = 0;
};

}  // namespace

const log::Handle& dispatchLog() { return log::handle("com.lumaro.platform", "dispatch"); }

bool isMainThread() { return gettid() == getpid(); }

void runAsCurrent(const Queue::Core* core, const Task& task) {
  struct Restore {
    const Queue::Core* previous;
    ~Restore() { tCurrent = previous; }
  } restore{std::exchange(tCurrent, core)};
  task();
}

bool Queue::Core::isCurrent() const { return tCurrent == this; }

void Queue::Core::sync(Task task) {
  PLATFORM_ASSERT(dispatchLog(), !ownsCallingThread());
  std::mutex mutex;
  std::condition_variable condition;
  bool done = false;
  enqueue([&] {
    task();
    // Notify under the lock: the waiter may destroy these as soon as it
    // sees done.
    std::lock_guard lock(mutex);
    done = true;
    condition.notify_one();
  });
  std::unique_lock lock(mutex);
  condition.wait(lock, [&] { return done; });
}

bool MainCore::isCurrent() const { return tCurrent == this || (tCurrent == nullptr && isMainThread()); }

const char* qosName(Qos qos) {
  switch (qos) {
    case Qos::kBackground: return "background";
    case Qos::kUtility: return "utility";
    case Qos::kDefault: return "default";
    case Qos::kUserInitiated: return "user-initiated";
    case Qos::kUserInteractive: return "user-interactive";
  }
  return "default";
}

int niceFor(Qos qos, int relativePriority) {
  static constexpr std::array<int, 5> kBase = {10, 5, 0, -5, -10};
  int lower = std::clamp(-relativePriority, 0, 15);
  return kBase[static_cast<size_t>(qos)] + (lower * 4 + 14) / 15;
}

std::optional<QueueAttributes> QueueAttributes::make(Qos qos, int relativePriority) {
  if (relativePriority < -15 || relativePriority > 0) return std::nullopt;
  return QueueAttributes{qos, relativePriority};
}

Queue Queue::serial(std::string label, std::optional<QueueAttributes> attributes) {
  QueueAttributes a = attributes.value_or(QueueAttributes{});
  return Queue(std::make_shared<SerialCore>(std::move(label), niceFor(a.qos, a.relativePriority)));
}

Queue Queue::global(Qos qos) {
  static const std::array<Queue, 5>* queues = new std::array<Queue, 5>{
      Queue(std::make_shared<GlobalCore>(Qos::kBackground, niceFor(Qos::kBackground, 0))),
      Queue(std::make_shared<GlobalCore>(Qos::kUtility, niceFor(Qos::kUtility, 0))),
      Queue(std::make_shared<GlobalCore>(Qos::kDefault, niceFor(Qos::kDefault, 0))),
      Queue(std::make_shared<GlobalCore>(Qos::kUserInitiated, niceFor(Qos::kUserInitiated, 0))),
      Queue(std::make_shared<GlobalCore>(Qos::kUserInteractive, niceFor(Qos::kUserInteractive, 0))),
  };
  return (*queues)[static_cast<size_t>(qos)];
}

Queue Queue::main() {
  // The main queue lives for the whole process; it is never destroyed.
  static const Queue* queue = new Queue(std::shared_ptr<Core>(&MainCore::instance(), [](Core*) {}));
  return *queue;
}

const std::string& Queue::label() const { return fCore->label; }
bool Queue::isSerial() const { return fCore->serial; }
void Queue::async(Task task) const { fCore->enqueue(std::move(task)); }
void Queue::sync(Task task) const { fCore->sync(std::move(task)); }
bool Queue::isCurrent() const { return fCore->isCurrent(); }
bool Queue::holdsCallingThread() const { return fCore->ownsCallingThread(); }
bool Queue::currentHasWaitingTasks() { return tCurrent != nullptr && tCurrent->hasWaitingTasks(); }
bool Queue::runIfIdle(const Task& task) const { return fCore->runIfIdle(task); }

}  // namespace platform::dispatch
