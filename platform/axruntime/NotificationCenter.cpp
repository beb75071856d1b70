#include "platform/axruntime/NotificationCenter.h"

#include "platform/axruntime/Runtime.h"
#include "platform/axruntime/Safe.h"

namespace ax {

QNNotificationCenter& QNNotificationCenter::defaultCenter() {
  return Runtime::current().service<QNNotificationCenter>();
}

void QNNotificationCenter::addObserver(const Value& observer, std::string_view selector, std::string_view name,
                                       const Value& object) {
  if (!observer.isObject()) return;
  fEntries.push_back({WeakRef(observer.object()), std::string(selector), std::string(name),
                      object.isObject() ? WeakRef(object.object()) : WeakRef(), object.isNil(), {}});
}

Value QNNotificationCenter::addObserverForName(std::string_view name, const Value& object,
                                               std::function<void(const Value&)> block) {
  Value token = alloc("QNObject");
  fEntries.push_back({WeakRef(token.object()), {}, std::string(name),
                      object.isObject() ? WeakRef(object.object()) : WeakRef(), object.isNil(), std::move(block)});
  return token;
}

void QNNotificationCenter::removeObserver(const Value& observer) {
  std::erase_if(fEntries, [&](const Entry& e) { return e.observer.lock() == observer.object(); });
}

void QNNotificationCenter::postNotificationName(std::string_view name, const Value& object, const Value& userInfo) {
  Value notification = alloc("QNNotification");
  notification.object()->setVariable("_name", Value(name));
  notification.object()->setVariable("_object", object);
  notification.object()->setVariable("_userInfo", userInfo);
  std::erase_if(fEntries, [](const Entry& e) { return e.observer.expired(); });
  const std::vector<Entry> entries = fEntries;  // observers may change the list
  for (const Entry& e : entries) {
    if (e.name != name) continue;
    if (!e.anyObject && e.object.lock() != object.object()) continue;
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
