/*
 * Delivers named notifications synchronously to the observers registered for them. Both kinds of
 * observer share one entry list: selector observers are sent a message, block observers are
 * represented by a token object whose lifetime stands for the registration. Posting drops dead
 * entries and copies the list under the lock, then calls the observers from the copy with the lock
 * released.
 */
#include "platform/axruntime/NotificationCenter.h"

#include "platform/axruntime/Runtime.h"
#include "platform/axruntime/Safe.h"

#include <algorithm>
#include <iterator>

namespace ax {

QNNotificationCenter& QNNotificationCenter::defaultCenter() {
  return Runtime::current().service<QNNotificationCenter>();
}

void QNNotificationCenter::addObserver(const Value& observer, std::string_view selector, std::string_view name,
                                       const Value& object) {
  if (!observer.isObject()) return;
  std::lock_guard lock(fMutex);
  // The anyObject flag is stored apart from the weak reference, because an empty reference alone
  // could not tell "no filter" from "the filtered object is gone".
  fEntries.push_back({WeakRef(observer.object()), std::string(selector), std::string(name),
                      object.isObject() ? WeakRef(object.object()) : WeakRef(), object.isNil(), {}});
}

Value QNNotificationCenter::addObserverForName(std::string_view name, const Value& object,
                                               std::function<void(const Value&)> block) {
  // The entry refers to the token weakly, so the caller has to keep it: once the token is
  // released, the block is no longer called.
  Value token = alloc("QNObject");
  std::lock_guard lock(fMutex);
  fEntries.push_back({WeakRef(token.object()), {}, std::string(name),
                      object.isObject() ? WeakRef(object.object()) : WeakRef(), object.isNil(), std::move(block)});
  return token;
}

namespace {

// Whether the entry's observer is that object, without making a reference
// (the last reference dropped under the lock would run a dealloc that
// removes observers).
bool sameOwner(const std::weak_ptr<Object>& weak, const Ref& object) {
  return !weak.owner_before(object) && !object.owner_before(weak);
}

}  // namespace

void QNNotificationCenter::removeObserver(const Value& observer) {
  std::vector<Entry> removed;  // destroyed after the lock: a block may hold the last reference of an observer
  {
    std::lock_guard lock(fMutex);
    // Drops the observer's entries for every name and object at once; the stable partition keeps
    // the others in registration order.
    auto keep = std::stable_partition(fEntries.begin(), fEntries.end(),
                                      [&](const Entry& e) { return !sameOwner(e.observer, observer.object()); });
    removed.assign(std::make_move_iterator(keep), std::make_move_iterator(fEntries.end()));
    fEntries.erase(keep, fEntries.end());
  }
}

void QNNotificationCenter::postNotificationName(std::string_view name, const Value& object, const Value& userInfo) {
  Value notification = alloc("QNNotification");
  notification.object()->setVariable("_name", Value(name));
  notification.object()->setVariable("_object", object);
  notification.object()->setVariable("_userInfo", userInfo);
  std::vector<Entry> entries;  // a copy: observers may change the list
  std::vector<Entry> gone;      // destroyed after the lock, as above
  {
    std::lock_guard lock(fMutex);
    auto keep = std::stable_partition(fEntries.begin(), fEntries.end(),
                                      [](const Entry& e) { return !e.observer.expired(); });
    gone.assign(std::make_move_iterator(keep), std::make_move_iterator(fEntries.end()));
    fEntries.erase(keep, fEntries.end());
    // Observers added during this post first hear the next one, while one removed meanwhile is
    // still called if it is alive.
    entries = fEntries;
  }
  for (const Entry& e : entries) {
    if (e.name != name) continue;
    if (!e.anyObject && e.object.lock() != object.object()) continue;
    // The strong reference keeps the observer alive through its own call, even if it unregisters
    // and drops its other owners.
    Value observer(e.observer.lock());
    if (observer.isNil()) continue;
    if (e.block) {
      AXPerformSafeBlock([&] { e.block(notification); });
    } else {
      AXPerformSafeBlock([&] {
        if (selectorArgumentCount(e.selector) == 1) observer.send(e.selector, notification);
        else observer.send(e.selector);
      });
    }
  }
}

}  // namespace ax
