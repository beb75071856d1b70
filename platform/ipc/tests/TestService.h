#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <memory>
#include <string>

#include "platform/dispatch/Queue.h"
#include "platform/ipc/Connection.h"
#include "platform/ipc/Listener.h"
#include "platform/ipc/tests/TestSupport.h"

namespace platform::ipc::testing {

// A service in this process: every accepted connection's events go to
// `events`; messages that expect a reply are answered by `answer`.
struct TestService {
  explicit TestService(std::string name) : queue(dispatch::Queue::serial("test.service")) {
    listener = Listener::forService(name);
    EXPECT_NE(listener, nullptr);
    if (!listener) return;
    listener->setTargetQueue(queue);
    listener->setEventHandler([this](const Event& event) {
      if (!event.isConnection()) {
        listenerEvents.push(event);
        return;
      }
      auto connection = event.connection;
      connections.push(connection);
      connection->setTargetQueue(queue);
      std::weak_ptr<Connection> weak = connection;
      connection->setEventHandler([this, weak](const Event& e) {
        onQueue.store(onQueue.load() && queue.isCurrent());
        events.push(e);
        auto c = weak.lock();
        auto respond = answer.get();
        if (c && e.isMessage() && respond) {
          if (auto reply = e.message.createReply()) {
            respond(e.message, *reply);
            c->send(std::move(*reply));
          }
        }
      });
      connection->resume();
    });
    listener->resume();
  }
  ~TestService() {
    if (listener) listener->cancel();
    queue.sync([] {});  // the listener's events have run: no connection comes after
    // Each connection's handlers have run their last: nothing refers to this after.
    for (auto& c : connections.items()) c->cancelAndWait();
  }

  dispatch::Queue queue;
  std::shared_ptr<Listener> listener;
  Inbox<Event> events;
  Inbox<Event> listenerEvents;
  Inbox<std::shared_ptr<Connection>> connections;
  // Set by the test while the service runs: guarded.
  struct Answer {
    std::mutex mutex;
    std::function<void(const Message&, Message&)> function;
    Answer& operator=(std::function<void(const Message&, Message&)> f) {
      std::lock_guard lock(mutex);
      function = std::move(f);
      return *this;
    }
    std::function<void(const Message&, Message&)> get() {
      std::lock_guard lock(mutex);
      return function;
    }
  } answer;
  std::atomic<bool> onQueue{true};
};

// A client connection that is cancelled, with its last event run, when the
// holder goes.
struct Client {
  explicit Client(const std::string& name, Inbox<Event>* events = nullptr)
      : queue(dispatch::Queue::serial("test.client")), connection(Connection::toService(name)) {
    connection->setTargetQueue(queue);
    connection->setEventHandler([events](const Event& e) {
      if (events) events->push(e);
    });
    connection->resume();
  }
  ~Client() { connection->cancelAndWait(); }
  Connection* operator->() const { return connection.get(); }
  dispatch::Queue queue;
  std::shared_ptr<Connection> connection;
};

inline std::unique_ptr<Client> clientFor(const std::string& name, Inbox<Event>* events = nullptr) {
  return std::make_unique<Client>(name, events);
}

}  // namespace platform::ipc::testing
