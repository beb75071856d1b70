#pragma once

#include "platform/axruntime/Object.h"

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// The default in-process notification centre ("QNNotificationCenter"):
// notifications by name, delivered at once, in order of registration, on the
// posting thread. Observers are held weakly; an observer that is gone
// receives nothing.
//
// Any thread: the observer list is under a lock, which is not held while an
// observer runs (so an observer may add, remove or post). A notification
// that another thread posts (the web engine's) reaches its observers on that
// thread: an observer with main-thread work hands it to the main queue.
namespace ax {

class AX_EXPORT QNNotificationCenter {
 public:
  explicit QNNotificationCenter(class Runtime&) {}
  static QNNotificationCenter& defaultCenter();

  // Sends the selector to the observer for each notification of that name
  // (from that object, or any object when nil). A selector with an argument
  // receives a "QNNotification" with name, object and userInfo.
  void addObserver(const Value& observer, std::string_view selector, std::string_view name, const Value& object);
  // A block observer; answers a token for removeObserver.
  Value addObserverForName(std::string_view name, const Value& object,
                           std::function<void(const Value& notification)> block);
  void removeObserver(const Value& observer);

  void postNotificationName(std::string_view name, const Value& object, const Value& userInfo = {});

 private:
  struct Entry {
    WeakRef observer;
    std::string selector;
    std::string name;
    WeakRef object;
    bool anyObject = true;
    std::function<void(const Value&)> block;
  };
  std::mutex fMutex;
  std::vector<Entry> fEntries;
};

}  // namespace ax
