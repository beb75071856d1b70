#pragma once

// Fixtures shared by consentd's tests: a temporary system root with a bag
// and the strings bundle, a scripted UI agent on the real IPC layer, and an
// inbox that waits for items from other threads.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "consentd/Mercuvo/UIAgentProtocol.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/PropertyList.h"
#include "platform/core/ValueCodec.h"
#include "platform/dispatch/Queue.h"
#include "platform/ipc/Connection.h"
#include "platform/ipc/Listener.h"

namespace consentd::testing {

template <typename T>
class Inbox {
 public:
  void push(T item) {
    {
      std::lock_guard lock(fMutex);
      fItems.push_back(std::move(item));
    }
    fChanged.notify_all();
  }
  bool waitFor(size_t n, std::chrono::seconds limit = std::chrono::seconds(20)) {
    std::unique_lock lock(fMutex);
    return fChanged.wait_for(lock, limit, [&] { return fItems.size() >= n; });
  }
  std::vector<T> items() const {
    std::lock_guard lock(fMutex);
    return fItems;
  }

 private:
  mutable std::mutex fMutex;
  std::condition_variable fChanged;
  std::vector<T> fItems;
};

// Waits, up to 20 s, until `condition` holds (polled every 5 ms).
inline bool waitUntil(const std::function<bool()>& condition) {
  for (int i = 0; i < 4000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return condition();
}

// A whole file's bytes (empty when it cannot be read).
inline std::string readFileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A fresh system root for one test (LUMARO_ROOT points at it), whose
// identity registry entitles this test's user as the UI agent.
class TempRoot {
 public:
  TempRoot() {
    char pattern[] = "/tmp/consentd-XXXXXX";
    char* made = ::mkdtemp(pattern);
    EXPECT_NE(made, nullptr);
    fPath = made ? made : "/tmp";
    ::setenv("LUMARO_ROOT", fPath.c_str(), 1);
    writeIdentities({});
  }
  ~TempRoot() {
    ::unsetenv("LUMARO_ROOT");
    std::error_code ec;
    std::filesystem::remove_all(fPath, ec);
  }
  const std::filesystem::path& path() const { return fPath; }

  // The identity registry's one entry, for this test's user (the test, the
  // daemons it starts and its tools run as that user): `entitlements`, and
  // the UI agent's unless `uiAgent` is false.
  void writeIdentities(platform::Dictionary entitlements, bool uiAgent = true) const {
    if (uiAgent) entitlements.set(kUIAgentEntitlement, platform::Value(true));
    platform::Value registry(platform::Dictionary{
        {"identities", platform::Array{platform::Value(platform::Dictionary{
                           {"uid", static_cast<int64_t>(::getuid())},
                           {"signingIdentifier", "com.orvane.test"},
                           {"entitlements", platform::Value(std::move(entitlements))}})}}});
    auto folder = fPath / "etc/lumaro/identities";
    std::filesystem::create_directories(folder);
    platform::AtomicWriteOptions options;
    options.mode = 0644;
    ASSERT_EQ(platform::writeFileAtomically(folder / "test.json", platform::encodeJson(registry).bytes, options), "");
  }

  // Writes the Nodwell bag (profile "Nodwell", version "1").
  void writeBag(const platform::Value& document) const {
    auto folder = fPath / "var/db/mercuvo/bags";
    std::filesystem::create_directories(folder);
    ASSERT_EQ(platform::writePropertyList(folder / "Nodwell-1.json", document), "");
  }
  // The bag of a US device whose family-permission calls go to the server at
  // `baseURL`, trusting `trustedDomain` for it.
  void writeServerBag(const std::string& baseURL, const char* trustedDomain) const {
    writeBag(platform::Value(platform::Dictionary{
        {"countryCode", "US"},
        {"language-tag", "en-US"},
        {"familyPermissionGetRequestInfoSrv", baseURL + "/getRequestInfo"},
        {"familyPermissionUpdateRequestSrv", baseURL + "/updateRequest"},
        {"trustedDomains", platform::Array{trustedDomain}},
    }));
  }
  // Copies the strings bundle of the source tree into the root.
  void installStrings() const {
    const char* source = std::getenv("LUMARO_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    auto target = fPath / "usr/lib/lumaro/private";
    std::filesystem::create_directories(target);
    std::filesystem::copy(std::filesystem::path(source) / "consentd/Resources/Nodwell.fwk", target / "Nodwell.fwk",
                          std::filesystem::copy_options::recursive);
  }

 private:
  std::filesystem::path fPath;
};

// A UI agent in this process, on the agent's real IPC service. `answer`
// decides each request: a reply dictionary to send ({"result": ...} or
// {"error": ...}), or nullopt to hold it unanswered. Every request's message
// dictionary is recorded.
class ScriptedUIAgent {
 public:
  using Answer = std::function<std::optional<platform::Dictionary>(const platform::Dictionary& request)>;

  explicit ScriptedUIAgent(Answer answer) : fQueue(platform::dispatch::Queue::serial("test.uiagent")), fAnswer(answer) {
    fListener = platform::ipc::Listener::forService(kUIAgentServiceName);
    EXPECT_NE(fListener, nullptr);
    if (!fListener) return;
    fListener->setTargetQueue(fQueue);
    fListener->setEventHandler([this](const platform::ipc::Event& event) {
      if (!event.isConnection()) return;
      auto connection = event.connection;
      fConnections.push_back(connection);
      connection->setTargetQueue(fQueue);
      std::weak_ptr<platform::ipc::Connection> weak = connection;
      connection->setEventHandler([this, weak](const platform::ipc::Event& e) {
        if (!e.isMessage()) return;
        requests.push(e.message.dictionary());
        auto reply = e.message.createReply();
        std::optional<platform::Dictionary> answer = fAnswer(e.message.dictionary());
        auto c = weak.lock();
        if (reply && !answer && c) fHeld.push_back(Held{e.message.dictionary(), std::move(*reply), weak});
        if (!reply || !answer || !c) return;
        reply->dictionary() = *answer;
        c->send(std::move(*reply));
      });
      connection->resume();
    });
    fListener->resume();
  }
  ~ScriptedUIAgent() { stop(); }

  // Ends the agent: the listener and every connection go away.
  void stop() {
    if (fListener) fListener->cancel();
    fListener.reset();
    fQueue.sync([this] {
      for (auto& c : fConnections) c->cancelAndWait();
      fConnections.clear();
      fHeld.clear();
    });
    fQueue.sync([] {});
  }

  // Answers the latest held request (one `answer` left unanswered) that
  // `match` accepts; false when there is none.
  bool answerHeld(const std::function<bool(const platform::Dictionary&)>& match, platform::Dictionary answer) {
    bool answered = false;
    fQueue.sync([&] {
      for (auto rit = fHeld.rbegin(); rit != fHeld.rend(); ++rit) {
        if (!match(rit->request)) continue;
        auto it = std::next(rit).base();
        auto c = it->connection.lock();
        if (c) {
          it->reply.dictionary() = answer;
          c->send(std::move(it->reply));
          answered = true;
        }
        fHeld.erase(it);
        break;
      }
    });
    return answered;
  }

  // A reply choosing the action with this identifier (nullopt: none).
  static platform::Dictionary choose(std::optional<std::string> identifier) {
    platform::Dictionary result;
    if (identifier) result.set("selectedActionIdentifier", *identifier);
    return platform::Dictionary{{kUIAgentResultKey, platform::Value(std::move(result))}};
  }

  Inbox<platform::Dictionary> requests;

 private:
  struct Held {
    platform::Dictionary request;
    platform::ipc::Message reply;
    std::weak_ptr<platform::ipc::Connection> connection;
  };

  platform::dispatch::Queue fQueue;
  Answer fAnswer;
  std::vector<Held> fHeld;  // on fQueue
  std::shared_ptr<platform::ipc::Listener> fListener;
  std::vector<std::shared_ptr<platform::ipc::Connection>> fConnections;
};

}  // namespace consentd::testing
