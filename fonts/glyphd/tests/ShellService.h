#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/Value.h"
#include "platform/ipc/Listener.h"

namespace glyphd::testing {

using platform::Value;

// A shell service played by the test: records each call's first argument
// and answers with `answer`.
class ShellService {
 public:
  ShellService(const char* service, const platform::ipc::Interface& interface, const char* method, Value answer)
      : fAnswer(std::move(answer)) {
    fListener = platform::ipc::Listener::forService(service);
    EXPECT_TRUE(fListener);
    fListener->setTargetQueue(platform::dispatch::Queue::serial("test.shell"));
    std::string name = method;
    fListener->setAcceptHandler([this, interface, name](const std::shared_ptr<platform::ipc::Connection>& c) {
      auto object = std::make_shared<platform::ipc::ExportedObject>();
      object->implement(name, [this](const platform::ipc::Call& call) {
        Value answer;
        {
          std::lock_guard<std::mutex> lock(fMutex);
          fCalls.push_back(call[0].value());
          answer = fAnswer;
        }
        call.reply({answer});
      });
      c->setTargetQueue(platform::dispatch::Queue::serial("test.shell.connection"));
      c->setExportedInterface(interface);
      c->setExportedObject(object);
      c->setEventHandler([](const platform::ipc::Event&) {});
      c->resume();
      std::lock_guard<std::mutex> lock(fMutex);
      fConnections.push_back(c);
      return true;
    });
    fListener->resume();
  }
  ~ShellService() { stop(); }
  // The service goes away.
  void stop() {
    fListener->cancel();
    std::vector<std::shared_ptr<platform::ipc::Connection>> connections;
    {
      std::lock_guard<std::mutex> lock(fMutex);
      connections = std::move(fConnections);
    }
    for (auto& c : connections) c->cancelAndWait();  // their exported objects refer to this service
  }
  std::vector<Value> calls() {
    std::lock_guard<std::mutex> lock(fMutex);
    return fCalls;
  }
  void setAnswer(Value answer) {
    std::lock_guard<std::mutex> lock(fMutex);
    fAnswer = std::move(answer);
  }

 private:
  std::shared_ptr<platform::ipc::Listener> fListener;
  std::vector<std::shared_ptr<platform::ipc::Connection>> fConnections;  // under fMutex
  std::mutex fMutex;
  Value fAnswer;
  std::vector<Value> fCalls;
};

}  // namespace glyphd::testing
